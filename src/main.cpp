// Host entry point: host options, start of the PC model, then the program.
int main() { return 0; }
