// What the driver and the mixer need from the drum-loop music: the tables
// made at the sound start-up and the sequencer the pump runs.
#pragma once

#include "sound/rloop.h"
#include "sound/sequencer.h"
