/* A small program for the tests: built for x64 and, where the compiler is there, for x86, with
   or without a version resource. It never runs; the tests read it. */
int wmain(void) { return 0; }
