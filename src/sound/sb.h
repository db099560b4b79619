// The digital-playback driver: the card settings from BLASTER, the mix ring
// (which only the driver touches) and the DMA buffer, the DSP start and stop
// sequences, the interrupt handler that converts the ring into the card's
// buffer, and the stall watchdog.
#pragma once

#include <cstdint>

constexpr uint32_t PBDIG_RING = 16384;   // accumulators in the mix ring
constexpr uint32_t PBDIG_BLOCK = 512;    // samples per interrupt
constexpr uint32_t PBDIG_DMA_BYTES = 1024;

struct PbdigState {
    uint16_t present;
    uint16_t enabled;        // bit 0 effects, bit 1 music
    uint16_t running;
    uint32_t base_port;
    uint32_t irq;
    uint32_t dma_channel;
    uint32_t card_type;
    uint32_t half;
    uint8_t* dma_buffer;
    uint32_t dma_mask_port, dma_flipflop_port, dma_mode_port;
    uint32_t dma_addr_port, dma_count_port, dma_page_port;
    uint32_t dma_mask_on, dma_unmask, dma_mode;
    uint32_t vector;
    uint32_t irq_bit, irq_bit_inv;
    uint32_t pic_cmd_port, pic_mask_port;
    uint16_t stall_count, last_tick, restart_count, progress_count;
    uint32_t irq_count;
    uint32_t irq_count_seen;
    uint32_t rate;
    uint8_t time_constant;
    const int8_t* bg_table;
    uint16_t bg_length;
    uint16_t bg_pos;
    uint16_t bg_step;
};
extern PbdigState pbdig;

// The mix ring is the driver's: the mixers add into it only through these
// calls, and the interrupt handler plays it out a block at a time.
bool pbdig_ring_ready();  // the ring has been placed (the card started)
// Takes the handler's play position as the snapshot that new sound goes in
// after, so that a whole mixing pass works from one origin.
void pbdig_mix_snapshot();
// Where new sound may go: one block past the snapshot.
uint32_t pbdig_mix_origin();
// Adds `count` samples from ring index `at` (below PBDIG_RING) on, wrapping
// at the ring's end.
void pbdig_ring_add(uint32_t at, const int8_t* samples, uint32_t count);
// Adds one value to the accumulator at `at` modulo the ring's length.
void pbdig_ring_add_sample(uint32_t at, int32_t value);
// The accumulators and the play position as they stand, for inspection.
const int16_t* pbdig_ring_contents();
uint32_t pbdig_play_position();

// The ports and values of the state record from the line and the channel.
void pbdig_derive_ports();
void blaster_parse();
void pbdig_start(uint32_t rate);
void pbdig_clear();
void pbdig_restart();
void pbdig_shutdown();
void pbdig_watchdog();
void pbdig_set_background(const int8_t* table, uint16_t length, uint16_t step);
void pbdig_background_off();
int dsp_reset();  // 1 when the DSP answered
void dsp_write(uint8_t value);
void dsp_set_rate(uint32_t rate);

// The block conversion of the interrupt handler: 512 accumulators at the
// play position into `out` as unsigned bytes, clearing them behind it.
void pbdig_convert_block(uint8_t* out);
// The installed interrupt handler.
void pbdig_isr();

// Puts the driver back to its power-on state without touching the hardware,
// freeing its buffers (pbdig_reset_state does it with the voices).
void pbdig_driver_reset_state();
