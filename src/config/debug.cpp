/*
 * Sends debug text to a monochrome or colour text page, a printer, a serial terminal, a log file
 * or an in-memory cell screen, chosen by s.type. Calls such as dbg_printf first go through ensure,
 * which runs dbg_init once to set defaults and read "_DEBUG". Each byte then reaches put_raw,
 * which hands it to the log or the printer, or interprets control codes itself and draws through
 * screen_char. Drawing happens between cursor_hide and cursor_show, so the software cursor's glyph
 * never gets mixed into the text. The window, cursor position and attribute live in the shared s,
 * which a three-deep stack can save and restore.
 */
#include "config/debug.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/config.h"
#include "pc/dos.h"
#include "svcs/kbd.h"

namespace {

constexpr int COLS = 80;
constexpr int ROWS = 25;
// 80 x 25 cells of two bytes, character then attribute: 4000 bytes.
constexpr size_t SCREEN_BYTES = COLS * ROWS * 2;
constexpr int STACK_DEPTH = 3;

DbgConsole s;

// The software cursor as it is drawn: where, and on which screen.
bool cursor_drawn = false;
// Page, column and row are remembered apart from s, so cursor_hide mends the right cell even when
// the position in s has changed since the glyph was drawn.
uint8_t* cursor_cells = nullptr;
int16_t cursor_col = 0, cursor_row = 0;

FILE* log_file = nullptr;
uint8_t* memory_screen = nullptr;  // type 6, allocated once
const char* program_path = "kestrion";
bool exit_registered = false;

struct Saved {
    int16_t col, row, left, top, right, bottom;
    uint16_t attr;
    int16_t tab;
    int16_t type;
    uint8_t glyph;
    uint16_t segment;
    int16_t port;
    uint16_t port_base;
    uint32_t baud;
    // Owned by the stack entry: dbg_popscreen or dbg_reset_state frees it. Null for an entry that
    // dbg_push made alone.
    uint8_t* screen;  // the copy of the monochrome page taken by dbg_pushscreen
};
Saved stack[STACK_DEPTH];
int stack_used = 0;

void ensure();

// Null for the printer, serial and log types, and for type 6 when its screen could not be
// allocated, so callers test the result before writing.
uint8_t* cells_of_current() {
    switch (s.type) {
    case 1: return video_memory(0xB000);
    case 2: return video_memory(0xB800);
    case 6: return memory_screen;
    default: return nullptr;
    }
}

bool on_screen(int col, int row) { return col >= 1 && col <= COLS && row >= 1 && row <= ROWS; }

// Column and row count from 1: (1, 1) gives 0 and (80, 25) gives 24 * 160 + 158 = 3998, the last
// character byte, with its attribute at 3999. The position itself is not checked here.
size_t cell_offset(int col, int row) { return static_cast<size_t>((row - 1) * 160 + (col - 1) * 2); }

// --- software cursor (screen types 1, 2 and 6); calls nest -------------------

void cursor_hide() {
    // Only the outermost hide puts the covered character back; nested ones just raise the count.
    if (s.hide_count == 0 && cursor_drawn) {
        if (cursor_cells && on_screen(cursor_col, cursor_row))
            cursor_cells[cell_offset(cursor_col, cursor_row)] = s.saved_char;
        cursor_drawn = false;
    }
    ++s.hide_count;
}

// Draws the glyph only when the count falls to 0, so each call has to match an earlier
// cursor_hide. The position is read from s at this moment, which is why callers move the cursor
// between the two calls.
void cursor_show() {
    if (s.hide_count > 0) --s.hide_count;
    if (s.hide_count != 0 || s.cursor_glyph == 0 || cursor_drawn || !s.enabled) return;
    uint8_t* cells = cells_of_current();
    if (!cells || !on_screen(s.col, s.row)) return;
    size_t at = cell_offset(s.col, s.row);
    // Only the character byte is swapped, so the cursor shows in the colours the cell already has.
    s.saved_char = cells[at];
    cells[at] = s.cursor_glyph;
    cursor_drawn = true;
    cursor_cells = cells;
    cursor_col = s.col;
    cursor_row = s.row;
}

// --- serial terminal -----------------------------------------------------------

void serial_send(uint8_t byte) {
    // Bit 5 of the line status register at base + 5 tells that the transmitter can take another
    // byte; writing sooner could overwrite one still waiting.
    while (!(inportb(static_cast<uint16_t>(s.port_base + 5)) & 0x20)) {
    }
    outportb(s.port_base, byte);
}

void serial_text(const char* text) {
    while (*text) serial_send(static_cast<uint8_t>(*text++));
}

void serial_position() {
    if (s.type != 4) return;
    char buf[32];
    // ANSI takes the row first: row 3, column 10 is sent as ESC [ 3 ; 10 H.
    std::snprintf(buf, sizeof buf, "\033[%u;%uH", static_cast<unsigned>(s.row), static_cast<unsigned>(s.col));
    serial_text(buf);
}

// Finds the port's I/O address and programs its UART from s.port and s.baud. It may change s.type,
// so dbg_settype calls it after the type has been set.
void serial_prepare() {
    uint16_t base = 0;
    if (s.port >= 1 && s.port <= 4) {
        uint16_t off = static_cast<uint16_t>((s.port - 1) * 2);
        // The BIOS keeps the serial port addresses as words from 0040:0000, low byte first. Port 2
        // reads offsets 2 and 3, so bytes F8h and 02h give 02F8h.
        base = static_cast<uint16_t>(peekb(0x40, off) | (peekb(0x40, static_cast<uint16_t>(off + 1)) << 8));
    }
    s.port_base = base;
    if (base == 0) {
        // No such port: the console falls back to the monochrome page.
        s.type = 1;
        s.segment = 0xB000;
        return;
    }
    // A rate of 0 would divide by zero, and one above 115200 gives a divisor
    // of 0, which the UART takes as 65536: both are taken as the fastest rate.
    uint32_t baud = s.baud ? s.baud : 115200;
    // The UART divides 115200 by this figure: 9600 baud gives 12, sent below as low byte 12 and
    // high byte 0.
    uint32_t divisor = 115200u / baud;
    if (divisor == 0) divisor = 1;
    // Setting the top bit of the line control register turns base + 0 and base + 1 into the
    // divisor latch. Without it the two divisor bytes would go to the data and interrupt enable
    // registers.
    outportb(static_cast<uint16_t>(base + 3), 0x80);
    outportb(static_cast<uint16_t>(base + 0), static_cast<uint8_t>(divisor & 0xFF));
    outportb(static_cast<uint16_t>(base + 1), static_cast<uint8_t>((divisor >> 8) & 0xFF));
    // Closes the divisor latch again and selects 8 data bits, no parity and one stop bit.
    outportb(static_cast<uint16_t>(base + 3), 0x03);
    // Raises DTR and RTS, which exit_routine drops again. The reads that follow clear old status
    // and discard received bytes.
    outportb(static_cast<uint16_t>(base + 4), 0x03);
    (void)inportb(static_cast<uint16_t>(base + 6));
    (void)inportb(static_cast<uint16_t>(base + 5));
    (void)inportb(static_cast<uint16_t>(base + 0));
    (void)inportb(static_cast<uint16_t>(base + 0));
    (void)inportb(static_cast<uint16_t>(base + 2));
}

// --- the log file (type 5), written as a DOS text file -------------------------

// The game's own files, which a log named after one of them would destroy:
// its settings, score table and calibration, the data files it ships with
// and its programs.  The settings file's name may have been changed too.
const char* const kOwnFiles[] = {
    "kestrion.cfg", "kestrion.dat", "joystick.ksn", "lumo.lcr",     "ksnttl.lcr",  "ksnf4.f",
    "ksncolor.xxx", "ksnsfx.dbk",   "ksnsfx.dbo",   "ksnthin.ktf",  "ksnbold.fnt", "ksnbold.gsk",
    "ksnbold.gso",  "readme.ksn",   "demo.drl",     "clap.22k",     "hat.22k",     "kick.22k",
    "ohat.22k",     "snare.22k",    "tom.22k",      "kestrion",     "ksnloops",    "kestrion.png",
    "kestrion-icon.bmp", "kestrion.exe", "ksnloops.exe", "SDL2.dll",  // the programs on Windows
};

// The last part of a host path or a DOS name.
const char* last_part(const char* path) {
    // A drive colon counts as a separator too, so "C:LOG.TXT" gives "LOG.TXT". A path that ends in
    // a separator gives an empty name.
    const char* part = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\' || *p == ':') part = p + 1;
    return part;
}

bool own_file(const char* path) {
    const char* name = last_part(path);
    // The lock file of a save ("NAME.lock" beside the file) is the game's
    // own as well.
    char locked[100];
    const size_t n = std::strlen(name);
    // "KESTRION.CFG.lock" has 17 characters, so its first 12 are compared as "KESTRION.CFG". A
    // stem too long for the buffer is left alone, and the whole name is compared.
    if (n > 5 && n - 5 < sizeof locked && dos_stricmp(name + n - 5, ".lock") == 0) {
        std::memcpy(locked, name, n - 5);
        locked[n - 5] = 0;
        name = locked;
    }
    for (const char* own : kOwnFiles)
        if (dos_stricmp(name, own) == 0) return true;
    return dos_stricmp(name, last_part(cfg_name())) == 0;
}

// Set once the log's name was refused: the game goes on without a log.
bool log_refused = false;

// Says on standard error why there is no log (the name shown without its
// control characters).
void refuse_log(const char* why) {
    log_refused = true;
    char shown[sizeof s.log_name];
    size_t n = 0;
    // The cast keeps bytes above 7Fh from looking negative, and so like control characters, where
    // char is signed. One place is kept for the final zero.
    for (const char* p = s.log_name; *p && n + 1 < sizeof shown; ++p)
        shown[n++] = static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F ? '?' : *p;
    shown[n] = 0;
    std::fprintf(stderr, "kestrion: _DEBUG: %s: no debug log: %s\n", shown, why);
    std::fflush(stderr);
}

// Opens the log: a new file, or a regular file that is none of the game's
// own (by its name or, through symbolic links, by the file it leads to).
// A folder, a device or a pipe is refused by the open itself.
void open_log() {
    const char* target = dos_file_target(s.log_name);
    if (!target) return refuse_log("no such file or folder");
    // These checks must come before the open, because mode "wb" empties an existing file at once.
    if (own_file(s.log_name) || own_file(target)) return refuse_log("one of the game's own files");
    log_file = dos_fopen(s.log_name, "wb");
    if (!log_file) refuse_log(errno == EACCES ? "not a regular file, or one that may not be written" : std::strerror(errno));
}

// The file is opened by the first byte written. After a refusal, log_refused drops later bytes
// without trying again or repeating the message, until dbg_init or dbg_reset_state clears it.
void log_byte(int c) {
    if (!log_file) {
        if (log_refused) return;
        open_log();
        if (!log_file) return;
    }
    // The file is open in binary mode, so the CR of a DOS line end has to be added by hand.
    if (c == '\n') std::fputc('\r', log_file);
    std::fputc(c, log_file);
}

void log_flush() {
    if (log_file) std::fflush(log_file);
}

// --- the cell screens ------------------------------------------------------------

void scroll_cells() {
    uint8_t* cells = cells_of_current();
    if (!cells) return;
    size_t width = static_cast<size_t>(s.right - s.left + 1) * 2;
    // Rows are copied from the top down, so each one is read before it is overwritten. A window
    // one row high skips the loop and is only blanked.
    for (int r = s.top; r < s.bottom; ++r)
        std::memmove(cells + cell_offset(s.left, r), cells + cell_offset(s.left, r + 1), width);
    for (int c = s.left; c <= s.right; ++c) {
        size_t at = cell_offset(c, s.bottom);
        cells[at] = ' ';
        cells[at + 1] = static_cast<uint8_t>(s.attr);
    }
}

void do_home() {
    if (s.type == 5) {
        log_byte(11);
        return;
    }
    s.col = s.left;
    s.row = s.top;
    serial_position();
}

// The terminal scrolls by a line feed. For the printer and the log there are no cells, so
// scroll_cells returns without doing anything.
void do_scroll() {
    if (s.type == 4) {
        serial_send(10);
    } else {
        scroll_cells();
    }
}

void do_clear() {
    switch (s.type) {
    // A clear in the log is a single form feed. When "_DEBUG" selects type 5, the clear in
    // dbg_init writes it, and that opens the file.
    case 5: log_byte(12); return;
    case 4:
        serial_text("\033[2J");
        serial_text("\033[0;37;40m");
        serial_text("\033[?7h");
        return;
    case 3: do_home(); return;
    default: break;
    }
    if (uint8_t* cells = cells_of_current()) {
        for (int r = s.top; r <= s.bottom; ++r)
            for (int c = s.left; c <= s.right; ++c) {
                size_t at = cell_offset(c, r);
                cells[at] = ' ';
                cells[at + 1] = static_cast<uint8_t>(s.attr);
            }
    }
    do_home();
}

// On the bottom row the cursor stays where it is and the window scrolls: with bottom 25, row 26
// becomes 25 again.
void next_row() {
    ++s.row;
    if (s.row > s.bottom) {
        s.row = s.bottom;
        do_scroll();
    }
    serial_position();
}

void screen_char(uint8_t c) {
    if (s.type == 4) {
        serial_send(c);
    } else if (uint8_t* cells = cells_of_current()) {
        if (on_screen(s.col, s.row)) {
            size_t at = cell_offset(s.col, s.row);
            cells[at] = c;
            cells[at + 1] = static_cast<uint8_t>(s.attr);
        }
    }
    // The position advances even when no cell was written, so s.col also tracks what a serial
    // terminal shows. Passing the right edge wraps to the left edge of the next row.
    ++s.col;
    if (s.col > s.right) {
        s.col = s.left;
        next_row();
    }
}

// With left 1 and tab 4 the stops are columns 2, 6 and 10. Callers write a space before testing,
// so a tab moves at least one column. A tab width of 0 or less counts as 1, which avoids a
// division by zero.
bool at_tab_stop() {
    int tab = s.tab > 0 ? s.tab : 1;
    return (s.col - s.left - 1) % tab == 0;
}

void printer_char(uint8_t c) {
    switch (c) {
    case 9:
        do {
            prn_putc(' ');
            ++s.col;
        } while (!at_tab_stop());
        break;
    case 13:
        // A CR at the margin prints nothing, so LF followed by CR makes one new line; elsewhere in
        // a line it acts like LF.
        if (s.col <= s.left) break;
        [[fallthrough]];
    case 10:
        prn_putc(10);
        prn_putc(13);
        s.col = s.left;
        break;
    default:
        prn_putc(c);
        ++s.col;
        break;
    }
}

// Every character of output passes through here. The log gets its bytes unchanged apart from line
// ends, while the other types interpret control codes.
void put_raw(int ch) {
    if (!s.enabled) return;
    uint8_t c = static_cast<uint8_t>(ch);
    if (s.type == 5) {
        log_byte(c);
        return;
    }
    if (s.type == 3) {
        printer_char(c);
        return;
    }
    // The glyph must be gone before anything is drawn or scrolled: otherwise a scroll would copy
    // it along, and a later hide would put an outdated character back.
    cursor_hide();
    switch (c) {
    case 7: dos_putchar(7); break;
    case 9:
        do screen_char(' ');
        while (!at_tab_stop());
        break;
    case 10:
        s.col = s.left;
        serial_position();
        next_row();
        break;
    case 12: do_clear(); break;
    case 13:
        // As on the printer, a CR in mid-line ends the line, and one at the left edge does not add
        // a second.
        if (s.col > s.left) {
            s.col = s.left;
            serial_position();
            next_row();
        }
        serial_position();
        break;
    default: screen_char(c); break;
    }
    cursor_show();
}

// Runs at program end. It returns at once if the console was never used, or was reset and not used
// again.
void exit_routine() {
    if (!s.initialised) return;
    cursor_hide();
    if (s.type == 4 && s.port_base) outportb(static_cast<uint16_t>(s.port_base + 4), 0);
    if (log_file) {
        std::fclose(log_file);
        log_file = nullptr;
    }
}

// "4,2,9600" selects port 2 at 9600 baud, and "4" alone port 1 at 115200. "5,my.log" names the
// log, and "5" alone uses "debug.out". Text without a leading number from 1 to 6 gives type 1. A
// port outside 1 to 4 is accepted here and turned down by serial_prepare.
void parse_environment(const char* value, int16_t* type) {
    long n = std::strtol(value, nullptr, 10);
    const char* comma = std::strchr(value, ',');
    if (n == 4) {
        s.port = 1;
        s.baud = 115200;
        if (comma) {
            s.port = static_cast<int16_t>(std::atoi(comma + 1));
            if (const char* second = std::strchr(comma + 1, ','))
                s.baud = static_cast<uint32_t>(std::strtoul(second + 1, nullptr, 10));
        }
    } else if (n == 5) {
        std::snprintf(s.log_name, sizeof s.log_name, "%s", comma ? comma + 1 : "debug.out");
    }
    *type = static_cast<int16_t>(n >= 1 && n <= 6 ? n : 1);
}

void ensure() {
    if (!s.initialised) dbg_init();
}

}  // namespace

