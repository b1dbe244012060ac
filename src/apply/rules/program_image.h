// What the checks read of a Windows program, from its own bytes through a reader the caller
// holds: so that what was read is what was checked, whatever the file's name leads to meanwhile.
#pragma once

#include <optional>
#include <vector>

#include "platform/os/application.h"
#include "platform/os/files.h"

namespace apply {

struct ProgramImage {
    // The processor it is built for (its COFF machine field: x86 0x14c, x64 0x8664, ARM64 0xaa64).
    unsigned short machine = 0;
    // Its file version, when it has a version resource.
    std::optional<platform::Version> version;
    // Its Authenticode signature (the PKCS #7 signed data of its first certificate); empty when
    // it carries none.
    std::vector<unsigned char> signature;
};

// Nothing when the file is not a whole program: cut short, not a program at all, or with parts
// that point past its end. Fails when it cannot be read.
std::optional<ProgramImage> ReadProgramImage(platform::FileReader& file);

}  // namespace apply
