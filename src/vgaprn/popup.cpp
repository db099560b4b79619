// Pop-up boxes over the 256-colour screen: up to three open at once, each
// saving the area under it at its first draw and putting it back when it
// closes; the question loop that dialogs answer by key or click; a message
// shown for a number of ticks; and the confirm-exit question.

#include "vgaprn/popup.h"

#include <algorithm>
#include <cstring>

#include "assets/vgazip.h"
#include "pc/dos.h"
#include "svcs/abort.h"
#include "svcs/kbd.h"
#include "svcs/mouse.h"
#include "svcs/tick.h"
#include "vgaprn/font.h"
#include "vgaprn/text.h"

namespace {

constexpr int16_t kSlots = 3;

// One open box. The title, lines, labels and rectangles are heap blocks the slot owns; popup_close
// frees them and hands `saved` to vgazip_restore. A box number is an index into `slots`, valid
// while in_use is set.
struct Slot {
    uint8_t in_use;
    uint8_t drawn;       // the first draw has been made
    uint8_t* saved;      // the screen area under the box
    uint8_t* saved_target;
    int16_t text_colour, fill_colour, title_colour, frame_colour;
    int16_t x, y, width, height;  // as requested: -1 centres, 0 sizes to fit
    int16_t box_x, box_y, box_w, box_h;
    char* title;
    int16_t line_count;
    char** lines;
    int16_t button_count;
    char** labels;
    screen_rect* rects;
    uint8_t rects_drawn;  // the rectangles hold the drawn buttons' places
    // Set if the keyboard handler was installed at opening; popup_close then installs it again.
    int16_t keyboard_taken;
    int16_t default_button;
    int16_t place_pointer;
};

Slot slots[kSlots];
// Size of one character cell in pixels, scale included. popup_open sets it, and the open boxes
// share it.
int16_t unit_w = 6, unit_h = 8;
void (*help_handler)() = nullptr;

// Heap blocks for the copies; no room ends the program.
void* take(uint32_t bytes) {
    void* p = farmalloc(bytes == 0 ? 1 : bytes);
    if (!p) svcs_abort(10);
    return p;
}

char* copy_text(const char* text) {
    const size_t n = std::strlen(text);
    char* c = static_cast<char*>(take(static_cast<uint32_t>(n + 1)));
    std::memcpy(c, text, n + 1);
    return c;
}

void drop(void* p) {
    if (p) farfree(p);
}

// Leaves the slot as if it had no buttons, so it serves both popup_close and a second
// popup_buttons call.
void drop_buttons(Slot& s) {
    for (int16_t i = 0; i < s.button_count; ++i) drop(s.labels[i]);
    drop(s.labels);
    drop(s.rects);
    s.labels = nullptr;
    s.rects = nullptr;
    s.rects_drawn = 0;
    s.button_count = 0;
}

// The slot for p, or null for a number that names none.
Slot* open_slot(int16_t p) {
    if (p < 0 || p >= kSlots || !slots[p].in_use) return nullptr;
    return &slots[p];
}

// Writes one pixel of the draw target, inside it only.
void put_pixel(uint8_t* t, int16_t x, int16_t y, int16_t colour) {
    if (!t || x < 0 || y < 0 || x >= int16_t(vgaprn_target_width) || y >= int16_t(vgaprn_target_height)) return;
    // The row offset is computed in 32 bits: on a 320 x 200 target the last pixel is at 63999,
    // beyond int16_t.
    t[int32_t(y) * vgaprn_target_width + x] = static_cast<uint8_t>(colour);
}

// A one-pixel frame on the outermost pixels of the rectangle, without its
// four corners, which keep what was there.
void frame(uint8_t* t, int16_t x, int16_t y, int16_t w, int16_t h, int16_t colour) {
    for (int16_t i = 1; i < w - 1; ++i) {
        put_pixel(t, static_cast<int16_t>(x + i), y, colour);
        put_pixel(t, static_cast<int16_t>(x + i), static_cast<int16_t>(y + h - 1), colour);
    }
    for (int16_t j = 1; j < h - 1; ++j) {
        put_pixel(t, x, static_cast<int16_t>(y + j), colour);
        put_pixel(t, static_cast<int16_t>(x + w - 1), static_cast<int16_t>(y + j), colour);
    }
}

void print_at(int16_t x, int16_t y, int16_t colour, const char* text) {
    vgaprn_x = static_cast<uint16_t>(x);
    vgaprn_y = static_cast<uint16_t>(y);
    vgaprn_fg = colour;
    vgaprn_puts(text);
}

// Length of the button row in characters, with two blanks between neighbours: "Yes" and "No" give
// 3 + 2 + 2 = 7.
int16_t buttons_length(const Slot& s) {
    int16_t w = 0;
    for (int16_t i = 0; i < s.button_count; ++i) w = static_cast<int16_t>(w + vgaprn_textlen(s.labels[i]));
    if (s.button_count > 1) w = static_cast<int16_t>(w + 2 * (s.button_count - 1));
    return w;
}

// Turns the contents into a box in pixels. With 6 x 8 cells on a 320 x 200 target, the exit
// question without its help line has a longest line of 21 characters: (21 + 2) * 6 = 138 wide and
// (2 + 2 + 3) * 8 = 56 high, placed at x = 91, y = 72.
void layout(Slot& s) {
    if (s.width != 0) {
        s.box_w = s.width;
    } else {
        int16_t b = s.title ? vgaprn_textlen(s.title) : 0;
        for (int16_t i = 0; i < s.line_count; ++i) b = std::max(b, vgaprn_textlen(s.lines[i]));
        if (s.button_count > 0) b = std::max(b, buttons_length(s));
        s.box_w = static_cast<int16_t>(std::max<int>((b + 2) * unit_w, 12 * unit_w));
    }
    if (s.height != 0) {
        s.box_h = s.height;
    } else {
        // Two rows of margin, a title with a blank row below it, and three rows for buttons, whose
        // labels stand in the middle one.
        int16_t rows = static_cast<int16_t>(s.line_count + 2);
        if (s.title) rows = static_cast<int16_t>(rows + 2);
        if (s.button_count > 0) rows = static_cast<int16_t>(rows + 3);
        s.box_h = static_cast<int16_t>(rows * unit_h);
    }
    s.box_x = s.x != -1 ? s.x : static_cast<int16_t>((int16_t(vgaprn_target_width) - s.box_w) / 2);
    s.box_y = s.y != -1 ? s.y : static_cast<int16_t>((int16_t(vgaprn_target_height) - s.box_h) / 2);
}

}  // namespace

