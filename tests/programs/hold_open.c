/* Holds a file open the way a running program holds its executable, or runs without holding
   anything, as a program does that a job must not replace: hold_open <file or -> <seconds>, the
   seconds perhaps with a fraction. */
#include <windows.h>
#include <stdlib.h>
#include <wchar.h>

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    HANDLE file = INVALID_HANDLE_VALUE;
    if (wcscmp(argv[1], L"-") != 0) {
        file = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
        if (file == INVALID_HANDLE_VALUE) return 1;
    }
    Sleep((DWORD)(_wtof(argv[2]) * 1000));
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return 0;
}