// Gives the live state without initialising it, so before first use its fields are still zero.
const DbgConsole& dbg_console() { return s; }

uint8_t* dbg_cells() { return cells_of_current(); }

// Keeps the pointer, not a copy: the string must stay valid for as long as dbg_banner may be
// called.
void dbg_setpath(const char* path) { program_path = path ? path : ""; }

// Also restarts a console already in use: it closes the log, empties the stack and reads "_DEBUG"
// again. The defaults have to be set before parse_environment, which overrides only some of them.
void dbg_init() {
    if (!exit_registered) {
        exit_registered = true;
        std::atexit(exit_routine);
    }
    if (log_file) {
        std::fclose(log_file);
        log_file = nullptr;
    }
    log_refused = false;
    cursor_drawn = false;
    // Set before dbg_settype is called below, which would otherwise call dbg_init again without
    // end.
    s.initialised = true;
    stack_used = 0;
    s.attr = 7;
    s.tab = 4;
    s.cursor_glyph = 219;
    s.segment = 0xB000;
    s.hide_count = 1;  // nothing is drawn until the console has been cleared
    s.col = 1;
    s.row = 1;
    s.port = 1;
    s.port_base = 0;
    s.baud = 115200;
    std::snprintf(s.log_name, sizeof s.log_name, "debug.out");
    s.type = 1;
    s.enabled = false;

    const char* value = dos_getenv("_DEBUG");
    if (value) {
        int16_t type = 1;
        parse_environment(value, &type);
        // The hide and show inside this call take the count from 1 to 2 and back, so no cursor is
        // drawn before the clear.
        dbg_settype(1, type);
    }
    s.left = 1;
    s.top = 1;
    s.right = COLS;
    s.bottom = ROWS;
    if (!s.enabled) return;  // a silent console touches no screen and no file
    do_clear();
    cursor_show();
}

