// Digital playback: sounds are added into the mix ring from the mix origin
// on.  Short ones go in at once; long or repeating ones get a voice that the
// pump tops up while the interrupt handler plays the ring out.  The sound
// start-up is here, above the driver, since it hooks the pump.
#include "sound/pbdig.h"

#include <cstring>

#include "pc/dos.h"
#include "sound/music.h"
#include "sound/sb.h"
#include "svcs/kbd.h"
#include "svcs/tick.h"

// Mixes signed 8-bit samples into a ring that the sound driver plays out. A sound goes in whole
// through pbdig_mix_once or takes a slot in pbdig_voices, whose cursor remembers where its next
// samples go. sound_pump, on the keyboard hook, carries the voices on: database voices through
// pbdig_voice_step, file voices by reading a chunk and placing it once there is room. Leads are
// measured from the mix origin, so a snapshot of it is taken before sounds are added. A voice ends
// when its last sample is in the ring, not when it has been heard.
pbdig_voice pbdig_voices[PBDIG_VOICES];

namespace {

constexpr uint32_t kNotPlaced = 0xFFFFFFFFu;
constexpr uint32_t kStepMaxLead = 12288;   // a voice waits while this far ahead
constexpr uint32_t kLowLead = 2048;        // below this a voice gets a boost
constexpr uint32_t kBoost = 1536;
constexpr uint32_t kStepMax = 8192;
constexpr uint32_t kStreamMaxLead = 15360;

bool refilling;     // one level of seamless refill at a repeat
bool startup_done;  // sound_startup has run

// The enabled word is music x 2 + effects, so it is zero when both are off.
bool active() { return pbdig.present && pbdig.enabled && pbdig_ring_ready(); }

void snapshot() { pbdig_mix_snapshot(); }

// Adds n samples at ring index p, wrapping at the ring's end; the frame
// pacer is credited with the time the mixing took.
void add_at(uint32_t p, const int8_t* s, uint32_t n) {
    pbdig_ring_add(p, s, n);
    frame_pace_credit += static_cast<int32_t>(4 * n);
}

std::FILE* open_raw(const char* name, long* size) {
    std::FILE* f = dos_fopen(name, "rb");
    if (!f) return nullptr;
    std::fseek(f, 0, SEEK_END);
    *size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    if (*size < 0) {
        std::fclose(f);
        return nullptr;
    }
    return f;
}

// Reads the next chunk of a stream as one signed byte per frame.
void read_chunk(pbdig_voice* v) {
    // A stream with 5000 frames left gives 4096, then 904. Stereo frames give their first channel.
    // 8-bit samples are converted from unsigned after the loop; the high byte of a 16-bit one is
    // signed already, so bytes 34 12 give 0x12.
    uint32_t count = v->remaining < PBDIG_STREAM_CHUNK ? v->remaining : PBDIG_STREAM_CHUNK;
    int8_t* out = v->stream_buffer;
    uint32_t got = 0;
    if (!v->wide) {
        uint8_t frame[2];
        const size_t size = v->stereo ? 2 : 1;
        for (; got < count && std::fread(frame, 1, size, v->file) == size; ++got)
            out[got] = static_cast<int8_t>(frame[0]);
        pcm_to_signed(reinterpret_cast<uint8_t*>(out), got);
    } else {
        uint8_t frame[4];
        const size_t size = v->stereo ? 4 : 2;
        for (; got < count && std::fread(frame, 1, size, v->file) == size; ++got)
            out[got] = static_cast<int8_t>(frame[1]);  // high byte of the first sample
    }
    // A file that ends early ends the stream with what it gave.
    v->pending = static_cast<uint16_t>(got);
    v->remaining = got < count ? 0 : v->remaining - count;
}

}  // namespace

void sound_startup(uint32_t rate) {
    if (startup_done) return;
    startup_done = true;
    kbd_hook_add(sound_pump);
    blaster_parse();
    if (pbdig.present) pbdig_start(rate);
    // Tested again because pbdig_start has run in between. Without a card the pump stays hooked
    // and returns at once.
    if (pbdig.present) rl_init();
}

void pbdig_reset_state() {
    rl_reset_state();
    for (auto& v : pbdig_voices) {
        // Closes the file and frees the buffer before the slot is zeroed and their pointers are
        // lost.
        if (v.in_use) pbdig_voice_end(&v);
        v = pbdig_voice{};
    }
    startup_done = false;
    pbdig_driver_reset_state();
}

uint32_t pbdig_voice_lead(const pbdig_voice* v) {
    // The unsigned difference carries across the ring's end: a cursor at 100 and an origin 200
    // before the end give 300. This holds while PBDIG_RING is a power of two.
    return (v->cursor - pbdig_mix_origin()) % PBDIG_RING;
}

