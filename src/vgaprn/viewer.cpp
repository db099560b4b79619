// The text file viewer: a file's lines on the 80 x 25 colour text screen,
// scrolled by the cursor keys, and printed on the DOS printer.

#include "vgaprn/viewer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "assets/vgazip.h"
#include "pc/dos.h"
#include "svcs/abort.h"
#include "svcs/kbd.h"

// After a load the table holds fv_count lines followed by one null pointer, and filevue_free
// releases the lines before the table.
char** fv_textstrs = nullptr;
uint16_t fv_count = 0;
uint16_t fv_longest = 0;

uint16_t filevue_width = 80;
uint16_t filevue_height = 25;
uint8_t filevue_has_status = 1;
uint8_t filevue_attr = 0x1E;

namespace {

constexpr uint16_t kTextSeg = 0xB800;
constexpr int kScreenCols = 80, kScreenRows = 25;
constexpr int kPiece = 256;        // a read takes at most 255 characters
constexpr int kWork = 257;         // the work buffers: 256 cells and the end
// A piece of 255 characters in which every one is a tab grows to four
// blanks each: room for the longest expansion, so no line is ever cut.
constexpr int kExpanded = 4 * (kPiece - 1) + 1;

// The high digit is the background and the low digit the foreground, so 0x1E is yellow on blue and
// 0x4F white on red.
constexpr uint8_t kAttrBody = 0x1E, kAttrStatus = 0x2F, kAttrPrompt = 0x4F, kAttrMissing = 0x4E;

// Read buffer shared by both passes of filevue_load, which allocates it and sets it back to null
// when it is done.
char* oneline = nullptr;
// The status line, built on the first call and kept for the program's life.
char status_line[kWork] = "";

int16_t default_kbhit() { return kbd_hit(); }
int16_t default_getkey() { return kbd_getkey(); }

// The width limit counts characters of the text, not screen cells. Text reaching column 80 is
// dropped instead of running into the next row.
void default_puttext(int16_t column, int16_t row, const char* text) {
    uint8_t* screen = video_memory(kTextSeg);
    if (screen == nullptr || row < 1 || row > kScreenRows || column < 1) return;
    int col = column - 1;
    int width = filevue_width > 256 ? 256 : filevue_width;
    for (int n = 0; text[n] != '\0' && n < width; ++n) {
        char c = text[n];
        if (c == '\t') {
            // Moves to the next multiple of 4 without writing, so the skipped cells keep what they
            // showed: from cell 5 to 8, from 4 also to 8.
            col = (col / 4 + 1) * 4;
            continue;
        }
        if (col >= kScreenCols) break;
        // Each cell is a character byte and an attribute byte, so column 1 of row 2 starts at (1 *
        // 80 + 0) * 2 = 160.
        size_t cell = (static_cast<size_t>(row - 1) * kScreenCols + static_cast<size_t>(col)) * 2;
        screen[cell] = static_cast<uint8_t>(c);
        screen[cell + 1] = filevue_attr;
        ++col;
    }
    inportb(0x3DA);  // a PC call: the write takes its time like any other
}

// BIOS video function 2 counts from 0, hence the subtractions. Row 26 becomes 25, one past the
// visible rows, which hides the cursor.
void default_gotoxy(int16_t column, int16_t row) {
    REGS r{};
    r.h.ah = 0x02;
    r.h.bh = 0;
    r.h.dh = static_cast<uint8_t>(row - 1);
    r.h.dl = static_cast<uint8_t>(column - 1);
    int86(0x10, &r, &r);
}

[[noreturn]] void out_of_memory(const char* clue) {
    svcs_clue(clue);
    svcs_abort(10);
}

// Cuts a piece at its first line feed and its first carriage return.
void cut_line_end(char* s) {
    if (char* p = std::strchr(s, '\n')) *p = '\0';
    if (char* p = std::strchr(s, '\r')) *p = '\0';
}

// Each tab becomes blanks (at least one) up to the next multiple of 4.
void expand_tabs(const char* in, char* out) {
    size_t len = 0;
    for (; *in != '\0'; ++in) {
        if (*in == '\t') {
            // Writing before testing gives a tab at least one blank: at length 3 it adds one, at
            // length 4 it adds four.
            do out[len++] = ' ';
            while (len % 4 != 0);
        } else {
            out[len++] = *in;
        }
    }
    out[len] = '\0';
}

// Polls until a key is there, running the idle hook between polls, so a slow hook delays the
// response to keys.
int16_t wait_key() {
    while (!filevue_kbhit())
        if (filevue_idle) filevue_idle();
    int16_t key = filevue_getkey();
    if (filevue_idle_key) filevue_idle_key(key);
    return key;
}

// BIOS function 0 takes the mode in the low byte; the high byte of the argument must stay 0 to
// select that function.
void set_mode(uint16_t mode) {
    REGS r{};
    r.x.ax = mode;
    int86(0x10, &r, &r);
}

}  // namespace