int dbg_printf(const char* format, ...) {
    ensure();
    if (!s.enabled) return 0;
    char buf[256];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    if (n < 0) return 0;
    // vsnprintf returns the full length even when it cut the text: a 300-character message is
    // sent, and reported, as 255.
    if (n > 255) n = 255;
    for (int i = 0; i < n; ++i) put_raw(static_cast<uint8_t>(buf[i]));
    // Flushing after each message gets it out of the stdio buffer even if the program dies before
    // exit_routine runs.
    log_flush();
    return n;
}

void dbg_file_kept(const char* name, int error) {
    if (error != 0)
        dbg_printf("%s: cannot be read (%s); kept as it is, not saved\n", name, std::strerror(error));
    else
        dbg_printf("%s: read error; kept as it is, not saved\n", name);
}

void dbg_putc(int c) {
    ensure();
    put_raw(c);
    log_flush();
}

void dbg_banner() {
    ensure();
    dbg_printf("%s\n\n(%lu)\n", program_path, static_cast<unsigned long>(farcoreleft()));
}

// Keeps rows 1 to n out of scrolling and clearing: n = 3 moves the window's top to row 4. Too
// large an n leaves only row 25, through the limits in dbg_window.
void dbg_keeptop(int16_t n) {
    ensure();
    dbg_window(s.left, static_cast<int16_t>(n + 1), s.right, s.bottom);
}

