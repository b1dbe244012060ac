// The reader of a program's PE headers, version resource and signature, given any bytes as an
// upgrade file: it answers or fails, and never reads past what it was given.
#include <cstddef>
#include <cstdint>
#include <string>

#include "apply/rules/program_image.h"
#include "memory_disk.h"
#include "platform/os/failure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::wstring path = L"C:\\fuzz\\upgrade.zup";
    memory_disk::WriteFile(path, std::string(reinterpret_cast<const char*>(data), size));
    try {
        platform::FileReader file(path);
        apply::ReadProgramImage(file);
    } catch (const platform::Failure&) {
    }
    return 0;
}
