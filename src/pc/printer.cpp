// The printer on LPT1: the BIOS printer service (int 17h), the parallel
// port's data, status and control registers, and the entry in the BIOS data
// area.  Printed bytes go, unchanged, to the host, which keeps the paper.

#include "pc/printer.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "pc/bus.h"
#include "pc/dos.h"
#include "pc/devices.h"

namespace pc {
namespace {

constexpr uint16_t kLptBase = 0x378;
// Status bits as int 17h reports them.
constexpr uint8_t kStatusTimeout = 0x01;
constexpr uint8_t kStatusIoError = 0x08;
constexpr uint8_t kStatusSelected = 0x10;
constexpr uint8_t kStatusNotBusy = 0x80;

bool g_error = false;  // the last byte could not be stored
uint8_t g_data = 0;
uint8_t g_control = 0x0C;  // not initialising, selected

uint8_t bios_status() {
    return g_error ? uint8_t(kStatusIoError | kStatusTimeout) : uint8_t(kStatusNotBusy | kStatusSelected);
}

void int17(REGS& r, SREGS&) {
    if (r.x.dx != 0) {  // LPT2 and LPT3 are not fitted
        r.h.ah = kStatusTimeout;
        return;
    }
    switch (r.h.ah) {
    case 0x00: printer_write(r.h.al); break;
    case 0x01: g_error = false; break;
    default: break;
    }
    r.h.ah = bios_status();
}

uint8_t port_read(uint16_t port) {
    switch (port - kLptBase) {
    case 0: return g_data;
    // Not busy, no acknowledge pending, paper present, selected, and the
    // error line (active low) high unless the last byte failed.
    case 1: return uint8_t(0x80 | 0x40 | 0x10 | (g_error ? 0x00 : 0x08) | 0x07);
    default: return uint8_t(0xE0 | g_control);
    }
}

void port_write(uint16_t port, uint8_t value) {
    switch (port - kLptBase) {
    case 0: g_data = value; break;
    case 2:
        // The byte on the data lines is taken on the falling edge of strobe.
        if ((g_control & 0x01) && !(value & 0x01)) printer_write(g_data);
        g_control = value & 0x1F;
        break;
    default: break;
    }
}

void reset(const Config&) {
    g_error = false;
    g_data = 0;
    g_control = 0x0C;
    map_ports(kLptBase, kLptBase + 2, port_read, port_write);
    map_service(0x17, int17);
    bda()[0x08] = uint8_t(kLptBase & 0xFF);
    bda()[0x09] = uint8_t(kLptBase >> 8);
}

}  // namespace

const Device kPrinter = {"printer", reset, nullptr, nullptr};

bool printer_write(uint8_t byte) {
    Host* host = attached_host();
    g_error = !(host && host->printer_out(byte));
    return !g_error;
}

}  // namespace pc

// ---- the program's printer stream ------------------------------------------------

namespace {
// Time-out, I/O error or out of paper: the byte was not printed.
constexpr uint8_t kPrintFailed = 0x01 | 0x08 | 0x20;
}  // namespace

int prn_putc(int c) {
    REGS r{};
    r.h.ah = 0x00;
    r.h.al = uint8_t(c);
    r.x.dx = 0;
    int86(0x17, &r, &r);
    if (r.h.ah & kPrintFailed) return -1;
    return uint8_t(c);
}

int prn_write(const char* data, size_t len) {
    int written = 0;
    for (size_t i = 0; i < len; ++i) {
        if (prn_putc(uint8_t(data[i])) < 0) break;
        ++written;
    }
    return written;
}

int prn_puts(const char* text) {
    size_t len = std::strlen(text);
    return prn_write(text, len) == int(len) ? int(len) : -1;
}

int prn_printf(const char* format, ...) {
    char small[512];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(small, sizeof small, format, ap);
    va_end(ap);
    if (n < 0) return -1;
    if (size_t(n) < sizeof small) return prn_write(small, size_t(n)) == n ? n : -1;
    std::string big(size_t(n) + 1, '\0');
    va_start(ap, format);
    std::vsnprintf(big.data(), big.size(), format, ap);
    va_end(ap);
    return prn_write(big.data(), size_t(n)) == n ? n : -1;
}
