// The machine's bus: devices that clash over a port or a service, and the
// interrupt controllers' cascade (IRQ 2 of the bus on the slave's line 9).

#include "fixture.h"
#include "pc/bus.h"

namespace {

using BusTest = PcTest;

uint8_t read_nothing(uint16_t) { return 0x5A; }
void write_nothing(uint16_t, uint8_t) {}
void serve_nothing(REGS&, SREGS&) {}

void takes_port_60(const pc::Config&) { pc::map_ports(0x5F, 0x60, read_nothing, write_nothing); }
void takes_port_300(const pc::Config&) { pc::map_ports(0x300, 0x303, read_nothing, write_nothing); }
void takes_int_16(const pc::Config&) { pc::map_service(0x16, serve_nothing); }

TEST_F(BusTest, DevicesThatClashStopTheStart) {
    struct {
        const char* name;
        pc::Device device;
        bool starts;
        const char* error;
    } cases[] = {
        {"free ports", {"card", takes_port_300, nullptr, nullptr}, true, ""},
        {"the keyboard controller's port",
         {"card", takes_port_60, nullptr, nullptr},
         false,
         "port 0060h is held by kbc and mapped again by card"},
        {"the BIOS keyboard's service",
         {"tsr", takes_int_16, nullptr, nullptr},
         false,
         "service int 0016h is held by bios-keyboard and mapped again by tsr"},
    };
    for (const auto& c : cases) {
        const pc::Device* extra[] = {&c.device};
        EXPECT_EQ(pc::start_with(config, nullptr, extra, 1), c.starts) << c.name;
        EXPECT_EQ(pc::start_error(), c.error) << c.name;
        // The holder keeps what it decodes.
        if (!c.starts && c.device.reset == takes_port_60) {
            EXPECT_NE(inportb(0x60), 0x5A) << c.name;
        }
        if (c.starts) {
            EXPECT_EQ(inportb(0x300), 0x5A) << c.name;
        }
    }
    // A machine of its own devices always starts.
    EXPECT_TRUE(pc::start(config, nullptr));
    EXPECT_EQ(pc::start_error(), "");
}

int g_irq2_calls = 0;
uint8_t g_slave_isr_in_handler = 0xFF;
void irq2_handler() {
    ++g_irq2_calls;
    outportb(0xA0, 0x0B);  // OCW3: read the in-service register
    g_slave_isr_in_handler = inportb(0xA0);
    outportb(0x20, 0x20);  // end of interrupt at the master, as an IRQ 2 handler does
}

TEST_F(BusTest, Irq2ReachesVector0AhThroughTheSlavesLine9) {
    // As a driver for a card on IRQ 2 sets up: vector 0Ah, master line 2 open.
    setvect(0x0A, irq2_handler);
    outportb(0x21, uint8_t(inportb(0x21) & ~0x04));
    g_irq2_calls = 0;
    for (int i = 1; i <= 3; ++i) {
        pc::raise_irq(2);
        inportb(0x61);  // a PC call takes the interrupt
        EXPECT_EQ(g_irq2_calls, i);
        EXPECT_EQ(g_slave_isr_in_handler, 0x00) << "the BIOS ended it at the slave first";
        pc::lower_irq(2);
    }
    // Nothing stays in service on either controller.
    outportb(0x20, 0x0B);
    EXPECT_EQ(inportb(0x20), 0x00);
    outportb(0xA0, 0x0B);
    EXPECT_EQ(inportb(0xA0), 0x00);
    // The slave's mask as the BIOS leaves it: line 9 open, the others closed.
    EXPECT_EQ(inportb(0xA1), 0xFD);
}

int g_irq3_calls = 0;
void irq3_handler() {
    ++g_irq3_calls;
    outportb(0x20, 0x20);
}

TEST_F(BusTest, Irq2WithoutAHandlerDoesNotBlockLowerLines) {
    setvect(0x0B, irq3_handler);
    outportb(0x21, uint8_t(inportb(0x21) & ~0x0C));
    g_irq3_calls = 0;
    pc::raise_irq(2);
    inportb(0x61);
    pc::raise_irq(3);
    inportb(0x61);
    EXPECT_EQ(g_irq3_calls, 1);
    outportb(0x20, 0x0B);
    EXPECT_EQ(inportb(0x20), 0x00);
}

}  // namespace
