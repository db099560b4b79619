// The one exit of the program.  Puts the text screen back, prints the
// message for the abort code and the clue, and ends through the exit
// handlers so that every module undoes what it took over.

#include "svcs/abort.h"


#include <cstdlib>
#include <cstring>

#include "pc/dos.h"
#include "svcs/kbd.h"

const char* svcs_clue_text = nullptr;
uint32_t svcs_clue_num = 0;

void svcs_clue(const char* text) {
    if (text == nullptr) {
        svcs_clue_text = nullptr;
        return;
    }
    size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(farmalloc(static_cast<uint32_t>(n)));
    if (copy == nullptr) {
        svcs_clue_text = text;
        return;
    }
    std::memcpy(copy, text, n);
    svcs_clue_text = copy;
}

void svcs_clue_number(int16_t value) {
    svcs_clue_num = static_cast<uint32_t>(static_cast<int32_t>(value));
}

struct AbortMessage {
    int16_t code;
    const char* text;
};

static const AbortMessage kMessages[] = {
    {5, "\nno init"},
    {10, "\ninsufficient conventional ram available"},
    {15, "\nno mouse"},
    {30, "\nfile not found"},
    {31, "\nno match"},
    {40, "\nfile err"},
    {50, "\nscrn err"},
    {100, "\nLBM err"},
    {105, "\ngeneric err"},
    {111, "\nsvcs bad op"},
    {112, "\nsvcs inval struct"},
    {113, "\nsvcs misc err"},
    {120, "\nAIL error"},
    {130, "\nEMS error"},
    {140, "\nDB error"},
    {150, "\nerror:  need to run a VESA-compliant SuperVGA driver first."
          "\nPlease check your video card disks."},
};

// Prints the message of `code` and returns the code that the rest of the
// exit goes on with: 0 for a normal end (codes 0 and 20).
static int16_t print_message(int16_t code) {
    if (code == 0 || code == 20) return 0;
    if (code == 255) {
        dos_puts("\nlog off (esc)");
        dos_fflush();
        while ((getch() & 0xFF) != 27) {
        }
        return code;
    }
    for (const auto& m : kMessages) {
        if (m.code == code) {
            dos_puts(m.text);
            return code;
        }
    }
    dos_printf("\nunkn abcode = %d", code);
    return code;
}

void svcs_abort(int16_t code) {
    REGS r{};
    r.h.ah = 0x0F;
    int86(0x10, &r, &r);
    if (r.h.al != 3) {
        r = REGS{};
        r.x.ax = 0x0003;
        int86(0x10, &r, &r);
    }
    if (const char* cursor = dos_getenv("ZAMCURSOR")) {
        long shape = std::atol(cursor);
        r = REGS{};
        r.h.ah = 0x01;
        r.x.cx = static_cast<uint16_t>(shape & 0xFFFF);
        int86(0x10, &r, &r);
    }
    if (const char* colour = dos_getenv("ZAMCOLOR")) {
        long attribute = std::atol(colour);
        textattr(static_cast<uint8_t>(attribute & 0xFF));
        clrscr();
    }
    kbd_release();
    uint8_t speaker = inportb(0x61);
    outportb(0x61, static_cast<uint8_t>(speaker & ~0x03));

    code = print_message(code);
    if (svcs_clue_text != nullptr) dos_printf("\nclue:'%s'", svcs_clue_text);
    if (svcs_clue_num != 0) dos_printf("\nclue:%lu", static_cast<unsigned long>(svcs_clue_num));
    dos_fflush();

    if (code == 0) {
        if (const char* dir = dos_getenv("AB_CHDIR")) {
            // DOS's change of directory; one that cannot be entered is
            // ignored.
            REGS d{};
            SREGS s{};
            d.h.ah = 0x3B;
            s.buf = const_cast<char*>(dir);
            int86x(0x21, &d, &d, &s);
        }
        if (const char* chain = dos_getenv("AB_CHAIN")) {
            // DOS's program start: the chained program replaces this one,
            // without arguments.  If it cannot start, the program ends
            // normally.
            REGS e{};
            SREGS s{};
            e.x.ax = 0x4B00;
            s.buf = const_cast<char*>(chain);
            int86x(0x21, &e, &e, &s);
        }
    }
    std::exit(code & 0xFF);
}
