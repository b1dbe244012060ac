#include "support/journals.h"

#include "apply/jobs/kinds.h"
#include "platform/os/sha256.h"
#include "platform/os/held_folder.h"
#include "platform/os/paths.h"
#include "support/temp_folder.h"

namespace testing_support {

void WriteJournal(const apply::JournalRecord& record, const std::wstring& userFolder) {
    const platform::HeldFolder folder(record.folder);
    apply::JournalRecord planned = record;
    if (planned.plan.operations.empty()) {
        planned.plan = apply::KindNamed(record.kind)->plan(record);
        // A staged copy's size and hash are noted once the copy is done.
        const auto& operations = planned.plan.operations;
        for (size_t i = 0; i < operations.size() && !record.stagedSha256.empty(); ++i)
            if (operations[i].kind == apply::Operation::Kind::Copy) planned.done = i + 1;
    }
    apply::Journal(folder, record.program, userFolder).Write(planned);
}

std::string Forged(const std::string& header, const std::string& lines) {
    const std::string text = header + "\n" + lines;
    return text + "check=" + platform::Sha256Of(text) + "\n";
}

std::string ForgedUpgradeJournal(const std::string& stagedSize) {
    return ForgedJournal(
        "operation=upgrade\ndate=01.23.10\ntime=09:12\nprogram=Tool X.exe\nbackup=Tool X_old.exe\n"
        "staged=~bum00000001.tmp\naside=\nstaged-size=" +
        stagedSize + "\nstaged-sha256=" + platform::Sha256Of("version 2") + "\n");
}

std::wstring KeptJournal(const std::wstring& folder) {
    std::vector<std::wstring> kept;
    for (const std::wstring& name : ListNames(folder))
        if (apply::IsDamagedName(name)) kept.push_back(folder + name);
    return kept.size() == 1 ? kept[0] : std::wstring();
}

std::vector<std::wstring> PointerFiles(const std::wstring& userFolder) {
    std::vector<std::wstring> files;
    if (!platform::IsFolder(userFolder)) return files;
    for (const std::wstring& name : apply::PointerNames(platform::HeldFolder(platform::WithTrailingSlash(userFolder))))
        files.push_back(platform::Join(userFolder, name));
    return files;
}

bool JournalLeft(const std::wstring& folder, const std::wstring& programFile, const std::wstring& userFolder) {
    return Exists(folder + apply::JournalName(programFile)) || !PointerFiles(userFolder).empty();
}

}  // namespace testing_support
