// Expanded memory: the manager behind int 67h, reached one checked function
// at a time, and the break guard.  Every manager call stores AH as the last
// status; a failed call does not end the program, a failed check does.
#include "assets/emm.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/dos.h"
#include "svcs/abort.h"

// Runs the program's expanded memory through int 67h. An operation typically checks its
// preconditions, fills a register block and goes through call(), and the figures read back are
// kept in emm_state. The handle table ties the functions together: emm_alloc and emm_adopt mark a
// handle, the checks look it up, and exit_cleanup frees what is still marked and not permanent.
// emm_initialize has to come first, because it finds the manager and reads the version. It also
// takes the break guard, whose handler only counts presses, so that a break does not end the
// program before the exit handlers run.
EmmState emm_state;

namespace {

// Registration with the exit-handler list is once per run of the program
// (a fresh machine in the same process registers again); the handlers look
// at the module state when they run, so an extra run does nothing.
bool cleanup_registered;
bool guard_restore_registered;

struct BreakGuard {
    uint8_t users;
    isr saved23;
    isr saved1b;
    uint8_t saved_check;
    volatile uint8_t presses;
    bool hooked;
};
BreakGuard guard;

[[noreturn]] void fail(const char* fmt, unsigned a = 0, unsigned b = 0) {
    char text[80];
    std::snprintf(text, sizeof text, fmt, a, b);
    svcs_clue(text);
    svcs_abort(130);
}

void need_initialised() {
    if (!emm_state.initialised) fail("emm_initialize() not called");
}
void need_present() {
    if (!emm_state.present) fail("no EMM driver");
}
// Major and minor sit in separate nibbles, so a plain comparison orders versions: 0x32 is below
// 0x40.
void need_version(uint8_t min) {
    if (emm_state.version < min) fail("EMM version: %02x, need %02x", emm_state.version, min);
}
void need_owned(int16_t handle) {
    uint16_t h = static_cast<uint16_t>(handle);
    // A failed emm_alloc gives -1, which reads as 65535 here and stops at the range test, before
    // the table is indexed.
    if (h >= 128 || !(emm_state.handles[h] & 1)) fail("hdl not ours: %u", h);
}
// The checks of an operation on a handle: all four.
void need_all(int16_t handle, uint8_t min = 0x30) {
    need_initialised();
    need_present();
    need_version(min);
    need_owned(handle);
}
void need_base(uint8_t min) {
    need_initialised();
    need_present();
    need_version(min);
}

// One manager call; AH on return becomes the last status.
uint8_t call(REGS& r, SREGS* s = nullptr) {
    if (s)
        int86x(0x67, &r, &r, s);
    else
        int86(0x67, &r, &r);
    emm_state.last_status = r.h.ah;
    return r.h.ah;
}

REGS regs_ah(uint8_t ah) {
    REGS r{};
    r.h.ah = ah;
    return r;
}

void exit_cleanup() {
    if (!emm_state.present) return;
    for (int h = 0; h < 128; ++h) {
        // Only the value 1, ours and not permanent, is freed; a handle at 3 stays allocated.
        if ((emm_state.handles[h] & 3) != 1) continue;
        // A handle with a saved mapping context cannot be freed.
        REGS r = regs_ah(0x48);
        r.x.dx = static_cast<uint16_t>(h);
        // The status is ignored: restoring fails when nothing was saved, and the handle can then
        // be freed anyway.
        call(r);
        r = regs_ah(0x45);
        r.x.dx = static_cast<uint16_t>(h);
        // The mark goes only when the manager accepts the release, so another run of this handler
        // skips handles already freed.
        if (call(r) == 0) emm_state.handles[h] &= static_cast<uint8_t>(~1u);
    }
}

void break_handler() {
    // The count is one byte, so the 256th press takes it back to 0.
    guard.presses = static_cast<uint8_t>(guard.presses + 1);
}

void guard_restore() {
    if (!guard.hooked) return;
    // Interrupts stay off across both changes, so that no break arrives with just one vector
    // restored.
    disable();
    setvect(0x23, guard.saved23);
    setvect(0x1B, guard.saved1b);
    enable();
    REGS r{};
    // DOS function 33h with AL 1 sets the break-checking flag from DL; this puts back the value
    // ctrlbrk_disable read.
    r.x.ax = 0x3301;
    r.h.dl = guard.saved_check;
    int86(0x21, &r, &r);
    guard.hooked = false;
}

}  // namespace

