// The mouse of a host whose pointer can be held (the window's relative mode,
// the page's pointer lock).  The machine's mouse counts mickeys, so motion is
// scaled so that moving across the picture once moves the driver's position
// across the screen once, whatever size the picture is shown at.  While the
// program steers the ship by the mouse's motion, the pointer is held (it can
// move on for ever without leaving the picture); in menus it is free.  The
// player may let it go (the window's key, the page's Esc, the focus going
// away), and it then stays free until a click into the picture, which takes
// it again and is not given to the game.
#pragma once

#include <cstdint>
#include <deque>

namespace host {

// Whole units of `value` * `num` / `den`, keeping what is left in `acc`
// (nothing when `den` is not positive).
int scaled(int value, int num, int den, long& acc);

class Pointer {
public:
    // What the host's platform does.
    class Platform {
    public:
        // Asks the platform to hold the pointer (`on`) or to set it free.
        // True when that is done at once; otherwise the platform says so
        // later, through `held`.
        virtual bool capture(bool on) = 0;

    protected:
        ~Platform() = default;
    };

    explicit Pointer(Platform& platform) : platform_(platform) {}

    // Motion by `dx`, `dy` in units in which the picture is `width` x
    // `height`.  A free pointer's motion while the program steers is not
    // the game's.
    void motion(int dx, int dy, int width, int height);
    // Button `bit` (1 left, 2 right, 4 middle; 0 is no button the machine
    // knows) pressed (`down`) or released.
    void button(unsigned bit, bool down);
    // The player lets go of the pointer held: it is set free and stays free
    // until a click.
    void let_go();
    // The host lost the input: the buttons let go, and a pointer still held
    // counts as let go by the player.
    void focus_lost();
    // The platform holds the pointer (`on`) or has set it free.  Set free
    // without being asked (the page's Esc), it was let go by the player.
    void held(bool on);
    // Follows the program, after the events: holds the pointer while it
    // steers by the mouse unless the player let it go, sets it free
    // otherwise (and the next game takes it again by itself).
    void follow();
    // Lets go of the buttons held.
    void release_buttons();

    bool holds() const { return held_; }

    // Taps on a touch screen.  A tap at (`x`, `y`) of the picture shown
    // `width` x `height` puts the driver's position there (unless the
    // program steers by the mouse's motion, which a jump would disturb) and
    // presses the left button at machine time `clock`.  The program looks at
    // the buttons once a frame, so the button stays down for two of its
    // frames of machine time before it is let go, and a tap that comes
    // meanwhile waits as long after that release, so that each press is a
    // new one to the program.
    void tap(int x, int y, int width, int height, uint64_t clock);
    // Lets go of a tap's button, or presses the next one, when due at
    // machine time `clock`; the host calls it whenever it looks for input.
    void taps_due(uint64_t clock);
    // Two frames at the program's two frames a tick.
    static constexpr uint64_t kTapHold = 65536;

private:
    void ask(bool on);

    Platform& platform_;
    bool held_ = false;         // the platform holds the pointer
    bool want_ = false;         // asked the platform to hold it
    bool let_go_ = false;       // let go by the player: wait for a click
    unsigned buttons_ = 0;      // held, as the machine knows them
    unsigned swallowed_ = 0;    // buttons whose release is not the game's
    long acc_x_ = 0, acc_y_ = 0;  // motion not yet a whole mickey

    struct Tap {
        int x, y, width, height;
    };
    void press_tap(const Tap& t, uint64_t clock);
    std::deque<Tap> taps_;        // taps waiting for their turn
    bool tap_down_ = false;       // a tap's button is down
    bool tap_after_ = false;      // a tap's button was let go: the next one waits
    uint64_t tap_since_ = 0;      // when it went down or, after it, up
};

}  // namespace host
