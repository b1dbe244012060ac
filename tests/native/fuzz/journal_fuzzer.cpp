// The journal's reader and its judge, given any text made whole as the journal beside a program (a
// folder others may write), where the program, its backup and the job's own files are: a record,
// damaged, or a failure, and nothing else. A record that reads is its kind's plan for its names,
// and writes back as itself.
#include <cstddef>
#include <cstdint>
#include <string>

#include "apply/jobs/kinds.h"
#include "apply/records/journal.h"
#include "platform/os/failure.h"
#include "support.h"

namespace {

const std::wstring kAgain = L"C:\\fuzz\\again\\";

// The plan as its lines say it: a reset's attributes come from the record's fields.
bool SamePlan(const apply::Plan& a, const apply::Plan& b) {
    if (a.finishedAfter != b.finishedAfter || a.operations.size() != b.operations.size()) return false;
    for (size_t i = 0; i < a.operations.size(); ++i)
        if (apply::EncodeOperation(a.operations[i]) != apply::EncodeOperation(b.operations[i])) return false;
    return true;
}

bool SameRecord(const apply::JournalRecord& a, const apply::JournalRecord& b) {
    return a.kind == b.kind && a.date == b.date && a.time == b.time && a.program == b.program &&
           a.backup == b.backup && a.staged == b.staged && a.aside == b.aside && a.stagedSize == b.stagedSize &&
           a.stagedSha256 == b.stagedSha256 && SamePlan(a.plan, b.plan) && a.done == b.done &&
           a.programAttributes == b.programAttributes && a.backupAttributes == b.backupAttributes;
}

// The record written by the journal's own writer into a folder of its own; its text.
std::string WrittenBack(const apply::JournalRecord& record) {
    memory_disk::RemoveTree(kAgain);
    memory_disk::MakeFolders(kAgain);
    apply::Journal(platform::HeldFolder(kAgain), record.program, L"").Write(record);
    return memory_disk::Find(kAgain + apply::JournalName(record.program))->content;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    [[maybe_unused]] static const bool laidOut = (fuzz::LayOutToolFolder(), true);
    const std::wstring name = apply::JournalName(L"Tool X.exe");
    const std::string text = fuzz::MadeWhole(data, size);
    memory_disk::WriteFile(fuzz::kToolFolder + name, text);
    try {
        apply::JournalRecord record;
        const apply::JobKind* kind = nullptr;
        if (apply::ReadJobJournal(platform::HeldFolder(fuzz::kToolFolder), name, record, &kind) != apply::Found::Record) return 0;
        fuzz::Require(kind && kind == apply::KindNamed(record.kind), "a record read has no kind of its own");
        fuzz::Require(record.plan == (record.version == apply::kJournalVersion ? kind->plan(record)
                                                                              : kind->earlierPlan(record)),
                      "a record read acts on a plan its kind would not build for its names");
        const std::string again = WrittenBack(record);
        if (record.version == apply::kJournalVersion)
            fuzz::Require(again == text, "a record of today's version does not write back to its own text");
        apply::JournalRecord reread;
        fuzz::Require(apply::ReadJournal(platform::HeldFolder(kAgain), name, reread) == apply::Found::Record &&
                          SameRecord(reread, record),
                      "a record written back does not read as itself");
    } catch (const platform::Failure&) {
    }
    return 0;
}
