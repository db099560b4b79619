// What the driver and the mixer need from the drum-loop music.
#pragma once

void rl_init();
void sequencer_stop();
void sequencer_play();
void sequencer_step();
