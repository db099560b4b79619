// The face of the PC that the program sees: BIOS and DOS services, I/O ports,
// video memory, interrupt vectors, the far heap and the console.  Written to
// read like the runtime of a DOS C compiler, so the program's code reads like
// the machine it drives.  Every call here is a "PC call": the model charges it
// a fixed cost of machine time and delivers pending hardware interrupts at it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

using isr = void (*)();

union REGS {
    struct {
        uint16_t ax, bx, cx, dx, si, di, cflag, flags;
    } x;
    struct {
        uint8_t al, ah, bl, bh, cl, ch, dl, dh;
    } h;
};

// Segment registers.  A service that takes or returns a buffer (ES:DX, ES:DI,
// DS:SI ...) uses `buf` as a host pointer in the place of the register pair;
// the vector services of int 21h (AH = 25h, 35h) pass the handler in `vec`.
struct SREGS {
    uint16_t es, cs, ss, ds;
    void* buf;
    isr vec;
};

int int86(int intno, REGS* in, REGS* out);
int int86x(int intno, REGS* in, REGS* out, SREGS* s);

uint8_t inportb(uint16_t port);
void outportb(uint16_t port, uint8_t value);

isr getvect(int intno);
void setvect(int intno, isr handler);

void disable();  // cli
void enable();   // sti

// CPU byte access to a segment.  In mode 12h a write to A000h lands in the
// planes that the sequencer's map mask selects; a read returns plane 0.
void pokeb(uint16_t seg, uint16_t off, uint8_t value);
uint8_t peekb(uint16_t seg, uint16_t off);
// `count` bytes from `src` to seg:off, off+1, ... (the offset wraps at 64 KB):
// the same as that many pokeb calls, in order, with the same machine time and
// the same interrupts on the way, for the cost of one call.
void pokeb_run(uint16_t seg, uint16_t off, const uint8_t* src, uint16_t count);
// `rows` runs of `width` bytes: row r from src + r * src_stride to seg:off +
// r * stride.  The same as pokeb_run for each row in turn.
void pokeb_rect(uint16_t seg, uint16_t off, uint16_t stride, const uint8_t* src, uint16_t src_stride,
                uint16_t width, uint16_t rows);
// A rectangle of the 16-colour planes at A000:off, each byte through its own
// map mask: `rows` rows of `width` bytes, `stride` apart, laid out alike in
// `src` and `masks`.  The same as, byte by byte in order, outportb(3C4h, 2)
// and outportb(3C5h, mask) where the mask differs from the byte before's
// (and before the first byte), then pokeb: the same port writes, bytes,
// machine time and interrupts.
void pokeb_masked(uint16_t off, uint16_t stride, const uint8_t* src, const uint8_t* masks, uint16_t width,
                  uint16_t rows);
// Linear windows: A000h in mode 13h (64000 bytes), B800h and B000h text pages
// (4000 bytes each).  Null for any other segment.  Writing through the pointer
// is a CPU write like pokeb, but costs no machine time.
uint8_t* video_memory(uint16_t segment);

// The conventional-memory budget.  Every buffer the program allocates from
// the DOS heap comes from here.
void* farmalloc(uint32_t bytes);
void* farcalloc(uint32_t count, uint32_t size);
void farfree(void* block);
uint32_t farcoreleft();
uint16_t coreleft();

// DOS console input: character waiting (int 21h AH = 0Bh) and read without
// echo (AH = 07h).
int kbhit();
int getch();

// DOS standard output.  Appears on the text screen (teletype at the cursor,
// with the current attribute) while mode 03h is up, and is copied to the
// host's standard output.
int dos_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int dos_puts(const char* text);  // no newline added
int dos_putchar(int c);
void dos_fflush();
void textattr(uint8_t attribute);  // attribute of later console output
void clrscr();                     // clear the text screen with it, cursor home

// The program's DOS environment, as the C runtime's getenv reads it: the
// value of the variable `name` (names match exactly), or null when it is not
// set.  The machine's own table, filled when the machine starts; the program
// never sees the host process's environment.
const char* dos_getenv(const char* name);

// Calendar time (seconds since 1970, local time) as DOS keeps it; the
// program's stand-in for time(), which must not read the host's clock.
long dos_time();

// The calibrated empty loop: spends a fixed machine time per iteration
// without spinning the host's processor.
void spin_loop(uint32_t iterations);

// Opens a file for the program as DOS opens one (int 21h AH = 3Dh): only a
// regular file opens.  A folder, a device or a pipe under the name is
// "access denied": null with errno EACCES, at once, never a wait for a
// writer.  A name that does not exist is null with errno ENOENT.  Names are
// DOS names: "\" or "/" between the parts, an optional drive "C:" (the
// machine's one drive, the program's directory), any case (see dosname.h);
// a name that starts with "/" and that the drive does not hold is tried as
// a whole path of the host.
std::FILE* dos_fopen(const char* name, const char* mode);
// The host file that the DOS name `name` stands for, as dos_fopen would open
// or create it, with a chain of symbolic links followed to where it ends
// (which need not exist yet): a program that writes to a name it was given
// can tell which file it would write.  Null when the name can be no file of
// the machine or the chain ends nowhere.  The text lasts until the next call.
const char* dos_file_target(const char* name);

