// Reader of 256-colour pictures with their palette, stored plain or with
// every line compressed on its own ("LCR").  One picture is open at a time.
#pragma once

#include <cstdint>

int rixfile_open(const char* name);
void rixfile_close();
void rixfile_palette(uint8_t* buffer);  // 768 bytes: red, green, blue per entry, 0..63
void rixfile_getblock(int x, int y, int w, int h, uint8_t* dest);
void rixfile_getshape(int x, int y, int w, int h, uint8_t* shape);
uint8_t rixfile_getpixel(int x, int y);