int16_t popup_open() {
    // Font and scale have to be set before a box is opened: the cells are measured here, and a
    // scale of 0 would make a box of no size.
    unit_w = static_cast<int16_t>(vgaprn_cell_width * vgaprn_xscale);
    unit_h = static_cast<int16_t>(vgaprn_cell_height * vgaprn_yscale);
    int16_t p = 0;
    while (p < kSlots && slots[p].in_use) ++p;
    if (p == kSlots) {
        svcs_clue("popup_open");
        svcs_abort(105);
    }
    Slot& s = slots[p];
    s = Slot{};
    s.in_use = 1;
    s.text_colour = 14;
    s.fill_colour = 1;
    s.title_colour = 12;
    s.frame_colour = 15;
    s.x = s.y = -1;
    s.default_button = -1;
    s.place_pointer = 1;
    s.saved_target = vgaprn_target;
    s.keyboard_taken = kbd_installed() ? 1 : 0;
    kbd_release();
    vgaprn_target = nullptr;  // the screen
    // popup_close undoes this with vgaprn_pop, which returns the latest saved state, so nested
    // boxes must be closed in reverse order of opening.
    vgaprn_push();
    return p;
}

// Like the other setters, this has to come before popup_draw, which paints a box once; a null text
// removes the title.
void popup_title(int16_t p, const char* text) {
    Slot* s = open_slot(p);
    if (!s) return;
    drop(s->title);
    s->title = text ? copy_text(text) : nullptr;
}

void popup_line(int16_t p, const char* text) {
    Slot* s = open_slot(p);
    if (!s) return;
    char** lines = static_cast<char**>(take(uint32_t(s->line_count + 1) * sizeof(char*)));
    for (int16_t i = 0; i < s->line_count; ++i) lines[i] = s->lines[i];
    lines[s->line_count] = copy_text(text ? text : "");
    drop(s->lines);
    s->lines = lines;
    ++s->line_count;
}

// Replaces any earlier buttons; a count of 0 or less, or null labels, leaves the box without
// buttons.
void popup_buttons(int16_t p, int16_t n, const char* const* labels) {
    Slot* s = open_slot(p);
    if (!s) return;
    drop_buttons(*s);
    if (n <= 0 || !labels) return;
    s->labels = static_cast<char**>(take(uint32_t(n) * sizeof(char*)));
    s->rects = static_cast<screen_rect*>(take(uint32_t(n) * sizeof(screen_rect)));
    std::memset(s->rects, 0, size_t(n) * sizeof(screen_rect));
    for (int16_t i = 0; i < n; ++i) s->labels[i] = copy_text(labels[i] ? labels[i] : "");
    s->button_count = n;
}

