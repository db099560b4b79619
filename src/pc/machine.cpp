// The machine: start-up, the clock and the PC calls.
