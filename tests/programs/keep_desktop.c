/* Holds Wine's desktop for a whole test run. Wine ends its desktop process once the last program
   using the desktop has ended, and the next program to need it starts it anew, handing it its own
   output: a test's output pipe would then stay open, and the test run wait on it, for as long
   as the desktop lives. Started before the tests, with no pipe of theirs, it lives until the
   Wine server is stopped. */
#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, PWSTR commandLine, int show) {
    (void)instance;
    (void)previous;
    (void)commandLine;
    (void)show;
    MSG message;
    if (!CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, NULL, NULL, NULL, NULL)) return 1;
    while (GetMessageW(&message, NULL, 0, 0) > 0) DispatchMessageW(&message);
    return 0;
}
