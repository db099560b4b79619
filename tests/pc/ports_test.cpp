// The serial ports and the printer of the PC model, as the program reaches
// them through ports, the BIOS data area and the BIOS printer service.
#include <cstring>

#include "../common/files_fixture.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "pc/uart.h"

using namespace files_test;

namespace {

uint16_t bda_word(uint16_t off) {
    return static_cast<uint16_t>(peekb(0x40, off) | (peekb(0x40, static_cast<uint16_t>(off + 1)) << 8));
}

class Ports : public InTempDir {
protected:
    // COM n (0-based) transmits into `name`.
    void serial_file(int n, const char* name) {
        host.serial_path[n] = name;
        write_bytes(name, {});
    }
};

TEST_F(Ports, OnlyAttachedSerialPortsAreFittedAndListed) {
    serial_file(2, "com3.out");
    pc::Config c;
    c.com_fitted[2] = true;
    start_machine(c);
    const uint16_t expect[4] = {0x3F8, 0, 0x3E8, 0};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(bda_word(static_cast<uint16_t>(i * 2)), expect[i]) << "COM" << i + 1;
    for (uint16_t p = 0x2F8; p <= 0x2FF; ++p) EXPECT_EQ(inportb(p), 0xFF) << std::hex << p;
    EXPECT_EQ(inportb(0x3FD) & 0x60, 0x60);  // COM1 transmitter empty
    outportb(0x3EB, 0x03);
    outportb(0x3E8, 'Q');
    EXPECT_EQ(read_bytes("com3.out"), bytes_of("Q"));
}

TEST_F(Ports, UartRegisters) {
    serial_file(0, "com1.out");
    start_machine(pc::Config{});
    // Divisor latch behind bit 7 of the line control.
    outportb(0x3FB, 0x80);
    outportb(0x3F8, 0x30);
    outportb(0x3F9, 0x01);
    EXPECT_EQ(inportb(0x3F8), 0x30);
    EXPECT_EQ(pc::uart_divisor(0), 0x130);
    outportb(0x3FB, 0x03);
    outportb(0x3F9, 0x05);  // now the interrupt enable register
    EXPECT_EQ(inportb(0x3F9), 0x05);
    EXPECT_EQ(pc::uart_divisor(0), 0x130);
    outportb(0x3FF, 0x5A);
    EXPECT_EQ(inportb(0x3FF), 0x5A);
    EXPECT_EQ(inportb(0x3FA), 0x01);  // nothing pending

    // Loopback: the byte comes back to the receiver, nothing goes out, and
    // the control lines show in the modem status.
    outportb(0x3FC, 0x10 | 0x03);
    outportb(0x3F8, 'L');
    EXPECT_EQ(inportb(0x3FD) & 0x01, 0x01);
    EXPECT_EQ(inportb(0x3F8), 'L');
    EXPECT_EQ(inportb(0x3FD) & 0x01, 0x00);
    EXPECT_EQ(inportb(0x3FE) & 0xF0, 0x30);
    outportb(0x3FC, 0x03);
    outportb(0x3F8, 'T');
    EXPECT_EQ(read_bytes("com1.out"), bytes_of("T"));
}

TEST_F(Ports, ABytesTimeOnTheLineIsCharged) {
    serial_file(0, "com1.out");
    start_machine(pc::Config{});
    outportb(0x3FB, 0x80);
    outportb(0x3F8, 12);  // 9600 baud
    outportb(0x3F9, 0);
    outportb(0x3FB, 0x03);  // 8N1: ten bits a byte
    uint64_t before = pc::clock();
    for (int i = 0; i < 96; ++i) outportb(0x3F8, 'x');
    // 96 bytes of ten bits at 9600 baud take a tenth of a second.
    uint64_t spent = pc::clock() - before;
    EXPECT_GE(spent, pc::kPitHz / 10);
    EXPECT_LT(spent, pc::kPitHz / 10 + pc::kPitHz / 100);
}

TEST_F(Ports, PrinterAppendsEveryPathToTheFile) {
    write_bytes("kestrion.prn", bytes_of("old:"));
    EXPECT_EQ(bda_word(0x08), 0x378);
    EXPECT_EQ(prn_puts("Hi\n\r"), 4);
    EXPECT_EQ(prn_printf("%03d|", 7), 4);
    std::string big(2000, 'b');
    EXPECT_EQ(prn_printf("%s", big.c_str()), 2000);
    // The parallel port: latch a byte, pulse strobe.
    outportb(0x378, 'P');
    outportb(0x37A, 0x0D);
    outportb(0x37A, 0x0C);
    EXPECT_EQ(inportb(0x379) & 0x88, 0x88);  // not busy, no error
    REGS r{};
    r.h.ah = 0x02;
    int86(0x17, &r, &r);
    EXPECT_EQ(r.h.ah, 0x90);
    EXPECT_EQ(read_bytes("kestrion.prn"), bytes_of("old:Hi\n\r007|" + big + "P"));
}

TEST_F(Ports, PrinterThatCannotOpenItsFileReportsAnError) {
    host.paper.set_printer_path(dir + "/no-such-dir/out.prn");
    EXPECT_EQ(prn_putc('x'), -1);
    EXPECT_EQ(prn_puts("abc"), -1);
    REGS r{};
    r.h.ah = 0x02;
    int86(0x17, &r, &r);
    EXPECT_NE(r.h.ah & 0x08, 0);
    EXPECT_EQ(inportb(0x379) & 0x08, 0);  // error line low
    r.h.ah = 0x00;
    r.h.al = 'y';
    r.x.dx = 1;  // LPT2 is not fitted
    int86(0x17, &r, &r);
    EXPECT_EQ(r.h.ah, 0x01);
}

}  // namespace
