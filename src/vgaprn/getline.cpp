// The one-line text editor of the 256-colour screens (name entry and the
// like): a field of fixed width at the cursor, edited in place.

#include <cctype>
#include <cstring>

#include "svcs/kbd.h"
#include "vgaprn/font.h"
#include "vgaprn/text.h"

namespace {

// The widest field that is ever shown, in characters.
constexpr int kMaxShown = 59;

// Draws the field at its origin: the text (or a "*" for each of its
// characters) followed by blanks, `width` characters in all.
void show_field(const char* buffer, int width, bool hidden, uint16_t ox, uint16_t oy) {
    char line[kMaxShown + 1];
    if (width > kMaxShown) width = kMaxShown;
    if (width < 0) width = 0;
    const int len = int(std::strlen(buffer));
    // The blanks after the text wipe what an earlier, longer text left behind: with width 5, "abc"
    // is drawn as three letters and two blanks.
    for (int i = 0; i < width; ++i) line[i] = i < len ? (hidden ? '*' : buffer[i]) : ' ';
    line[width] = '\0';
    // Output moves the position along, so each redraw has to start again from the saved origin.
    vgaprn_x = ox;
    vgaprn_y = oy;
    vgaprn_puts(line);
}

// These keys all accept the field and make the editor return 13, so the caller cannot tell which
// of them was pressed.
bool is_end_key(int16_t k) {
    return k == KEY_ENTER || (k >= KEY_F1 && k <= KEY_F10) || k == KEY_UP || k == KEY_PGUP ||
           k == KEY_DOWN || k == KEY_PGDN;
}

}  // namespace

int16_t vgaprn_getline(char* buffer, int16_t length, uint16_t flags, int16_t (*waiting)(),
                       int16_t (*read)(), int16_t (*poll)()) {
    if (waiting == nullptr) waiting = kbd_hit;
    if (read == nullptr) read = kbd_getkey;
    if (poll == nullptr) poll = kbd_hit;
    if (length < 0) length = 0;
    const uint8_t opaque = vgaprn_opaque;
    // Characters must paint their background as well, or an edited field would show old and new
    // letters on top of each other.
    vgaprn_opaque = 1;
    const uint16_t ox = vgaprn_x, oy = vgaprn_y;
    // The cursor is placed by multiplying its index by the cell width, which only works when
    // characters advance by whole cells.
    vgaprn_proportional = 0;
    bool insert = (flags & GETLINE_OVERWRITE) == 0;
    const bool hidden = (flags & GETLINE_HIDDEN) != 0;
    buffer[length] = '\0';
    int n = (flags & GETLINE_AT_END) != 0 ? int(std::strlen(buffer)) : 0;
    // Drawn one cell wider than the later redraws, to clear the cell where the cursor stands
    // behind a full text.
    show_field(buffer, length + 1, hidden, ox, oy);

    bool first_key = true;
    int16_t result = 0;
    for (;;) {
        buffer[length] = '\0';
        const int len = int(std::strlen(buffer));
        int16_t cursor = ' ';
        if (n < length) {
            const uint8_t b = uint8_t(buffer[n]);
            if (b >= 32 && b < 128) cursor = int16_t(b);
        }
        if (hidden && n < len) cursor = '*';
        // With a cell width of 6 and scale 2, index 3 lies 36 pixels right of the origin.
        vgaprn_x = uint16_t(ox + n * vgaprn_cell_width * vgaprn_xscale);
        vgaprn_y = oy;
        // Blinks until the poll function returns something other than 0. A 13 or 27 from it ends
        // the editing directly; other values only lead on to fetching a key.
        const int16_t r = vgaprn_blink(cursor, 4, 2, poll);
        if (r == 13 || r == 27) {
            result = r;
            break;
        }
        const int16_t k = waiting() != 0 ? read() : int16_t(0);
        if (k == 0) continue;
        // Any key uses up the first-key state, so moving the cursor before typing keeps the old
        // text even with GETLINE_REPLACE.
        const bool was_first = first_key;
        first_key = false;
        bool changed = false;
        if (k == KEY_BACKSPACE) {
            if (n > 0) {
                --n;
                // The length is measured from the character being removed, so the move takes the
                // terminator along: "bc" at the cursor becomes "c".
                std::memmove(buffer + n, buffer + n + 1, std::strlen(buffer + n));
                changed = true;
            }
        } else if (is_end_key(k)) {
            result = 13;
            break;
        } else if (k == KEY_ESC) {
            result = 27;
            break;
        } else if (k == KEY_HOME) {
            n = 0;
        } else if (k == KEY_LEFT) {
            if (n > 0) --n;
        } else if (k == KEY_RIGHT) {
            if (n < len) ++n;
        } else if (k == KEY_END) {
            n = len;
        } else if (k == KEY_INSERT) {
            insert = !insert;
        } else if (k == KEY_DELETE) {
            if (n < len) {
                std::memmove(buffer + n, buffer + n + 1, std::strlen(buffer + n));
                changed = true;
            }
        } else if (k >= 32 && k <= 126) {
            if (n >= length) {
                if ((flags & GETLINE_FULL_ENDS) != 0) {
                    // The key is handed back without being stored, so the caller can still act on
                    // it.
                    result = k;
                    break;
                }
                continue;
            }
            char c = char(k);
            bool accepted;
            if (c == ' ' && (flags & GETLINE_BLANK) != 0) {
                accepted = true;
            } else if (std::isalpha(static_cast<unsigned char>(c))) {
                accepted = (flags & GETLINE_LETTERS) != 0;
                if ((flags & GETLINE_UPPER) != 0)
                    c = char(std::toupper(static_cast<unsigned char>(c)));
                else if ((flags & GETLINE_LOWER) != 0)
                    c = char(std::tolower(static_cast<unsigned char>(c)));
            } else if (std::isdigit(static_cast<unsigned char>(c))) {
                accepted = (flags & GETLINE_DIGITS) != 0;
            } else {
                accepted = (flags & GETLINE_OTHERS) != 0;
            }
            if (!accepted) continue;
            if (n == 0 && was_first && (flags & GETLINE_REPLACE) != 0) buffer[0] = '\0';
            const int now_len = int(std::strlen(buffer));
            // Clearing the text for a replacement can leave the cursor behind the new end, so it
            // is pulled back.
            if (n > now_len) n = now_len;
            if (insert) std::memmove(buffer + n + 1, buffer + n, std::strlen(buffer + n) + 1);
            // Writing over the terminator makes the text one longer, so a new one is needed;
            // inside the text the old one still stands.
            const bool at_end = buffer[n] == '\0';
            buffer[n] = c;
            if (at_end) buffer[n + 1] = '\0';
            ++n;
            changed = true;
        }
        if (changed) show_field(buffer, length, hidden, ox, oy);
    }
    vgaprn_opaque = opaque;
    return result;
}
