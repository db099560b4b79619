// The mouse: the driver's position, motion and buttons read through int 33h,
// and the pointer that the program draws itself on the 320 x 200 screen,
// with its rule that turns button presses into key codes for dialog loops.

#include "svcs/mouse.h"

#include <cstdlib>

#include "pc/dos.h"
#include "svcs/abort.h"
#include "svcs/kbd.h"

int16_t mouse_x = 0, mouse_y = 0;
uint16_t mouse_buttons = 0;
uint8_t* mouse_vga_savebuf = nullptr;
uint8_t mouse_present = 0;
int16_t mouse_mickeys_x = 0, mouse_mickeys_y = 0;

namespace {

struct PointerShape {
    int16_t width, height;
    const uint8_t* pixels;  // width x height, 0 = transparent
};

// The arrow: colour 8 outlines a body of colour 15.
const uint8_t kArrowPixels[8 * 9] = {
    8, 8,  0,  0,  0,  0,  0, 0,  //
    8, 15, 8,  0,  0,  0,  0, 0,  //
    8, 15, 15, 8,  0,  0,  0, 0,  //
    8, 15, 15, 15, 8,  0,  0, 0,  //
    8, 15, 15, 15, 15, 8,  0, 0,  //
    8, 15, 15, 15, 15, 15, 8, 0,  //
    8, 8,  8,  15, 15, 8,  8, 0,  //
    0, 0,  0,  8,  15, 15, 8, 0,  //
    0, 0,  0,  0,  8,  8,  8, 8,  //
};
const PointerShape kArrow = {8, 9, kArrowPixels};

constexpr int16_t kSaveBufSize = 400;

struct State {
    uint8_t init_done = 0;
    bool exit_registered = false;
    int16_t prev_x = 0, prev_y = 0;
    uint16_t prev_buttons = 0;
    // Motion limits of mouse_motion, and the pointer size that narrows them.
    int16_t limit_left = 0, limit_right = 640, limit_top = 0, limit_bottom = 480;
    int16_t size_w = 16, size_h = 16;
    const PointerShape* shape = &kArrow;
    int16_t drawn_x = 0, drawn_y = 0;  // where the pointer was drawn
    int16_t ptr_x = 0, ptr_y = 0;      // where it is now
    int16_t old_ptr_x = 0, old_ptr_y = 0;
    uint8_t moved = 0;
    int16_t hide = 1;  // 1 hidden, 0 shown
    int16_t left_key = KEY_ENTER, right_key = KEY_ESC;
    int16_t saved_left_key = KEY_ENTER, saved_right_key = KEY_ESC;
};
State s;

// The pointer is drawn only while dialogs and menus show, whose draw
// target is always the 320 x 200 screen.
uint8_t* target() { return video_memory(0xA000); }
constexpr int16_t target_width() { return 320; }
constexpr int16_t target_height() { return 200; }

void driver(REGS& r) { int86(0x33, &r, &r); }

void reset_driver_at_exit() {
    if (!mouse_present) return;
    REGS r{};
    driver(r);
}

void save_previous() {
    s.prev_x = mouse_x;
    s.prev_y = mouse_y;
    s.prev_buttons = mouse_buttons;
}

void ensure_init() {
    if (!s.init_done) mouse_init();
}

// The pointer's place on the screen from the driver's position, kept whole
// on the screen.  Sets the moved flag.
void place_pointer() {
    s.old_ptr_x = s.ptr_x;
    s.old_ptr_y = s.ptr_y;
    mouse_read();
    int16_t x = static_cast<int16_t>(mouse_x >> 1);
    int16_t y = mouse_y;
    if (x + s.shape->width >= target_width()) x = static_cast<int16_t>(target_width() - s.shape->width);
    if (y + s.shape->height >= target_height()) y = static_cast<int16_t>(target_height() - s.shape->height);
    s.ptr_x = x;
    s.ptr_y = y;
    s.moved = (s.ptr_x != s.old_ptr_x || s.ptr_y != s.old_ptr_y) ? 1 : 0;
}

// Puts back what the pointer covered, if it is on the screen.
void erase_pointer() {
    if (s.hide == 0 && mouse_vga_savebuf) {
        uint8_t* t = target();
        const PointerShape& sh = *s.shape;
        if (t) {
            for (int16_t j = 0; j < sh.height; ++j)
                for (int16_t i = 0; i < sh.width; ++i) {
                    if (sh.pixels[j * sh.width + i] == 0) continue;
                    t[(s.drawn_y + j) * target_width() + s.drawn_x + i] = mouse_vga_savebuf[j * sh.width + i];
                }
        }
    }
    ++s.hide;
}

}  // namespace

void mouse_init() {
    s.init_done = 1;
    REGS r{};
    SREGS sr{};
    r.x.ax = 0x3533;
    int86x(0x21, &r, &r, &sr);
    // No handler, or the BIOS's lone IRET: no driver.
    if (sr.vec == nullptr || peekb(sr.es, r.x.bx) == 0xCF) {
        mouse_present = 0;
        return;
    }
    for (int i = 0; i < 5; ++i) {
        r = REGS{};
        driver(r);
        if (r.h.al != 0) break;
    }
    mouse_present = r.h.al;
    if (mouse_present) {
        r = REGS{};
        r.x.ax = 4;
        r.x.cx = static_cast<uint16_t>(mouse_x);
        r.x.dx = static_cast<uint16_t>(mouse_y);
        driver(r);
        save_previous();
        if (!s.exit_registered) {
            s.exit_registered = true;
            std::atexit(reset_driver_at_exit);
        }
    } else {
        mouse_buttons = 0;
    }
}

