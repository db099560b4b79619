// Reading a file of outside input whole, bounded, and showing its text.
#include "host/common/input_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace host {

bool read_input_file(const std::string& path, size_t limit, std::string& text, std::string& why) {
    text.clear();
    // The kind is tested before the open because opening a pipe can wait for its other end. A path
    // with nothing at it passes on to the open, whose errno then supplies the reason.
    switch (platform::kind_of(path)) {
    case platform::Kind::Directory: why = "a folder, not a file"; return false;
    case platform::Kind::Other: why = "not a regular file (a device, a pipe or a socket)"; return false;
    default: break;
    }
    std::FILE* f = platform::open_regular(path, "rb");
    if (!f) {
        why = std::strerror(errno);
        return false;
    }
    char block[65536];
    bool ok = true;
    for (;;) {
        const size_t n = std::fread(block, 1, sizeof block, f);
        if (n == 0) break;
        // Tested before the block is added, so `text` never grows past `limit`; a file of exactly
        // `limit` bytes is still read.
        if (text.size() + n > limit) {
            // A limit of whole mebibytes is named in MiB (64 << 20 gives "64 MiB"), others in KiB.
            why = limit % (size_t(1) << 20) == 0 ? "longer than " + std::to_string(limit >> 20) + " MiB"
                                                  : "longer than " + std::to_string(limit >> 10) + " KiB";
            ok = false;
            break;
        }
        text.append(block, n);
    }
    // fread gives 0 at the end of the file and on an error alike; ferror tells them apart.
    if (ok && std::ferror(f)) {
        why = std::strerror(errno);
        ok = false;
    }
    std::fclose(f);
    // A caller never gets part of a file.
    if (!ok) text.clear();
    return ok;
}

std::string escape_control(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const unsigned char u = static_cast<unsigned char>(c);
        // The control characters of the second set, U+0080 to U+009F, are
        // two bytes in UTF-8; a terminal may act on them too.
        if (u == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0 &&
            static_cast<unsigned char>(text[i + 1]) >= 0x80) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04X", static_cast<unsigned char>(text[++i]));
            out += code;
        } else if (c == '\\') {
            // Doubled, so that a backslash and an "n" in the text cannot be mistaken for an
            // escaped newline.
            out += "\\\\";
        } else if (u >= 0x20 && u != 0x7F) {
            // Bytes from 0x80 up pass here too, which keeps other UTF-8 text readable.
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (u == 0x1B) {
            out += "\\e";
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            out += hex;
        }
    }
    return out;
}

}  // namespace host
