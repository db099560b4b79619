// The window's own conveniences: its keys, screenshots, icon, size and the
// checks for a display and a sound device.
#include "host/sdl/sdl_window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "host/common/dirs.h"
#include "host/common/png.h"
#include "host/common/view.h"
#include "pc/machine.h"
#include "platform/platform.h"

namespace host {

// The caller acts on the returned action and forwards the event to the PC only if `swallow` stays
// false. `swallowed_enter_` carries state from a key-down to its later key-up, so every event has
// to pass through here in order.
WindowKeys::Action WindowKeys::on_key(const SDL_KeyboardEvent& e, bool& swallow) {
    swallow = false;
    const SDL_Scancode sc = e.keysym.scancode;
    const bool enter = sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER;
    if (e.type == SDL_KEYUP) {
        // The release is matched by scancode, not by Alt, because Alt may be let go before Enter.
        // Return and the keypad's Enter are told apart.
        if (enter && int(sc) == swallowed_enter_) {
            swallowed_enter_ = -1;
            swallow = true;
        }
        // The window's own keys never went down on the PC.
        if (sc == SDL_SCANCODE_F11 || sc == SDL_SCANCODE_F12) swallow = true;
        return None;
    }
    if (sc == SDL_SCANCODE_F11) {
        swallow = true;
        // Auto-repeat is swallowed but asks for nothing, so holding the key toggles once.
        return e.repeat ? None : ToggleFullscreen;
    }
    if (sc == SDL_SCANCODE_F12) {
        swallow = true;
        return e.repeat ? None : Screenshot;
    }
    // The second test catches repeats that arrive after Alt has been released; without it the PC
    // would see an Enter go down whose release is then swallowed.
    if (enter && ((e.keysym.mod & KMOD_ALT) || int(sc) == swallowed_enter_)) {
        swallow = true;
        if (e.repeat) return None;
        swallowed_enter_ = int(sc);
        return ToggleFullscreen;
    }
    return None;
}

void Fullscreen::set(SDL_Window* window, bool on) {
    // Asking for the present state does nothing, so a second `set(true)` cannot overwrite the
    // saved rectangle with the desktop-sized one.
    if (on == on_ || !window) return;
    on_ = on;
    if (on) {
        SDL_GetWindowPosition(window, &saved_.x, &saved_.y);
        SDL_GetWindowSize(window, &saved_.w, &saved_.h);
        SDL_Rect desktop{0, 0, 0, 0};
        // SDL answers a negative index on failure; the first display then stands in.
        const int display = std::max(0, SDL_GetWindowDisplayIndex(window));
        if (SDL_GetDisplayBounds(display, &desktop) == 0 && desktop.w > 0) {
            SDL_SetWindowBordered(window, SDL_FALSE);
            SDL_SetWindowPosition(window, desktop.x, desktop.y);
            SDL_SetWindowSize(window, desktop.w, desktop.h);
        }
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_SetWindowFullscreen(window, 0);
        SDL_SetWindowBordered(window, SDL_TRUE);
        if (saved_.w > 0) {
            SDL_SetWindowSize(window, saved_.w, saved_.h);
            SDL_SetWindowPosition(window, saved_.x, saved_.y);
        }
    }
}

std::string screenshot_name(time_t now) {
    const platform::LocalTime local = platform::local_time(static_cast<int64_t>(now));
    char base[64];
    std::snprintf(base, sizeof base, "kestrion-%04d%02d%02d-%02d%02d%02d", local.year, local.month, local.day,
                  local.hour, local.minute, local.second);
    std::string name = std::string(base) + ".png";
    // Each pass tests the name built by the one before: if the plain name and "-2" exist, the loop
    // ends with "-3".
    for (int n = 2; platform::entry_exists(name) && n < 1000; ++n) name = std::string(base) + "-" + std::to_string(n) + ".png";
    return name;
}

std::string take_screenshot() {
    pc::Picture picture;
    pc::render(picture);
    const std::string name = screenshot_name(std::time(nullptr));
    // Standard error names the whole path: the game's folder is seldom the
    // one the player started it from.
    const std::string folder = platform::current_directory();
    // The path serves the messages only; the file itself is written by its relative name. A folder
    // "/" gets no second slash, and an unknown folder leaves the bare name.
    const std::string path = folder.empty() ? name : (folder.back() == '/' ? folder : folder + "/") + name;
    std::string error;
    if (!png_write(name, picture, error)) {
        std::fprintf(stderr, "kestrion: %s: cannot write the screenshot: %s\n", path.c_str(), error.c_str());
        return "";
    }
    std::fprintf(stderr, "kestrion: screenshot %s (%d x %d)\n", path.c_str(), picture.width, picture.height);
    return name;
}

void set_window_icon(SDL_Window* window) {
    const std::string path = find_data_file("kestrion-icon.bmp");
    if (path.empty()) return;
    SDL_Surface* icon = SDL_LoadBMP(path.c_str());
    if (!icon) return;
    SDL_SetWindowIcon(window, icon);
    // SDL keeps its own copy of the icon, so the surface can be freed at once.
    SDL_FreeSurface(icon);
}

int window_scale(int requested) {
    SDL_Rect usable{0, 0, 0, 0};
    const bool known = SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0;
    // With no request, a desktop with room for 3 gives 2, one with room for 1 gives 1, and an
    // unknown desktop gives 2.
    if (requested <= 0) return known ? std::min(2, largest_scale(usable.w, usable.h)) : 2;
    // Without a known desktop size there is nothing to cap against, so the request stands.
    if (!known) return requested;
    const int most = largest_scale(usable.w, usable.h);
    if (requested > most) {
        std::fprintf(stderr, "kestrion: --scale %d does not fit on this %d x %d desktop; using %d\n", requested,
                     usable.w, usable.h, most);
        return most;
    }
    return requested;
}

bool display_is_real() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) return false;
    if (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0 &&
        std::strcmp(driver, "evdev") != 0)
        return true;
    // An off-screen driver is a display only when it was asked for by name.
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (!asked) return false;
    const size_t n = std::strlen(driver);
    // Walks the comma-separated list. For the driver "dummy" and the list "x11,dummy", "x11" fails
    // on length (3 against 5), then "dummy" matches. Comparing lengths first keeps a mere prefix
    // from matching; case is ignored.
    for (const char* p = asked; *p;) {
        const char* end = std::strchr(p, ',');
        const size_t len = end ? size_t(end - p) : std::strlen(p);
        if (len == n && SDL_strncasecmp(p, driver, n) == 0) return true;
        if (!end) break;
        p = end + 1;
    }
    return false;
}

}  // namespace host
