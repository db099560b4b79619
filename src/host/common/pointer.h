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

private:
    void ask(bool on);

    Platform& platform_;
    bool held_ = false;         // the platform holds the pointer
    bool want_ = false;         // asked the platform to hold it
    bool let_go_ = false;       // let go by the player: wait for a click
    unsigned buttons_ = 0;      // held, as the machine knows them
    unsigned swallowed_ = 0;    // buttons whose release is not the game's
    long acc_x_ = 0, acc_y_ = 0;  // motion not yet a whole mickey
};

}  // namespace host
