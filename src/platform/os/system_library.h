// DLLs the program does not import, loaded from the system folder only: a DLL of the same name
// planted beside the utility, in a downloads folder say, never runs with its rights.
#pragma once

#include <string>

struct HINSTANCE__;

namespace platform {

// Before anything else in the process: every DLL loaded from now on, and every DLL those load,
// comes from the system folder.
void LoadDllsFromTheSystemOnly();

class SystemLibrary {
public:
    // Fails when the system folder has no such DLL.
    explicit SystemLibrary(const std::wstring& name);
    ~SystemLibrary();
    SystemLibrary(const SystemLibrary&) = delete;
    SystemLibrary& operator=(const SystemLibrary&) = delete;

    // The function the DLL exports under name; fails when it has none.
    template <class Function>
    Function* Find(const char* name) const {
        return reinterpret_cast<Function*>(Address(name));
    }

private:
    void* Address(const char* name) const;

    std::wstring name_;
    HINSTANCE__* module_;
};

}  // namespace platform
