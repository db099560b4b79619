// The title screen between games.
#pragma once

// Returns when a game is to start, with the input device chosen.
void title_screen();
