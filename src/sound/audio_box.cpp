// The "Audio Status:" box: the player picks silence, the PC speaker, digital
// effects, or effects and music; the choice is confirmed audibly, applied to
// the driver's enabled word and kept in the settings word.

#include <cstring>
#include <initializer_list>

#include "assets/vgazip.h"
#include "config/config.h"
#include "pc/dos.h"
#include "sound/audio.h"
#include "sound/pbdig.h"
#include "sound/sb.h"
#include "svcs/kbd.h"
#include "svcs/tick.h"
#include "vgaprn/font.h"
#include "vgaprn/popup.h"
#include "vgaprn/text.h"

namespace {

constexpr int kCellW = 6, kCellH = 8;          // the built-in font
// 21 cells hold the longest line, 19 characters, with one cell free on each side. That gives a box
// of 126 x 64 pixels, centred at 97, 68.
constexpr int kBoxW = 21 * kCellW, kBoxH = 8 * kCellH;
constexpr int kBoxX = (320 - kBoxW) / 2, kBoxY = (200 - kBoxH) / 2;

const char* const kLines[5] = {"Audio Status:", " 0) Silence", " 1) PC Spkr.", " 2) Dig. Sfx.",
                               " 3) Dig. Sfx.+Music"};

void speaker_off() { outportb(0x61, uint8_t(inportb(0x61) & ~0x03)); }

// Timer channel 2 divides its 1193182 Hz clock by the divisor, sent low byte first as the control
// byte 0xB6 announces. 2000 Hz gives 596, hence 0x54 and then 0x02. The divisor must fit 16 bits,
// so hz may not be below 19. The tone lasts until speaker_off.
void speaker_tone(uint32_t hz) {
    const uint32_t divisor = 1193182u / hz;
    outportb(0x43, 0xB6);
    outportb(0x42, uint8_t(divisor & 0xFF));
    outportb(0x42, uint8_t(divisor >> 8));
    outportb(0x61, uint8_t(inportb(0x61) | 0x03));
}

// Writes straight into a screen 320 bytes wide. The fill comes first, the text goes over it
// without a background, and the frame is drawn last.
void draw_box(uint8_t* screen, bool card) {
    for (int y = 1; y < kBoxH - 1; ++y) std::memset(screen + (kBoxY + y) * 320 + kBoxX + 1, 2, kBoxW - 2);
    vgaprn_fg = 14;
    vgaprn_opaque = 0;
    // Without a card the two digital choices are left out. The remaining three lines start one row
    // lower, so the shorter list still sits in the middle of the box.
    const int count = card ? 5 : 3;
    const int first_row = card ? 1 : 2;
    for (int i = 0; i < count; ++i) {
        vgaprn_x = uint16_t(kBoxX + kCellW);
        vgaprn_y = uint16_t(kBoxY + (first_row + i) * kCellH);
        vgaprn_puts(kLines[i]);
    }
    vgaprn_x = uint16_t(kBoxX + kCellW);
    vgaprn_y = uint16_t(kBoxY + (first_row + count) * kCellH);
    vgaprn_puts("  Select:");
    for (int x = 0; x < kBoxW; ++x) {
        screen[kBoxY * 320 + kBoxX + x] = 15;
        screen[(kBoxY + kBoxH - 1) * 320 + kBoxX + x] = 15;
    }
    for (int y = 0; y < kBoxH; ++y) {
        screen[(kBoxY + y) * 320 + kBoxX] = 15;
        screen[(kBoxY + y) * 320 + kBoxX + kBoxW - 1] = 15;
    }
}

}  // namespace

void audio_menu() {
    // The box is drawn on the visible screen itself, whatever the target.
    uint8_t* const old_target = vgaprn_target;
    const uint16_t old_width = vgaprn_target_width, old_height = vgaprn_target_height;
    vgaprn_target = nullptr;
    vgaprn_target_width = 320;
    vgaprn_target_height = 200;
    // The keyboard handler is put back at the end only if it was installed on entry.
    const bool was_installed = kbd_installed();
    kbd_release();
    speaker_off();
    vgaprn_push();
    vgaprn_font_builtin();
    const bool card = pbdig.present != 0;
    // A pass saves the pixels under the box, draws it, takes one key and restores them. A key that
    // chooses nothing, such as 2 or 3 without a card, just leads to a fresh pass.
    for (bool done = false; !done;) {
        uint8_t* under = vgazip(kBoxX, kBoxY, kBoxW, kBoxH);
        if (uint8_t* screen = vgaprn_target_pixels()) draw_box(screen, card);
        vgaprn_blink(0, 4, 2, kbd_hit);
        switch (kbd_getkey()) {
        case '0':
            audio_pc_speaker = 0;
            audio_effects = 0;
            audio_music = 0;
            done = true;
            break;
        case '1':
            audio_pc_speaker = 1;
            audio_effects = 1;
            done = true;
            break;
        case '2':
            if (card) {
                audio_pc_speaker = 0;
                audio_effects = 1;
                audio_music = 0;
                done = true;
            }
            break;
        case '3':
            if (card) {
                audio_pc_speaker = 0;
                audio_effects = 1;
                audio_music = 1;
                done = true;
            }
            break;
        // These keys close the box and leave the audio flags as they were.
        case KEY_ENTER:
        case KEY_ESC:
        case KEY_SPACE:
            done = true;
            break;
        case KEY_F1:
            if (popup_help_action()) {
                popup_help_action()();
                kbd_release();
            }
            break;
        default:
            break;
        }
        kbd_hit();
        vgazip_restore(under);
        kbd_hit();
    }
    vgaprn_pop();
    vgaprn_target = old_target;
    vgaprn_target_width = old_width;
    vgaprn_target_height = old_height;
    if (was_installed) kbd_install();
}

void audio_select() {
    audio_menu();
    if (audio_effects || audio_music) {
        if (!pbdig.present || audio_pc_speaker) {
            for (uint32_t hz : {5000u, 2000u, 4000u}) {
                // Waiting for a tick before each tone gives it one whole tick of sound; the wait
                // after the loop does the same for the last one before the speaker goes off.
                tick_next();
                speaker_tone(hz);
            }
            tick_next();
        }
    }
    speaker_off();
    // The enabled word must be set before the test tone, which stays silent while that word is 0.
    // pbdig_stop_all checks only for the card, so it still works once silence has cleared the
    // word.
    audio_apply();
    if (!audio_effects && !audio_music) {
        pbdig_stop_all();
    } else if (!audio_pc_speaker) {
        pbdig_test_tone();
    }
    // The music bit is stored inverted, as sound_config_init reads it. Effects with music give 1,
    // effects alone 3 and silence 2; PC-speaker mode adds 4.
    cfg_set_audio_word(uint16_t((audio_music ? 0 : 2) + audio_effects + audio_pc_speaker * 4));
}
