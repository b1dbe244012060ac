// Functions of system libraries that only some actions need (COM, for shortcuts and opening
// files), loaded from the system folder when first asked for: an imported library is loaded at
// every start.
#pragma once

namespace platform {

using AnyFunction = void (*)();

// The named function of the library; fails when either cannot be found.
AnyFunction SystemFunction(const wchar_t* library, const char* name);

template <typename Function>
Function* SystemFunction(const wchar_t* library, const char* name) {
    return reinterpret_cast<Function*>(SystemFunction(library, name));
}

}  // namespace platform
