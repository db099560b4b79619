// Placeholders for the drum-loop music, which plays nothing until it lands.
__attribute__((weak)) void rl_init() {}
__attribute__((weak)) void sequencer_stop() {}
__attribute__((weak)) void sequencer_play() {}
__attribute__((weak)) void sequencer_step() {}