int emm_initialize() {
    // Set before detection, so that after a failed search later operations stop with "no EMM
    // driver".
    emm_state.initialised = 1;
    // The manager's device header sits at the segment of its vector: the
    // device name is at offset 10.
    REGS r{};
    SREGS s{};
    r.x.ax = 0x3567;
    int86x(0x21, &r, &r, &s);
    static const char name[] = "EMMXXXX0";
    if (s.es == 0) return 0;
    for (uint16_t i = 0; i < 8; ++i)
        if (peekb(s.es, static_cast<uint16_t>(10 + i)) != static_cast<uint8_t>(name[i])) return 0;
    emm_state.present = 1;
    // The version must be read first: the calls below compare it with 0x30, and the 0 it starts
    // from would end the program.
    emm_version();
    emm_status();
    emm_frame_segment();
    emm_page_counts();
    emm_handle_count();
    if (!cleanup_registered) {
        cleanup_registered = true;
        std::atexit(exit_cleanup);
    }
    ctrlbrk_disable();
    return 1;
}

bool emm_available() { return emm_state.initialised && emm_state.present; }

void emm_status() {
    need_version(0x30);
    REGS r = regs_ah(0x40);
    emm_state.manager_status = call(r);
}

void emm_frame_segment() {
    need_version(0x30);
    REGS r = regs_ah(0x41);
    if (call(r) == 0) emm_state.frame_segment = r.x.bx;
}

void emm_page_counts() {
    need_version(0x30);
    REGS r = regs_ah(0x42);
    if (call(r) == 0) {
        emm_state.unallocated_pages = r.x.bx;
        emm_state.total_pages = r.x.dx;
    }
}

int16_t emm_alloc(uint16_t pages) {
    need_base(0x30);
    REGS r = regs_ah(0x43);
    r.x.bx = pages;
    if (call(r) != 0) return -1;
    uint16_t h = r.x.dx;
    // A new handle starts at 1, ours and not permanent, so exit_cleanup frees it unless emm_keep
    // raises it to 3.
    if (h < 128) emm_state.handles[h] = static_cast<uint8_t>((emm_state.handles[h] | 1) & ~2u);
    return static_cast<int16_t>(h);
}

uint8_t emm_map(uint8_t physical, uint16_t logical, int16_t handle) {
    need_all(handle);
    REGS r = regs_ah(0x44);
    r.h.al = physical;
    r.x.bx = logical;
    r.x.dx = static_cast<uint16_t>(handle);
    return call(r);
}

uint8_t* emm_frame(uint8_t physical) {
    need_initialised();
    need_present();
    uint8_t* base = video_memory(emm_state.frame_segment);
    // Physical page 2, for instance, begins 32768 bytes into the frame.
    return base ? base + static_cast<uint32_t>(physical) * EMM_PAGE_BYTES : nullptr;
}

uint8_t emm_free(int16_t handle) {
    need_all(handle);
    if (emm_state.handles[static_cast<uint16_t>(handle)] & 2)
        fail("EMM hdl %u is permanent", static_cast<uint16_t>(handle));
    REGS r = regs_ah(0x45);
    r.x.dx = static_cast<uint16_t>(handle);
    uint8_t st = call(r);
    // After a refused release the handle stays ours, so exit_cleanup tries it again.
    if (st == 0) emm_state.handles[static_cast<uint16_t>(handle)] &= static_cast<uint8_t>(~1u);
    return st;
}

void emm_version() {
    REGS r = regs_ah(0x46);
    call(r);
    emm_state.version = r.h.al;
}

uint8_t emm_save_map(int16_t handle) {
    need_all(handle);
    REGS r = regs_ah(0x47);
    r.x.dx = static_cast<uint16_t>(handle);
    return call(r);
}

uint8_t emm_restore_map(int16_t handle) {
    need_all(handle);
    REGS r = regs_ah(0x48);
    r.x.dx = static_cast<uint16_t>(handle);
    return call(r);
}

int16_t emm_handle_count() {
    need_version(0x30);
    REGS r = regs_ah(0x4B);
    if (call(r) != 0) return -1;
    emm_state.active_handles = static_cast<uint8_t>(r.x.bx);
    return static_cast<int16_t>(r.x.bx);
}

int16_t emm_handle_pages(int16_t handle) {
    need_all(handle);
    REGS r = regs_ah(0x4C);
    r.x.dx = static_cast<uint16_t>(handle);
    if (call(r) != 0) return -1;
    return static_cast<int16_t>(r.x.bx);
}

