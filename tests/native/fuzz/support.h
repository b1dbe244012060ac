// What the record fuzzers and their seeds' test share: any bytes made a whole record, so that
// mutations reach the fields behind its check line; the program's folder their journals name; and
// a property that ends the run when it fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "memory_disk.h"
#include "platform/os/sha256.h"

namespace fuzz {

// The text before its last check line (all of it when there is none), with the check line the
// writer computes over it.
inline std::string MadeWhole(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    const size_t check = text.rfind("check=");
    if (check != std::string::npos) text.erase(check);
    if (!text.empty() && text.back() != '\n') text += '\n';
    return text + "check=" + platform::Sha256Of(text) + "\n";
}

// The program's folder on the in-memory disk, with the files the seeds' journals name, so that the
// judge reaches their plans.
inline const std::wstring kToolFolder = L"C:\\fuzz\\Tool\\";
inline void LayOutToolFolder() {
    for (const wchar_t* name :
         {L"Tool X.exe", L"Tool X_old.exe", L"~bum019070c3.tmp", L"~bum019070c4.tmp", L"Tool X01.23.10.exe"})
        memory_disk::WriteFile(kToolFolder + name, "MZ");
}

// A crash with its reason, which libFuzzer keeps with the input that caused it.
inline void Require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "Broken: %s\n", what);
    std::abort();
}

}  // namespace fuzz
