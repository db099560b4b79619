// What the PC's printer and serial ports put out, kept on the host: the
// printer's paper is a file that every printed byte is appended to, and COM1
// is the terminal's standard error.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

namespace host {

class Peripherals {
public:
    explicit Peripherals(std::string printer_path = "") : printer_path_(std::move(printer_path)) {}
    Peripherals(const Peripherals&) = delete;
    Peripherals& operator=(const Peripherals&) = delete;
    ~Peripherals();

    // The file the printer appends to (opened at the first byte printed).
    void set_printer_path(const std::string& path);
    // Appends one printed byte, flushed at once so that the file always holds
    // everything printed so far.  False when the file cannot be opened or
    // written.
    bool print(uint8_t byte);
    // One byte transmitted by serial port `port`: COM1's go to standard
    // error; nothing is attached to the others.
    void serial(int port, uint8_t byte);

private:
    std::string printer_path_;
    std::FILE* printer_ = nullptr;
};

}  // namespace host
