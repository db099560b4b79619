// The text file viewer on the 80 x 25 text screen, and its printout.
#pragma once

#include <cstdint>

// Shows a file on the text screen between saving the 320 x 200 screen and
// putting it back.
void filevue_screen(const char* name);
// Views a file on the text screen until Enter, Esc, Space, F1 or F10.
void filevue(const char* name);
void filevue_load(const char* name);
void filevue_free();
void filevue_print();

// The lines of the file loaded (own copies, line ends cut, tabs expanded),
// their count and the length of the longest before tab expansion.
extern char** fv_textstrs;
extern uint16_t fv_count;
extern uint16_t fv_longest;

// The viewer's replaceable pieces.  The defaults read keys through the
// keyboard module, write into text screen memory and place the BIOS cursor;
// clearing and idling do nothing.
extern int16_t (*filevue_kbhit)();
extern int16_t (*filevue_getkey)();
// Writes text at a 1-based column and row, at most `width` cells.
extern void (*filevue_puttext)(int16_t column, int16_t row, const char* text);
extern void (*filevue_gotoxy)(int16_t column, int16_t row);
extern void (*filevue_clear)();
// Run in every round of the wait for a key, and once after each key read.
extern void (*filevue_idle)();
extern void (*filevue_idle_key)(int16_t key);

// The view's size in cells (80 x 25; a width above 256 is cut to 256) and
// whether the last row holds the status line.
extern uint16_t filevue_width, filevue_height;
extern uint8_t filevue_has_status;
// The attribute of later output of the default writer.
extern uint8_t filevue_attr;