void dbg_home() {
    ensure();
    if (!s.enabled) return;
    cursor_hide();
    do_home();
    cursor_show();
    log_flush();
}

void dbg_clear() {
    ensure();
    if (!s.enabled) return;
    cursor_hide();
    do_clear();
    cursor_show();
    log_flush();
}

void dbg_scroll() {
    ensure();
    if (!s.enabled) return;
    cursor_hide();
    do_scroll();
    cursor_show();
}

void dbg_gotoxy(int16_t col, int16_t row) {
    ensure();
    // A position off the screen is ignored, not moved to the edge. The test is against the whole
    // screen, so a position outside the window is accepted.
    if (!on_screen(col, row)) return;
    cursor_hide();
    s.col = col;
    s.row = row;
    cursor_show();
}

// Forces the edges onto the screen and into order: left 60 with right 20 becomes a window one
// column wide at 60. scroll_cells and do_clear rely on this, as they write the window's cells
// without a check of their own. The cursor is not moved.
void dbg_window(int16_t left, int16_t top, int16_t right, int16_t bottom) {
    ensure();
    auto clamp = [](int16_t v, int16_t lo, int16_t hi) { return v < lo ? lo : (v > hi ? hi : v); };
    left = clamp(left, 1, COLS);
    top = clamp(top, 1, ROWS);
    right = clamp(right, 1, COLS);
    bottom = clamp(bottom, 1, ROWS);
    if (right < left) right = left;
    if (bottom < top) bottom = top;
    s.left = left;
    s.top = top;
    s.right = right;
    s.bottom = bottom;
}

