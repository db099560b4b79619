// The DMA controller (the first 8237: 8-bit channels 0..3) and the memory it
// reads.
//
// The controller addresses memory by physical address (page register, bits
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
#pragma once

#include <cstdint>

// Program-facing (called by the sound driver).
uint32_t dma_buffer(void* block, uint32_t bytes);
void dma_buffer_release(void* block);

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
