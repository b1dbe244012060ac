#include "apply/records/journal.h"

#include <map>
#include <utility>

#include "apply/rules/name_rules.h"
#include "apply/records/product.h"
#include "platform/os/sha256.h"
#include "platform/os/files.h"
#include "platform/os/folder_entries.h"
#include "platform/os/on_failure.h"
#include "platform/os/paths.h"
#include "platform/os/text.h"

namespace apply {
namespace {

using Fields = std::map<std::string, std::wstring>;
using Line = std::pair<std::string, std::wstring>;

// The header of each version's journal: 3 held the plan but not the attributes, 2 the names only.
std::string JournalHeader(int version) { return "brevlo-journal " + std::to_string(version) + "\n"; }
const char kPointerHeader[] = "brevlo-pointer 1\n";

// Lines of "key=value" after a header, closed by a line that proves them whole.
std::string Encode(const char* header, const std::vector<std::pair<const char*, std::wstring>>& fields) {
    std::string text = header;
    for (const auto& field : fields) text += std::string(field.first) + "=" + platform::ToUtf8(field.second) + "\n";
    return text + "check=" + platform::Sha256Of(text) + "\n";
}

// The "key=value" lines of a text Encode wrote with the same header, in order; nothing when it is
// cut short or changed.
std::optional<std::vector<Line>> Decode(const std::string& text, const std::string& header) {
    const size_t check = text.rfind("check=");
    if (text.compare(0, header.size(), header) != 0 || check == std::string::npos || check < header.size() ||
        text.substr(check) != "check=" + platform::Sha256Of(text.substr(0, check)) + "\n")
        return std::nullopt;
    std::vector<Line> lines;
    for (size_t at = header.size(); at < check;) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const size_t equals = line.find('=');
        if (equals == std::string::npos) return std::nullopt;
        // A value that is no UTF-8 was never written by the writer, which writes nothing else.
        const std::wstring value = platform::FromUtf8(line.substr(equals + 1));
        if (platform::ToUtf8(value) != line.substr(equals + 1)) return std::nullopt;
        lines.emplace_back(line.substr(0, equals), value);
    }
    return lines;
}

// Exactly these keys, each once and in this order, as the record's writer writes them, and before
// keys[repeatedAt] only repeated, any number of times (its values in order into values); nothing
// for any other line, a key out of its place, or one missing.
std::optional<Fields> FieldsOf(const std::vector<Line>& lines, const std::vector<const char*>& keys,
                               const char* repeated = nullptr, size_t repeatedAt = 0,
                               std::vector<std::wstring>* values = nullptr) {
    Fields fields;
    size_t next = 0;
    for (const auto& [key, value] : lines) {
        if (repeated && next == repeatedAt && key == repeated) {
            values->push_back(value);
            continue;
        }
        if (next == keys.size() || key != keys[next]) return std::nullopt;
        fields[keys[next++]] = value;
    }
    if (next != keys.size()) return std::nullopt;
    return fields;
}

// A count of the plan's operations as the record writes it, no larger than limit.
std::optional<size_t> ParseCount(const std::wstring& text, size_t limit) {
    const auto count = text.size() <= 4 ? ParseSize(text) : std::nullopt;
    if (!count || *count > limit) return std::nullopt;
    return static_cast<size_t>(*count);
}

// Digits and separators in the places of a pattern such as "00.00.00" or "00:00".
bool Matches(const std::wstring& text, const std::wstring& pattern) {
    if (text.size() != pattern.size()) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (pattern[i] == L'0' ? !(text[i] >= L'0' && text[i] <= L'9') : text[i] != pattern[i]) return false;
    return true;
}

bool IsSha256(const std::wstring& text) {
    if (text.size() != 64) return false;
    for (wchar_t c : text)
        if (!((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'))) return false;
    return true;
}

// The fields of the form every record has: a date and a time, and a staged copy's size and hash
// both or neither.
bool FieldsParse(const JournalRecord& r) {
    const bool hashed = !r.stagedSize.empty() || !r.stagedSha256.empty();
    return !r.kind.empty() && Matches(r.date, L"00.00.00") && Matches(r.time, L"00:00") &&
           (!hashed || (ParseSize(r.stagedSize) && IsSha256(r.stagedSha256)));
}

// Attributes as the record writes them: only those a reset takes away.
std::optional<unsigned> ParseAttributes(const std::wstring& text) {
    const auto value = text.size() <= 2 ? ParseSize(text) : std::nullopt;
    if (!value || (*value & ~static_cast<unsigned long long>(platform::kReadOnly | platform::kHidden | platform::kSystem | platform::kArchive))) return std::nullopt;
    return static_cast<unsigned>(*value);
}

std::wstring PointerNameFor(const std::wstring& journalPath) {
    return kPointerPrefix + platform::ShortKey(journalPath) + L".txt";
}

// A folder's full path on a drive ("X:\...\") or a share ("\\server\share\...\"), each name in it
// plain and none a device's: never a device path ("\\.\...", "\\?\...").
bool IsPlainFolderPath(const std::wstring& folder) {
    const wchar_t letter = folder.empty() ? 0 : static_cast<wchar_t>(folder[0] | 0x20);
    const bool drive = letter >= L'a' && letter <= L'z' && folder.compare(1, 2, L":\\") == 0;
    if (!drive && folder.compare(0, 2, L"\\\\") != 0) return false;
    size_t at = drive ? 3 : 2;
    int names = 0;
    while (at < folder.size()) {
        const size_t end = folder.find(L'\\', at);
        if (end == std::wstring::npos) return false;  // ends in "\\"
        const std::wstring name = folder.substr(at, end - at);
        if (!IsPlainName(name) || IsDeviceName(name)) return false;
        at = end + 1;
        ++names;
    }
    return drive || names >= 2;  // a share's server and name
}

}  // namespace

bool IsOwnName(const std::wstring& name) {
    const std::wstring prefix = kOwnFilePrefix, suffix = kOwnFileSuffix;
    return name.size() > prefix.size() + suffix.size() && platform::EqualsNoCase(name.substr(0, prefix.size()), prefix) &&
           platform::EqualsNoCase(name.substr(name.size() - suffix.size()), suffix) && IsPlainName(name);
}

std::wstring JournalName(const std::wstring& programFile) {
    return kJournalPrefix + platform::ShortKey(programFile) + kOwnFileSuffix;
}

std::wstring JournalCopyName(const std::wstring& journalName) {
    return journalName.substr(0, journalName.size() - 4) + L".new.tmp";
}

bool IsJournalName(const std::wstring& name) {
    const std::wstring prefix = kJournalPrefix;
    return platform::EqualsNoCase(name.substr(0, prefix.size()), prefix);
}

std::wstring LockName(const std::wstring& programFile) {
    return kLockPrefix + platform::ShortKey(programFile) + kOwnFileSuffix;
}

bool IsLockName(const std::wstring& name) {
    const std::wstring prefix = kLockPrefix;
    return platform::EqualsNoCase(name.substr(0, prefix.size()), prefix);
}

bool IsDamagedName(const std::wstring& name) {
    const std::wstring prefix = kDamagedPrefix;
    return platform::EqualsNoCase(name.substr(0, prefix.size()), prefix);
}

std::optional<unsigned long long> ParseSize(const std::wstring& text) {
    // 19 digits always fit; no leading zero, as no writer of a number writes one.
    if (text.empty() || text.size() > 19 || (text.size() > 1 && text[0] == L'0')) return std::nullopt;
    unsigned long long size = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return std::nullopt;
        size = size * 10 + static_cast<unsigned>(c - L'0');
    }
    return size;
}

Journal::Journal(const platform::HeldFolder& folder, const std::wstring& programFile, std::wstring pointerFolder)
    : folder_(folder), name_(JournalName(programFile)), written_(JournalCopyName(name_)),
      path_(folder.PathOf(name_)), pointerFolder_(std::move(pointerFolder)) {}

void WritePointer(const std::wstring& pointerFolder, const std::wstring& journalPath, const JournalRecord& record) {
    const std::wstring pointer = PointerNameFor(journalPath);
    const std::string text = Encode(kPointerHeader, {{"journal", journalPath},
                                                     {"operation", record.kind},
                                                     {"program", record.program},
                                                     {"date", record.date},
                                                     {"time", record.time}});
    platform::SkippingFailures([&] { OpenRecords(pointerFolder, true)->WriteSafely(pointer, pointer + L".new", text); });
}

void Journal::Write(const JournalRecord& record) const {
    if (!pointerFolder_.empty()) WritePointer(pointerFolder_, path_, record);
    std::vector<std::pair<const char*, std::wstring>> fields{{"operation", record.kind},      {"date", record.date},
                                                             {"time", record.time},           {"program", record.program},
                                                             {"backup", record.backup},       {"staged", record.staged},
                                                             {"aside", record.aside}};
    for (const Operation& op : record.plan.operations) fields.emplace_back("op", EncodeOperation(op));
    fields.insert(fields.end(), {{"finished-after", std::to_wstring(record.plan.finishedAfter)},
                                 {"done", std::to_wstring(record.done)},
                                 {"staged-size", record.stagedSize},
                                 {"staged-sha256", record.stagedSha256},
                                 {"program-attributes", std::to_wstring(record.programAttributes)},
                                 {"backup-attributes", std::to_wstring(record.backupAttributes)}});
    const std::string text = Encode(JournalHeader(kJournalVersion).c_str(), fields);
    folder_.WriteSafely(name_, written_, text, true);
}

bool Journal::Gone() const {
    // A link of that name is no journal gone: it stays, and so does its pointer.
    try {
        return !folder_.Has(name_) && !folder_.Has(written_);
    } catch (const platform::LinkFound&) {
        return false;
    }
}

bool Journal::Remove() const {
    // Hidden is no obstacle to deleting; read-only would be, and only a hand can have set it. A
    // copy cut off while it was written goes too.
    const bool removed = RemoveRecord(folder_, written_) && RemoveRecord(folder_, name_);
    // The pointer stays while the journal does: the next start must find it.
    if (removed && !pointerFolder_.empty()) RemovePointer(pointerFolder_, path_);
    return removed;
}

std::wstring Journal::KeepAside() const {
    std::wstring kept = path_;
    platform::SkippingFailures([&] {
        const std::wstring name = platform::FreeTemporaryName(folder_.Path(), kDamagedPrefix);
        folder_.Rename(name_, name);
        kept = folder_.PathOf(name);
    });
    if (kept != path_ && RemoveRecord(folder_, written_) && !pointerFolder_.empty()) RemovePointer(pointerFolder_, path_);
    return kept;
}

Found ReadJournal(const platform::HeldFolder& folder, const std::wstring& name, JournalRecord& record) {
    std::string text;
    if (const Found found = ReadRecord(folder, name, text); found != Found::Record) return found;
    JournalRecord read;
    read.version = kJournalVersion;
    while (read.version > 2 && text.compare(0, JournalHeader(read.version).size(), JournalHeader(read.version)) != 0)
        --read.version;
    const auto lines = Decode(text, JournalHeader(read.version));
    if (!lines) return Found::Damaged;
    const bool withPlan = read.version >= 3, withAttributes = read.version >= 4;
    std::vector<std::wstring> operations;
    std::vector<const char*> keys{"operation", "date", "time", "program", "backup", "staged", "aside"};
    const size_t operationsAt = keys.size();
    if (withPlan) keys.insert(keys.end(), {"finished-after", "done"});
    keys.insert(keys.end(), {"staged-size", "staged-sha256"});
    if (withAttributes) keys.insert(keys.end(), {"program-attributes", "backup-attributes"});
    const auto fields = FieldsOf(*lines, keys, withPlan ? "op" : nullptr, operationsAt, &operations);
    if (!fields) return Found::Damaged;
    read.kind = fields->at("operation");
    read.date = fields->at("date");
    read.time = fields->at("time");
    read.folder = folder.Path();
    read.program = fields->at("program");
    read.backup = fields->at("backup");
    read.staged = fields->at("staged");
    read.aside = fields->at("aside");
    read.stagedSize = fields->at("staged-size");
    read.stagedSha256 = fields->at("staged-sha256");
    // The journal of the program it names, under the name that program's journal has.
    if (!FieldsParse(read) || !IsPlainName(read.program) || IsDeviceName(read.program) ||
        !platform::EqualsNoCase(JournalName(read.program), name))
        return Found::Damaged;
    if (withAttributes) {
        const auto program = ParseAttributes(fields->at("program-attributes"));
        const auto backup = ParseAttributes(fields->at("backup-attributes"));
        if (!program || !backup) return Found::Damaged;
        read.programAttributes = *program;
        read.backupAttributes = *backup;
    }
    if (withPlan) {
        for (const std::wstring& line : operations) {
            const auto op = DecodeOperation(line);
            if (!op) return Found::Damaged;
            read.plan.operations.push_back(*op);
        }
        const auto finishedAfter = ParseCount(fields->at("finished-after"), operations.size());
        const auto done = ParseCount(fields->at("done"), operations.size());
        if (!finishedAfter || !done) return Found::Damaged;
        read.plan.finishedAfter = *finishedAfter;
        read.done = *done;
    }
    record = read;
    return Found::Record;
}

std::vector<std::wstring> PointerNames(const platform::HeldFolder& records) {
    std::vector<std::wstring> names;
    platform::FolderEntries walk(records.PathOf(kPointerPrefix + std::wstring(L"*.txt")));
    for (platform::FolderEntry entry; walk.Next(entry);) names.push_back(entry.name);
    return names;
}

Found ReadPointer(const platform::HeldFolder& records, const std::wstring& name, Pointer& pointer) {
    std::string text;
    if (const Found found = ReadRecord(records, name, text); found != Found::Record) return found;
    const auto lines = Decode(text, kPointerHeader);
    const auto fields = lines ? FieldsOf(*lines, {"journal", "operation", "program", "date", "time"}) : std::nullopt;
    if (!fields) return Found::Damaged;
    Pointer read{records.PathOf(name), fields->at("journal"), fields->at("operation"), fields->at("program"),
                 fields->at("date"), fields->at("time")};
    // A plain path to a journal of the program it names.
    if (!IsPlainFolderPath(platform::FolderOf(read.journal)) ||
        !platform::EqualsNoCase(platform::NameOf(read.journal), JournalName(read.program)) ||
        !IsPlainName(read.program) || IsDeviceName(read.program) || read.kind.empty() ||
        !Matches(read.date, L"00.00.00") || !Matches(read.time, L"00:00"))
        return Found::Damaged;
    pointer = read;
    return Found::Record;
}

void RemovePointer(const std::wstring& pointerFolder, const std::wstring& journalPath) {
    platform::SkippingFailures([&] {
        if (const auto records = OpenRecords(pointerFolder, false)) RemovePointerNamed(*records, PointerNameFor(journalPath));
    });
}

bool RemovePointerNamed(const platform::HeldFolder& records, const std::wstring& name) {
    return RemoveRecord(records, name + L".new") && RemoveRecord(records, name);
}

}  // namespace apply
