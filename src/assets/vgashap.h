// Bitmap shapes: width and height (16 bits each), then width x height pixel
// bytes row by row, in one heap block.  Operations between shapes and with
// the draw target of the text layer.
#pragma once

#include <cstdint>

uint16_t vgashap_size(uint16_t w, uint16_t h);
uint8_t* vgashap_duplicate(const uint8_t* shape);
uint8_t* vgashap_copy(const uint8_t* shape);
void vgashap_trim(const uint8_t* src, uint8_t* dst, int16_t left, int16_t top, int16_t right, int16_t bottom);
void vgashap_blit(uint8_t* dst, const uint8_t* src, int16_t x, int16_t y, const uint8_t* map);
void vgashap_draw(int16_t x, int16_t y, const uint8_t* shape);
// vgashap_draw for a shape known to be there.
void vgashap_put(int16_t x, int16_t y, const uint8_t* shape);
void vgashap_drawt(int16_t x, int16_t y, const uint8_t* shape);
void vgashap_erase(int16_t x, int16_t y, const uint8_t* shape);
void vgashap_grab(int16_t x, int16_t y, uint16_t w, uint16_t h, uint8_t* dst);

inline uint16_t vgashap_width(const uint8_t* shape) { return uint16_t(shape[0] | shape[1] << 8); }
inline uint16_t vgashap_height(const uint8_t* shape) { return uint16_t(shape[2] | shape[3] << 8); }
