// Placeholders for the text output, fonts, pop-ups and the text viewer of
// the 256-colour screens until they exist: they draw nothing.  The exit
// question answers yes at once.  Each gives way to a real definition.

#include "svcs/abort.h"
#include "vgaprn/font.h"
#include "vgaprn/popup.h"
#include "vgaprn/text.h"
#include "vgaprn/viewer.h"

#define WEAK __attribute__((weak))

WEAK void vgaprn_font_text(char**) {}
WEAK void vgaprn_font_builtin() {}
WEAK void vgaprn_font_shapes(vgaprn_shapefont*, const char*) {}
WEAK void vgaprn_font_load(vgaprn_shapefont*, const char*) {}
WEAK void loadktf(vgaprn_shapefont*, const char*) {}
WEAK void vgaprn_font_free(vgaprn_shapefont*) {}

WEAK uint16_t vgaprn_x = 0;
WEAK uint16_t vgaprn_y = 0;
WEAK int16_t vgaprn_fg = 15;
WEAK int16_t vgaprn_bg = 0;
WEAK int16_t vgaprn_shade = 8;
WEAK uint8_t vgaprn_opaque = 0;

WEAK int16_t vgaprn_putc(int16_t) { return 0; }
WEAK int16_t vgaprn_puts(const char*) { return 0; }
WEAK int16_t vgaprn_printf(const char*, ...) { return 0; }
WEAK uint16_t vgaprn_gotoxy(int16_t, int16_t) { return vgaprn_y; }
WEAK int16_t vgaprn_textlen(const char*) { return 0; }
WEAK void vgaprn_cls(int16_t colour) { vgaprn_bg = colour; }
WEAK void vgaprn_scale(int16_t, int16_t) {}
WEAK void vgaprn_shadowed() {}
WEAK void vgaprn_plain() {}
WEAK void vgaprn_push() {}
WEAK void vgaprn_pop() {}
WEAK int16_t vgaprn_blink(int16_t, int16_t, int16_t, int16_t (*poll)()) {
    int16_t v = 0;
    while (poll != nullptr && (v = poll()) == 0) {
    }
    return v;
}
WEAK int16_t vgaprn_getline(char*, int16_t, uint16_t, int16_t (*)(), int16_t (*)(), int16_t (*)()) {
    return 27;
}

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
WEAK popup_help_fn popup_help_action() { return nullptr; }

WEAK void filevue_screen(const char*) {}
WEAK void filevue(const char*) {}
WEAK void filevue_load(const char*) {}
WEAK void filevue_free() {}
WEAK void filevue_print() {}
