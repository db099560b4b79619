// The serial ports.  Each UART keeps the registers of an 8250/16450: the
// divisor latch (reached with bit 7 of the line control set), interrupt
// enable, line and modem control, scratch; transmit goes straight out to the
// host, and the transmitter is always ready again by the next
// access.  A byte costs the machine the time it takes on the line at the
// programmed rate.  Loopback (modem control bit 4) returns transmitted bytes
// to the receiver and the control lines to the modem status, as the chip
// does; otherwise nothing is ever received.

#include "pc/uart.h"

#include "pc/bus.h"
#include "pc/devices.h"

namespace pc {
namespace {

// The UART's clock: 1.8432 MHz, sixteen clocks a bit.
constexpr uint64_t kUartClockHz = 1843200;

struct Uart {
    bool fitted = false;
    uint8_t dll = 0x0C, dlm = 0;  // 9600 baud at power-on
    uint8_t ier = 0, lcr = 0, mcr = 0, scr = 0;
    uint8_t rbr = 0;
    bool rx_ready = false;
};
Uart g_uart[4];

int port_index(uint16_t port) {
    for (int i = 0; i < 4; ++i)
        if (port >= kComBase[i] && port < kComBase[i] + 8) return i;
    return -1;
}

uint32_t divisor_of(const Uart& u) {
    uint32_t d = uint32_t(u.dll) | (uint32_t(u.dlm) << 8);
    return d ? d : 65536u;
}

void transmit(Uart& u, uint8_t byte) {
    if (u.mcr & 0x10) {
        u.rbr = byte;
        u.rx_ready = true;
    } else if (u.fitted) {
        if (Host* host = attached_host()) host->serial_out(int(&u - g_uart), byte);
    }
    // Start bit, 5-8 data bits, optional parity, 1 or 2 stop bits.
    uint64_t bits = 1 + 5 + (u.lcr & 0x03) + ((u.lcr & 0x08) ? 1 : 0) + ((u.lcr & 0x04) ? 2 : 1);
    charge(bits * 16 * divisor_of(u) * kPitHz / kUartClockHz);
}

uint8_t read_port(uint16_t port) {
    int i = port_index(port);
    if (i < 0) return 0xFF;
    Uart& u = g_uart[i];
    bool dlab = (u.lcr & 0x80) != 0;
    switch (port - kComBase[i]) {
    case 0:
        if (dlab) return u.dll;
        u.rx_ready = false;
        return u.rbr;
    case 1: return dlab ? u.dlm : u.ier;
    case 2: return 0x01;  // no interrupt pending
    case 3: return u.lcr;
    case 4: return u.mcr;
    case 5: return uint8_t(0x60 | (u.rx_ready ? 0x01 : 0x00));  // transmitter empty
    case 6:
        if (u.mcr & 0x10) {
            // DTR -> DSR, RTS -> CTS, OUT1 -> RI, OUT2 -> DCD.
            return uint8_t(((u.mcr & 0x01) << 5) | ((u.mcr & 0x02) << 3) | ((u.mcr & 0x04) << 4) |
                           ((u.mcr & 0x08) << 4));
        }
        return 0xB0;  // a terminal is attached: CTS, DSR and carrier
    default: return u.scr;
    }
}

void write_port(uint16_t port, uint8_t value) {
    int i = port_index(port);
    if (i < 0) return;
    Uart& u = g_uart[i];
    bool dlab = (u.lcr & 0x80) != 0;
    switch (port - kComBase[i]) {
    case 0:
        if (dlab) {
            u.dll = value;
        } else {
            transmit(u, value);
        }
        break;
    case 1:
        if (dlab) {
            u.dlm = value;
        } else {
            u.ier = value & 0x0F;
        }
        break;
    case 3: u.lcr = value; break;
    case 4: u.mcr = value & 0x1F; break;
    case 7: u.scr = value; break;
    default: break;  // no FIFO control on this chip; status registers are read-only
    }
}

void reset(const Config& config) {
    for (int i = 0; i < 4; ++i) {
        g_uart[i] = Uart{};
        g_uart[i].fitted = config.com_fitted[i];
        uint16_t listed = 0;
        if (config.com_fitted[i]) {
            map_ports(kComBase[i], uint16_t(kComBase[i] + 7), read_port, write_port);
            listed = kComBase[i];
        }
        bda()[i * 2] = uint8_t(listed & 0xFF);
        bda()[i * 2 + 1] = uint8_t(listed >> 8);
    }
}

}  // namespace

const Device kUart = {"uart", reset, nullptr, nullptr};

uint16_t uart_divisor(int n) {
    if (n < 0 || n > 3) return 0;
    return uint16_t(g_uart[n].dll | (g_uart[n].dlm << 8));
}
uint8_t uart_line_control(int n) { return (n >= 0 && n <= 3) ? g_uart[n].lcr : 0; }
uint8_t uart_modem_control(int n) { return (n >= 0 && n <= 3) ? g_uart[n].mcr : 0; }

}  // namespace pc
