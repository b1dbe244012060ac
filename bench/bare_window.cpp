// The floor for start-up: a bare Win32 program that opens an empty window.
#include "bare.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    ShowWindow(bare::OpenWindow(instance, L"BrevloBareWindow"), show);
    return bare::RunMessages();
}
