// Placeholders for the pop-ups and the text viewer until they exist: they
// draw nothing.  The exit question answers yes at once.  Each gives way to a
// real definition.

#include "svcs/abort.h"
#include "vgaprn/popup.h"
#include "vgaprn/viewer.h"

#define WEAK __attribute__((weak))

WEAK int16_t popup_open() { return 0; }
WEAK void popup_title(int16_t, const char*) {}
WEAK void popup_line(int16_t, const char*) {}
WEAK void popup_buttons(int16_t, int16_t, const char* const*) {}
WEAK void popup_default(int16_t, int16_t) {}
WEAK void popup_fill(int16_t, int16_t) {}
WEAK void popup_draw(int16_t) {}
WEAK int16_t popup_hit(int16_t, int16_t, int16_t) { return -1; }
WEAK void popup_close(int16_t) {}
WEAK void popup_timed(int16_t, const char*, const char*, const char*, int16_t) {}
WEAK void popup_confirm_exit() { svcs_abort(20); }
WEAK void popup_help_handler(void (*)()) {}

WEAK void filevue_screen(const char*) {}
WEAK void filevue(const char*) {}
WEAK void filevue_load(const char*) {}
WEAK void filevue_free() {}
WEAK void filevue_print() {}
