// Inside the PC model: the serial ports COM1..COM4, 8250/16450-compatible
// UARTs at 3F8h, 2F8h, 3E8h and 2E8h.  A port is fitted when the machine's
// configuration says so (Config.com_fitted); a fitted port is listed in the
// BIOS data area and every byte it transmits goes to the host
// (Host::serial_out).  An absent port decodes nothing (reads FFh) and its BIOS
// entry is 0.
#pragma once

#include <cstdint>

namespace pc {

constexpr uint16_t kComBase[4] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};

// The divisor latch and line control of COM n (0-based), for tests and hosts.
uint16_t uart_divisor(int n);
uint8_t uart_line_control(int n);
uint8_t uart_modem_control(int n);

}  // namespace pc
