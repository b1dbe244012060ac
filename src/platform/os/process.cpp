#include "platform/os/process.h"

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

namespace platform {

ProcessSetup::ProcessSetup() {
    // An empty card reader or floppy drive must fail quietly, not ask for a disk.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS;
    InitCommonControlsEx(&controls);
}

ProcessSetup::~ProcessSetup() = default;

void UseCom() {
    static const struct Com {
        bool initialized = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
        ~Com() {
            if (initialized) CoUninitialize();
        }
    } com;
}

}  // namespace platform
