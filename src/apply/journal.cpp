/*
 * Keeps a job's record as a small text file: a header, one "key=value" line per field, and a
 * closing line with the SHA-256 of the text before it. Write and Read go through one table of
 * fields, so both agree on the keys. Files finds the paths that Read takes, and Read rejects a
 * text whose header or hash does not match. With an empty folder, Write and Remove do nothing and
 * Files finds nothing.
 */
#include "apply/journal.h"

#include <utility>
#include <vector>

#include "apply/sha256.h"
#include "platform/files.h"
#include "platform/folder_entries.h"
#include "platform/paths.h"
#include "platform/program_lock.h"
#include "platform/recovery.h"
#include "platform/text.h"

namespace apply {
namespace {

const char kHeader[] = "brevlo-journal 1\n";

// The fields in the order they are written.
std::vector<std::pair<const char*, std::wstring JournalRecord::*>> Fields() {
    return {{"operation", &JournalRecord::operation}, {"date", &JournalRecord::date},
            {"time", &JournalRecord::time},           {"folder", &JournalRecord::folder},
            {"program", &JournalRecord::program},     {"backup", &JournalRecord::backup},
            {"staged", &JournalRecord::staged},       {"aside", &JournalRecord::aside},
            {"staged-size", &JournalRecord::stagedSize}, {"staged-sha256", &JournalRecord::stagedSha256}};
}

}  // namespace

Journal::Journal(std::wstring folder) : folder_(std::move(folder)) {}

std::wstring Journal::FileFor(const JournalRecord& record) const {
    // The key is made from folder and program together, so Remove reaches the file Write made only
    // while both fields are unchanged. Files searches by the same prefix and ending.
    return platform::Join(folder_, L"journal-" + platform::ProgramKey(record.folder + record.program) + L".txt");
}

std::vector<std::wstring> Journal::Files() const {
    std::vector<std::wstring> files;
    if (folder_.empty() || !platform::IsFolder(folder_)) return files;
    platform::FolderEntries walk(platform::Join(folder_, L"journal-*.txt"));
    for (platform::FolderEntry entry; walk.Next(entry);) files.push_back(platform::Join(folder_, entry.name));
    return files;
}

void Journal::Write(const JournalRecord& record) const {
    if (folder_.empty()) return;
    std::string text = kHeader;
    for (const auto& field : Fields()) text += std::string(field.first) + "=" + platform::ToUtf8(record.*field.second) + "\n";
    // The last line proves the lines before it whole.
    text += "check=" + Sha256Of(text) + "\n";
    platform::MakeFolders(folder_);
    platform::WriteFileSafely(FileFor(record), text);
}

void Journal::Remove(const JournalRecord& record) const {
    if (folder_.empty()) return;
    platform::SkippingFailures([&] { platform::DeleteOneFile(FileFor(record)); });
}

Journal::Found Journal::Read(const std::wstring& file, JournalRecord& record) {
    const auto text = platform::ReadSmallFile(file);
    if (!text) return Found::Nothing;
    // The last "check=" counts, as a value, such as a folder's name, may hold the same text.
    const size_t check = text->rfind("check=");
    if (text->compare(0, sizeof kHeader - 1, kHeader) != 0 || check == std::string::npos ||
        text->substr(check) != "check=" + Sha256Of(text->substr(0, check)) + "\n")
        return Found::Damaged;
    record = {};
    // sizeof counts the closing null too: 18 for a header of 17 characters, so the fields start at
    // 17.
    size_t at = sizeof kHeader - 1;
    while (at < check) {
        const size_t end = text->find('\n', at);
        const std::string line = text->substr(at, end - at);
        at = end + 1;
        // Split at the first "=", so "program=a=b.exe" gives "a=b.exe". A line "date" without one
        // passes the compare below, but not the size test, as npos is not 4. Unknown keys are
        // skipped.
        const size_t equals = line.find('=');
        for (const auto& field : Fields())
            if (line.compare(0, equals, field.first) == 0 && equals == std::string(field.first).size())
                record.*field.second = platform::FromUtf8(line.substr(equals + 1));
    }
    return record.operation == L"upgrade" || record.operation == L"downgrade" ? Found::Record : Found::Damaged;
}

}  // namespace apply