// These four are called without a null test, so a replacement must be a real function; the three
// null hooks below are tested before use.
int16_t (*filevue_kbhit)() = default_kbhit;
int16_t (*filevue_getkey)() = default_getkey;
void (*filevue_puttext)(int16_t, int16_t, const char*) = default_puttext;
void (*filevue_gotoxy)(int16_t, int16_t) = default_gotoxy;
void (*filevue_clear)() = nullptr;
void (*filevue_idle)() = nullptr;
void (*filevue_idle_key)(int16_t) = nullptr;

// Clearing the pointer and count makes a second call do nothing, which lets filevue_load start
// with this call every time.
void filevue_free() {
    if (fv_textstrs != nullptr) {
        for (uint16_t i = 0; i < fv_count; ++i) farfree(fv_textstrs[i]);
        farfree(fv_textstrs);
    }
    fv_textstrs = nullptr;
    fv_count = 0;
    fv_longest = 0;
}

// Reads the file twice, first to size the pointer table and then to fill it. A file that can't be
// opened leaves the list empty.
void filevue_load(const char* name) {
    filevue_free();
    oneline = static_cast<char*>(farmalloc(kWork));
    if (oneline == nullptr) out_of_memory("filevue: oneline");
    std::FILE* f = dos_fopen(name, "r");
    if (f == nullptr) {
        farfree(oneline);
        oneline = nullptr;
        return;
    }

    // First pass: every non-empty piece is a line.  The count stays within
    // 16 bits; pieces past that are not shown.
    uint16_t count = 0;
    // A line longer than 255 characters becomes several entries. A blank line still holds its line
    // feed here, so it counts.
    while (count < 0xFFFE && std::fgets(oneline, kPiece, f) != nullptr)
        if (oneline[0] != '\0') ++count;
    fv_textstrs = static_cast<char**>(farmalloc((static_cast<uint32_t>(count) + 1) * sizeof(char*)));
    if (fv_textstrs == nullptr) out_of_memory("fv_textstrs");

    // Second pass: cut, measure, expand, keep a copy.
    std::rewind(f);
    static char expanded[kExpanded];
    uint16_t n = 0;
    // The bound on n protects the table, which was sized by the first pass, and the skip below
    // must match the test made there.
    while (n < count && std::fgets(oneline, kPiece, f) != nullptr) {
        if (oneline[0] == '\0') continue;
        // Cutting comes after the empty test; the other way round, blank lines would be skipped
        // and the passes would disagree.
        cut_line_end(oneline);
        size_t len = std::strlen(oneline);
        if (len > fv_longest) fv_longest = static_cast<uint16_t>(len);
        expand_tabs(oneline, expanded);
        size_t size = std::strlen(expanded) + 1;
        char* copy = static_cast<char*>(farmalloc(static_cast<uint32_t>(size)));
        if (copy == nullptr) {
            fv_count = n;  // what is kept so far stays countable for freeing
            out_of_memory("fv: textstrs");
        }
        std::memcpy(copy, expanded, size);
        fv_textstrs[n++] = copy;
        fv_count = n;
    }
    fv_textstrs[n] = nullptr;
    fv_count = n;
    std::fclose(f);
    farfree(oneline);
    oneline = nullptr;
}

