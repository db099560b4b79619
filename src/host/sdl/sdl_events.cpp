// When the window host reads the window's events (see sdl_events.h).
#include "host/sdl/sdl_events.h"

#include <cstring>

#include "platform/platform.h"

#if defined(__has_include)
#if __has_include(<X11/Xlib.h>)
// SDL's window-system header (it brings in Xlib's) names the window's X
// connection.
#include <SDL_syswm.h>
// The X library's display record, for whether it holds requests unsent.
#include <X11/Xlibint.h>
#define KESTRION_WATCH_X11 1
#endif
#endif

namespace host {

void EventWatch::attach(SDL_Window* window) {
    kind_ = Kind::Unknown;
    display_ = nullptr;
    x_pending_ = nullptr;
    x_queued_ = nullptr;
    x_flush_ = nullptr;
    x_socket_ = -1;
    woke_ = false;
    sent_ = true;
    looked_ = false;
    const char* driver = SDL_GetCurrentVideoDriver();
    // SDL's dummy and off-screen displays send nothing: whatever events
    // there are come from SDL itself, which reading every 100 ms covers.
    if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0)) {
        kind_ = Kind::Quiet;
        return;
    }
#ifdef KESTRION_WATCH_X11
    // The X library is the one SDL loaded for the window; it is asked for
    // its XPending only, never loaded here.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
        return;
    x_pending_ = reinterpret_cast<XPendingFn>(platform::loaded_library_symbol("libX11.so.6", "XPending"));
    if (!x_pending_) return;
    using XConnectionNumberFn = int (*)(void*);
    auto connection =
        reinterpret_cast<XConnectionNumberFn>(platform::loaded_library_symbol("libX11.so.6", "XConnectionNumber"));
    display_ = info.info.x11.display;
    x_socket_ = connection ? connection(display_) : -1;
    x_queued_ = reinterpret_cast<XQueuedFn>(platform::loaded_library_symbol("libX11.so.6", "XEventsQueued"));
    x_flush_ = reinterpret_cast<XFlushFn>(platform::loaded_library_symbol("libX11.so.6", "XFlush"));
    if (!x_queued_ || !x_flush_) x_socket_ = -1;
    kind_ = Kind::X11;
#else
    (void)window;
#endif
}

// Whether the X server has sent events: XPending sends what is buffered,
// reads whatever has arrived (one system call when nothing has) and counts
// the events waiting -- those that came along with a reply the host waited
// for too, which no look at the connection would show.
bool EventWatch::display_has_sent() const { return x_pending_ && x_pending_(display_) > 0; }

// XFlush also tries to read the connection (a system call) even when it has
// nothing to send, so it is called only when the X library's output buffer
// holds requests.
void EventWatch::send_requests() const {
#ifdef KESTRION_WATCH_X11
    const auto* d = static_cast<const _XDisplay*>(display_);
    if (d->bufptr != d->buffer) x_flush_(display_);
#endif
}

EventWatch::Look EventWatch::look(Clock::time_point now) {
    if (looked_ && now - last_look_ < kLookEvery && !woke_) return Look::NotYet;
    looked_ = true;
    last_look_ = now;
    // A game controller's input comes in through the read itself.
    if (kind_ == Kind::Unknown || sent_ || controllers_ || now - last_read_ >= kReadAnyway) return Look::Read;
    // Events SDL has queued by itself already (a device attached by a
    // program, a window change) are read at once; a look at SDL's queue
    // costs no system call.
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return Look::Read;
    if (kind_ != Kind::X11) return Look::Nothing;
    // A wait watched the connection until a moment ago, and nothing came:
    // what comes from now on ends the next wait.  Events that came along
    // with a reply since are in the X library's queue (no system call).
    constexpr int kQueuedAlready = 0;
    if (watched_ && now - watched_to_ < kWatchedFresh)
        return x_queued_(display_, kQueuedAlready) > 0 ? Look::Read : Look::Nothing;
    return display_has_sent() ? Look::Read : Look::Nothing;
}

bool EventWatch::wait(Clock::time_point now, Clock::time_point until) {
    if (kind_ != Kind::X11 || x_socket_ < 0) return false;
    // What has come already, into SDL's queue or the X library's (events
    // that came along with a reply), is not on the connection any more; a
    // look at both queues costs no system call.  The requests still
    // buffered are sent first, so that nothing the host asked for waits
    // behind the sleep.
    constexpr int kQueuedAlready = 0;
    send_requests();
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) || x_queued_(display_, kQueuedAlready) > 0) {
        woke_ = true;
        watched_ = false;
        return true;
    }
    const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(until - now).count();
    if (ns > 0 && platform::wait_readable(x_socket_, ns)) {
        woke_ = true;
        watched_ = false;
    } else if (ns > 0) {
        watched_ = true;
        watched_to_ = Clock::now();
    }
    return true;
}

void EventWatch::read(Clock::time_point now) {
    sent_ = false;
    woke_ = false;
    watched_ = false;
    last_read_ = now;
}

void EventWatch::after_read() {
    // Controllers come and go only in a read (SDL's device events).
    controllers_ = SDL_NumJoysticks() > 0;
}

}  // namespace host
