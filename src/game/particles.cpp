// Particles, bursts and stars.  Every particle is erased and redrawn each
// frame with a present of its own tiny band; the array is walked in full.
#include "game/particles.h"

#include "game/wave.h"
#include "vector/mono.h"
#include "vector/present.h"

// Bursts claim free slots in a fixed particle pool, where flags of 0 mark a free slot, and
// particles_update then moves, erases and redraws each live one. A dying particle is erased once
// more before update_line or update_dots frees its slot, so it leaves nothing behind. Stars are
// separate: stars_update lights each for a random time and then picks it a new place.
Particle particles[PARTICLE_COUNT];
Star stars[STAR_COUNT];

namespace {

// Screen size in world units: particles do not wrap, they die off the screen.
constexpr int16_t kScreenXEnd = 20480;
// 480 pixels of 32 world units each, as 20480 is 640 of them; both fit in 16 bits.
constexpr int16_t kScreenYEnd = 15360;
// Stars keep out of the fortress: 88 pixels, squared.
constexpr int32_t kStarKeepOut = 7744;

// lo + rand() * (hi - lo) / 32768, in 32-bit arithmetic.
inline int16_t speed_between(int16_t lo, int16_t hi) {
    // With lo = 0, hi = 64 and a draw of 16384 the result is 32; hi itself is not reached.
    return static_cast<int16_t>(lo + static_cast<int32_t>(random_rand()) * (hi - lo) / 32768);
}

// Speeds for a new particle: the vertical one is three quarters of its own
// draw, so bursts are flattened ellipses; each sign is then drawn.
void set_velocity(Particle& p, int16_t vx, int16_t vy) {
    p.vx = vx;
    p.vy = static_cast<int16_t>(vy * 3 / 4);
    // The speeds passed in are magnitudes, so without these two sign draws a burst would spread to
    // one side only.
    if (random_rand() & 1) p.vx = static_cast<int16_t>(-p.vx);
    if (random_rand() & 2) p.vy = static_cast<int16_t>(-p.vy);
}

// Erasing and drawing share this pattern, so a particle's flags must stay the same from one frame
// to the next while it lives.
void dots_pattern(uint8_t flags, int16_t px, int16_t py, void (*op)(int16_t, int16_t)) {
    op(px, py);
    if (flags & PART_RIGHT) op(static_cast<int16_t>(px + 1), py);
    if (flags & PART_BELOW) op(px, static_cast<int16_t>(py + 1));
}

// Dots and sparks share their shape and differ in scatter and life.
void burst_of_dots(int16_t x, int16_t y, int16_t n, int16_t lo, int16_t hi, bool spark) {
    int made = 0;
    for (Particle& p : particles) {
        if (made >= n) break;
        if (p.flags != 0) continue;
        // Adding 1 keeps the flags from being 0, which would leave the slot marked free.
        p.flags = static_cast<uint8_t>(random(6) + 1);
        if (spark) {
            p.x = static_cast<int16_t>(x + (random(8) - 4) * 32);
            p.y = static_cast<int16_t>(y + (random(6) - 3) * 32);
        } else {
            p.x = static_cast<int16_t>(x + (random(20) - 10) * 32);
            p.y = static_cast<int16_t>(y + (random(16) - 8) * 32);
        }
        // Drawn into locals because the order in which call arguments are evaluated is not fixed,
        // and the two draws would then have no defined sequence.
        int16_t vx = speed_between(lo, hi);
        int16_t vy = speed_between(lo, hi);
        set_velocity(p, vx, vy);
        p.life = static_cast<int8_t>(spark ? random(10) + 10 : random(20) + 30);
        ++made;
    }
}

void update_line(Particle& p, int16_t nx, int16_t ny) {
    // 384 is 12 pixels in world units: a line dies before its centre reaches the edge, since its
    // ends stick out on both sides.
    if (nx < 384 || nx >= 20096 || ny < 384 || ny >= 14976) p.life = 0;
    int16_t ox = static_cast<int16_t>(p.x >> 5), oy = static_cast<int16_t>(p.y >> 5);
    // The position is still the old one here, and the stored offsets are those of the last
    // drawing; the new angle would miss the old line.
    vec_unline(static_cast<int16_t>(ox + p.last_dx), static_cast<int16_t>(oy + p.last_dy),
               static_cast<int16_t>(ox - p.last_dx), static_cast<int16_t>(oy - p.last_dy));
    p.angle = static_cast<int16_t>(p.angle + p.spin);
    if (p.angle < 0) p.angle = static_cast<int16_t>(p.angle + 160);
    if (p.angle >= 160) p.angle = static_cast<int16_t>(p.angle - 160);
    // The angle runs from 0 to 159 in quarter steps of the 40-entry tables: 155 + 10 = 165 wraps
    // to 5, which reads entry 1.
    int16_t dx = static_cast<int16_t>(static_cast<int16_t>(cos40[p.angle >> 2] * p.half) >> 5);
    int16_t dy = static_cast<int16_t>(static_cast<int16_t>(sin40[p.angle >> 2] * p.half) >> 5);
    if (p.life <= 0) {
        p.flags = 0;
        return;
    }
    int16_t px = static_cast<int16_t>(nx >> 5), py = static_cast<int16_t>(ny >> 5);
    vec_line(static_cast<int16_t>(px + dx), static_cast<int16_t>(py + dy),
             static_cast<int16_t>(px - dx), static_cast<int16_t>(py - dy));
    p.last_dx = dx;
    p.last_dy = dy;
}

void update_dots(Particle& p, int16_t nx, int16_t ny) {
    dots_pattern(p.flags, static_cast<int16_t>(p.x >> 5), static_cast<int16_t>(p.y >> 5),
                 vec_unplot);
    if (p.life <= 0) {
        p.flags = 0;
        return;
    }
    dots_pattern(p.flags, static_cast<int16_t>(nx >> 5), static_cast<int16_t>(ny >> 5), vec_plot);
}

}  // namespace

