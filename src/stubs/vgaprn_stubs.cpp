// Placeholders for the text viewer until it exists: it shows nothing.  Each
// gives way to a real definition.

#include "vgaprn/viewer.h"

#define WEAK __attribute__((weak))

WEAK void filevue_screen(const char*) {}
WEAK void filevue(const char*) {}
WEAK void filevue_load(const char*) {}
WEAK void filevue_free() {}
WEAK void filevue_print() {}
