// The face of the PC model that hosts and tests see: start-up, the clock,
// input in, the visible screen and sound out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pc {

// Machine time is counted in periods of the PIT's input clock.
constexpr uint64_t kPitHz = 1193182;
constexpr uint64_t ms_to_clocks(uint64_t ms) { return ms * kPitHz / 1000; }

// A host attaches the model to the world.  The model calls `sync` at PC
// calls (PC calls that only spend time are batched, so at least every 64
// clocks of machine time and at every device event) with the machine time
// that the program's work has reached; the host
// returns the machine time to go on with (never less).  A headless host keeps
// a virtual clock (it returns `clock` itself, after running the input that is
// due); a real-time host sleeps while the machine is ahead of the wall clock
// and lets the machine catch up when it is behind.
class Host {
public:
    virtual ~Host() = default;
    virtual uint64_t sync(uint64_t clock) = 0;
    // The machine has nothing to do until `deadline` (or an input event):
    // a real-time host may sleep that long; a virtual one jumps.
    virtual uint64_t idle_until(uint64_t deadline) { return sync(deadline); }
    // A finished block of the sound output, unsigned 8-bit mono.
    virtual void audio_out(const uint8_t* /*samples*/, size_t /*count*/, unsigned /*rate_hz*/) {}
    // A byte printed on LPT1.  False when the host could not keep it: the
    // printer then reports an I/O error.  Without a host there is no paper.
    virtual bool printer_out(uint8_t /*byte*/) { return false; }
    // A byte that serial port `port` (0 for COM1) transmits.
    virtual void serial_out(int /*port*/, uint8_t /*byte*/) {}
};

struct Config {
    uint32_t heap_bytes = 500u * 1024u;  // conventional memory left free for the program
    uint32_t ems_kb = 4096;              // expanded memory; 0 = no manager
    bool sound_card = true;              // Sound Blaster present
    // The card's settings, in the form of the BLASTER variable that announces
    // them in the DOS environment.
    std::string blaster = "A220 I5 D1 T4";
    // The DOS environment the program starts with, "NAME=value" entries in
    // order (a host passes its own process's).  The machine puts the card's
    // BLASTER into it in place of any given here, and leaves BLASTER out
    // without a card.
    std::vector<std::string> environment;
    bool mouse = true;                   // a mouse and its driver
    // Calendar time at clock 0, seconds since the epoch, local time as UTC.
    int64_t calendar_start = 946728000;  // 2000-01-01T12:00:00
    // Serial ports COM1..COM4 fitted: a fitted port is listed in the BIOS data
    // area and passes what it transmits to the host (Host::serial_out).
    bool com_fitted[4] = {true, false, false, false};
    // True when the calendar time follows the host's clock (real-time host);
    // false for a virtual clock that starts at calendar_start.
    bool realtime = false;
    // Host folders where a file that the program opens for reading only and
    // that its own directory lacks is looked for, in order (an installed
    // game's data).  Files are always written in the program's directory.
    std::vector<std::string> data_dirs;
};

// Builds a fresh machine (all devices at power-on state, BIOS vectors in the
// table) and attaches the host.  May be called again to start over (tests).
// False when the machine cannot be built (two devices decode one port);
// start_error says why.
bool start(const Config& config, Host* host);
const std::string& start_error();
const Config& config();

uint64_t clock();  // current machine time

// Calendar time now, seconds since the epoch (local time as UTC): the
// configured start plus the machine time since start.
int64_t calendar_now();

// --- input -------------------------------------------------------------
// What a host hands the machine: a key byte, mouse motion or buttons, the
// stick, a close request.
struct Input {
    enum Kind { Key, MouseMove, MousePress, Joy, JoyDetach, Close };
    Kind kind = Key;
    int a = 0, b = 0;      // Key: the byte in a; MouseMove: dx, dy; MousePress, Joy: buttons in a
    double x = 0, y = 0;   // Joy: the axes
};

