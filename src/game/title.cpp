// The title screen between games: the picture with the last score and the
// notice line, the four buttons of the picture as mouse hot spots, the keys
// for the menus, and the question which device steers the ship.

#include "game/title.h"

#include <cstring>

#include "assets/rixfile.h"
#include "game/menus.h"
#include "game/wave.h"
#include "pc/dos.h"
#include "scores/hof.h"
#include "sound/audio.h"
#include "sound/sfx.h"
#include "svcs/joy.h"
#include "svcs/kbd.h"
#include "svcs/mouse.h"
#include "svcs/palette.h"
#include "svcs/tick.h"
#include "vgaprn/askinp.h"
#include "vgaprn/popup.h"
#include "vgaprn/text.h"

#ifndef KESTRION_VERSION
#define KESTRION_VERSION "0"
#endif

namespace {

const char kPicture[] = "ksnttl.lcr";
const char kNotice[] = "Kestrion " KESTRION_VERSION " - F1 Help";

// The buttons drawn in the picture, tested in this order; a click on one
// acts as its key.
const screen_rect kSpots[4] = {
    {15, 142, 49, 153},  // start
    {23, 155, 57, 166},  // help
    {31, 168, 65, 179},  // scores
    {39, 181, 71, 192},  // exit
};
const int16_t kSpotKeys[4] = {KEY_ENTER, KEY_F1, KEY_F2, KEY_ESC};

int16_t title_ambient = 0;

void show_picture() {
    screen_menu_mode();
    std::memset(vga_palette, 0, sizeof vga_palette);
    vga_setpalette();
    rixfile_open(kPicture);
    rixfile_getblock(0, 0, 320, 200, video_memory(0xA000));
    rixfile_palette(vga_palette);
    rixfile_close();
    vga_setpalette();

    if (score != 0) {
        vgaprn_fg = 11;
        vgaprn_shadowed();
        vgaprn_gotoxy(50, 23);
        vgaprn_printf("Last");
        vgaprn_gotoxy(44, 24);
        vgaprn_printf("%10lu", static_cast<unsigned long>(static_cast<uint32_t>(score)));
        vgaprn_plain();
    }
    vgaprn_gotoxy(14, 24);
    vgaprn_shadowed();
    vgaprn_fg = 15;
    vgaprn_printf("%s", kNotice);
    vgaprn_plain();
}

// The pointer is shown with clicks arriving as key code 999.
void pointer_on() {
    mouse_show();
    mouse_click_key(KEY_MOUSE_CLICK);
}

// The key a click at the pointer stands for, 0 outside every button.  The
// click counts where the pointer is drawn, which stays whole on the screen
// (at row 191 at most) however far down the mouse itself has gone.
int16_t spot_key() {
    int16_t x = 0, y = 0;
    mouse_pointer_at(&x, &y);
    for (int i = 0; i < 4; ++i)
        if (rect_contains(kSpots[i], x, y)) return kSpotKeys[i];
    return 0;
}

// Acts on one key code of the title screen; true when a game is to start.
bool title_key(int16_t key) {
    if (key == KEY_MOUSE_CLICK) key = spot_key();
    switch (key) {
    case KEY_CTRL_ENTER: joy_calibrate(); break;
    case KEY_ENTER:
    case KEY_SPACE:
    case KEY_F10: return true;
    case KEY_ESC: popup_confirm_exit(); break;
    case KEY_F1: readme_view(); break;
    case KEY_F2: hall_of_fame('('); break;
    case KEY_F5: audio_select(); break;
    default: break;
    }
    return false;
}

}  // namespace

void title_screen() {
    kbd_release();
    int16_t ask_device = 1;
    for (;;) {
        show_picture();
        pointer_on();
        mouse_moveto(32, 147);  // the middle of the start button
        if (joy_enabled) {
            joy_read();
            joy_read();
        }

        bool start = false;
        while (!start) {
            // The start button's corners cycle through the 16 standard colours.
            frame_counter = static_cast<int16_t>((frame_counter + 1) & 15);
            const screen_rect& s = kSpots[0];
            const uint8_t c = static_cast<uint8_t>(frame_counter);
            pokeb(0xA000, static_cast<uint16_t>(s.top * 320 + s.left), c);
            pokeb(0xA000, static_cast<uint16_t>(s.top * 320 + s.right), c);
            pokeb(0xA000, static_cast<uint16_t>(s.bottom * 320 + s.left), c);
            pokeb(0xA000, static_cast<uint16_t>(s.bottom * 320 + s.right), c);

            frame_pace_limit = 2;
            frame_pace();
            title_ambient = static_cast<int16_t>(title_ambient + 1);
            if (title_ambient > 36) {
                title_ambient = random(6);
                sfx_play(40);
            }

            if (joy_enabled) {
                uint8_t before = joy_buttons;
                joy_read();
                // A button is down while its bit is clear: one that was down
                // and both up now is a press and release.
                if ((before & 0x30) != 0x30 && (joy_buttons & 0x30) == 0x30) {
                    input_device = 3;
                    ask_device = 0;
                    start = true;
                    break;
                }
            }

            if (mouse_input()) {
                mouse_hide();
                start = title_key(kbd_getkey());
                pointer_on();
            }
        }
        mouse_hide();

        if (ask_device) {
            input_device = askinp_all(input_device);
            if (input_device < 1 || input_device > 3) continue;
        }
        if ((input_device == 3) != (joy_enabled != 0)) joy_toggle();
        return;
    }
}
