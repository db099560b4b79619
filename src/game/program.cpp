// Start-up, the logo, and the outer loop: title screen, game, game over and
// the high-score screens, for ever; and the start of a game and of a wave.
// The program ends only through the exit question (or a fatal error), both
// of which leave through svcs_abort.

#include "game/program.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assets/emm.h"
#include "assets/rixfile.h"
#include "config/config.h"
#include "config/debug.h"
#include "game/fortress.h"
#include "game/menus.h"
#include "game/objects.h"
#include "game/ship.h"
#include "game/shots.h"
#include "game/title.h"
#include "game/wave.h"
#include "pc/dos.h"
#include "scores/hisc.h"
#include "scores/hof.h"
#include "sound/audio.h"
#include "sound/sfx.h"
#include "svcs/abort.h"
#include "svcs/joy.h"
#include "svcs/kbd.h"
#include "svcs/mouse.h"
#include "svcs/palette.h"
#include "svcs/tick.h"
#include "vector/mono.h"
#include "vector/present.h"
#include "vector/shapes.h"
#include "vgaprn/font.h"
#include "vgaprn/popup.h"
#include "vgaprn/text.h"

// Takes the program from start-up through an endless cycle of title screen, play and results.
// initonce loads and builds everything while the logo is on screen: splash_open shows it and
// stores logo_start_time, and splash_close later measures from that time before fading out. In the
// cycle, game_reset clears the totals only after the title screen returns, so the title can still
// show the previous score. wave_in_progress decides whether wave_setup starts a wave or merely
// asks for a status redraw.
uint32_t logo_start_time = 0;

static const char kLogoFile[] = "lumo.lcr";
static const char kMakerSite[] = "https://kestrion.example.org/help";
static const char kArchiverSite[] = "https://archiver.example.org/";

static void set_video_mode(uint16_t mode) {
    REGS r{};
    r.x.ax = mode;
    int86(0x10, &r, &r);
}

// Opening the logo doubles as a test that the game's files are within reach: on failure the hints
// are printed while the screen is still in its starting mode, and the program exits before
// anything is set up.
void splash_open() {
    std::FILE* f = dos_fopen(kLogoFile, "rb");
    if (f == nullptr) {
        clrscr();
        dos_printf("\n\nProblem!  Unable to access file '%s'.\n\n", kLogoFile);
        dos_printf("Hint:  be sure to use the EXTRACT feature of WinZip first to extract all\n");
        dos_printf("game files to a new folder before running this program.\n\n");
        dos_printf("For more hints please visit our website at:\n\n");
        dos_printf("\t%s\n\n", kMakerSite);
        dos_printf("Winzip is available free at:\n\n");
        dos_printf("\t%s\n\n", kArchiverSite);
        dos_printf("Thank you!! (Press Any Key)");
        kbd_getkey();
        std::exit(1);
    }
    std::fclose(f);

    // Mode 13h is 320x200 with one byte per pixel. The palette goes black before the pixels are
    // loaded, so the picture becomes visible only through the fade.
    set_video_mode(0x0013);
    static uint8_t black[768];
    std::memset(black, 0, sizeof black);
    vga_setdac(black, 256, 0);

    static uint8_t logo[768];
    rixfile_open(kLogoFile);
    rixfile_palette(logo);
    rixfile_getblock(0, 0, 320, 200, video_memory(0xA000));
    rixfile_close();

    vga_fade(black, logo, 8, 0);
    logo_start_time = tick_now32();
}

// Each limit is tested by pass count and by elapsed ticks, whichever comes first. The count ends
// the loop at pass 101 even if the tick reading fails to advance.
void splash_close() {
    int i = 0;
    bool done = false;
    while (!done) {
        ++i;
        uint32_t now = tick_now32();
        tick_next();
        // A key ends the logo only after 50 ticks; one pressed earlier is
        // thrown away.
        if (i > 50 || logo_start_time + 50 < now) {
            if (kbd_hit())
                done = true;
        } else {
            kbd_flush();
        }
        if (i > 100 || logo_start_time + 100 < now) done = true;
    }

    // The logo's palette is read from the file again because splash_open keeps its copy to itself,
    // and the fade needs the starting colours.
    static uint8_t logo[768];
    static const uint8_t black[768] = {};
    rixfile_open(kLogoFile);
    rixfile_palette(logo);
    rixfile_close();
    vga_fade(logo, black, 8, 0);

    // The pixels are wiped while the palette is still black; restoring the default colours first
    // would bring the logo back in wrong colours.
    if (uint8_t* screen = video_memory(0xA000)) std::memset(screen, 0, 64000);
    vga_setdac(vga_default_palette, 256, 0);
    kbd_flush();
}

