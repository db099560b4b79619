// The text file viewer: a file's lines on the 80 x 25 colour text screen,
// scrolled by the cursor keys, and printed on the DOS printer.

#include "vgaprn/viewer.h"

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

void filevue(const char* name) {
    char* row_text = static_cast<char*>(farmalloc(kWork));
    char* piece = static_cast<char*>(farmalloc(kWork));
    if (row_text == nullptr || piece == nullptr) {
        farfree(row_text);
        farfree(piece);
        return;
    }
    // The row buffers hold 256 characters and the terminator, so a wider view is cut to fit them.
    const int W = filevue_width > 256 ? 256 : filevue_width;
    const int H = filevue_height;

    std::FILE* f = dos_fopen(name, "r");
    if (f == nullptr) {
        // The writer takes its colour from this global, so it is swapped for the message and put
        // back afterwards.
        uint8_t saved = filevue_attr;
        filevue_attr = kAttrMissing;
        std::snprintf(row_text, kWork, "filevue: file '%s' not found", name);
        filevue_puttext(1, 1, row_text);
        filevue_puttext(1, 2, "Press any key...");
        filevue_attr = saved;
        wait_key();
        farfree(row_text);
        farfree(piece);
        return;
    }
    // This open only tests that the file exists, because filevue_load returns nothing to tell a
    // missing file from an empty one.
    std::fclose(f);
    filevue_load(name);

    // Every row printed with this format is exactly W columns wide.
    char body_format[16];
    // A width of 80 gives "%-80.80s", which pads short text with blanks so that each row
    // overwrites what was there before.
    std::snprintf(body_format, sizeof body_format, "%%-%u.%us", static_cast<unsigned>(W),
                  static_cast<unsigned>(W));
    if (status_line[0] == '\0')
        std::snprintf(status_line, sizeof status_line,
                      "Cursor Up/Down, ESC to Exit, P to Print (File: %s)", name);

    if (filevue_clear) filevue_clear();
    int top = 0, offset = 0;
    int R = H;
    if (filevue_has_status) {
        filevue_attr = kAttrStatus;
        std::snprintf(row_text, kWork, body_format, status_line);
        filevue_puttext(1, static_cast<int16_t>(H), row_text);
        R = H - 1;
    }
    filevue_attr = kAttrBody;

    // Signed copies let count - R and longest - W go negative, which the clamps below turn into 0.
    const int count = fv_count, longest = fv_longest;
    bool redraw = true;
    bool leave = false;
    while (!leave) {
        if (redraw) {
            bool cut_short = false;
            for (int i = 0; i < R; ++i) {
                const char* text = "<<EOF>>";
                // Rows past the last line show the end mark, and lines shorter than the sideways
                // offset show as blank.
                if (top + i < count) {
                    const char* line = fv_textstrs[top + i];
                    text = static_cast<int>(std::strlen(line)) > offset ? line + offset : "";
                }
                std::snprintf(piece, kWork, "%.*s", W, text);
                std::snprintf(row_text, kWork, body_format, piece);
                filevue_puttext(1, static_cast<int16_t>(i + 1), row_text);
                // A waiting key stops the drawing so that held keys don't lag. The redraw flag
                // stays set, and the screen is completed after that key is handled.
                if (filevue_kbhit()) {
                    cut_short = true;
                    break;
                }
            }
            redraw = cut_short;
            // The cursor waits below the last row, out of sight.
            filevue_gotoxy(1, static_cast<int16_t>(H + 1));
        }

        int16_t key = wait_key();
        switch (key) {
        case KEY_ENTER:
        case KEY_ESC:
        case KEY_SPACE:
        case KEY_F1:
        case KEY_F10:
            leave = true;
            break;
        case 'P':
        case 'p': {
            uint8_t saved = filevue_attr;
            filevue_attr = kAttrPrompt;
            static const char* const prompt[4] = {"", "   Ready printer and press [Enter], ",
                                                  "   or Press [Esc] to cancel Print.  ", ""};
            // The box covers columns 21 to 60 of rows 10 to 13; the redraw after the prompt
            // removes it.
            for (int i = 0; i < 4; ++i) {
                std::snprintf(row_text, kWork, "%-40.40s", prompt[i]);
                filevue_puttext(21, static_cast<int16_t>(10 + i), row_text);
            }
            filevue_attr = saved;
            // Other keys are ignored here, and Esc only cancels the prompt without leaving the
            // viewer.
            for (;;) {
                int16_t k = wait_key();
                if (k == KEY_ENTER || k == 'P' || k == 'p') {
                    filevue_print();
                    break;
                }
                if (k == KEY_ESC) break;
            }
            redraw = true;
            break;
        }
        case KEY_UP:
            if (top > 0) {
                --top;
                redraw = true;
            }
            break;
        case KEY_DOWN:
            // Stops once the last line is on the bottom text row: with 100 lines and 24 rows, top
            // ends at 76.
            if (top + R < count) {
                ++top;
                redraw = true;
            }
            break;
        case KEY_PGUP:
            // Moves one row less than a full page, so one line stays in view as a guide.
            top -= R - 1;
            if (top < 0) top = 0;
            redraw = true;
            break;
        case KEY_PGDN:
            top += R - 1;
            // The upper limit must come before the lower one: 10 lines in 24 rows give -14, which
            // the next test raises to 0.
            if (top > count - R) top = count - R;
            if (top < 0) top = 0;
            redraw = true;
            break;
        case KEY_HOME:
            // The first press returns to the left edge, and only a press made there goes to the
            // top of the file.
            if (offset > 0)
                offset = 0;
            else
                top = 0;
            redraw = true;
            break;
        case KEY_END:
            top = count - R;
            if (top < 0) top = 0;
            redraw = true;
            break;
        case KEY_LEFT:
            if (offset > 0) {
                --offset;
                redraw = true;
            }
            break;
        case KEY_RIGHT:
            // With a longest line of 100 and a width of 80, the offset stops at 20.
            if (offset + W < longest) {
                ++offset;
                redraw = true;
            }
            break;
        case KEY_CTRL_LEFT:
            // Jumps a third of the width less one, which is 25 columns at width 80.
            offset -= W / 3 - 1;
            if (offset < 0) offset = 0;
            redraw = true;
            break;
        case KEY_CTRL_RIGHT:
            offset += W / 3 - 1;
            if (offset > longest - W) offset = longest - W;
            if (offset < 0) offset = 0;
            redraw = true;
            break;
        default:
            break;
        }
    }
    filevue_free();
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