// Files that the program reads at start and later saves whole (settings,
// score table, calibration), by their DOS names.
//
// dos_open_saved opens one for reading.  Null when it does not open;
// `unreadable` then tells a file that is there but cannot be read (no
// permission, not a regular file: errno says why) from one that is absent
// (start from defaults; a save creates it).  The owner of a file that could
// not be read, or that gave a read error, never replaces it: it keeps its
// table in memory and saves nothing.
std::FILE* dos_open_saved(const char* name, bool& unreadable);
// Replaces the file `name` with `len` bytes of `data` in one step: a crash,
// a kill or a full disk at any point leaves either the old file or the new
// one, and no temporary file stays behind.  A symbolic link is followed (the
// file it names is replaced and the link stays); a file that may not be
// written is not replaced.  False, with the old file untouched, when
// anything fails.
bool dos_replace(const char* name, const void* data, size_t len);

// The folder for temporary files: TMPDIR of the DOS environment when it is
// set, else the host's.
const char* dos_tmpdir();
// Creates a new file of a unique name that only this user may read or
// write, and opens it for writing in binary mode, as the runtime's mkstemp
// on int 21h AH = 5Ah ("create unique file") does: the last six characters
// of `name`, "XXXXXX", are replaced in place by ones that make the name
// unique in its folder.  `name` is a host path (usually in dos_tmpdir()).
// Null, with errno set, when no file can be made.
std::FILE* dos_mkstemp(char* name);

// The runtime's comparisons that ignore the case of the letters A to Z:
// below, equal to or above zero as strcmp and strncmp.
int dos_stricmp(const char* a, const char* b);
int dos_strnicmp(const char* a, const char* b, size_t n);

// DOS's standard printer stream (PRN), as the program writes to it.  Bytes go
// out unchanged, as on a stream opened in binary mode.  Each call is a PC
// call through the BIOS printer service of LPT1.
int prn_putc(int c);  // c, or -1 when the printer reports an error
int prn_write(const char* data, size_t len);  // bytes written
int prn_puts(const char* text);                // no newline added; -1 on error
int prn_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Memory that a DMA device reads.  The DMA controller addresses memory by physical address (page register, bits
// 16..23, and the channel's 16-bit address register), but the program's
// buffers are host memory, which no 24-bit register can hold.  So a buffer
// that a DMA device is to read is first declared to the model, which gives it
// a place in the machine's physical address space and answers with the
// physical address of its first byte.  The driver then works with that
// address exactly as it would with segment * 16 + offset on the real machine
// (paragraph alignment, the 64 KB boundary rule) and programs the address and
// page registers with it:
//
//     uint8_t* block = (uint8_t*)farmalloc(2064);
//     uint32_t phys = dma_buffer(block, 2064);   // block[i] is at phys + i
//     ... place the buffer at some block + k, program phys + k ...
//     dma_buffer_release(block);                  // before farfree(block)
//     farfree(block);
//
// The low four bits of the physical address equal those of the host pointer,
// so "the first paragraph boundary inside the block" is the same byte whether
// it is found from the pointer or from the address.  Declaring the same block
// again returns the same address.  The answer is 0 when the block cannot be
// placed (null, empty, or no room left).  A transfer from an address that lies in no
// declared block reads FFh, as an empty bus does.
uint32_t dma_buffer(void* block, uint32_t bytes);
void dma_buffer_release(void* block);

// Deletes a file by its DOS name.
int dos_remove(const char* name);

// Record locking between copies of the program that save the same file, as
// DOS gives it on a shared drive: the file "NAME.lock" beside the saved file
// `name` (beside the file a symbolic link leads to) is opened, or created,
// and locked whole (int 21h AH = 5Ch, AL = 00h), with the sharing retry of
// AX = 440Bh standing for a wait of at most `wait_ms` milliseconds of the
// host's time while another copy holds it.  The lock file is never replaced
// or removed.  The system lets go of a lock when its process ends in any way,
// so a copy killed while it saves never holds the others back.  A handle
// (0 or more) for dos_unlock_saved; -1 when the lock is not had, with errno
// EAGAIN when another copy held it for the whole wait, else the reason the
// lock file did not open.
int dos_lock_saved(const char* name, unsigned wait_ms);
// Unlocks and closes a handle of dos_lock_saved (AH = 5Ch, AL = 01h, then
// AH = 3Eh); -1 and nothing else is ignored.
void dos_unlock_saved(int handle);

// DOS's standard error device (handle 2, written with int 21h AH = 40h): the
// host's standard error, at once and never on the screen.
int dos_eputs(const char* text);