void pcm_to_signed(uint8_t* buffer, uint32_t count) {
    // Moves the middle from 128 to 0: 0 becomes -128 and 255 becomes 127.
    for (uint32_t i = 0; i < count; ++i) buffer[i] = static_cast<uint8_t>(buffer[i] - 128);
}

void pbdig_mix_once(const int8_t* samples, uint32_t count) {
    if (!active()) return;
    snapshot();
    if (count > PBDIG_ONCE_MAX) count = PBDIG_ONCE_MAX;
    add_at(pbdig_mix_origin(), samples, count);
}

// The slot comes back zeroed but not taken. The caller must set in_use; one that gives up before
// that has nothing to undo.
pbdig_voice* pbdig_voice_alloc() {
    for (auto& v : pbdig_voices) {
        if (!v.in_use) {
            v = pbdig_voice{};
            return &v;
        }
    }
    return nullptr;
}

// The file and the buffer belong to the voice; the database does not. Clearing the pointers keeps
// a second call from releasing them again.
void pbdig_voice_end(pbdig_voice* v) {
    v->in_use = 0;
    if (v->file) std::fclose(v->file);
    v->file = nullptr;
    if (v->stream_buffer) farfree(v->stream_buffer);
    v->stream_buffer = nullptr;
}

void pbdig_play_item(db_record* db, uint16_t item, uint16_t repeat) {
    if (!active()) return;
    snapshot();
    if (!db->loaded) return;
    uint32_t length = 0;
    uint8_t* p = db_lock(db, item, &length, 0);
    if (!p) return;
    const int8_t* s = reinterpret_cast<const int8_t*>(p);
    pbdig_voice* v = nullptr;
    // A repeating sound or one over 15871 samples needs a voice and is dropped when none is free.
    // Up to 1536 samples go in whole. In between a voice is preferred, with mixing in one go as
    // the fallback.
    if (repeat != 0 || length > PBDIG_ONCE_MAX) {
        v = pbdig_voice_alloc();
        if (!v) {
            db_unlock(db);
            return;
        }
    } else if (length <= PBDIG_SHORT) {
        pbdig_mix_once(s, length);
        db_unlock(db);
        return;
    } else {
        v = pbdig_voice_alloc();
        if (!v) {
            pbdig_mix_once(s, length);
            db_unlock(db);
            return;
        }
    }
    v->in_use = 1;
    v->repeat = repeat;
    v->length = length;
    v->position = 0;
    v->cursor = pbdig_mix_origin();
    v->database = db;
    v->item = static_cast<int16_t>(item);
    // pbdig_voice_step locks the entry again by itself. With a lead of 0 this first step places up
    // to 1536 + 1536 = 3072 samples.
    db_unlock(db);
    pbdig_voice_step(v, PBDIG_SHORT);
}

void pbdig_voice_step(pbdig_voice* v, uint32_t want) {
    uint32_t lead = pbdig_voice_lead(v);
    if (lead > kStepMaxLead) return;
    // The pump asks for 512 a call; the boost makes that 2048, so a voice about to run dry catches
    // up.
    if (lead < kLowLead) want += kBoost;
    if (want > kStepMax) want = kStepMax;
    uint32_t left = v->length - v->position;
    uint32_t n = left < want ? left : want;
    if (v->database) {
        uint8_t* p = db_lock(v->database, static_cast<uint16_t>(v->item), nullptr, v->position);
        // Nothing has moved yet, so the next call tries the same samples again.
        if (!p) return;
        add_at(v->cursor, reinterpret_cast<const int8_t*>(p), n);
        db_unlock(v->database);
    }
    v->cursor = (v->cursor + n) % PBDIG_RING;
    v->position += n;
    if (v->position < v->length) return;
    if (v->repeat != 0) {
        v->position = 0;
        // Counts the passes: 3 becomes 2, then 1, which is stored as 0 so that the third pass is
        // the last. A stored 1 would repeat for ever.
        if (v->repeat > 1) {
            --v->repeat;
            if (v->repeat == 1) v->repeat = 0;
        }
        // Fills the rest of the request from the sound's start, so the repeat has no gap. The flag
        // allows one level; an empty repeating sound would otherwise call itself without end.
        if (n < want && !refilling) {
            refilling = true;
            pbdig_voice_step(v, want - n);
            refilling = false;
        }
    } else {
        pbdig_voice_end(v);
    }
}

bool pbdig_stream_place(pbdig_voice* v, uint32_t count) {
    uint32_t lead = pbdig_voice_lead(v);
    // A chunk goes in whole or waits: 4096 samples fit at a lead of 11263 but not at 11264. After
    // a refusal the caller keeps it pending.
    if (lead + count >= kStreamMaxLead) return false;
    add_at(v->cursor, v->stream_buffer, count);
    v->cursor = (v->cursor + count) % PBDIG_RING;
    return true;
}