void dbg_fullwindow() { dbg_window(1, 1, COLS, ROWS); }

void dbg_attr(uint16_t a) {
    ensure();
    // A foreground whose low three bits are 0 would be black, or dark grey with the bright bit, so
    // it is made white: 10h becomes 17h.
    if ((a & 7) == 0) a |= 7;
    s.attr = a;
}

void dbg_bright(int16_t on) {
    ensure();
    if (on) {
        s.attr |= 0x08;
    } else {
        s.attr &= static_cast<uint16_t>(~0x08u);
    }
}

void dbg_settype(int16_t enabled, int16_t type) {
    if (!s.initialised) dbg_init();
    // Has to come before the type changes, so that the covered character goes back while its page
    // is still the current one.
    cursor_hide();
    s.enabled = enabled != 0;
    s.type = (type >= 1 && type <= 6) ? type : 1;
    switch (s.type) {
    case 1:
    case 3: s.segment = 0xB000; break;
    case 2: s.segment = 0xB800; break;
    case 6:
        // The block is kept when the type changes, so returning to type 6 finds the earlier text.
        // If the allocation fails, text only moves the cursor.
        if (!memory_screen) {
            memory_screen = static_cast<uint8_t*>(farmalloc(SCREEN_BYTES));
            if (memory_screen) {
                for (size_t i = 0; i < SCREEN_BYTES; i += 2) {
                    memory_screen[i] = ' ';
                    memory_screen[i + 1] = 7;
                }
            }
        }
        s.segment = 0;
        break;
    default: break;
    }
    if (s.type == 4) serial_prepare();
    cursor_show();
}

