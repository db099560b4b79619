// The player's ship: turned and thrust from the keyboard, the mouse or the
// joystick, slowed by drag, wrapped round the playfield, bounced off the
// fortress rim; and its 36-frame death.

#include "game/ship.h"

#include "game/fortress.h"
#include "game/objects.h"
#include "game/particles.h"
#include "game/shots.h"
#include "game/wave.h"
#include "sound/sfx.h"
#include "svcs/joy.h"
#include "svcs/kbd.h"
#include "svcs/mouse.h"
#include "vector/mono.h"
#include "vector/present.h"
#include "vector/shapes.h"

// Flies the player's ship, or plays out its death, one step per frame. ship_update chooses by
// death_countdown: at zero ship_alive reads the controls, moves, tests the fortress rim, redraws
// and fires; otherwise ship_dying counts down to a new ship or the end of the game. The record
// holds the position, heading and flame as last drawn, because the old image must be erased with
// exactly those values before they are replaced.
Ship ship;

namespace {

// Scan codes of the flight keys beside those of svcs/kbd.h.
constexpr uint8_t kScanK = 0x25, kScanL = 0x26, kScanSemicolon = 0x27, kScanApostrophe = 0x28;

inline bool held(uint8_t scan) { return key_state[scan] & 1; }

// The keys are read whatever the device, and the mouse or joystick is laid over them. Later tests
// win, so left and right held together turn right.
void read_controls(int16_t& turn, int16_t& thrust, int16_t& fire) {
    turn = thrust = fire = 0;
    if (held(SC_LEFT) || held(kScanK)) turn = -1;
    if (held(SC_RIGHT) || held(kScanL)) turn = 1;
    if (held(SC_ALT) || held(SC_UP) || held(SC_DOWN) || held(kScanSemicolon)) thrust = 1;
    if (held(SC_CTRL) || held(SC_SPACE) || held(kScanApostrophe)) fire = 1;
    if (input_device == 2) {
        // The motion itself turns the ship, not the clamped position, so
        // steering goes on at the edges of the screen.
        mouse_motion();
        // Movement of -2 to 2 leaves the keys' turn as it is. Beyond that the speed of the hand
        // makes no difference: the ship turns one step per frame.
        if (mouse_mickeys_x < -2) turn = -1;
        if (mouse_mickeys_x > 2) turn = 1;
        if (mouse_buttons & 1) fire = 1;
        if (mouse_buttons & 2) thrust = 1;
    } else if (input_device == 3) {
        joy_read();
        if (joy_x < 30) turn = -1;
        if (joy_x > 70) turn = 1;
        if (joy_y < 30) thrust = 1;
        // Joystick buttons read inverted: a clear bit means pressed.
        if (!(joy_buttons & 0x10)) fire = 1;
        if (!(joy_buttons & 0x20)) thrust = 1;
    }
}

// Drag: a 25th of the speed, then one more unit toward rest.
inline int16_t drag(int16_t v) {
    // At 100 this takes off 4, then 1, leaving 95. Below 25 the division yields 0, so only the
    // single unit brings a slow ship to a complete stop.
    v = static_cast<int16_t>(v - v / 25);
    if (v > 0) --v;
    else if (v < 0) ++v;
    return v;
}

void ship_alive() {
    int16_t turn, thrust, fire;
    read_controls(turn, thrust, fire);

    int16_t heading = static_cast<int16_t>(ship.heading + turn);
    // The circle has 40 headings of 9 degrees. A turn is at most one step, so one correction is
    // enough: 0 - 1 becomes 39.
    if (heading < 0) heading = static_cast<int16_t>(heading + 40);
    if (heading >= 40) heading = static_cast<int16_t>(heading - 40);

    if (thrust) {
        ship.vx = static_cast<int16_t>(ship.vx + cos40[heading]);
        ship.vy = static_cast<int16_t>(ship.vy + sin40[heading]);
    }
    ship.vx = drag(ship.vx);
    ship.vy = drag(ship.vy);

    int16_t nx = static_cast<int16_t>(ship.x + ship.vx);
    int16_t ny = static_cast<int16_t>(ship.y + ship.vy);
    wrap_x(&nx);
    wrap_y(&ny);

    if (!fortress_destroyed_flag) {
        // A pixel is 32 world units and 5329 is 73 squared, so the rim lies 73 pixels from the
        // centre. For nx = 12480 and ny = 7680, px is 70 and py is 0; 4900 is within the limit and
        // the ship bounces.
        const int32_t px = (nx >> 5) - 320, py = (ny >> 5) - 240;
        if (px * px + py * py <= 5329) {
            // Pushed outwards at a speed equal to the distance from the centre.
            ship.vx = static_cast<int16_t>((static_cast<uint16_t>(ship.x) >> 5) - 320);
            ship.vy = static_cast<int16_t>((static_cast<uint16_t>(ship.y) >> 5) - 240);
            // Without a free object only the spark is missing; the bounce goes ahead.
            if (Object* o = object_alloc()) {
                o->type = OBJ_SPARK;
                o->rays = 5;
                o->x = nx;
                o->y = ny;
                o->timer = 18;
                o->spread = 5;
                o->base = 5;
            }
            const int16_t s = static_cast<int16_t>(random(2) * 2 - 1);
            // The new heading is half of ship_direction, shifted by up to 5 steps either way; 2 -
            // 5 gives -3, which wraps to 37.
            heading = static_cast<int16_t>((static_cast<uint16_t>(ship_direction) >> 1) + s * random(6));
            if (heading < 0) heading = static_cast<int16_t>(heading + 40);
            if (heading >= 40) heading = static_cast<int16_t>(heading - 40);
            // The move into the rim is dropped. The ship stays put for this frame and leaves with
            // its new speed on the next.
            nx = ship.x;
            ny = ship.y;
            sfx_play(160);
        }
    }

    ship_draw(ship.x, ship.y, ship.heading, ship.thrust_shown, 0);
    if (wrap_flag) vec_flush();
    ship_draw(nx, ny, heading, thrust, 1);
    ship.x = nx;
    ship.y = ny;
    ship.heading = heading;
    ship.thrust_shown = thrust;
    sfx_noise(thrust);
    vec_flush();

    // The latch allows one shot per press. It is set even when shot_fire declines because
    // max_shots is reached, so fire must be released and pressed again.
    if (ship.fire_latch) {
        if (!fire) ship.fire_latch = 0;
    } else if (fire) {
        // The shot inherits the ship's own speed on top of ten times the heading vector.
        shot_fire(ship.x, ship.y, static_cast<int16_t>(ship.vx + 10 * cos40[heading]),
                  static_cast<int16_t>(ship.vy + 10 * sin40[heading]));
        ship.fire_latch = 1;
    }
}

void ship_dying() {
    // True on the first pass only, so the ship is erased and the explosion started once.
    if (ship.death_countdown == 36) {
        sfx_noise(0);
        ship_draw(ship.x, ship.y, ship.heading, ship.thrust_shown, 0);
        burst_dots(ship.x, ship.y, 50, 0, 128);
        sfx_play(165);
        sfx_play(155);
        burst_lines(ship.x, ship.y, 10, 64);
    }
    --ship.death_countdown;
    if (ship.death_countdown <= 0) {
        --ships;
        if (ships > 0) {
            // Rings are not reset here, unlike in wave_setup, so damage to them outlasts the lost
            // ship.
            ship_reset();
            objects_reset();
        } else {
            game_over = 1;
        }
    }
}

}  // namespace

void ship_update() {
    if (ship.death_countdown == 0)
        ship_alive();
    else
        ship_dying();
}

void ship_reset() {
    status_redraw = 1;
    // Pixels 32 to 51 across and 120 to 359 down, scaled to world units.
    ship.x = static_cast<int16_t>((random(20) + 32) * 32);
    ship.y = static_cast<int16_t>((random(240) + 120) * 32);
    ship.vx = ship.vy = 0;
    ship.heading = random(40);
    ship.death_countdown = 0;
    cannon_direction = 0;
    particles_clear();
    shots_clear();
    // The screen is wiped after the particle and shot records, so no image is left behind without
    // a record to erase it.
    vec_clear();
    vec_present_all();
    kbd_install();
}
