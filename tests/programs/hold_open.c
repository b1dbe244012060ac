/* Holds a file open the way a running program holds its executable, or runs without holding
   anything, as a program does that a job must not replace:
     hold_open <file or -> <seconds> [event [share]]
   the seconds perhaps with a fraction, share the FILE_SHARE_* bits it lets others have (reading
   only, when not given). Once the file is held it says "held" on its output, and sets the named
   event, when given: the starter waits for either rather than trying the file itself, which would
   stand in the way of the hold. The exit code says why a file could not be held. */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    HANDLE file = INVALID_HANDLE_VALUE;
    if (wcscmp(argv[1], L"-") != 0) {
        const DWORD share = argc > 4 ? (DWORD)_wtoi(argv[4]) : FILE_SHARE_READ;
        file = CreateFileW(argv[1], GENERIC_READ, share, NULL, OPEN_EXISTING, 0, NULL);
        if (file == INVALID_HANDLE_VALUE) return (int)GetLastError();
    }
    fputs("held\n", stdout);
    fflush(stdout);
    if (argc > 3) {
        HANDLE held = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[3]);
        if (held) {
            SetEvent(held);
            CloseHandle(held);
        }
    }
    Sleep((DWORD)(_wtof(argv[2]) * 1000));
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return 0;
}