// Input reaches the machine through its inbox, and only through it.  A host
// posts into the inbox whenever its events come, inside `sync` and
// `idle_until` too; the machine takes what the inbox holds, in order, when
// the host call returns, at the machine time of that call and before its
// time moves on.  So the devices never change under a host call, and a host
// that stands in front of another (the journal) sees, records or replaces
// every input in one place: `entries`, between the inner call's return and
// its own.  Input that cannot reach anything (motion of nothing, a mouse in
// a machine without one) is not posted.
class Inbox {
public:
    void key_byte(uint8_t code);
    void key_bytes(const std::vector<uint8_t>& codes);
    void mouse_move(int dx, int dy);
    void mouse_press(unsigned buttons);
    void joy_input(double x, double y, unsigned buttons);
    void joy_detach();
    void request_close();
    void post(const Input& input);

    std::vector<Input>& entries() { return entries_; }
    bool empty() const { return entries_.empty(); }

private:
    std::vector<Input> entries_;
};
Inbox& inbox();

// The devices' own entries, which the machine calls as it takes the inbox.
// A host never calls them (it posts); a test without a host may.
// One byte of scan code set 1 (prefixes E0h and E1h included) reaches the
// keyboard controller, which passes bytes on one per IRQ 1.
void key_byte(uint8_t code);
// The closed window or the end of a script: the program is asked to end the
// way a confirmed exit does.  Runs the close handler at the next PC call.
void request_close();
void set_close_handler(void (*handler)());
// Ctrl-C typed in the terminal that started the game (SIGINT): reaches the
// program as int 23h at the next PC call.  Safe to call from a signal handler.
void ctrl_c();
// The mouse: motion in mickeys (right and down positive), and the buttons
// held now (bit 0 left, bit 1 right, bit 2 middle).  Without a mouse in the
// machine both do nothing.
void mouse_move(int dx, int dy);
void mouse_press(unsigned buttons);
// The analogue stick: each axis -1 (left/up) .. 1 (right/down); buttons bit 0..3.
// A stick is attached from the first report on; joy_detach unplugs it (the
// port then reads as with no stick at all).
void joy_input(double x, double y, unsigned buttons);
void joy_detach();
// One input to its device.
void deliver_input(const Input& input);

// What a host reads to decide what its events mean (never input itself).
// The mickeys that take the driver's position across the whole screen and
// down it, at the driver's ratio and in the mode that is set.
void mouse_screen_mickeys(int& across, int& down);
// True while the program steers by the mouse's motion counters on the
// 640 x 480 screen: it has read them within the last quarter of a second.
bool mouse_steering();
// True while int 9 leads to a keyboard handler of the program's own rather
// than the BIOS's: the program reads the keys' state itself (in play).
bool keyboard_hooked();
// The colour index of pixel x, y of the 256-colour screen; 0 outside it or
// in another mode.
uint8_t screen_index(int x, int y);

// --- screen --------------------------------------------------------------
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;  // 0x00RRGGBB, row after row
};
int video_mode();
// The visible screen at the mode's own resolution: 640 x 480 (12h),
// 320 x 200 (13h), 640 x 400 (text, 8 x 16 glyphs).
void render(Picture& out);
// Brings `picture`, the result of the previous call, up to date with the
// screen, converting only what changed since: in mode 12h the rectangle of
// bytes that were written, anything else in full.  `changed` is the part
// that may differ (in pixels); false, and an empty rectangle, when nothing
// changed.
struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};
bool render_update(Picture& picture, Rect& changed);
// Bumped whenever anything visible may have changed.
uint64_t screen_generation();

// The second monitor: the monochrome card's text page (B000h), 80 x 25
// cells, as its monitor shows it, 640 x 400 with the text mode's 8 x 16
// glyphs in green on black (bright for intensity, reverse video and
// underline as the attribute says).
void render_mono(Picture& out);
// 0 until the program is seen to have changed the page, then bumped each
// time a call finds it changed since the call before (a host asks at its
// display refresh).  Costs nothing while the program never writes there.
uint64_t mono_generation();

// --- console ----------------------------------------------------------------
// Where DOS standard output is copied besides the text screen (default: the
// host process's standard output).
void set_stdout_sink(void (*sink)(const char* data, size_t len));

}  // namespace pc