// Saves position, window, attribute and destination, but not s.enabled or the hide count. A push
// onto a full stack is ignored.
void dbg_push() {
    ensure();
    if (stack_used >= STACK_DEPTH) return;
    stack[stack_used++] = Saved{s.col, s.row, s.left, s.top, s.right, s.bottom, s.attr, s.tab, s.type,
                                s.cursor_glyph, s.segment, s.port, s.port_base, s.baud, nullptr};
}

void dbg_pop() {
    ensure();
    if (stack_used == 0) return;
    const Saved& e = stack[--stack_used];
    cursor_hide();
    s.col = e.col;
    s.row = e.row;
    s.left = e.left;
    s.top = e.top;
    s.right = e.right;
    s.bottom = e.bottom;
    s.attr = e.attr;
    s.tab = e.tab;
    s.type = e.type;
    s.cursor_glyph = e.glyph;
    s.segment = e.segment;
    s.port = e.port;
    s.port_base = e.port_base;
    s.baud = e.baud;
    cursor_show();
}

void dbg_pushscreen() {
    ensure();
    // Tested here as well because dbg_push gives no sign of a full stack, and the copy would then
    // be attached to an older entry.
    if (stack_used >= STACK_DEPTH) return;
    dbg_push();
    if (s.type != 1) return;
    uint8_t* cells = video_memory(0xB000);
    uint8_t* copy = cells ? static_cast<uint8_t*>(farmalloc(SCREEN_BYTES)) : nullptr;
    if (!copy) return;
    // Keeps the cursor glyph out of the copy.
    cursor_hide();
    std::memcpy(copy, cells, SCREEN_BYTES);
    cursor_show();
    stack[stack_used - 1].screen = copy;
}

