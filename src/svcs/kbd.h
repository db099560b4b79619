// The keyboard: the int 9 handler that fills key_state during play, and key
// reading through DOS everywhere else, with the poll hooks that keep sound
// going while the program waits.
#pragma once

#include <cstdint>

// One byte per set-1 scan code: bit 0 held now, bit 1 pressed since cleared.
extern uint8_t key_state[128];

// Scan codes read from key_state.
enum : uint8_t {
    SC_ESC = 0x01, SC_P = 0x19, SC_ENTER = 0x1C, SC_CTRL = 0x1D, SC_J = 0x24,
    SC_ALT = 0x38, SC_SPACE = 0x39, SC_F1 = 0x3B, SC_F2 = 0x3C, SC_F3 = 0x3D,
    SC_F5 = 0x3F, SC_F10 = 0x44, SC_SCROLL = 0x46, SC_UP = 0x48, SC_LEFT = 0x4B,
    SC_RIGHT = 0x4D, SC_DOWN = 0x50,
};

// Key codes of kbd_getkey: characters, 256 + scan code for extended keys.
enum : int16_t {
    KEY_BACKSPACE = 8, KEY_CTRL_ENTER = 10, KEY_ENTER = 13, KEY_ESC = 27, KEY_SPACE = 32,
    KEY_F1 = 315, KEY_F2 = 316, KEY_F3 = 317, KEY_F4 = 318, KEY_F5 = 319, KEY_F6 = 320,
    KEY_F7 = 321, KEY_F8 = 322, KEY_F9 = 323, KEY_F10 = 324,
    KEY_HOME = 327, KEY_UP = 328, KEY_PGUP = 329, KEY_LEFT = 331, KEY_RIGHT = 333,
    KEY_END = 335, KEY_DOWN = 336, KEY_PGDN = 337, KEY_INSERT = 338, KEY_DELETE = 339,
    KEY_CTRL_LEFT = 371, KEY_CTRL_RIGHT = 372, KEY_MOUSE_CLICK = 999,
};

int16_t kbd_install();   // take the keyboard (returns 0)
int16_t kbd_release();   // give it back to the BIOS (returns 0)
int16_t kbd_hit();       // 1 if a key can be read at once
int16_t kbd_getkey();    // wait for one key code
void kbd_flush();        // drop every key that can be read at once
void kbd_unget(int16_t code);  // push back a key; -1 empties
int16_t kbd_poll(int16_t n);   // kbd_hit n + 1 times, the last result
void kbd_hook_add(void (*fn)());  // up to three poll hooks

// True while the program's int 9 handler is installed.
bool kbd_installed();
// Puts the module back as at the start of a run (released, no hooks, no
// pushed-back key), for a fresh machine started in the same process.
void kbd_reset_state();
