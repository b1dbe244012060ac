// A stand-in for an installed program, for trying the utility safely: it only says its version.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    MessageBoxW(nullptr, L"Demo Tool\r\nVersion " DEMO_TOOL_VERSION, L"Demo Tool", MB_OK | MB_ICONINFORMATION);
    return 0;
}
