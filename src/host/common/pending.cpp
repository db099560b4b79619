// Stand-ins for the machine and the program while they are being written:
// weak definitions that the real ones replace wherever both are linked.
#include <cstdio>
#include <cstdlib>

#include "pc/machine.h"

namespace pc {
namespace {
Config pending_config;
uint64_t pending_clock = 0;
}  // namespace
__attribute__((weak)) void start(const Config& config, Host*) { pending_config = config; }
__attribute__((weak)) const Config& config() { return pending_config; }
__attribute__((weak)) uint64_t clock() { return pending_clock; }
__attribute__((weak)) void key_byte(uint8_t) {}
__attribute__((weak)) void request_close() {}
__attribute__((weak)) void set_close_handler(void (*)()) {}
__attribute__((weak)) void ctrl_c() {}
__attribute__((weak)) void mouse_input(int, int, unsigned) {}
__attribute__((weak)) void joy_input(double, double, unsigned) {}
__attribute__((weak)) int video_mode() { return 3; }
__attribute__((weak)) void render(Picture& out) {
    out.width = 640;
    out.height = 400;
    out.rgb.assign(640u * 400u, 0);
}
__attribute__((weak)) uint64_t screen_generation() { return 0; }
__attribute__((weak)) void set_stdout_sink(void (*)(const char*, size_t)) {}
}  // namespace pc

__attribute__((weak, noreturn)) void program_main() {
    std::fprintf(stderr, "kestrion: the game itself is not built into this binary yet\n");
    std::exit(1);
}
