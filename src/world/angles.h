// The angle tables: the 40-step cosine and sine and the 25 x 25 direction
// table with its lookup.
#pragma once

#include <cstdint>

// cos40[i] and sin40[i] are cos/sin of i * 9 degrees times 32.
extern int16_t cos40[40];
extern int16_t sin40[40];
// Direction (0..79) of (dx, dy), entry [(dx + 12) * 25 + (dy + 12)].
extern int8_t direction_table[25 * 25];
void trig_tables_build();
void direction_table_build();
// Direction 0..79 from (x0, y0) to (x1, y1) into *out (nothing when null).
void direction_to(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t* out);