void initonce() {
    dbg_banner();
    splash_open();
    cfg_setname("kestrion.cfg");
    cfg_init();
    random_seed(static_cast<uint16_t>(dos_time() & 0xFFFF));
    emm_initialize();
    mouse_init();
    mouse_show();
    mouse_hide();
    joy_init();
    // Device 3 is the joystick and 1 the keyboard alone; the title screen may change the choice
    // before play.
    input_device = joy_enabled ? 3 : 1;

    vec_buffer = static_cast<uint8_t*>(farmalloc(VEC_BYTES));
    if (vec_buffer == nullptr) svcs_abort(10);
    vec_colour_map = static_cast<uint8_t*>(farmalloc(VEC_BYTES));
    if (vec_colour_map == nullptr) svcs_abort(10);
    dbg_printf("[initonce(): mem = %u, %lu]", static_cast<unsigned>(coreleft()),
               static_cast<unsigned long>(farcoreleft()));

    hisc_title = "*** Kestrion Hall Of Fame ***";
    hisc_first_score = 5000;
    hisc_decrement = 1000;
    hisc_minimum = 500;
    hisc_filename = "kestrion.dat";
    hisc_init();

    dbg_keeptop(6);
    dbg_home();

    vec_colour_map_load();
    trig_tables_build();
    ring_tables_build();
    direction_table_build();

    vgaprn_font_builtin();
    vgaprn_printf("%s", "");
    popup_help_handler(readme_view);

    font_load(&vec_font, "ksnf4.f");
    vec_font_use(&vec_font, 10);
    vec_band_empty();

    sound_config_init();
    sfx_init();
    splash_close();
}

// Both extra-ship values start at 10000, so score_add's first awards fall due at 10000, then
// 20000. With wave_in_progress at 0, the next wave_setup passes its early return.
void game_reset() {
    status_redraw = 1;
    score = 0;
    next_extra_ship = 10000;
    extra_ship_step = 10000;
    ships = 5;
    wave = 0;
    wave_in_progress = 0;
    cheat_flag = 0;
    game_over = 0;
    screen_game_mode();
}

// The redraw request comes before the early return, so it takes effect in the middle of a wave
// too. wave_end_step clears wave_in_progress when the end sequence is over, which opens the way
// for the next wave.
void wave_setup() {
    status_redraw = 1;
    if (wave_in_progress) return;
    wave_advance();
    rings_reset();
    ship_reset();
    objects_reset();
    frame_counter = 0;
    shots_expire();
}

// The game over screen on the menu screen.
static void game_over_screen() {
    vgaprn_cls(4);
    vgaprn_scale(2, 2);
    vgaprn_shadowed();
    vgaprn_fg = 15;
    vgaprn_gotoxy(5, 12);
    vgaprn_printf("G A M E   O V E R  ! !");
    vgaprn_scale(1, 1);
    vgaprn_plain();
    tick_wait(50);
}

void program_main() {
    initonce();
    for (;;) {
        title_screen();
        audio_effects = 0;
        game_reset();
        vec_clear();
        frame_pace_limit = 2;
        // Flight reads key_state, while the title screen takes its keys through kbd_getkey, so the
        // handler is installed for play and released before the menu screens.
        kbd_install();
        // At least one frame runs; the loop ends once ship_dying has used up the last ship and set
        // game_over.
        do {
            game_frame();
        } while (game_over == 0);
        kbd_release();
        sfx_silence();
        screen_menu_mode();
        game_over_screen();
        // A game in which the cheat was used never reaches the table.
        if (cheat_flag == 0) {
            hisc_last_score = static_cast<uint32_t>(score);
            hisc_last_wave = static_cast<uint16_t>(wave);
            hall_of_fame('2');
            hall_of_fame('(');
        }
    }
}
