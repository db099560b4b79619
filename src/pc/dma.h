// The DMA controller (the first 8237: 8-bit channels 0..3) and the memory it
// reads.
//
// A buffer that a DMA device is to read is declared to the model first
// (dma_buffer of pc/dos.h, where the scheme is described).
#pragma once

#include <cstdint>

#include "pc/dos.h"

namespace pc {

// A device's request for one byte from memory on `channel` (0..3), a
// memory-to-device transfer.  False while the channel cannot serve it
// (masked, programmed for another direction, or finished its single cycle):
// the device then waits, as one whose request is not acknowledged.
bool dma_read_byte(int channel, uint8_t& value);

// For tests: the programmed state of a channel.
struct DmaChannel {
    uint16_t base_address, base_count;
    uint16_t address, count;  // current
    uint8_t page;
    uint8_t mode;             // as written to the mode register
    bool masked;
    bool terminal_count;      // reached since the status was last read
};
DmaChannel dma_channel(int channel);

}  // namespace pc
