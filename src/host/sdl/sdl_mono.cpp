// The second monitor's window: the page is drawn into the window's own
// pixels, scaled to fill it, and only when the page changed or the window
// was uncovered.
#include "host/sdl/sdl_mono.h"

#include <cstdio>

namespace host {

void MonoWindow::update(int64_t now) {
    if (dismissed_ || (looked_ && now - last_look_ < refresh_ns_)) return;
    looked_ = true;
    last_look_ = now;
    const uint64_t generation = pc::mono_generation();
    if (generation == 0) return;  // the program has not written there
    if (!window_) {
        // The game's window keeps the keyboard when the second one appears,
        // where the window system lets it.
        SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, "1");
        window_ = SDL_CreateWindow("Kestrion - monochrome monitor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                   640, 400, SDL_WINDOW_RESIZABLE);
        if (!window_) {
            std::fprintf(stderr, "kestrion: cannot open the monochrome monitor's window: %s\n", SDL_GetError());
            dismissed_ = true;
            return;
        }
        invalid_ = true;
    }
    if (!invalid_ && generation == shown_) return;
    shown_ = generation;
    invalid_ = false;
    draw();
}

void MonoWindow::draw() {
    pc::render_mono(picture_);
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    if (!target) return;
    SDL_Surface* page = SDL_CreateRGBSurfaceWithFormatFrom(picture_.rgb.data(), picture_.width, picture_.height, 32,
                                                           picture_.width * 4, SDL_PIXELFORMAT_RGB888);
    if (!page) return;
    if (target->w == page->w && target->h == page->h)
        SDL_BlitSurface(page, nullptr, target, nullptr);
    else
        SDL_BlitScaled(page, nullptr, target, nullptr);
    SDL_FreeSurface(page);
    SDL_UpdateWindowSurface(window_);
}

void MonoWindow::on_window_event(const SDL_WindowEvent& e) {
    switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE:
        close();
        dismissed_ = true;
        break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        invalid_ = true;
        break;
    default: break;
    }
}

void MonoWindow::close() {
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
}

}  // namespace host
