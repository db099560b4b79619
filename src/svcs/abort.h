// The one way out: fatal errors and the normal end of the program.
#pragma once

#include <cstdint>

// Clue text (null while none is set) and clue number (0 = none), printed by
// svcs_abort after the message for the code.  A few routines point the clue
// text at their own buffer, and the picture reader stores a full 32-bit
// number, so both are open to the program.
extern const char* svcs_clue_text;
extern uint32_t svcs_clue_num;

// Restores the text screen, prints the message for `code` and the clue, and
// ends the process through the exit handlers.  Code 0 and 20 are the normal
// end (status 0).
[[noreturn]] void svcs_abort(int16_t code);
// Keeps a heap copy of `text` as the clue (the caller's text itself when no
// copy can be made).
void svcs_clue(const char* text);
// Clue number from a signed 16-bit value, sign-extended.
void svcs_clue_number(int16_t value);
