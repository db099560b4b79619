// The digital-playback driver.  The card plays a 1024-byte buffer as two
// halves under auto-initialise DMA and interrupts after each 512 samples; the
// handler converts the next 512 accumulators of the mix ring into the half
// just played and clears them.  Mixing happens in the main program.
#include "sound/sb.h"

#include <cstdlib>
#include <cstring>

#include "assets/emm.h"
#include "pc/dos.h"
#include "sound/music.h"
#include "svcs/abort.h"
#include "svcs/tick.h"

// Drives the card from start to shutdown. sound_startup reads the BLASTER variable, and
// pbdig_start derives the ports, allocates the buffers, programs the DMA controller and the card,
// and hooks the interrupt. From then on pbdig_isr feeds the card through pbdig_convert_block,
// while pbdig_watchdog restarts playback if the interrupt count stops moving. The main program and
// the handler share the `pbdig` state, so the background fields are changed with interrupts off.
PbdigState pbdig;

namespace {

// Room for two 1024-byte buffers plus 16 bytes, so that after rounding up to a paragraph one of
// the two can be chosen clear of a 64 KB boundary. The ring block has 16 spare bytes for the same
// rounding.
constexpr uint32_t kDmaBlock = 2064;
constexpr uint32_t kRingBlock = 32784;

uint8_t* dma_block;
uint32_t dma_block_phys;  // physical address of dma_block[0]
uint8_t* ring_block;
isr saved_vector;
bool started_once;
bool shutdown_registered;

// The mix ring: PBDIG_RING accumulators in ring_block, the block the handler
// converts next, and the play position that the mixers work from.
int16_t* ring;
uint32_t play_pos;
uint32_t mix_snapshot;

// Physical address of a byte of the DMA block.
uint32_t physical_of(const uint8_t* p) { return dma_block_phys + static_cast<uint32_t>(p - dma_block); }

// Waits at least `ms` milliseconds of machine time by the BIOS tick.
void wait_ms(uint32_t ms) {
    // The BIOS clock ticks about 18.2 times a second. The quotient is rounded up, and one tick is
    // added because the first may arrive at once: 100 ms gives 2 + 1 = 3 ticks.
    uint32_t ticks = (ms * 182 + 9999) / 10000 + 1;
    uint32_t start = tick_now32();
    while (tick_now32() - start < ticks) {
    }
}

}  // namespace

void pbdig_derive_ports() {
    PbdigState& d = pbdig;
    static const uint8_t page_ports[4] = {0x87, 0x83, 0x81, 0x82};
    d.dma_mask_port = 0x0A;
    d.dma_flipflop_port = 0x0C;
    d.dma_mode_port = 0x0B;
    // Each channel has an address port and a count port side by side: channel 1 uses ports 2 and
    // 3, with its page at 0x83.
    d.dma_addr_port = 2 * d.dma_channel;
    d.dma_count_port = 2 * d.dma_channel + 1;
    d.dma_page_port = d.dma_channel < 4 ? page_ports[d.dma_channel] : 0;
    d.dma_mask_on = d.dma_channel + 4;
    d.dma_unmask = d.dma_channel;
    // 0x58 selects single transfers from memory to the card, with rising addresses and automatic
    // reload at the end of the buffer.
    d.dma_mode = d.dma_channel + 0x58;
    // The two interrupt controllers use separate vector ranges: IRQ 5 becomes vector 0x0D and IRQ
    // 10 becomes 0x72.
    d.vector = d.irq < 8 ? d.irq + 8 : d.irq + 0x68;
    d.irq_bit = 1u << (d.irq & 7);
    d.irq_bit_inv = ~d.irq_bit;
    d.pic_cmd_port = d.irq < 8 ? 0x20 : 0xA0;
    d.pic_mask_port = d.irq < 8 ? 0x21 : 0xA1;
}

namespace {

// The low four bits of a physical address are those of the pointer.
uint8_t* paragraph_up(uint8_t* p) {
    uint32_t low = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p) & 15);
    // The outer mask leaves an aligned pointer where it is: a low nibble of 5 adds 11, while 0
    // would add 16 and is masked to 0.
    return p + ((16 - low) & 15);
}

