// One frame of the game.  Every update erases its objects at their old
// places, draws them at the new ones and presents the band at once, so the
// order of the calls is the order in which things appear on the screen.

#include "game/fortress.h"
#include "game/menus.h"
#include "game/objects.h"
#include "game/particles.h"
#include "game/program.h"
#include "game/score.h"
#include "game/ship.h"
#include "game/shots.h"
#include "game/wave.h"
#include "sound/sfx.h"
#include "svcs/tick.h"

void game_frame_updates() {
    stars_update();
    particles_update();
    ship_update();
    shots_update();
    fortress_update();
    objects_update();
    status_draw();
}

void game_frame() {
    if (wave_in_progress == 0) wave_setup();
    game_frame_updates();
    if (fortress_destroyed_flag) wave_end_step();
    frame_pace();

    frame_counter = static_cast<int16_t>(frame_counter + 1);
    if ((frame_counter & 0x1F) == 0) status_redraw = 1;
    if (fortress_destroyed_flag == 0) {
        ambient_counter = static_cast<int16_t>(ambient_counter + 1);
        if (ambient_counter > 36) {
            ambient_counter = random(6);
            sfx_play(40);
        }
        if ((frame_counter & 0x3FF) == 0) difficulty_bump();
    }
    hot_keys();
}