void dbg_popscreen() {
    ensure();
    if (stack_used == 0) return;
    uint8_t* copy = stack[stack_used - 1].screen;
    if (copy) {
        // This outer hide keeps the show inside dbg_pop from drawing. Hiding only after the page
        // was copied back would write an outdated character into it.
        cursor_hide();
        if (uint8_t* cells = video_memory(0xB000)) std::memcpy(cells, copy, SCREEN_BYTES);
        farfree(copy);
        stack[stack_used - 1].screen = nullptr;
        dbg_pop();
        cursor_show();
    } else {
        dbg_pop();
    }
}

// Shows blank cells as character 250 while waiting for a key, then puts the page back. Types
// without cells, or a failed allocation, only wait.
int16_t dbg_pause() {
    ensure();
    uint8_t* cells = cells_of_current();
    uint8_t* copy = cells ? static_cast<uint8_t*>(farmalloc(SCREEN_BYTES)) : nullptr;
    if (copy) {
        cursor_hide();
        std::memcpy(copy, cells, SCREEN_BYTES);
        for (size_t i = 0; i < SCREEN_BYTES; i += 2)
            if (cells[i] == ' ' || cells[i] == 0) cells[i] = 250;
    }
    int16_t key = kbd_getkey();
    if (copy) {
        // Restores the whole page, so anything written to it during the wait is lost.
        std::memcpy(cells, copy, SCREEN_BYTES);
        farfree(copy);
        cursor_show();
    }
    return key;
}

void dbg_showfile(const char* name) {
    ensure();
    FILE* f = name ? dos_fopen(name, "rb") : nullptr;
    if (!f) {
        dbg_printf("can't show file '%s'\n", name ? name : "");
        return;
    }
    // Read as a DOS text file: CR LF is one line end, Ctrl-Z ends the text.
    int c;
    while ((c = std::fgetc(f)) != EOF && c != 0x1A) {
        if (c == '\r') {
            // Looks one byte ahead. A CR without LF is passed on as a CR, and the byte after it is
            // put back to be read next.
            int next = std::fgetc(f);
            if (next == '\n') {
                c = '\n';
            } else if (next != EOF) {
                std::ungetc(next, f);
            }
        }
        put_raw(c);
    }
    std::fclose(f);
    log_flush();
}

void dbg_reset_state() {
    if (log_file) {
        std::fclose(log_file);
        log_file = nullptr;
    }
    farfree(memory_screen);
    memory_screen = nullptr;
    // Frees the page copies of entries that were never popped, so it has to run before stack_used
    // is cleared.
    for (int i = 0; i < stack_used; ++i) farfree(stack[i].screen);
    cursor_drawn = false;
    cursor_cells = nullptr;
    stack_used = 0;
    log_refused = false;
    // Zeroes initialised, so the next ensure runs dbg_init. exit_registered and program_path are
    // kept, so the exit routine is not registered twice.
    s = DbgConsole{};
}