void place_buffers() {
    uint8_t* buf = paragraph_up(dma_block);
    uint32_t phys = physical_of(buf);
    // The controller cannot cross a 64 KB boundary inside one transfer.
    uint32_t to_boundary = 0x10000 - (phys & 0xFFFF);
    if ((phys & 0xFFFF) == 0 || to_boundary < PBDIG_DMA_BYTES) buf += PBDIG_DMA_BYTES;
    pbdig.dma_buffer = buf;
    ring = reinterpret_cast<int16_t*>(paragraph_up(ring_block));
}

void set_vector(uint8_t number, isr handler) {
    REGS r{};
    SREGS s{};
    // DOS function 25h installs a vector and 35h, in get_vector, reads one; the handler's address
    // travels in the segment registers' `vec` field.
    r.h.ah = 0x25;
    r.h.al = number;
    s.vec = handler;
    int86x(0x21, &r, &r, &s);
}

isr get_vector(uint8_t number) {
    REGS r{};
    SREGS s{};
    r.h.ah = 0x35;
    r.h.al = number;
    int86x(0x21, &r, &r, &s);
    return s.vec;
}

}  // namespace

void blaster_parse() {
    pbdig.present = 0;
    pbdig.enabled = 0;
    pbdig.base_port = 0x220;
    pbdig.dma_channel = 7;
    pbdig.irq = 2;
    const char* env = dos_getenv("BLASTER");
    if (!env) return;
    pbdig.present = 1;
    pbdig.enabled = 1;
    // Every letter of the text, wherever it stands (inside a number too),
    // sets its field from the number after it, so the last one of each
    // letter decides.  Only that one is read: the text is looked at once.
    const char *a = nullptr, *d = nullptr, *i = nullptr, *t = nullptr;
    for (const char* p = env; *p; ++p) {
        switch (*p) {
        case 'A': case 'a': a = p; break;
        case 'D': case 'd': d = p; break;
        case 'I': case 'i': i = p; break;
        case 'T': case 't': t = p; break;
        default: break;
        }
    }
    if (a) pbdig.base_port = static_cast<uint32_t>(std::strtol(a + 1, nullptr, 16));
    if (d) pbdig.dma_channel = static_cast<uint32_t>(std::atol(d + 1));
    if (i) pbdig.irq = static_cast<uint32_t>(std::atol(i + 1));
    if (t) pbdig.card_type = static_cast<uint32_t>(std::atol(t + 1));
}

void dsp_write(uint8_t value) {
    const uint16_t port = static_cast<uint16_t>(pbdig.base_port + 0x0C);
    // Bit 7 stays set while the card is busy. The wait is bounded and the byte is then written
    // regardless, so a card that never becomes ready cannot hang the program.
    for (uint32_t i = 0; i < 65536; ++i)
        if (!(inportb(port) & 0x80)) break;
    outportb(port, value);
}

void dsp_set_rate(uint32_t rate) {
    // The card counts in microseconds per sample, taken from 256: a rate of 11000 gives 1000000 /
    // 11000 = 90 and so 166. A rate of 0 skips the division.
    uint8_t tc = rate ? static_cast<uint8_t>((256 - 1000000 / rate) & 0xFF) : 0;
    inportb(static_cast<uint16_t>(pbdig.base_port + 0x0E));
    dsp_write(0x40);
    dsp_write(tc);
    pbdig.time_constant = tc;
    pbdig.rate = rate;
}

int dsp_reset() {
    const uint16_t base = static_cast<uint16_t>(pbdig.base_port);
    outportb(static_cast<uint16_t>(base + 0x06), 1);
    wait_ms(100);
    outportb(static_cast<uint16_t>(base + 0x06), 0);
    for (int tries = 0; tries < 10; ++tries) {
        // After the reset pulse a working card signals waiting data in bit 7 and then delivers
        // 0xAA. Ten tries are made before 0 is returned.
        if ((inportb(static_cast<uint16_t>(base + 0x0E)) & 0x80) &&
            inportb(static_cast<uint16_t>(base + 0x0A)) == 0xAA)
            return 1;
        wait_ms(100);
    }
    return 0;
}

void pbdig_clear() {
    sequencer_stop();
    if (ring) std::memset(ring, 0, PBDIG_RING * sizeof(int16_t));
    if (pbdig.dma_buffer) std::memset(pbdig.dma_buffer, 0x80, PBDIG_DMA_BYTES);
    play_pos = 0;
}

