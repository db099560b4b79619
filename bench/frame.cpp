// The cost of one game frame in the busiest scene the rules allow: all 30
// pool objects in use, all 350 particles alive, three player shots, every
// ring segment double and every star lit.  The frame's updates are the game
// loop's own, run straight on the PC model (no host), drawing and presenting
// included; only the pacer's wait for the next tick is left out, since it is
// not work.  The scene is put back before every frame, outside the measured
// time, so that every frame is as busy as the first.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

#include "game/fortress.h"
#include "game/objects.h"
#include "game/particles.h"
#include "game/program.h"
#include "game/score.h"
#include "game/ship.h"
#include "game/shots.h"
#include "game/wave.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "vector/mono.h"
#include "vector/present.h"
#include "vector/shapes.h"

namespace {

struct Scene {
    Object objects[OBJECT_COUNT];
    Particle particles[PARTICLE_COUNT];
    Star stars[STAR_COUNT];
    Shot shots[SHOT_COUNT];
    Ship ship;
    uint8_t strength[RING_COUNT][RING_SEGMENTS];
};

Scene scene;

void machine_up() {
    // The colour map and the font are read from the game's directory.
    if (chdir(KESTRION_GAME_DIR) != 0) std::fprintf(stderr, "no game directory\n");
    pc::start(pc::Config{}, nullptr);
    REGS r{};
    r.x.ax = 0x0012;
    int86(0x10, &r, &r);
    vec_buffer = static_cast<uint8_t*>(farmalloc(VEC_BYTES));
    vec_colour_map = static_cast<uint8_t*>(farmalloc(VEC_BYTES));
    if (!vec_buffer || !vec_colour_map) {
        std::fprintf(stderr, "no memory for the frame buffers\n");
        std::exit(1);
    }
    std::memset(vec_buffer, 0, VEC_BYTES);
    vec_colour_map_load();
    vec_band_empty();
    trig_tables_build();
    direction_table_build();
    ring_tables_build();
    font_load(&vec_font, "ksnf4.f");
    vec_font_use(&vec_font, 10);
    random_seed(2024);

    // Wave 12: the fastest shells, the cannon's shortest delay.
    game_reset();
    wave = 11;
    wave_in_progress = 0;
    wave_setup();
    max_hunters = 15;
    score = 123456;
    ships = 6;
}

// Builds the scene once: the pool full of hunters chasing the ship from all
// round the field (bumps raise their number without a limit), the three
// shells that the cannon can have in flight at its quickest (a shell crosses
// half the screen in about 21 frames, the cannon fires every 9 at most), and
// three sparks late in their lives, when their rays are longest; particles
// of every kind in flight.
void scene_build() {
    std::memset(objects, 0, sizeof objects);
    for (int i = 0; i < OBJECT_COUNT; ++i) {
        Object& o = objects[i];
        int16_t px = static_cast<int16_t>(60 + (i % 6) * 100);
        const int16_t py = static_cast<int16_t>(40 + (i / 6) * 95);
        if (py == 230 && px > 200 && px < 440) px = static_cast<int16_t>(px < 320 ? 190 : 450);
        o.x = static_cast<int16_t>(px * 32);
        o.y = static_cast<int16_t>(py * 32);
        o.rays = 10;
        if (i == 7 || i == 16 || i == 22) {
            o.type = OBJ_SHELL;
            o.spread = 5;
            o.base = 15;
            o.vx = static_cast<int16_t>(cos40[i % 40] * 15);
            o.vy = static_cast<int16_t>(sin40[i % 40] * 15);
        } else if (i == 3 || i == 11 || i == 26) {
            o.type = OBJ_SPARK;
            o.rays = 5;
            o.spread = 5;
            o.base = 20;
            o.timer = 4;
        } else {
            o.type = OBJ_HUNTER;
            o.spread = 1;
            o.base = 8;
            o.heading = static_cast<int16_t>((i * 7) % 80);
            o.timer = -100;
        }
        object_reshape(&o);
    }
    std::memset(particles, 0, sizeof particles);
    burst_dots(10240, 7680, 150, 0, 128);
    burst_sparks(6000, 5000, 100, 0, 64);
    burst_lines(14000, 10000, 100, 96);
    for (Particle& p : particles) p.life = 120;

    for (int i = 0; i < STAR_COUNT; ++i) {
        stars[i].x = static_cast<int16_t>(8 + 15 * i);
        stars[i].y = static_cast<int16_t>(i % 2 ? 20 : 460);
        stars[i].timer = 139;
    }
    std::memset(ring_strength, 2, sizeof ring_strength);

    ship = Ship{};
    ship.x = 40 * 32;
    ship.y = 400 * 32;
    ship.heading = 0;
    std::memset(shots, 0, sizeof shots);
    for (int i = 0; i < SHOT_COUNT; ++i) {
        shots[i].active = 1;
        shots[i].life = 50;
        shots[i].x = static_cast<int16_t>((100 + 150 * i) * 32);
        shots[i].y = 450 * 32;
        shots[i].vx = 320;
    }
    shots_active = SHOT_COUNT;

    std::memcpy(scene.objects, objects, sizeof objects);
    std::memcpy(scene.particles, particles, sizeof particles);
    std::memcpy(scene.stars, stars, sizeof stars);
    std::memcpy(scene.shots, shots, sizeof shots);
    scene.ship = ship;
    std::memcpy(scene.strength, ring_strength, sizeof ring_strength);
}

void scene_restore() {
    std::memcpy(objects, scene.objects, sizeof objects);
    std::memcpy(particles, scene.particles, sizeof particles);
    std::memcpy(stars, scene.stars, sizeof stars);
    std::memcpy(shots, scene.shots, sizeof shots);
    ship = scene.ship;
    std::memcpy(ring_strength, scene.strength, sizeof ring_strength);
    shots_active = SHOT_COUNT;
    ring_shift = 0;
    fortress_destroyed_flag = 0;
    cannon_cooldown = 0;
    status_redraw = 1;
}

int objects_in_use() {
    int n = 0;
    for (const Object& o : objects) n += o.type != OBJ_FREE;
    return n;
}

int particles_in_use() {
    int n = 0;
    for (const Particle& p : particles) n += p.flags != 0;
    return n;
}

void BM_BusiestFrame(benchmark::State& state) {
    static bool ready = false;
    if (!ready) {
        machine_up();
        scene_build();
        ready = true;
    }
    std::vector<double> samples;
    samples.reserve(1 << 16);
    int busy_objects = OBJECT_COUNT, busy_particles = PARTICLE_COUNT;
    uint64_t machine_clocks = 0;
    for (auto _ : state) {
        scene_restore();
        const uint64_t m0 = pc::clock();
        const auto t0 = std::chrono::steady_clock::now();
        game_frame_updates();
        const auto t1 = std::chrono::steady_clock::now();
        machine_clocks = pc::clock() - m0;
        const double s = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(s);
        samples.push_back(s);
        busy_objects = std::min(busy_objects, objects_in_use());
        busy_particles = std::min(busy_particles, particles_in_use());
    }
    if (!samples.empty()) {
        std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
        const double median = samples[samples.size() / 2];
        state.counters["median_us"] = median * 1e6;
        // The quickest frame: the cost with the least interference from the
        // rest of the machine (other processes, caches, frequency).
        state.counters["min_us"] = *std::min_element(samples.begin(), samples.end()) * 1e6;
        // A hundredth of the 27.5 ms a frame has at two frames per tick.
        state.counters["budget_share_pct"] = median / 0.0275 * 100.0;
    }
    // The frame's cost on the modelled machine, which the pacer sees.
    state.counters["machine_ms"] =
        static_cast<double>(machine_clocks) * 1000.0 / static_cast<double>(pc::kPitHz);
    // What the scene still held after its frames: the scene must stay busy.
    state.counters["objects_after"] = busy_objects;
    state.counters["particles_after"] = busy_particles;
}

BENCHMARK(BM_BusiestFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