void popup_default(int16_t p, int16_t i) {
    if (Slot* s = open_slot(p)) s->default_button = i;
}

void popup_fill(int16_t p, int16_t colour) {
    if (Slot* s = open_slot(p)) s->fill_colour = colour;
}

// Paints the box on its first call; later calls select the font and painter but draw nothing. The
// text settings changed here stay changed until popup_close pops the saved state.
void popup_draw(int16_t p) {
    uint8_t* const remembered = vgaprn_target;
    vgaprn_target = nullptr;
    vgaprn_font_builtin();
    vgaprn_plain();
    Slot* sp = open_slot(p);
    if (sp && !sp->drawn) {
        Slot& s = *sp;
        s.drawn = 1;
        layout(s);
        // The area has to be saved after layout() has fixed its place and before the fill
        // overwrites it.
        s.saved = vgazip(static_cast<uint16_t>(s.box_x), static_cast<uint16_t>(s.box_y),
                         static_cast<uint16_t>(s.box_w), static_cast<uint16_t>(s.box_h));
        uint8_t* t = vgaprn_target_pixels();
        for (int16_t j = 1; j < s.box_h - 1; ++j)
            for (int16_t i = 1; i < s.box_w - 1; ++i)
                put_pixel(t, static_cast<int16_t>(s.box_x + i), static_cast<int16_t>(s.box_y + j), s.fill_colour);
        frame(t, s.box_x, s.box_y, s.box_w, s.box_h, s.frame_colour);

        vgaprn_opaque = 0;
        int16_t pen_x = static_cast<int16_t>(s.box_x + unit_w);
        int16_t pen_y = static_cast<int16_t>(s.box_y + unit_h);
        if (s.title) {
            const int16_t x = static_cast<int16_t>(
                pen_x + (s.box_w - 2 * unit_w - vgaprn_textlen(s.title) * unit_w) / 2);
            print_at(x, pen_y, s.title_colour, s.title);
            pen_y = static_cast<int16_t>(pen_y + 2 * unit_h);
        }
        for (int16_t i = 0; i < s.line_count; ++i) {
            print_at(pen_x, pen_y, s.text_colour, s.lines[i]);
            pen_y = static_cast<int16_t>(pen_y + unit_h);
        }
        if (s.button_count > 0) {
            pen_x = static_cast<int16_t>(pen_x + (s.box_w - 2 * unit_w - buttons_length(s) * unit_w) / 2);
            for (int16_t i = 0; i < s.button_count; ++i) {
                const int16_t len = vgaprn_textlen(s.labels[i]);
                print_at(pen_x, static_cast<int16_t>(pen_y + unit_h), s.text_colour, s.labels[i]);
                // The frame lies 3 pixels outside the label: "Yes" in 6-pixel cells is 18 wide, so
                // its frame is 24, which leaves a gap of 6 pixels to the next frame. The same
                // inclusive rectangle is what popup_hit tests.
                const int16_t left = static_cast<int16_t>(pen_x - 3), top = static_cast<int16_t>(pen_y + unit_h - 3);
                const int16_t w = static_cast<int16_t>(len * unit_w + 6), h = static_cast<int16_t>(unit_h + 6);
                frame(t, left, top, w, h, s.frame_colour);
                s.rects[i] = screen_rect{left, top, static_cast<int16_t>(left + w - 1), static_cast<int16_t>(top + h - 1)};
                pen_x = static_cast<int16_t>(pen_x + (len + 2) * unit_w);
            }
            s.rects_drawn = 1;
            if (s.place_pointer) {
                s.place_pointer = 0;
                if (s.default_button >= 0 && s.default_button < s.button_count) {
                    const screen_rect& r = s.rects[s.default_button];
                    // Mouse x counts two units per pixel, so left + right is already the doubled
                    // centre: 166 + 183 = 349, which popup_click halves to 174.
                    mouse_set(static_cast<int16_t>(r.left + r.right), static_cast<int16_t>((r.top + r.bottom) / 2));
                }
            }
        }
    }
    vgaprn_target = remembered;
}

int16_t popup_hit(int16_t p, int16_t x, int16_t y) {
    Slot* s = open_slot(p);
    // Buttons not drawn yet have no place on the screen to be hit.
    if (!s || !s->rects || !s->rects_drawn) return -1;
    for (int16_t i = 0; i < s->button_count; ++i)
        if (rect_contains(s->rects[i], x, y)) return i;
    return -1;
}