void pbdig_start(uint32_t rate) {
    // Only the 8-bit channels of the first controller have a page register;
    // any other channel leaves the card absent before a register is written.
    if (pbdig.dma_channel > 3) {
        pbdig.present = 0;
        pbdig.enabled = 0;
        return;
    }
    pbdig_derive_ports();
    // The buffers survive a restart and are allocated again only after a shutdown or a state reset
    // has released them.
    if (!dma_block) {
        dma_block = static_cast<uint8_t*>(farmalloc(kDmaBlock));
        ring_block = dma_block ? static_cast<uint8_t*>(farmalloc(kRingBlock)) : nullptr;
        if (!dma_block || !ring_block) {
            svcs_clue("pbdig");
            svcs_abort(10);
        }
        dma_block_phys = dma_buffer(dma_block, kDmaBlock);
        place_buffers();
    }
    pbdig_clear();
    dsp_reset();

    PbdigState& d = pbdig;
    const uint32_t phys = physical_of(d.dma_buffer);
    // Address and count go out as two bytes through one port, and a flip-flop decides which half
    // comes next. It is reset first, and interrupts stay off so that nothing can disturb the
    // sequence.
    disable();
    outportb(static_cast<uint16_t>(d.dma_mask_port), static_cast<uint8_t>(d.dma_mask_on));
    outportb(static_cast<uint16_t>(d.dma_flipflop_port), 0);
    outportb(static_cast<uint16_t>(d.dma_mode_port), static_cast<uint8_t>(d.dma_mode));
    outportb(static_cast<uint16_t>(d.dma_addr_port), static_cast<uint8_t>(phys & 0xFF));
    outportb(static_cast<uint16_t>(d.dma_addr_port), static_cast<uint8_t>((phys >> 8) & 0xFF));
    outportb(static_cast<uint16_t>(d.dma_page_port), static_cast<uint8_t>((phys >> 16) & 0xFF));
    // The controller takes the count less one: 0x03FF stands for 1024 bytes.
    outportb(static_cast<uint16_t>(d.dma_count_port), 0xFF);
    outportb(static_cast<uint16_t>(d.dma_count_port), 0x03);
    outportb(static_cast<uint16_t>(d.dma_mask_port), static_cast<uint8_t>(d.dma_unmask));
    enable();

    dsp_write(0xD1);
    dsp_set_rate(rate);
    // The card's block length is also given less one, low byte first: 0x01FF means an interrupt
    // after 512 samples, half of the DMA buffer.
    dsp_write(0x48);
    dsp_write(0xFF);
    dsp_write(0x01);
    // Must be reset before 0x1C starts playback, because the handler uses it to tell which half
    // has just been played.
    d.half = 0;
    dsp_write(0x1C);

    // A restart must not come through here again, or the saved vector would become pbdig_isr
    // itself. The interrupt line is masked while the vector changes.
    if (!started_once) {
        started_once = true;
        const uint16_t mask = static_cast<uint16_t>(d.pic_mask_port);
        disable();
        outportb(mask, static_cast<uint8_t>(inportb(mask) | d.irq_bit));
        saved_vector = get_vector(static_cast<uint8_t>(d.vector));
        set_vector(static_cast<uint8_t>(d.vector), pbdig_isr);
        outportb(mask, static_cast<uint8_t>(inportb(mask) & d.irq_bit_inv));
        if (!shutdown_registered) {
            shutdown_registered = true;
            std::atexit(pbdig_shutdown);
        }
        ctrlbrk_disable();
        enable();
    }
    d.running = 1;
}

void pbdig_restart() {
    if (!pbdig.present || !pbdig.enabled) return;
    pbdig_clear();
    pbdig_start(pbdig.rate);
}

void pbdig_shutdown() {
    if (!pbdig.present || !started_once) return;
    PbdigState& d = pbdig;
    d.enabled = 0;
    dsp_write(0xD0);
    dsp_write(0xD3);
    outportb(static_cast<uint16_t>(d.dma_mask_port), static_cast<uint8_t>(d.dma_mask_on));
    const uint16_t mask = static_cast<uint16_t>(d.pic_mask_port);
    disable();
    outportb(mask, static_cast<uint8_t>(inportb(mask) | d.irq_bit));
    set_vector(static_cast<uint8_t>(d.vector), saved_vector);
    enable();
    dsp_reset();
    d.running = 0;
    ring = nullptr;
    d.dma_buffer = nullptr;
    dma_buffer_release(dma_block);
    farfree(dma_block);
    farfree(ring_block);
    dma_block = ring_block = nullptr;
    started_once = false;
}

