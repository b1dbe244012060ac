#include <windows.h>

#include "platform/process.h"
#include "window/frmUpgrade.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    platform::ProcessSetup process;
    frmUpgrade form;
    form.Load();
    return platform::RunMessageLoop(form);
}
