// DOS: the int 21h services the program uses (console input without echo
// and its status, console output, interrupt vectors, the Ctrl-Break state,
// date and time, version, change of directory, program start, exit), the
// program's environment, and the C runtime's face on top of them (getch,
// kbhit, dos_printf, textattr, clrscr, dos_getenv).

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pc/bioskbd.h"
#include "pc/bus.h"
#include "pc/costs.h"
#include "pc/ems.h"
#include "pc/mouse.h"
#include "pc/testing.h"
#include "pc/vga.h"
#include "pc/devices.h"
#include "platform/platform.h"

namespace pc {
namespace {

uint8_t g_attribute = 0x07;
int g_pending_byte = -1;   // second byte of an extended key still to be read
bool g_break_check = false;

void default_sink(const char* data, size_t len) { std::fwrite(data, 1, len, stdout); }
void (*g_sink)(const char*, size_t) = default_sink;

// Console input: one byte; an extended key gives 0 or E0h, then its scan code.
uint8_t console_read() {
    if (g_pending_byte >= 0) {
        uint8_t b = uint8_t(g_pending_byte);
        g_pending_byte = -1;
        return b;
    }
    uint16_t w = bioskbd::read(true);
    uint8_t ch = uint8_t(w), scan = uint8_t(w >> 8);
    if (ch == 0x00 || (ch == 0xE0 && scan != 0)) g_pending_byte = scan;
    return ch;
}

bool console_ready() {
    uint16_t w;
    return g_pending_byte >= 0 || bioskbd::peek(w, true);
}

void console_write(const char* data, size_t len) {
    if (len == 0) return;
    if (video_mode() == 0x03) {
        for (size_t i = 0; i < len; ++i) {
            uint8_t c = uint8_t(data[i]);
            if (c == '\n') vga::teletype('\r', g_attribute);  // text-mode stdout
            vga::teletype(c, g_attribute);
        }
    }
    if (g_sink) g_sink(data, len);
}

// Civil date from days since 1970-01-01.
void civil(int64_t days, int& y, int& m, int& d) {
    days += 719468;
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    int64_t doe = days - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

void int21(REGS& r, SREGS& s) {
    switch (r.h.ah) {
    case 0x01: {  // read with echo
        uint8_t c = console_read();
        char ch = char(c);
        console_write(&ch, 1);
        r.h.al = c;
        break;
    }
    case 0x02: {
        char ch = char(r.h.dl);
        console_write(&ch, 1);
        r.h.al = r.h.dl;
        break;
    }
    case 0x06:  // direct console I/O
        if (r.h.dl == 0xFF) {
            if (console_ready()) {
                r.h.al = console_read();
                r.x.flags &= uint16_t(~0x40);
            } else {
                r.h.al = 0;
                r.x.flags |= 0x40;
            }
        } else {
            char ch = char(r.h.dl);
            console_write(&ch, 1);
            r.h.al = r.h.dl;
        }
        break;
    case 0x07:
    case 0x08: r.h.al = console_read(); break;
    case 0x09: {
        const char* text = static_cast<const char*>(s.buf);
        if (!text) break;
        size_t n = 0;
        while (n < 65535 && text[n] != '$') ++n;
        console_write(text, n);
        r.h.al = '$';
        break;
    }
    case 0x0B: r.h.al = console_ready() ? 0xFF : 0x00; break;
    case 0x0C: {  // flush the input, then run the function in AL
        uint16_t w;
        g_pending_byte = -1;
        while (bioskbd::peek(w, true)) bioskbd::read(true);
        uint8_t fn = r.h.al;
        if (fn == 0x01 || fn == 0x06 || fn == 0x07 || fn == 0x08) {
            r.h.ah = fn;
            int21(r, s);
            r.h.ah = 0x0C;
        }
        break;
    }
    case 0x25: setvect(r.h.al, s.vec); break;
    case 0x2A: {
        int64_t now = calendar_now();
        int64_t days = now >= 0 ? now / 86400 : (now - 86399) / 86400;
        int y, m, d;
        civil(days, y, m, d);
        r.x.cx = uint16_t(y);
        r.h.dh = uint8_t(m);
        r.h.dl = uint8_t(d);
        r.h.al = uint8_t(((days % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
        break;
    }
    case 0x2C: {
        int64_t sod = calendar_now() % 86400;
        if (sod < 0) sod += 86400;
        r.h.ch = uint8_t(sod / 3600);
        r.h.cl = uint8_t(sod / 60 % 60);
        r.h.dh = uint8_t(sod % 60);
        uint64_t sub = clock() % kPitHz;
        r.h.dl = uint8_t(sub * 100 / kPitHz);
        break;
    }
    case 0x30:
        r.h.al = 5;
        r.h.ah = 0;
        r.x.bx = 0;
        r.x.cx = 0;
        break;
    case 0x33:
        if (r.h.al == 0x00) {
            r.h.dl = g_break_check ? 1 : 0;
        } else if (r.h.al == 0x01) {
            g_break_check = r.h.dl != 0;
        } else {
            r.h.al = 0xFF;
        }
        break;
    case 0x35:
        s.vec = getvect(r.h.al);
        // A vector that points into a resident driver reports the driver's
        // segment, as a far pointer's segment would; the expanded-memory
        // manager is the only such driver in this machine.
        s.es = r.h.al == 0x67 ? ems_driver_segment() : 0;
        if (r.h.al == 0x33 && !mouse_vector_address(s.es, r.x.bx)) s.es = r.x.bx = 0;
        break;
    case 0x3B:  // change directory, DS:DX the path
        if (!s.buf || !platform::change_directory(static_cast<const char*>(s.buf))) {
            r.x.cflag = 1;
            r.x.ax = 0x0003;  // path not found
        }
        break;
    case 0x4B:  // load and execute (AL = 00h), DS:DX the program
        // The program replaces this one, without arguments and without a
        // shell; the host's search path finds it.  Only when it cannot start
        // does the call return, with the error.
        if (r.h.al != 0x00 || !s.buf) {
            r.x.cflag = 1;
            r.x.ax = 0x0001;
            break;
        }
        std::fflush(nullptr);
        platform::run_instead(static_cast<const char*>(s.buf));
        r.x.cflag = 1;
        r.x.ax = 0x0002;  // file not found
        break;
    case 0x4C:
        std::fflush(stdout);
        std::exit(r.h.al);
    default:
        r.x.cflag = 1;
        r.x.ax = 0x0001;  // invalid function
        break;
    }
}

// The DOS environment: "NAME=value" strings, as the program started with them.
std::vector<std::string> g_environment;

std::vector<std::string>::iterator find_variable(const char* name) {
    const size_t n = std::strlen(name);
    for (auto it = g_environment.begin(); it != g_environment.end(); ++it)
        if (it->size() > n && (*it)[n] == '=' && it->compare(0, n, name) == 0) return it;
    return g_environment.end();
}

void build_environment(const Config& config) {
    g_environment.clear();
    for (const std::string& entry : config.environment) {
        const size_t eq = entry.find('=');
        if (eq == std::string::npos || eq == 0) continue;  // not a variable
        if (entry.compare(0, eq, "BLASTER") == 0) continue;  // the card's own, below
        g_environment.push_back(entry);
    }
    if (config.sound_card) g_environment.push_back("BLASTER=" + config.blaster);
}

void reset(const Config& config) {
    g_attribute = 0x07;
    g_pending_byte = -1;
    g_break_check = false;
    build_environment(config);
    map_service(0x21, int21);
}

}  // namespace

const Device kDos = {"dos", reset, nullptr, nullptr};

void dos_setenv(const char* name, const char* value) {
    auto it = find_variable(name);
    if (it != g_environment.end()) g_environment.erase(it);
    if (value) g_environment.push_back(std::string(name) + "=" + value);
}

void set_stdout_sink(void (*sink)(const char* data, size_t len)) {
    g_sink = sink ? sink : default_sink;
}

}  // namespace pc

using namespace pc;

int kbhit() {
    REGS r{};
    r.h.ah = 0x0B;
    int86(0x21, &r, &r);
    return r.h.al ? 1 : 0;
}

int getch() {
    REGS r{};
    r.h.ah = 0x07;
    int86(0x21, &r, &r);
    return r.h.al;
}

int dos_puts(const char* text) {
    size_t n = std::strlen(text);
    pc_call(kServiceCost + n * kConsoleByteCost);
    console_write(text, n);
    return int(n);
}

int dos_putchar(int c) {
    char ch = char(c);
    pc_call(kServiceCost + kConsoleByteCost);
    console_write(&ch, 1);
    return c & 0xFF;
}

int dos_printf(const char* fmt, ...) {
    char small[512];
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(small, sizeof small, fmt, ap);
    va_end(ap);
    if (n < 0) return n;
    if (size_t(n) < sizeof small) {
        pc_call(kServiceCost + uint64_t(n) * kConsoleByteCost);
        console_write(small, size_t(n));
        return n;
    }
    std::string big(size_t(n) + 1, '\0');
    va_start(ap, fmt);
    std::vsnprintf(big.data(), big.size(), fmt, ap);
    va_end(ap);
    pc_call(kServiceCost + uint64_t(n) * kConsoleByteCost);
    console_write(big.data(), size_t(n));
    return n;
}

void dos_fflush() {
    if (g_sink == default_sink) std::fflush(stdout);
}

void textattr(uint8_t attribute) { g_attribute = attribute; }

void clrscr() {
    pc_call(kServiceCost);
    if (video_mode() == 0x03) vga::clear_text(g_attribute);
}

const char* dos_getenv(const char* name) {
    if (!name) return nullptr;
    auto it = pc::find_variable(name);
    return it == pc::g_environment.end() ? nullptr : it->c_str() + std::strlen(name) + 1;
}
