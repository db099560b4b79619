// The expanded-memory manager: an EMS 4.0 manager behind int 67h with a
// 64 KB page frame of four 16 KB physical pages.
//
// The program finds the manager the way DOS programs did: the int 67h vector
// points into the manager's device driver, whose header carries the device
// name "EMMXXXX0" at offset 10.  The page frame is host memory: the pages
// mapped into it are copied in when mapped and written back to their logical
// pages when they are mapped out, saved or the handle is freed, so what the
// program writes through the frame stays with the logical page.
#pragma once

#include <cstdint>

namespace pc {

constexpr uint16_t kEmsFrameSegment = 0xE000;   // page frame, 64 KB
constexpr uint16_t kEmsDriverSegment = 0xD000;  // the manager's device driver
constexpr uint32_t kEmsPageBytes = 16384;
constexpr int kEmsHandles = 255;                // handle 0 is the system's

// The 64 KB page frame as host memory (what segment kEmsFrameSegment holds):
// physical page p at ems_frame() + p * 16384.  Null without a manager.
uint8_t* ems_frame();

// The manager's device driver in DOS memory, for the machine core:
//  - int 21h AH = 35h for vector 67h answers ES = ems_driver_segment(), the
//    segment the vector points into (0 without a manager, or once the program
//    has pointed the vector elsewhere);
//  - a CPU read of ems_driver_segment():off gives ems_driver_byte(off), the
//    driver's header (18 bytes: link, attribute, strategy and interrupt
//    offsets, device name "EMMXXXX0" at offset 10);
//  - segment kEmsFrameSegment (video_memory, peekb, pokeb) is ems_frame().
uint16_t ems_driver_segment();
// False when there is no manager or `off` lies outside the header.
bool ems_driver_byte(uint16_t off, uint8_t& value);

// For tests: pages the manager has left and in all.
uint16_t ems_free_pages();
uint16_t ems_total_pages();

}  // namespace pc