void filevue_print() {
    prn_puts("*** filevue printout ***\n\r");
    for (uint16_t i = 0; i < fv_count; ++i) prn_printf("%s\n\r", fv_textstrs[i]);
    // Character 12 is a form feed, which ejects the last page.
    prn_putc(12);
}

namespace {

// ---- The view ---------------------------------------------------------------

// One file on the screen: the rows it takes, where it is scrolled to, and
// the two work buffers.
struct View {
    int W;           // columns of a row
    int H;           // rows of the screen
    int R;           // rows of text: the status line, when shown, takes the last
    int count;       // lines of the file
    int longest;     // characters of its longest line
    int top = 0;     // line at the first row
    int offset = 0;  // column of the line at the first column
    char* row_text;
    char* piece;
    char body_format[16];
};

// The file could not be opened: a message in red over the first two rows
// until a key.
void show_missing(const char* name, char* row_text) {
    uint8_t saved = filevue_attr;
    filevue_attr = kAttrMissing;
    std::snprintf(row_text, kWork, "filevue: file '%s' not found", name);
    filevue_puttext(1, 1, row_text);
    filevue_puttext(1, 2, "Press any key...");
    filevue_attr = saved;
    wait_key();
}

// Loads the file and clears the screen, with the status line (built on the
// first call) on the last row when there is one.
View open_view(const char* name, char* row_text, char* piece) {
    View v{};
    v.W = filevue_width > 256 ? 256 : filevue_width;
    v.H = filevue_height;
    v.row_text = row_text;
    v.piece = piece;
    filevue_load(name);

    // Every row printed with this format is exactly W columns wide.
    std::snprintf(v.body_format, sizeof v.body_format, "%%-%u.%us", static_cast<unsigned>(v.W),
                  static_cast<unsigned>(v.W));
    if (status_line[0] == '\0')
        std::snprintf(status_line, sizeof status_line,
                      "Cursor Up/Down, ESC to Exit, P to Print (File: %s)", name);

    if (filevue_clear) filevue_clear();
    v.R = v.H;
    if (filevue_has_status) {
        filevue_attr = kAttrStatus;
        std::snprintf(v.row_text, kWork, v.body_format, status_line);
        filevue_puttext(1, static_cast<int16_t>(v.H), v.row_text);
        v.R = v.H - 1;
    }
    filevue_attr = kAttrBody;
    v.count = fv_count;
    v.longest = fv_longest;
    return v;
}

// The text rows from the top line and the column offset, past the end of the
// file "<<EOF>>".  A key waiting stops the drawing after the row it came in:
// true then, so that the rest is drawn after the key.
bool draw_rows(View& v) {
    for (int i = 0; i < v.R; ++i) {
        const char* text = "<<EOF>>";
        if (v.top + i < v.count) {
            const char* line = fv_textstrs[v.top + i];
            text = static_cast<int>(std::strlen(line)) > v.offset ? line + v.offset : "";
        }
        std::snprintf(v.piece, kWork, "%.*s", v.W, text);
        std::snprintf(v.row_text, kWork, v.body_format, v.piece);
        filevue_puttext(1, static_cast<int16_t>(i + 1), v.row_text);
        if (filevue_kbhit()) return true;
    }
    return false;
}

// P: a box asks to ready the printer; Enter or P prints the file, Esc does
// not.
void print_on_request(View& v) {
    uint8_t saved = filevue_attr;
    filevue_attr = kAttrPrompt;
    static const char* const prompt[4] = {"", "   Ready printer and press [Enter], ",
                                          "   or Press [Esc] to cancel Print.  ", ""};
    for (int i = 0; i < 4; ++i) {
        std::snprintf(v.row_text, kWork, "%-40.40s", prompt[i]);
        filevue_puttext(21, static_cast<int16_t>(10 + i), v.row_text);
    }
    filevue_attr = saved;
    for (;;) {
        int16_t k = wait_key();
        if (k == KEY_ENTER || k == 'P' || k == 'p') {
            filevue_print();
            return;
        }
        if (k == KEY_ESC) return;
    }
}

// One line or column further by `by` where the view `can` go; true when it
// went.
bool step(int& at, int by, bool can) {
    if (can) at += by;
    return can;
}

// Moves the view for a cursor key, within the file: up and down by a line or
// a page less one row, right and left by a column or a third of the width
// less one; Home goes to the first column, or from there to the first line;
// End shows the last page.  True when the rows are to be drawn again.
bool move_view(View& v, int16_t key) {
    switch (key) {
    case KEY_UP:
        return step(v.top, -1, v.top > 0);
    case KEY_DOWN:
        return step(v.top, 1, v.top + v.R < v.count);
    case KEY_PGUP:
        v.top = std::max(0, v.top - (v.R - 1));
        return true;
    case KEY_PGDN:
        v.top = std::max(0, std::min(v.top + (v.R - 1), v.count - v.R));
        return true;
    case KEY_HOME:
        if (v.offset > 0)
            v.offset = 0;
        else
            v.top = 0;
        return true;
    case KEY_END:
        v.top = std::max(0, v.count - v.R);
        return true;
    case KEY_LEFT:
        return step(v.offset, -1, v.offset > 0);
    case KEY_RIGHT:
        return step(v.offset, 1, v.offset + v.W < v.longest);
    case KEY_CTRL_LEFT:
        v.offset = std::max(0, v.offset - (v.W / 3 - 1));
        return true;
    case KEY_CTRL_RIGHT:
        v.offset = std::max(0, std::min(v.offset + (v.W / 3 - 1), v.longest - v.W));
        return true;
    default:
        return false;
    }
}

// Enter, Esc, Space, F1 and F10 leave the view.
bool leaves_view(int16_t key) {
    return key == KEY_ENTER || key == KEY_ESC || key == KEY_SPACE || key == KEY_F1 || key == KEY_F10;
}

// Draws, reads a key and acts on it until a key that leaves.  The cursor
// waits below the last row, out of sight.
void run_view(View& v) {
    bool redraw = true;
    for (;;) {
        if (redraw) {
            redraw = draw_rows(v);
            filevue_gotoxy(1, static_cast<int16_t>(v.H + 1));
        }
        const int16_t key = wait_key();
        if (leaves_view(key)) return;
        if (key == 'P' || key == 'p') {
            print_on_request(v);
            redraw = true;
        } else if (move_view(v, key)) {
            redraw = true;
        }
    }
}

}  // namespace

void filevue(const char* name) {
    char* row_text = static_cast<char*>(farmalloc(kWork));
    char* piece = static_cast<char*>(farmalloc(kWork));
    if (row_text == nullptr || piece == nullptr) {
        farfree(row_text);
        farfree(piece);
        return;
    }
    std::FILE* f = dos_fopen(name, "r");
    if (f == nullptr) {
        show_missing(name, row_text);
    } else {
        std::fclose(f);
        View v = open_view(name, row_text, piece);
        run_view(v);
        filevue_free();
    }
    farfree(row_text);
    farfree(piece);
}

void filevue_screen(const char* name) {
    // The picture must be saved before the mode change, which clears video memory, and restored
    // only once mode 0x13 is back.
    uint8_t* saved = vgazip(0, 0, 320, 200);
    set_mode(0x0003);
    filevue(name);
    set_mode(0x0013);
    vgazip_restore(saved);
}
