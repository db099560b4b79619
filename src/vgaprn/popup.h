// Pop-up boxes on the 256-colour screen and the two ready-made dialogs.
#pragma once

#include <cstdint>

// An inclusive rectangle in pixels of the draw target.
struct screen_rect {
    int16_t left, top, right, bottom;
};
inline bool rect_contains(const screen_rect& r, int16_t x, int16_t y) {
    return r.left <= x && x <= r.right && r.top <= y && y <= r.bottom;
}

int16_t popup_open();
void popup_title(int16_t p, const char* text);
void popup_line(int16_t p, const char* text);
void popup_buttons(int16_t p, int16_t n, const char* const* labels);
void popup_default(int16_t p, int16_t i);
void popup_fill(int16_t p, int16_t colour);
void popup_draw(int16_t p);
int16_t popup_hit(int16_t p, int16_t x, int16_t y);
void popup_close(int16_t p);
void popup_timed(int16_t colour, const char* title, const char* line1, const char* line2,
                 int16_t ticks);
void popup_confirm_exit();
void popup_help_handler(void (*fn)());
// The function popup_help_handler set, or null.
using popup_help_fn = void (*)();
popup_help_fn popup_help_action();

// The question loop of a drawn pop-up: shows the pointer, makes a left click
// the key code 999, drops waiting keys, then hands every key code to
// `on_key` until it gives an answer other than POPUP_WAIT; hides the pointer,
// closes the pop-up and returns the answer.
enum : int16_t { POPUP_WAIT = -32768 };
int16_t popup_ask(int16_t p, int16_t (*on_key)(int16_t p, int16_t key));
// The button under the mouse pointer, or -1.
int16_t popup_click(int16_t p);

// Frees every slot and forgets the help handler, for a fresh machine started
// in the same process (the heap of the old one is gone).
void popup_reset_state();