void particles_clear() {
    // Only frees the slots; pixels already drawn stay until something else clears them.
    for (Particle& p : particles) p.flags = 0;
}

void burst_dots(int16_t x, int16_t y, int16_t n, int16_t lo, int16_t hi) {
    burst_of_dots(x, y, n, lo, hi, false);
}

void burst_sparks(int16_t x, int16_t y, int16_t n, int16_t lo, int16_t hi) {
    burst_of_dots(x, y, n, lo, hi, true);
}

void burst_lines(int16_t x, int16_t y, int16_t n, int16_t speed) {
    int made = 0;
    for (Particle& p : particles) {
        // With too few free slots the burst simply comes out smaller.
        if (made >= n) break;
        if (p.flags != 0) continue;
        p.flags = PART_LINE;
        p.x = static_cast<int16_t>(x + (random(8) - 4) * 32);
        p.y = static_cast<int16_t>(y + (random(6) - 3) * 32);
        int16_t vx = static_cast<int16_t>(static_cast<int32_t>(random_rand()) * speed / 32768);
        int16_t vy = static_cast<int16_t>(static_cast<int32_t>(random_rand()) * speed / 32768);
        set_velocity(p, vx, vy);
        p.angle = random(40);
        p.spin = static_cast<int16_t>(random(10) + 1);
        if (random_rand() & 1) p.spin = static_cast<int16_t>(-p.spin);
        p.half = static_cast<int16_t>(random(8) + 2);
        p.life = static_cast<int8_t>(random(50) + 50);
        // A reused slot may hold the offsets of an earlier line, and the first update would erase
        // along them.
        p.last_dx = 0;
        p.last_dy = 0;
        ++made;
    }
}

void particles_update() {
    for (Particle& p : particles) {
        if (p.flags == 0) continue;
        int16_t nx = static_cast<int16_t>(p.x + p.vx);
        int16_t ny = static_cast<int16_t>(p.y + p.vy);
        if (nx < 0 || nx >= kScreenXEnd || ny < 0 || ny >= kScreenYEnd) p.life = 0;
        // The count drops before drawing, so a particle born with life 10 is drawn at most 9 times
        // and erased on the tenth update.
        if (p.life > 0) p.life = static_cast<int8_t>(p.life - 1);
        if (p.flags & PART_LINE)
            update_line(p, nx, ny);
        else
            update_dots(p, nx, ny);
        vec_flush();
        // Stored after the update because the erasing needs the old position.
        p.x = nx;
        p.y = ny;
    }
}

void stars_update() {
    for (Star& s : stars) {
        if (s.timer != 0) {
            s.timer = static_cast<int16_t>(s.timer - 1);
            // Lit again every frame: an object passing by may have erased it.
            if (s.timer == 0)
                vec_unplot(s.x, s.y);
            else
                vec_plot(s.x, s.y);
            vec_flush();
        }
        // A star that has just gone out can be chosen again in the same frame; it is first plotted
        // at its new place in the next one.
        if (s.timer == 0 && random(50) == 0) {
            s.timer = static_cast<int16_t>(random(60) + 80);
            // The squares can add up to 320 * 320 + 240 * 240 = 160000, too much for 16 bits.
            int32_t dx, dy;
            do {
                s.x = random(640);
                s.y = random(480);
                dx = s.x - 320;
                dy = s.y - 240;
            } while (dx * dx + dy * dy <= kStarKeepOut);
        }
    }
}
