// When the window host reads the window's events.  Reading them costs more
// than it looks even when nothing came: under X, SDL flushes the connection
// and tries to read it four times, and it looks at the devices for game
// controllers plugged in; at the host's old hundred reads a second that was
// a tenth of the whole process's processor time under a virtual X server.
// So the host first asks the X library whether anything came (one system
// call), and reads the events only then -- or when SDL has queued events of
// its own, after the host changed the window, while a game controller is
// attached (its input comes in through the read itself), and at least every
// 100 ms whatever happens (a controller plugged in is noticed by the read).
// SDL's dummy display sends nothing, so there only the rest holds.  On any
// other display the events are read at every look, as before.
//
// Under X the host's sleeps are waits on the display's connection as well
// (`wait`): a key wakes the host at once and the look that follows reads it,
// so input is taken as it comes rather than at the next look.  A look just
// after a wait that the display did not end asks the X library nothing: the
// wait has watched the connection up to then.
#pragma once

#include <SDL.h>

#include <chrono>

namespace host {

class EventWatch {
public:
    using Clock = std::chrono::steady_clock;
    // Looks at most this often (wall time): input waits 10 ms at most, and
    // the program looks at it once a frame (36 times a second).
    static constexpr Clock::duration kLookEvery = std::chrono::milliseconds(10);
    // Reads the events at least this often, whatever the look says.
    static constexpr Clock::duration kReadAnyway = std::chrono::milliseconds(100);
    // A wait that ended this little before a look has watched for it.
    static constexpr Clock::duration kWatchedFresh = std::chrono::milliseconds(1);

    // Once the window is open: finds out what kind of display it is on and,
    // under X, the display's connection.  Looks are for while the window
    // is open.
    void attach(SDL_Window* window);
    // The host changed the window (its size, the pointer's capture): the
    // next look reads the events that SDL made of it.
    void sent() { sent_ = true; }
    // What the host does at `now`: nothing between looks (NotYet); at a
    // look, read the events (Read, and then say so with read()) or not
    // (Nothing).  A read is said before (read()) and after (after_read()).
    enum class Look { NotYet, Nothing, Read };
    Look look(Clock::time_point now);
    void read(Clock::time_point now);
    void after_read();
    // Sleeps until `until` or until the display sends something, whichever
    // is first; what it sent is read at the next look, however soon that
    // comes.  False, at once, when this display cannot be waited on (the
    // host then sleeps by itself).
    bool wait(Clock::time_point now, Clock::time_point until);

    // What the display is, for the tests and the benches.
    enum class Kind { Unknown, X11, Quiet };
    Kind kind() const { return kind_; }

private:
    bool display_has_sent() const;
    void send_requests() const;

    Kind kind_ = Kind::Unknown;
    using XPendingFn = int (*)(void*);
    void* display_ = nullptr;  // the X connection (an Xlib Display)
    XPendingFn x_pending_ = nullptr;
    int x_socket_ = -1;        // its descriptor
    using XQueuedFn = int (*)(void*, int);
    using XFlushFn = int (*)(void*);
    XQueuedFn x_queued_ = nullptr;  // XEventsQueued
    XFlushFn x_flush_ = nullptr;
    bool sent_ = true;         // the first look reads
    bool woke_ = false;        // a wait ended because the display sent something
    bool looked_ = false;
    bool controllers_ = false;  // a game controller or joystick is attached
    Clock::time_point last_look_{}, last_read_{};
    // When the last wait that the display did not end was over.
    bool watched_ = false;
    Clock::time_point watched_to_{};
};

}  // namespace host
