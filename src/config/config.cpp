#include "config/config.h"

#include <bit>
#include <cerrno>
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
    FILE* f = dos_open_saved(file_name, keep_file);
    if (!f) {
        if (keep_file) dbg_file_kept(file_name, errno);
        return;
    }
    // A short file leaves the rest of the record zero; a long one is read
    // only as far as the record goes.  A read that fails keeps the settings
    // in memory as they were.
    CfgSettings read{};
    size_t got = std::fread(&read, 1, CFG_SIZE, f);
    (void)got;
    keep_file = std::ferror(f) != 0;
    if (keep_file) dbg_file_kept(file_name, 0);
    std::fclose(f);
    if (keep_file) return;
    cfg_settings = read;
    if (std::memcmp(cfg_settings.head.tag, "KCFG", 4) != 0 || cfg_settings.head.size != CFG_SIZE) {
        cfg_defaults();
    }
}

void cfg_write() {
    kbd_poll(12);
    cfg_stamp();
    kbd_poll(0);
    // Written beside the old file and renamed over it, so an interrupted
    // exit never leaves a truncated settings file; a file that could not be
    // read stays as it is.
    if (!keep_file) dos_replace(file_name, &cfg_settings, CFG_SIZE);
    kbd_poll(0);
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
