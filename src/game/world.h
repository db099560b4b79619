// The old name of game/wave.h, kept only while src/game/main_loop.cpp and
// bench/frame.cpp still include it; both are to include game/wave.h (and
// game/program.h for the start of a game and of a wave), and then this file
// goes.
#pragma once

#include "game/program.h"
#include "game/wave.h"
