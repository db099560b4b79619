// The draw target.

#include "svcs/target.h"

#include "pc/dos.h"

// Holds the shared draw surface and its size; a null pointer is resolved to video memory at each
// call.
uint8_t* vgaprn_target = nullptr;
uint16_t vgaprn_target_width = 320;
uint16_t vgaprn_target_height = 200;

uint8_t* vgaprn_target_pixels() { return vgaprn_target != nullptr ? vgaprn_target : video_memory(0xA000); }

void vgaprn_target_reset() {
    vgaprn_target = nullptr;
    vgaprn_target_width = 320;
    vgaprn_target_height = 200;
}
