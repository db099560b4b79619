// The sound card's DSP: reset (base + 6), read data (base + Ah), write
// command and status (base + Ch), read-buffer status and acknowledge of the
// 8-bit interrupt (base + Eh).  8-bit mono output by DMA, single-cycle or
// auto-initialise, at the rate of the time constant; an interrupt at the end
// of every block.
//
// The machine has a card unless the host was told there is none
// (Config::sound_card false).  The card sits where Config::blaster says (by
// default A220 I5 D1 T4; a host passes the user's BLASTER), and the machine
// announces it in BLASTER of the DOS environment, as a PC's start-up files
// did.  Settings whose DMA channel is not 0..3 (or whose port or line cannot
// be a card's) leave the machine without a card, with BLASTER as given.  A
// machine built without a card has no BLASTER, so that the program finds no
// card to drive.
#pragma once

#include <cstdint>

namespace pc {

struct CardSettings {
    bool present = false;
    uint16_t base = 0x220;
    int irq = 5;
    int dma = 1;
    int type = 4;
};
// The card of the running machine.
CardSettings card_settings();
// Reads a BLASTER text into card settings (present = a usable card): fields
// A (hex port), I (line), D (channel), T (type), either case, in any order;
// absent fields take the values a driver assumes (220h, 2, 7, 0).
CardSettings parse_blaster(const char* text);

// For tests and benches.
struct DspStatus {
    bool playing = false;      // a DMA transfer has been started and not ended
    bool auto_init = false;
    bool paused = false;
    bool speaker = false;      // D1h / D3h
    uint8_t time_constant = 0;
    uint32_t block_bytes = 0;  // of the running transfer
    uint64_t interrupts = 0;   // block-end interrupts raised
    uint64_t late = 0;         // block ends with the previous interrupt unacknowledged
    uint64_t starved = 0;      // bytes the DMA controller could not give
};
DspStatus dsp_status();
// The rate of the time constant in Hz (1000000 / (256 - tc)).
uint32_t dsp_rate();

// The level the card adds to the output (signed, around 0; 0 while it plays
// nothing), after running its transfer up to `sub` (sub-clocks).
int dsp_level(uint64_t sub);
// Runs the card's transfer up to `sub`: bytes taken, block interrupts.
void dsp_run(uint64_t sub);
// Machine time (clocks) of the card's next block end, or UINT64_MAX.
uint64_t dsp_next_event();

// Underruns: a block of the card's output ended while the interrupt of the
// previous block was still unacknowledged (the program did not refill its
// buffer in time), or a block in which the DSP wanted a byte that the DMA
// controller could not give.
uint64_t sound_underruns();

}  // namespace pc
