// The pointer's reader, given any bytes as a pointer in the user's folder of the utility.
#include <cstddef>
#include <cstdint>
#include <string>

#include "apply/records/journal.h"
#include "memory_disk.h"
#include "platform/os/failure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::wstring records = L"C:\\fuzz\\records\\", name = L"pending-0.txt";
    memory_disk::WriteFile(records + name, std::string(reinterpret_cast<const char*>(data), size));
    try {
        apply::Pointer pointer;
        apply::ReadPointer(platform::HeldFolder(records), name, pointer);
    } catch (const platform::Failure&) {
    }
    return 0;
}