void mouse_read() {
    ensure_init();
    if (!mouse_present) return;
    save_previous();
    REGS r{};
    r.x.ax = 3;
    driver(r);
    mouse_buttons = r.x.bx;
    mouse_x = static_cast<int16_t>(r.x.cx);
    mouse_y = static_cast<int16_t>(r.x.dx);
}

void mouse_set(int16_t x, int16_t y) {
    ensure_init();
    if (!mouse_present) return;
    REGS r{};
    r.x.ax = 4;
    r.x.cx = static_cast<uint16_t>(x);
    r.x.dx = static_cast<uint16_t>(y);
    driver(r);
    mouse_x = x;
    mouse_y = y;
}

void mouse_motion() {
    ensure_init();
    if (!mouse_present) return;
    save_previous();
    REGS r{};
    r.x.ax = 0x0B;
    driver(r);
    mouse_mickeys_x = static_cast<int16_t>(r.x.cx);
    mouse_mickeys_y = static_cast<int16_t>(r.x.dx);
    r = REGS{};
    r.x.ax = 3;
    driver(r);
    mouse_buttons = r.x.bx;
    int32_t x = int32_t(mouse_x) + mouse_mickeys_x;
    int32_t y = int32_t(mouse_y) + mouse_mickeys_y;
    // The lower bound first, so the upper one wins if they cross.
    if (x < s.limit_left) x = s.limit_left;
    if (x > s.limit_right - s.size_w) x = s.limit_right - s.size_w;
    if (y < s.limit_top) y = s.limit_top;
    if (y > s.limit_bottom - s.size_h) y = s.limit_bottom - s.size_h;
    mouse_x = static_cast<int16_t>(x);
    mouse_y = static_cast<int16_t>(y);
}

void mouse_vga() {
    --s.hide;
    if (s.hide > 0) return;
    s.hide = 0;
    if (!mouse_vga_savebuf) return;
    const PointerShape& sh = *s.shape;
    if (sh.width * sh.height > kSaveBufSize) {
        svcs_clue("mouse_vga: mouse too big");
        svcs_abort(105);
    }
    s.drawn_x = s.ptr_x;
    s.drawn_y = s.ptr_y;
    uint8_t* t = target();
    if (!t) return;
    for (int16_t j = 0; j < sh.height; ++j)
        for (int16_t i = 0; i < sh.width; ++i) {
            uint8_t& pixel = t[(s.drawn_y + j) * target_width() + s.drawn_x + i];
            mouse_vga_savebuf[j * sh.width + i] = pixel;
            const uint8_t p = sh.pixels[j * sh.width + i];
            if (p != 0) pixel = p;
        }
}

void mouse_show() {
    ensure_init();
    if (!mouse_vga_savebuf) {
        mouse_vga_savebuf = static_cast<uint8_t*>(farmalloc(kSaveBufSize));
        if (!mouse_vga_savebuf) {
            svcs_clue("mouse_vga_savebuf");
            svcs_abort(10);
        }
    }
    s.saved_left_key = s.left_key;
    s.saved_right_key = s.right_key;
    s.left_key = KEY_ENTER;
    s.right_key = KEY_ESC;
    s.shape = &kArrow;
    s.size_w = kArrow.width;
    s.size_h = kArrow.height;
    s.hide = 1;
    place_pointer();
    mouse_vga();
}

void mouse_hide() {
    erase_pointer();
    s.left_key = s.saved_left_key;
    s.right_key = s.saved_right_key;
}

void mouse_update() {
    place_pointer();
    if (s.moved) {
        erase_pointer();
        mouse_vga();
    }
}

void mouse_pointer_at(int16_t* x, int16_t* y) {
    *x = s.ptr_x;
    *y = s.ptr_y;
}

void mouse_moveto(int16_t x, int16_t y) {
    mouse_set(static_cast<int16_t>(2 * x), y);
    mouse_update();
}

int16_t mouse_input() {
    mouse_update();
    if ((mouse_buttons & 1) && !(s.prev_buttons & 1)) {
        kbd_unget(s.left_key);
        return 1;
    }
    if ((mouse_buttons & 2) && !(s.prev_buttons & 2)) {
        kbd_unget(s.right_key);
        return 1;
    }
    return kbd_hit();
}

void mouse_click_key(int16_t code) { s.left_key = code; }

void mouse_reset_state() {
    const bool registered = s.exit_registered;
    s = State{};
    s.exit_registered = registered;
    mouse_x = mouse_y = 0;
    mouse_buttons = 0;
    mouse_present = 0;
    mouse_mickeys_x = mouse_mickeys_y = 0;
    // A block of an earlier machine stays valid and is given back.
    farfree(mouse_vga_savebuf);
    mouse_vga_savebuf = nullptr;
}
