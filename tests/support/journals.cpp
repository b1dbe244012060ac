/*
 * Lays out journals of unfinished jobs, in the present form and in earlier ones, and looks up what
 * is left of them. WriteJournal goes through the job's own Journal, while WriteEarlierJournal
 * builds the text itself and has Forged close it. The lookups go by file names and read no
 * contents.
 */
#include "support/journals.h"

#include "apply/jobs/kinds.h"
#include "platform/os/sha256.h"
#include "platform/os/held_folder.h"
#include "platform/os/paths.h"
#include "platform/os/text.h"
#include "support/temp_folder.h"

namespace testing_support {

void WriteJournal(const apply::JournalRecord& record, const std::wstring& userFolder) {
    const platform::HeldFolder folder(record.folder);
    apply::JournalRecord planned = record;
    // A record that brings its own plan is written as it stands, with its own done.
    if (planned.plan.operations.empty()) {
        planned.plan = apply::KindNamed(record.kind)->plan(record);
        // A staged copy's size and hash are noted once the copy is done.
        const auto& operations = planned.plan.operations;
        // done counts the operations finished, hence i + 1: a plan whose second operation is the
        // copy gets done = 2. Without a hash the loop does not run and done stays as the record
        // has it.
        for (size_t i = 0; i < operations.size() && !record.stagedSha256.empty(); ++i)
            if (operations[i].kind == apply::Operation::Kind::Copy) planned.done = i + 1;
    }
    apply::Journal(folder, record.program, userFolder).Write(planned);
}

void WriteEarlierJournal(const apply::JournalRecord& record, int version, const std::wstring& userFolder) {
    WriteJournal(record, userFolder);  // and its pointer, which is the same in every version
    const auto u = [](const std::wstring& text) { return platform::ToUtf8(text); };
    std::string lines = "operation=" + u(record.kind) + "\ndate=" + u(record.date) + "\ntime=" + u(record.time) +
                        "\nprogram=" + u(record.program) + "\nbackup=" + u(record.backup) + "\nstaged=" +
                        u(record.staged) + "\naside=" + u(record.aside) + "\n";
    // Version 2 knew no plan, so its text goes straight from the names to the staged copy's size
    // and hash.
    if (version >= 3) {
        const bool given = !record.plan.operations.empty();
        const apply::Plan plan = given ? record.plan : apply::KindNamed(record.kind)->earlierPlan(record);
        size_t done = record.done;
        for (size_t i = 0; i < plan.operations.size(); ++i) {
            lines += "op=" + u(apply::EncodeOperation(plan.operations[i])) + "\n";
            // Only a plan built here moves done past its copy; a given plan keeps the record's
            // count, so a test can cut the job off at any step.
            if (!given && plan.operations[i].kind == apply::Operation::Kind::Copy && !record.stagedSha256.empty()) done = i + 1;
        }
        lines += "finished-after=" + std::to_string(plan.finishedAfter) + "\ndone=" + std::to_string(done) + "\n";
    }
    lines += "staged-size=" + u(record.stagedSize) + "\nstaged-sha256=" + u(record.stagedSha256) + "\n";
    // This takes the place of the journal WriteJournal has just left under the same name, so it
    // has to come after that call.
    WriteContent(record.folder + apply::JournalName(record.program), Forged("brevlo-journal " + std::to_string(version), lines));
}

std::string Forged(const std::string& header, const std::string& lines) {
    // The hash covers the header and the lines with their line breaks, but not the check line. The
    // lines must end in "\n", or "check=" would run on in the last of them.
    const std::string text = header + "\n" + lines;
    return text + "check=" + platform::Sha256Of(text) + "\n";
}

std::string ForgedUpgradeJournal(const std::string& stagedSize) {
    // The hash is a real one, of the text "version 2", so the size is the one field the caller
    // varies.
    return ForgedJournal(
        "operation=upgrade\ndate=01.23.10\ntime=09:12\nprogram=Tool X.exe\nbackup=Tool X_old.exe\n"
        "staged=~bum00000001.tmp\naside=\nstaged-size=" +
        stagedSize + "\nstaged-sha256=" + platform::Sha256Of("version 2") + "\n");
}

std::wstring KeptJournal(const std::wstring& folder) {
    std::vector<std::wstring> kept;
    for (const std::wstring& name : ListNames(folder))
        if (apply::IsDamagedName(name)) kept.push_back(folder + name);
    // None and several both give an empty path, so a test cannot take one of two for the only one.
    return kept.size() == 1 ? kept[0] : std::wstring();
}

std::vector<std::wstring> PointerFiles(const std::wstring& userFolder) {
    std::vector<std::wstring> files;
    // A folder not made yet counts as one without pointers, and is not opened below.
    if (!platform::IsFolder(userFolder)) return files;
    for (const std::wstring& name : apply::PointerNames(platform::HeldFolder(platform::WithTrailingSlash(userFolder))))
        files.push_back(platform::Join(userFolder, name));
    return files;
}

bool JournalLeft(const std::wstring& folder, const std::wstring& programFile, const std::wstring& userFolder) {
    return Exists(folder + apply::JournalName(programFile)) || !PointerFiles(userFolder).empty();
}

}  // namespace testing_support
