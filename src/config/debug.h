// The developer's debug console.  Silent unless "_DEBUG" is set; then
// dbg_printf goes to one of six destinations: 1 the monochrome text page,
// 2 the colour text page, 3 the printer, 4 an ANSI terminal on a serial port,
// 5 a text file, 6 an 80 x 25 cell screen kept in memory.  Every entry point
// initialises the console on first use.
#pragma once

#include <cstdint>

// Console state, readable for diagnostics and tests.
struct DbgConsole {
    bool initialised;
    bool enabled;
    int16_t type;                 // 1..6
    int16_t col, row;             // cursor, 1-based screen coordinates
    int16_t left, top, right, bottom;  // window, inclusive
    uint16_t attr;
    int16_t tab;
    uint8_t cursor_glyph;         // 0: no visible cursor
    int16_t hide_count;
    uint8_t saved_char;           // character under the software cursor
    uint16_t segment;             // text page: B000h, B800h (0 for the memory screen)
    int16_t port;                 // serial port number 1..4
    uint16_t port_base;           // its I/O address
    uint32_t baud;
    char log_name[100];
};

const DbgConsole& dbg_console();
// The 80 x 25 cells (character, attribute) the screen types write into, or
// null when the current type has none.
uint8_t* dbg_cells();

// Where the banner says the program lives (the first command-line argument).
void dbg_setpath(const char* path);

int dbg_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Notes that the saved file `name` is kept as it is and not saved: it is
// there but could not be opened (`error`, the errno of the open), or a read
// of it failed (`error` 0).
void dbg_file_kept(const char* name, int error);
void dbg_banner();
void dbg_keeptop(int16_t n);
void dbg_home();

void dbg_init();
void dbg_putc(int c);
void dbg_clear();
void dbg_scroll();
void dbg_gotoxy(int16_t col, int16_t row);
void dbg_window(int16_t left, int16_t top, int16_t right, int16_t bottom);
void dbg_fullwindow();
void dbg_attr(uint16_t a);
void dbg_bright(int16_t on);
void dbg_settype(int16_t enabled, int16_t type);
void dbg_push();
void dbg_pop();
void dbg_pushscreen();
void dbg_popscreen();
int16_t dbg_pause();
void dbg_showfile(const char* name);

// Forgets everything, as before the first call (used when a fresh machine is
// started in the same process).  Closes the log file and frees the memory
// screen; the next call of any entry point initialises again from "_DEBUG".
void dbg_reset_state();