int16_t emm_all_handle_pages(void* array) {
    need_base(0x30);
    REGS r = regs_ah(0x4D);
    SREGS s{};
    // The manager writes one four-byte entry per active handle here, so the array needs room for
    // as many as emm_handle_count reports.
    s.buf = array;
    if (call(r, &s) != 0) return -1;
    emm_state.active_handles = static_cast<uint8_t>(r.x.bx);
    return static_cast<int16_t>(r.x.bx);
}

uint8_t emm_get_map(void* destination) {
    need_base(0x32);
    REGS r{};
    r.x.ax = 0x4E00;
    SREGS s{};
    s.buf = destination;
    return call(r, &s);
}

uint8_t emm_set_map(void* source) {
    need_base(0x32);
    REGS r{};
    r.x.ax = 0x4E01;
    SREGS s{};
    s.buf = source;
    return call(r, &s);
}

// A call carries one buffer pointer, so the swap's two arrays (DS:SI source,
// ES:DI destination) go as a pair of pointers, source first.
uint8_t emm_swap_map(void* source, void* destination) {
    need_base(0x32);
    REGS r{};
    r.x.ax = 0x4E02;
    SREGS s{};
    void* pair[2] = {source, destination};
    s.buf = pair;
    return call(r, &s);
}

int16_t emm_map_size() {
    need_base(0x32);
    REGS r{};
    r.x.ax = 0x4E03;
    if (call(r) != 0) return -1;
    emm_state.map_save_size = r.h.al;
    return r.h.al;
}

uint8_t emm_realloc(int16_t handle, uint16_t pages) {
    // Reallocation belongs to EMS 4.0, hence the higher minimum. The handle number does not
    // change, so its ownership bits stay valid.
    need_all(handle, 0x40);
    REGS r = regs_ah(0x51);
    r.x.dx = static_cast<uint16_t>(handle);
    r.x.bx = pages;
    return call(r);
}

uint16_t emm_total_handles() {
    need_base(0x40);
    REGS r{};
    r.x.ax = 0x5402;
    if (call(r) != 0) return 0;
    emm_state.total_handles = r.h.bl;
    return r.x.bx;
}

void emm_keep(int16_t handle) {
    need_initialised();
    need_present();
    need_owned(handle);
    emm_state.handles[static_cast<uint16_t>(handle)] |= 2;
}

void emm_unkeep(int16_t handle) {
    need_initialised();
    need_present();
    need_owned(handle);
    emm_state.handles[static_cast<uint16_t>(handle)] &= static_cast<uint8_t>(~2u);
}

void emm_adopt(int16_t handle) {
    need_initialised();
    need_present();
    uint16_t h = static_cast<uint16_t>(handle);
    // Setting both bits lets the checked operations accept a handle that emm_alloc did not obtain
    // here, while leaving it allocated at exit.
    if (h < 128) emm_state.handles[h] |= 3;
}

void ctrlbrk_disable() {
    // Hooking twice would save break_handler as its own predecessor and lose the original vectors,
    // so later calls only update the counters.
    if (!guard.hooked) {
        disable();
        guard.saved23 = getvect(0x23);
        setvect(0x23, break_handler);
        guard.saved1b = getvect(0x1B);
        setvect(0x1B, break_handler);
        enable();
        guard.hooked = true;
        if (!guard_restore_registered) {
            guard_restore_registered = true;
            std::atexit(guard_restore);
        }
        // The flag is read and saved before it is switched off, so that guard_restore can return
        // DOS to the same setting.
        REGS r{};
        r.x.ax = 0x3300;
        int86(0x21, &r, &r);
        guard.saved_check = r.h.dl;
        r = REGS{};
        r.x.ax = 0x3301;
        r.h.dl = 0;
        int86(0x21, &r, &r);
    }
    guard.users = static_cast<uint8_t>(guard.users + 1);
    guard.presses = 0;
}

uint8_t ctrlbrk_presses() { return guard.presses; }

void emm_reset_state() {
    // The saved vectors are dropped, not put back, so this suits a machine that is itself being
    // replaced.
    emm_state = EmmState{};
    cleanup_registered = false;
    guard_restore_registered = false;
    guard.users = 0;
    guard.saved23 = nullptr;
    guard.saved1b = nullptr;
    guard.saved_check = 0;
    guard.presses = 0;
    guard.hooked = false;
}
