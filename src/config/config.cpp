#include "config/config.h"

#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/debug.h"
#include "pc/dos.h"
#include "svcs/kbd.h"

static_assert(std::endian::native == std::endian::little,
              "the settings record is stored as it lies in memory");

CfgSettings cfg_settings;

namespace {

char file_name[100] = "config.ini";
bool exit_writer_registered = false;
// The file was there but could not be read: it is never replaced.
bool keep_file = false;

// The record as the file held it when it was read (the defaults when there
// was none), to tell the fields that this copy changed from the ones that
// another copy may have changed in the file meanwhile.
CfgSettings as_read;
bool failure_reported = false;

// The fields of the record that a copy changes as a whole: a setting word,
// or a block whose bytes belong together.  The block headers are always
// written afresh.
struct Field {
    uint16_t offset, size;
};
constexpr Field kBlocks[] = {
    {offsetof(CfgSettings, video), sizeof(CfgSettings::video)},
    {offsetof(CfgSettings, audio), sizeof(CfgSettings::audio)},
    {offsetof(CfgSettings, sound_rest), sizeof(CfgSettings::sound_rest)},
    {offsetof(CfgSettings, mouse), sizeof(CfgSettings::mouse)},
    {offsetof(CfgSettings, dirs), sizeof(CfgSettings::dirs)},
    {offsetof(CfgSettings, joys), sizeof(CfgSettings::joys)},
};
struct Words {
    uint16_t offset, count;
};
constexpr Words kWordArrays[] = {
    {offsetof(CfgSettings, key1), 6},
    {offsetof(CfgSettings, key2), 6},
    {offsetof(CfgSettings, flags), 64},
};

// Into `into`, the field at `offset` of this copy's record where this copy
// changed it since the file was read.
void take_if_changed(CfgSettings& into, size_t offset, size_t size) {
    const auto* mine = reinterpret_cast<const uint8_t*>(&cfg_settings) + offset;
    const auto* before = reinterpret_cast<const uint8_t*>(&as_read) + offset;
    if (std::memcmp(mine, before, size) != 0) std::memcpy(reinterpret_cast<uint8_t*>(&into) + offset, mine, size);
}

enum class Read { Absent, Unreadable, Invalid, Got };

// The file as cfg_read takes it.  A short file leaves the rest of the
// record zero; a long one is read only as far as the record goes.
Read read_record(CfgSettings& read) {
    FILE* f = dos_open_saved(file_name, keep_file);
    if (!f) {
        if (keep_file) dbg_file_kept(file_name, errno);
        return keep_file ? Read::Unreadable : Read::Absent;
    }
    read = CfgSettings{};
    size_t got = std::fread(&read, 1, CFG_SIZE, f);
    (void)got;
    keep_file = std::ferror(f) != 0;
    if (keep_file) dbg_file_kept(file_name, 0);
    std::fclose(f);
    if (keep_file) return Read::Unreadable;
    if (std::memcmp(read.head.tag, "KCFG", 4) != 0 || read.head.size != CFG_SIZE) return Read::Invalid;
    return Read::Got;
}

void report_unsaved(const char* why) {
    if (failure_reported) return;
    failure_reported = true;
    cfg_report_unsaved(file_name, why);
}

void set_header(CfgBlockHeader& h, const char* tag, uint16_t size) {
    std::memcpy(h.tag, tag, 4);
    h.size = size;
}

}  // namespace

void cfg_setname(const char* name) {
    if (!name) return;
    std::snprintf(file_name, sizeof file_name, "%s", name);
}

const char* cfg_name() { return file_name; }

void cfg_stamp() {
    CfgSettings& c = cfg_settings;
    set_header(c.head, "KCFG", CFG_SIZE);
    set_header(c.video_hdr, "VDEO", 6 + sizeof c.video);
    set_header(c.sound_hdr, "SOUN", 6 + 2 + sizeof c.sound_rest);
    set_header(c.key1_hdr, "KEY1", 6 + sizeof c.key1);
    set_header(c.key2_hdr, "KEY2", 6 + sizeof c.key2);
    set_header(c.mouse_hdr, "MOUS", 6 + sizeof c.mouse);
    set_header(c.dirs_hdr, "DIRS", 6 + sizeof c.dirs);
    set_header(c.flag_hdr, "FLAG", 6 + sizeof c.flags);
    set_header(c.joys_hdr, "JOYS", 6 + sizeof c.joys);
}

void cfg_defaults() {
    std::memset(&cfg_settings, 0, sizeof cfg_settings);
    cfg_stamp();
    static const uint16_t keys[6] = {0x4B, 0x4D, 0x48, 0x50, 0x38, 0x1D};
    std::memcpy(cfg_settings.key1, keys, sizeof keys);
    cfg_settings.flags[60] = 1;
    cfg_settings.flags[61] = 0;
    cfg_settings.audio = 1;
}

void cfg_read() {
    // A read that fails keeps the settings in memory as they were.
    CfgSettings read;
    switch (read_record(read)) {
    case Read::Absent: break;
    case Read::Unreadable: return;
    case Read::Invalid: cfg_defaults(); break;
    case Read::Got: cfg_settings = read; break;
    }
    as_read = cfg_settings;
    failure_reported = false;
}

void cfg_write() {
    kbd_poll(12);
    cfg_stamp();
    kbd_poll(0);
    // Written beside the old file and renamed over it, so an interrupted
    // exit never leaves a truncated settings file; a file that could not be
    // read stays as it is.
    if (!keep_file) {
        const int lock = dos_lock_saved(file_name, CFG_LOCK_WAIT_MS);
        if (lock < 0 && errno == EAGAIN) {
            dbg_printf("%s: lock held by another copy for %u ms; gave up\n", file_name, CFG_LOCK_WAIT_MS);
            report_unsaved("another copy of the game kept it locked");
        } else {
            if (lock < 0) dbg_printf("%s: no lock (%s)\n", file_name, std::strerror(errno));
            // Another copy's changes since this one read the file stay; this
            // copy's own changes go over them field by field.
            CfgSettings now;
            const Read read = read_record(now);
            if (read == Read::Got && std::memcmp(&now, &as_read, CFG_SIZE) != 0) {
                for (const Field& f : kBlocks) take_if_changed(now, f.offset, f.size);
                for (const Words& w : kWordArrays)
                    for (size_t i = 0; i < w.count; ++i) take_if_changed(now, w.offset + 2 * i, 2);
                cfg_settings = now;
                cfg_stamp();
            }
            if (read == Read::Unreadable) {
                report_unsaved("it could not be read again");
            } else if (dos_replace(file_name, &cfg_settings, CFG_SIZE)) {
                as_read = cfg_settings;
                failure_reported = false;
            } else {
                report_unsaved(std::strerror(errno));
            }
            dos_unlock_saved(lock);
        }
    }
    kbd_poll(0);
}

void cfg_report_unsaved(const char* name, const char* why) {
    char line[200];
    std::snprintf(line, sizeof line, "%s: not saved: %s\n", name, why);
    dos_eputs("kestrion: ");
    dos_eputs(line);
    dbg_printf("%s", line);
}

void cfg_init() {
    if (!exit_writer_registered) {
        exit_writer_registered = true;
        std::atexit(cfg_write);
    }
    cfg_defaults();
    cfg_read();
}

uint16_t cfg_audio_word() { return cfg_settings.audio; }
void cfg_set_audio_word(uint16_t word) { cfg_settings.audio = word; }
