// The host tells play from a menu only by the video mode that is set: the
// game plays on the 640 x 480 screen and opens every menu and dialog on the
// 320 x 200 one; the help text and the stick's calibration are text.
#include "host/web/screen_role.h"

#include "pc/machine.h"

namespace host {

ScreenRole screen_role() {
    switch (pc::video_mode()) {
    case 0x12: return ScreenRole::Play;
    case 0x13: return ScreenRole::Menu;
    default: return ScreenRole::Text;
    }
}

}  // namespace host
