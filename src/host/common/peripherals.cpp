/*
 * Appends printer bytes to a file that stays open between calls and passes the first serial port's
 * bytes to standard error, one at a time.
 */
#include "host/common/peripherals.h"

#include "platform/platform.h"

namespace host {

Peripherals::~Peripherals() {
    if (printer_) std::fclose(printer_);
}

void Peripherals::set_printer_path(const std::string& path) {
    if (printer_) std::fclose(printer_);
    printer_ = nullptr;
    printer_path_ = path;
}

bool Peripherals::print(uint8_t byte) {
    // A failed open leaves `printer_` null, so the next byte tries again.
    if (!printer_ && !printer_path_.empty()) printer_ = std::fopen(printer_path_.c_str(), "ab");
    if (!printer_) return false;
    return std::fputc(byte, printer_) != EOF && std::fflush(printer_) == 0;
}

void Peripherals::serial(int port, uint8_t byte) {
    if (port != 0) return;
    platform::write_error_output(&byte, 1);
}

}  // namespace host
