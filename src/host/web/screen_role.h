// What the PC shows, as the page's touch controls read it: the game's screen
// (play, or its pause), a menu or dialog on the 320 x 200 screen, or text.
#pragma once

namespace host {

enum class ScreenRole { Menu = 0, Play = 1, Text = 2 };

ScreenRole screen_role();

}  // namespace host
