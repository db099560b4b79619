// The text file viewer on the 80 x 25 text screen, and its printout.
#pragma once

void filevue_screen(const char* name);
void filevue(const char* name);
void filevue_load(const char* name);
void filevue_free();
void filevue_print();
