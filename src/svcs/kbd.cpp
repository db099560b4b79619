// The keyboard.  During play the program's int 9 handler owns the keyboard
// and keeps key_state; everywhere else keys are read as characters through
// DOS, and reading one hands the keyboard back to the BIOS first.

#include "svcs/kbd.h"

#include <cstdlib>
#include <cstring>

#include "pc/dos.h"

uint8_t key_state[128];

static uint8_t installed = 0;
static isr saved_vector = nullptr;
static uint8_t xt_ack = 0;
static int16_t pushed_back = -1;
static void (*hooks[3])() = {nullptr, nullptr, nullptr};
static bool exit_registered = false;

constexpr int kKeyboardInt = 9;
constexpr uint8_t kScrollLock = 0x46;

// int 9: one scan code byte per interrupt.  Prefix bytes E0h/E1h are not
// remembered: they land as key-ups of entries 60h/61h, and the byte after
// them as a plain code, so the grey keys share the keypad's entries.
static void kbd_handler() {
    uint8_t code = inportb(0x60);
    if (xt_ack) {
        // Acknowledge pulse on port 61h bit 7 for XT-class keyboards.
        uint8_t v = inportb(0x61);
        outportb(0x61, static_cast<uint8_t>(v | 0x80));
        outportb(0x61, v);
    }
    if (code & 0x80)
        key_state[code & 0x7F] &= static_cast<uint8_t>(~1u);
    else
        key_state[code] |= 3;
    // Scroll Lock hands the keyboard back to the BIOS at any time.
    if (key_state[kScrollLock] & 1) kbd_release();
    outportb(0x20, 0x20);
}

static void dos_setvect(int intno, isr handler) {
    REGS r{};
    SREGS s{};
    r.h.ah = 0x25;
    r.h.al = static_cast<uint8_t>(intno);
    s.vec = handler;
    int86x(0x21, &r, &r, &s);
}

static isr dos_getvect(int intno) {
    REGS r{};
    SREGS s{};
    r.h.ah = 0x35;
    r.h.al = static_cast<uint8_t>(intno);
    int86x(0x21, &r, &r, &s);
    return s.vec;
}

static void release_at_exit() { kbd_release(); }

int16_t kbd_install() {
    if (!exit_registered) {
        exit_registered = true;
        std::atexit(release_at_exit);
    }
    xt_ack = dos_getenv("KBDXT") != nullptr ? 1 : 0;
    if (installed) return 0;
    saved_vector = dos_getvect(kKeyboardInt);
    std::memset(key_state, 0, sizeof key_state);
    disable();
    dos_setvect(kKeyboardInt, kbd_handler);
    installed = 1;
    enable();
    kbd_flush();
    return 0;
}

int16_t kbd_release() {
    if (installed) {
        disable();
        dos_setvect(kKeyboardInt, saved_vector);
        enable();
        installed = 0;
    }
    return 0;
}

bool kbd_installed() { return installed != 0; }

static void run_hooks() {
    for (auto hook : hooks)
        if (hook != nullptr) hook();
}

int16_t kbd_hit() {
    run_hooks();
    if (pushed_back != -1) return 1;
    return kbhit() ? 1 : 0;
}

int16_t kbd_getkey() {
    run_hooks();
    dos_fflush();
    if (pushed_back != -1) {
        int16_t key = pushed_back;
        pushed_back = -1;
        return key;
    }
    kbd_release();
    while (!kbd_hit()) {
    }
    int c = getch() & 0xFF;
    if ((c == 0 || c == 224) && kbd_hit()) {
        int d = getch() & 0xFF;
        return static_cast<int16_t>(256 + d);
    }
    return static_cast<int16_t>(c);
}

void kbd_flush() {
    while (kbd_hit()) kbd_getkey();
}

void kbd_unget(int16_t code) { pushed_back = code; }

int16_t kbd_poll(int16_t n) {
    int16_t result = 0;
    for (int i = 0; i <= n; ++i) result = kbd_hit();
    return result;
}

void kbd_hook_add(void (*fn)()) {
    for (auto& hook : hooks) {
        if (hook == nullptr) {
            hook = fn;
            return;
        }
    }
}

void kbd_reset_state() {
    installed = 0;
    saved_vector = nullptr;
    xt_ack = 0;
    pushed_back = -1;
    for (auto& hook : hooks) hook = nullptr;
    std::memset(key_state, 0, sizeof key_state);
}