void pbdig_watchdog() {
    PbdigState& d = pbdig;
    if (d.irq_count == d.irq_count_seen) {
        uint16_t now = tick_now();
        // A stall is counted once per clock tick, however often this is called. The fourth such
        // tick triggers a restart, and after four restarts no more are tried until progress clears
        // the count.
        if (now != d.last_tick) {
            d.last_tick = now;
            ++d.stall_count;
            if (d.stall_count > 3) {
                ++d.restart_count;
                if (d.restart_count < 5) {
                    pbdig_restart();
                    d.stall_count = 0;
                }
            }
        }
    } else {
        d.irq_count_seen = d.irq_count;
        d.stall_count = 0;
        ++d.progress_count;
        if (d.progress_count > 60) d.restart_count = 0;
    }
}

void pbdig_set_background(const int8_t* table, uint16_t length, uint16_t step) {
    if (!pbdig.present || !pbdig.enabled) return;
    disable();
    pbdig.bg_table = table;
    // Positions are kept in 64ths of a table entry, so a step of 64 advances one entry per output
    // sample and 32 plays at half speed.
    pbdig.bg_length = static_cast<uint16_t>(length * 64u);
    pbdig.bg_step = step;
    enable();
}

void pbdig_background_off() {
    disable();
    pbdig.bg_table = nullptr;
    pbdig.bg_length = 0;
    pbdig.bg_pos = 0;
    pbdig.bg_step = 0;
    enable();
}

bool pbdig_ring_ready() { return ring != nullptr; }

void pbdig_mix_snapshot() { mix_snapshot = play_pos; }

uint32_t pbdig_mix_origin() { return (mix_snapshot + PBDIG_BLOCK) % PBDIG_RING; }

void pbdig_ring_add(uint32_t at, const int8_t* samples, uint32_t count) {
    uint32_t first = count < PBDIG_RING - at ? count : PBDIG_RING - at;
    for (uint32_t i = 0; i < first; ++i) ring[at + i] = static_cast<int16_t>(ring[at + i] + samples[i]);
    for (uint32_t i = first; i < count; ++i)
        ring[i - first] = static_cast<int16_t>(ring[i - first] + samples[i]);
}

void pbdig_ring_add_sample(uint32_t at, int32_t value) {
    int16_t& a = ring[at % PBDIG_RING];
    a = static_cast<int16_t>(a + value);
}

const int16_t* pbdig_ring_contents() { return ring; }

uint32_t pbdig_play_position() { return play_pos; }

void pbdig_convert_block(uint8_t* out) {
    PbdigState& d = pbdig;
    int16_t* acc = ring + play_pos;
    for (uint32_t i = 0; i < PBDIG_BLOCK; ++i) {
        int32_t v = acc[i];
        if (d.bg_table) {
            v += d.bg_table[d.bg_pos / 64];
            d.bg_pos = static_cast<uint16_t>(d.bg_pos + d.bg_step);
        }
        if (v < -128) v = -128;
        if (v > 127) v = 127;
        out[i] = static_cast<uint8_t>(v + 128);
        acc[i] = 0;
    }
    play_pos = (play_pos + PBDIG_BLOCK) % PBDIG_RING;
}

// Entered from the card's interrupt line with interrupts disabled.  The
// model delivers interrupts between PC calls on the program's own stack, so
// the handler needs no stack of its own.
void pbdig_isr() {
    PbdigState& d = pbdig;
    if (d.running == 1 && ring && d.dma_buffer) {
        ++d.irq_count;
        pbdig_convert_block(d.half == 0 ? d.dma_buffer : d.dma_buffer + PBDIG_BLOCK);
    }
    d.half = (d.half + 1) & 1;
    inportb(static_cast<uint16_t>(d.base_port + 0x0E));
    outportb(0xA0, 0x20);
    outportb(0x20, 0x20);
}

void pbdig_driver_reset_state() {
    pbdig = PbdigState{};
    ring = nullptr;
    play_pos = 0;
    mix_snapshot = 0;
    if (dma_block) dma_buffer_release(dma_block);
    farfree(dma_block);
    farfree(ring_block);
    dma_block = ring_block = nullptr;
    dma_block_phys = 0;
    saved_vector = nullptr;
    started_once = false;
    shutdown_registered = false;
}
