// The pointer's reader, given any text made whole as a pointer in the user's folder of the
// utility: a pointer, damaged, or a failure. A pointer that reads names a plain path to its
// program's journal, and its writer writes it back as the same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "apply/records/journal.h"
#include "platform/os/failure.h"
#include "platform/os/paths.h"
#include "platform/os/text.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::wstring records = L"C:\\fuzz\\records\\", again = L"C:\\fuzz\\again\\", name = L"pending-0.txt";
    const std::string text = fuzz::MadeWhole(data, size);
    memory_disk::WriteFile(records + name, text);
    try {
        apply::Pointer pointer;
        if (apply::ReadPointer(platform::HeldFolder(records), name, pointer) != apply::Found::Record) return 0;
        fuzz::Require(platform::EqualsNoCase(platform::NameOf(pointer.journal), apply::JournalName(pointer.program)),
                      "a pointer read leads to another program's journal");
        memory_disk::RemoveTree(again);
        apply::JournalRecord record;
        record.kind = pointer.kind;
        record.program = pointer.program;
        record.date = pointer.date;
        record.time = pointer.time;
        apply::WritePointer(again, pointer.journal, record);
        const auto names = apply::PointerNames(platform::HeldFolder(again));
        fuzz::Require(names.size() == 1 && memory_disk::Find(again + names[0])->content == text,
                      "a pointer read does not write back to its own text");
    } catch (const platform::Failure&) {
    }
    return 0;
}