// A number without an open box ends the program here, while the setters ignore it.
void popup_close(int16_t p) {
    Slot* sp = open_slot(p);
    if (!sp) {
        svcs_clue("popup_close: bad popno");
        svcs_abort(105);
    }
    Slot& s = *sp;
    if (s.saved) {
        vgazip_restore(s.saved);
        s.saved = nullptr;
    }
    vgaprn_pop();
    if (s.keyboard_taken) kbd_install();
    s.in_use = 0;
    vgaprn_target = s.saved_target;
    drop(s.title);
    for (int16_t i = 0; i < s.line_count; ++i) drop(s.lines[i]);
    drop(s.lines);
    drop_buttons(s);
    s.title = nullptr;
    s.lines = nullptr;
    s.line_count = 0;
}

// Closes the box before it returns, so neither `on_key` nor the caller may close it too:
// popup_close would end the program over a slot that is already free.
int16_t popup_ask(int16_t p, int16_t (*on_key)(int16_t p, int16_t key)) {
    mouse_show();
    mouse_click_key(KEY_MOUSE_CLICK);
    kbd_flush();
    int16_t answer = POPUP_WAIT;
    while (answer == POPUP_WAIT) {
        // Waits for input, then asks for a key; input that brings none starts the wait again with
        // the answer still POPUP_WAIT.
        while (!mouse_input()) {
        }
        if (kbd_hit()) answer = on_key(p, kbd_getkey());
    }
    mouse_hide();
    popup_close(p);
    return answer;
}

int16_t popup_click(int16_t p) { return popup_hit(p, static_cast<int16_t>(mouse_x >> 1), mouse_y); }

void popup_timed(int16_t colour, const char* title, const char* line1, const char* line2, int16_t ticks) {
    const int16_t p = popup_open();
    if (title) popup_title(p, title);
    if (line1) popup_line(p, line1);
    if (line2) popup_line(p, line2);
    if (colour != -1) popup_fill(p, colour);
    popup_draw(p);
    for (int16_t i = 0; i < ticks; ++i) {
        tick_next();
        // The result is not used, so a key press does not shorten the message.
        kbd_hit();
    }
    popup_close(p);
}

namespace {

enum : int16_t { kNo = 0, kYes = 1 };

int16_t exit_answer(int16_t p, int16_t k) {
    switch (k) {
    case KEY_ESC:
    case 'N':
    case 'n':
    case KEY_F10:
        return kNo;
    case 'Y':
    case 'y':
        return kYes;
    case KEY_F1:
        // The question stays open and the box is not drawn again afterwards, so the handler has to
        // put back whatever it covers on the screen.
        if (help_handler) help_handler();
        return POPUP_WAIT;
    case KEY_MOUSE_CLICK:
        // The indexes 0 and 1 are the order of kButtons in popup_confirm_exit, so both must change
        // together.
        switch (popup_click(p)) {
        case 0: return kYes;
        case 1: return kNo;
        default: return POPUP_WAIT;
        }
    default:
        return POPUP_WAIT;
    }
}

}  // namespace

void popup_confirm_exit() {
    // Bits 0 and 1 of port 0x61 switch the PC speaker; clearing them stops a tone that would
    // otherwise sound on during the question. The other bits are kept.
    outportb(0x61, static_cast<uint8_t>(inportb(0x61) & ~3));
    const int16_t p = popup_open();
    popup_line(p, "Confirm exit to DOS?");
    popup_line(p, "(Use F10 to end game)");
    if (help_handler) popup_line(p, "(F1 for Help)");
    static const char* const kButtons[] = {"Yes", "No"};
    popup_buttons(p, 2, kButtons);
    // The pointer starts on "No", so a click made at once does not leave the game.
    popup_default(p, 1);
    popup_fill(p, 4);
    popup_draw(p);
    // popup_ask has closed the box by now, so the screen and text state are restored before the
    // program ends.
    if (popup_ask(p, exit_answer) == kYes) svcs_abort(20);
}

void popup_help_handler(void (*fn)()) { help_handler = fn; }

popup_help_fn popup_help_action() { return help_handler; }

void popup_reset_state() {
    // The blocks are not passed to farfree, because they belong to a heap that no longer exists.
    for (Slot& s : slots) s = Slot{};
    unit_w = 6;
    unit_h = 8;
    help_handler = nullptr;
}
