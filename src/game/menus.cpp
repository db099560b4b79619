// In-game keys, the pause, the cheat, and the switches between the game
// screen (mode 12h) and the screen of menus and dialogs (mode 13h).

#include "game/menus.h"

#include "game/score.h"
#include "game/wave.h"
#include "pc/dos.h"
#include "scores/hof.h"
#include "sound/audio.h"
#include "sound/sfx.h"
#include "svcs/joy.h"
#include "svcs/kbd.h"
#include "svcs/mouse.h"
#include "vector/mono.h"
#include "vector/present.h"
#include "vector/shapes.h"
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
    filevue_idle = nullptr;
    filevue_idle_key = nullptr;
    filevue_screen("readme.ksn");
}

// Every menu runs on the menu screen and returns to a blank game screen.
static void menu(void (*action)()) {
    screen_menu_mode();
    action();
    screen_game_mode();
}

static void scores_table() { hall_of_fame('('); }

void cheat() {
    screen_menu_mode();
    cheat_flag = 1;
    ships = static_cast<int16_t>(ships + 5);
    popup_timed(1, "CHEAT MODE ENABLED", "Extra Ships Added!", "(High score ineligible)", 40);
    screen_game_mode();
    kbd_install();
}

// The pause: the game screen cleared but for the status display and the
// message, until a key, a mouse click or a new joystick button press.
static void pause_game() {
    sfx_silence();
    kbd_release();
    vec_clear();
    status_redraw = 1;
    status_draw();
    vec_text(140, 100, "PAUSED - Press any key to Continue");
    vec_present_all();
    kbd_flush();
    if (joy_enabled) {
        joy_read();
        joy_read();
    }
    bool done = false;
    while (!done) {
        mouse_read();
        if (mouse_buttons & 1) done = true;
        if (joy_enabled) {
            uint8_t before = joy_buttons;
            joy_read();
            // A button is down while its bit is clear.
            if (before & static_cast<uint8_t>(~joy_buttons) & 0x30) done = true;
        }
        if (kbd_hit()) {
            bool menu_shown = true;
            switch (kbd_getkey()) {
            case KEY_CTRL_ENTER: menu(joy_calibrate); break;
            case KEY_F1: menu(readme_view); break;
            case KEY_F2: menu(scores_table); break;
            case KEY_F5: menu(audio_select); break;
            case KEY_F10:
                game_over = 1;
                done = true;
                menu_shown = false;
                break;
            default:
                done = true;
                menu_shown = false;
                break;
            }
            // A menu leaves the game screen blank; the pause shows its
            // message again (the frame buffer still holds it).
            if (menu_shown) vec_present_all();
        }
    }
    vec_clear();
    vec_present_all();
    kbd_install();
}

// The exit question; the program ends there when the player confirms.
static void exit_confirmation() { menu(popup_confirm_exit); }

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
        // The question read keys through the BIOS; play takes them back.
        kbd_install();
    }
    if (key_state[SC_F1]) {
        sfx_silence();
        menu(readme_view);
        kbd_install();
    }
    if (key_state[SC_F2]) {
        sfx_silence();
        menu(scores_table);
        kbd_install();
    }
    if ((key_state[SC_ALT] & 1) && (key_state[SC_F3] & 1)) {
        sfx_silence();
        cheat();
    }
    if ((key_state[SC_CTRL] & 1) && (key_state[SC_J] & 1)) {
        sfx_silence();
        menu(joy_calibrate);
        kbd_install();
    }
    if (key_state[SC_F5]) {
        key_state[SC_F5] = 0;
        sfx_silence();
        menu(audio_select);
        kbd_install();
    }
    if (key_state[SC_F10]) game_over = 1;
    if (key_state[SC_P]) pause_game();
}
