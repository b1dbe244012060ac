// The journal's reader and its judge, given any bytes as the journal beside a program (a folder others may
// write): a record, damaged, or a failure, and nothing else.
#include <cstddef>
#include <cstdint>
#include <string>

#include "apply/jobs/kinds.h"
#include "apply/records/journal.h"
#include "memory_disk.h"
#include "platform/os/failure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::wstring folder = L"C:\\fuzz\\Tool\\";
    const std::wstring name = apply::JournalName(L"Tool X.exe");
    memory_disk::WriteFile(folder + name, std::string(reinterpret_cast<const char*>(data), size));
    try {
        apply::JournalRecord record;
        apply::ReadJobJournal(platform::HeldFolder(folder), name, record);
    } catch (const platform::Failure&) {
    }
    return 0;
}
