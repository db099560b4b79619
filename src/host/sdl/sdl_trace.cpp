// The window host's record of key and picture times (see sdl_trace.h).
#include "host/sdl/sdl_trace.h"

#include <SDL.h>

#include <cinttypes>
#include <cstdio>

namespace host {

void TimesTrace::open_from_environment() {
    const char* path = SDL_getenv("KESTRION_TIMES_FILE");
    path_ = path && *path ? path : "";
    notes_.clear();
    // Room for 65536 notes up front, so no append has to move the earlier ones until that many are
    // held.
    if (on()) notes_.reserve(1 << 16);
}

void TimesTrace::key(int scancode, int64_t posted_ns, uint64_t clock) {
    if (on()) notes_.push_back(Note{0, scancode, posted_ns, 0, clock});
}

void TimesTrace::picture(int64_t done_ns, uint64_t clock, int64_t shown_ns) {
    if (on()) notes_.push_back(Note{1, 0, done_ns, shown_ns, clock});
}

bool TimesTrace::close() {
    if (!on()) return true;
    const std::string path = path_;
    // Noting is off from here on, so a second close() returns true without opening the file again,
    // which would empty it.
    path_.clear();
    std::FILE* f = std::fopen(path.c_str(), "w");
    bool ok = f != nullptr;
    for (size_t i = 0; ok && i < notes_.size(); ++i) {
        const Note& n = notes_[i];
        if (n.kind == 0)
            ok = std::fprintf(f, "key %d %" PRId64 " %" PRIu64 "\n", n.scancode, n.a, n.clock) > 0;
        else
            ok = std::fprintf(f, "picture %" PRId64 " %" PRIu64 " %" PRId64 "\n", n.a, n.clock, n.b) > 0;
    }
    // Lines are buffered, so a full disk may show only when the file is closed; it is closed even
    // after a line has failed.
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) std::fprintf(stderr, "kestrion: %s: cannot write the times\n", path.c_str());
    notes_.clear();
    return ok;
}

}  // namespace host
