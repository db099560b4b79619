// DOS's standard printer stream (PRN), as the program writes to it.  Bytes go
// out unchanged, as on a stream opened in binary mode.  Each call is a PC
// call through the BIOS printer service of LPT1.
#pragma once

#include <cstddef>

int prn_putc(int c);  // c, or -1 when the printer reports an error
int prn_write(const char* data, size_t len);  // bytes written
int prn_puts(const char* text);                // no newline added; -1 on error
int prn_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
