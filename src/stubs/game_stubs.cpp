// Placeholders for the high-score screens until they exist: they show
// nothing.  Each gives way to a real definition.

#include "scores/hof.h"

#define WEAK __attribute__((weak))

WEAK void hall_of_fame(int16_t) {}