void pbdig_stream_file_as(const char* name, uint32_t skip, uint32_t length, uint16_t repeat,
                          bool stereo, bool wide) {
    if (!active()) return;
    snapshot();
    pbdig_voice* v = pbdig_voice_alloc();
    if (!v) return;
    long size = 0;
    std::FILE* f = open_raw(name, &size);
    if (!f) return;
    int8_t* buffer = static_cast<int8_t*>(farmalloc(PBDIG_STREAM_CHUNK));
    if (!buffer) {
        std::fclose(f);
        return;
    }
    v->in_use = 1;
    v->repeat = repeat;
    v->stereo = stereo;
    v->wide = wide;
    v->file = f;
    v->stream_buffer = buffer;
    // skip and length count frames, not bytes. For length 0, a 100000-byte file of 4-byte frames
    // with skip 1000 gives (100000 - 4000) / 4 = 24000. A skip past the end gives 0, and the pump
    // then ends the voice.
    const uint32_t frame = (stereo ? 2u : 1u) * (wide ? 2u : 1u);
    const uint64_t skip_bytes = static_cast<uint64_t>(skip) * frame;
    if (skip != 0) std::fseek(f, static_cast<long>(skip_bytes), SEEK_SET);
    if (length == 0) {
        uint64_t total = static_cast<uint64_t>(size);
        length = total > skip_bytes ? static_cast<uint32_t>((total - skip_bytes) / frame) : 0;
    }
    v->length = length;
    v->remaining = length;
    v->position = 0;
    // The pump sets the start when it places the first chunk, so the time spent reading the file
    // does not count against the lead.
    v->cursor = kNotPlaced;
    v->database = nullptr;
    v->item = -1;
    read_chunk(v);
}

void pbdig_stream_file(const char* name, uint32_t skip, uint32_t length, uint16_t repeat) {
    pbdig_stream_file_as(name, skip, length, repeat, false, false);
}

void pbdig_play_file(const char* name) {
    if (!active()) return;
    long size = 0;
    std::FILE* f = open_raw(name, &size);
    if (!f) return;
    uint32_t n = static_cast<uint64_t>(size) < PBDIG_ONCE_MAX ? static_cast<uint32_t>(size) : PBDIG_ONCE_MAX;
    // A request for 0 bytes may give null, which would make an empty file look like a lack of
    // memory.
    int8_t* buffer = static_cast<int8_t*>(farmalloc(n ? n : 1));
    if (!buffer) {
        std::fclose(f);
        return;
    }
    n = static_cast<uint32_t>(std::fread(buffer, 1, n, f));
    std::fclose(f);
    pbdig_mix_once(buffer, n);
    farfree(buffer);
}

void pbdig_stop_all() {
    // Tests for the card, not active(), so sound can be stopped after it was switched off. The
    // ring is cleared last, when its sources have ended.
    if (!pbdig.present) return;
    sequencer_stop();
    pbdig_background_off();
    for (auto& v : pbdig_voices)
        if (v.in_use) pbdig_voice_end(&v);
    pbdig_clear();
}

void pbdig_test_tone() {
    if (!active()) return;
    const uint32_t count = pbdig.rate / 3;
    // Keeps the pitch: 22050 / 64 and, at step 2, 11025 / 32 are both about 344 Hz. Bit 0x400
    // below silences every second run of 1024 counts.
    const uint16_t step = pbdig.rate > 15000 ? 1 : 2;
    int8_t* buffer = static_cast<int8_t*>(farmalloc(count ? count : 1));
    if (buffer) {
        uint16_t s = 0;
        for (uint32_t i = 0; i < count; ++i) {
            buffer[i] = (s & 0x400) ? 0 : static_cast<int8_t>((s & 63) - 32);
            s = static_cast<uint16_t>(s + step);
        }
        pbdig_mix_once(buffer, count);
        farfree(buffer);
    }
    sequencer_play();
}

void sound_pump() {
    if (!active()) return;
    pbdig_watchdog();
    snapshot();
    sequencer_step();
    for (auto& v : pbdig_voices) {
        if (!v.in_use) continue;
        if (v.file) {
            // The next chunk is read after the last one was placed, because a voice has a single
            // buffer.
            if (v.pending == 0 && v.remaining > 0) read_chunk(&v);
            if (v.pending != 0) {
                if (v.cursor == kNotPlaced) v.cursor = pbdig_mix_origin();
                if (pbdig_stream_place(&v, v.pending)) {
                    v.pending = 0;
                    // The samples are in the ring by now, so the file and the buffer can go before
                    // the chunk is heard.
                    if (v.remaining == 0) pbdig_voice_end(&v);
                }
            } else if (v.remaining == 0) {
                pbdig_voice_end(&v);
            }
        } else {
            pbdig_voice_step(&v, 512);
        }
    }
}
