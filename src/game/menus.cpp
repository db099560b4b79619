// In-game keys and the switches between the game screen (mode 12h) and the
// screen of menus and dialogs (mode 13h).

#include "game/menus.h"

#include "game/world.h"
#include "pc/dos.h"
#include "sound/sfx.h"
#include "svcs/kbd.h"
#include "vgaprn/popup.h"
#include "vgaprn/viewer.h"

int16_t last_key = 0;

static void set_mode(uint16_t mode) {
    REGS r{};
    r.x.ax = mode;
    int86(0x10, &r, &r);
}

void screen_game_mode() {
    set_mode(0x0012);
    status_redraw = 1;
}

void screen_menu_mode() { set_mode(0x0013); }

void readme_view() {
    kbd_release();
    sfx_silence();
    filevue_screen("readme.ksn");
}

// The exit question runs on the menu screen; it ends the program when the
// player confirms and returns to play otherwise.
static void exit_confirmation() {
    screen_menu_mode();
    popup_confirm_exit();
    screen_game_mode();
}

void hot_keys() {
    last_key = 0;
    if (kbd_hit()) {
        last_key = kbd_getkey();
        if (last_key == KEY_ESC) exit_confirmation();
        // Reading a key gave the keyboard back to the BIOS.
        kbd_install();
    }
    if (key_state[SC_ESC]) {
        key_state[SC_ESC] = 0;
        exit_confirmation();
    }
    if (key_state[SC_F10]) game_over = 1;
}
