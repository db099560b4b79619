// In-game keys, the menu screen switches, the read-me viewer and the cheat.
#pragma once

#include <cstdint>

// Key code read through kbd_getkey in the current frame, 0 if none.
extern int16_t last_key;

void hot_keys();
void screen_game_mode();  // mode 12h; the status display redraws
void screen_menu_mode();  // mode 13h
void readme_view();
void cheat();
