// Inside the PC model: the devices and services that the machine is built
// from.  Each is defined in its own file; start() resets them in the order of
// its list.
#pragma once

#include "pc/bus.h"

namespace pc {

extern const Device kPic;                // 8259A pair (pic.cpp)
extern const Device kPit;                // 8254 timer (pit.cpp)
extern const Device kDma;                // 8237 DMA controller (dma.cpp)
extern const Device kKeyboardController; // 8042 and port 61h (kbc.cpp)
extern const Device kBiosTime;           // int 1Ah (machine.cpp)
extern const Device kMemory;             // conventional-memory budget (memory.cpp)
extern const Device kVga;                // VGA and int 10h (vga.cpp)
extern const Device kBiosKeyboard;       // int 09h and 16h (bioskbd.cpp)
extern const Device kCtrlBreak;          // int 1Bh and 23h (ctrlbreak.cpp)
extern const Device kDos;                // int 21h (dos.cpp)
extern const Device kEms;                // int 67h (ems.cpp)
extern const Device kMouseDriver;        // int 33h (mouse.cpp)
extern const Device kGamePort;           // port 201h (gameport.cpp)
extern const Device kPrinter;            // LPT1 and int 17h (printer.cpp)
extern const Device kUart;               // COM1-COM4 (uart.cpp)
extern const Device kDsp;                // the sound card's DSP (dsp.cpp)
extern const Device kSoundOut;           // speaker and DSP output to the host (sound_out.cpp)

}  // namespace pc
