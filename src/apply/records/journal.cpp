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

const char kJournalHeader[] = "brevlo-journal 3\n";
// An earlier version's, which held the names but not the plan: its jobs' plans were the ones built
// now from the same names.
const char kNamesOnlyHeader[] = "brevlo-journal 2\n";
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
        lines.emplace_back(line.substr(0, equals), platform::FromUtf8(line.substr(equals + 1)));
    }
    return lines;
}

// Exactly these keys, each once, and besides them only repeated, any number of times (its values
// in order into values); nothing for a key twice, a key of another kind, or one missing.
std::optional<Fields> FieldsOf(const std::vector<Line>& lines, std::initializer_list<const char*> keys,
                               const char* repeated = nullptr, std::vector<std::wstring>* values = nullptr) {
    Fields fields;
    for (const auto& [key, value] : lines) {
        if (repeated && key == repeated) {
            values->push_back(value);
            continue;
        }
        bool known = false;
        for (const char* wanted : keys) known = known || key == wanted;
        if (!known || fields.count(key)) return std::nullopt;
        fields[key] = value;
    }
    if (fields.size() != keys.size()) return std::nullopt;
    return fields;
}

const std::pair<Operation::Kind, const wchar_t*> kKindWords[] = {
    {Operation::Kind::Make, L"make"},     {Operation::Kind::Copy, L"copy"},
    {Operation::Kind::Check, L"check"},   {Operation::Kind::Reset, L"reset"},
    {Operation::Kind::Rename, L"rename"}, {Operation::Kind::Remove, L"remove"},
};

// "rename|2|Tool X.exe|Tool X_old.exe": the kind, the step's number, the name and a rename's
// target, parted by a character no file name holds.
std::wstring EncodeOperation(const Operation& op) {
    std::wstring text;
    for (const auto& [kind, word] : kKindWords)
        if (kind == op.kind) text = word;
    text += L"|" + std::to_wstring(static_cast<int>(op.step)) + L"|" + op.name;
    return op.kind == Operation::Kind::Rename ? text + L"|" + op.target : text;
}

std::optional<Operation> DecodeOperation(const std::wstring& text) {
    std::vector<std::wstring> parts;
    for (size_t at = 0;;) {
        const size_t bar = text.find(L'|', at);
        parts.push_back(text.substr(at, bar - at));
        if (bar == std::wstring::npos) break;
        at = bar + 1;
    }
    Operation op{};
    bool known = false;
    for (const auto& [kind, word] : kKindWords)
        if (!parts.empty() && parts[0] == word) op.kind = kind, known = true;
    if (!known || parts.size() != (op.kind == Operation::Kind::Rename ? 4u : 3u)) return std::nullopt;
    if (parts[1].size() != 1 || parts[1][0] < L'0' || parts[1][0] > L'3') return std::nullopt;
    op.step = static_cast<Step>(parts[1][0] - L'0');
    op.name = parts[2];
    if (op.kind == Operation::Kind::Rename) op.target = parts[3];
    return op;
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

bool IsOperation(const std::wstring& text) { return text == L"upgrade" || text == L"downgrade"; }

// A file of ours a job makes beside the program: a staged copy or a file set aside.
bool IsJobsOwnFile(const std::wstring& name) {
    return IsOwnName(name) && !IsJournalName(name) && !IsLockName(name) && !IsDamagedName(name);
}

// Whether every name of the record is one of the program's own files in the journal's folder.
bool NamesOnlyItsOwnFiles(const JournalRecord& r, const std::wstring& journalName) {
    const auto base = ProgramName(r.program);
    if (!IsPlainName(r.program) || !base || base->empty() || IsBackupName(r.program) ||
        !platform::EqualsNoCase(JournalName(r.program), journalName))
        return false;
    if (!IsPlainName(r.backup) || !platform::EqualsNoCase(r.backup, BackupName(*base)))
        return false;
    if (IsDeviceName(r.program)) return false;
    const bool stagedFits = r.operation == L"upgrade"
                                ? IsJobsOwnFile(r.staged)
                                : IsPlainName(r.staged) && IsDatedName(*base, r.staged);
    return stagedFits && (r.aside.empty() || (IsJobsOwnFile(r.aside) && !platform::EqualsNoCase(r.aside, r.staged)));
}

bool FieldsParse(const JournalRecord& r) {
    const bool hashed = !r.stagedSize.empty() || !r.stagedSha256.empty();
    return IsOperation(r.operation) && Matches(r.date, L"00.00.00") && Matches(r.time, L"00:00") &&
           (!hashed || (r.operation == L"upgrade" && ParseSize(r.stagedSize) && IsSha256(r.stagedSha256)));
}

// Whether the plan acts on the record's names only, makes, fills and removes nothing but a file
// of ours, has a point, and notes the copy's size and hash exactly once the copy is done.
bool PlanFits(const JournalRecord& r) {
    const std::vector<Operation>& operations = r.plan.operations;
    if (r.plan.finishedAfter == 0) return false;
    const auto isNamed = [&](const std::wstring& name) {
        return name == r.program || name == r.backup || name == r.staged || (!r.aside.empty() && name == r.aside);
    };
    bool copied = false;
    for (size_t i = 0; i < operations.size(); ++i) {
        const Operation& op = operations[i];
        if (!isNamed(op.name)) return false;
        if (op.kind == Operation::Kind::Rename && (!isNamed(op.target) || op.target == op.name)) return false;
        const bool makesOrRemoves = op.kind == Operation::Kind::Make || op.kind == Operation::Kind::Copy ||
                                    op.kind == Operation::Kind::Remove;
        if (makesOrRemoves && !IsJobsOwnFile(op.name)) return false;
        copied = copied || (i < r.done && op.kind == Operation::Kind::Copy);
    }
    return copied == (!r.stagedSize.empty() || !r.stagedSha256.empty());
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
    if (text.empty() || text.size() > 19) return std::nullopt;  // 19 digits always fit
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

void Journal::Write(const JournalRecord& record) const {
    if (!pointerFolder_.empty()) {
        const std::wstring pointer = PointerNameFor(path_);
        const std::string text = Encode(kPointerHeader, {{"journal", path_},
                                                         {"operation", record.operation},
                                                         {"program", record.program},
                                                         {"date", record.date},
                                                         {"time", record.time}});
        platform::SkippingFailures([&] { OpenRecords(pointerFolder_, true)->WriteSafely(pointer, pointer + L".new", text); });
    }
    std::vector<std::pair<const char*, std::wstring>> fields{{"operation", record.operation}, {"date", record.date},
                                                             {"time", record.time},           {"program", record.program},
                                                             {"backup", record.backup},       {"staged", record.staged},
                                                             {"aside", record.aside}};
    for (const Operation& op : record.plan.operations) fields.emplace_back("op", EncodeOperation(op));
    fields.insert(fields.end(), {{"finished-after", std::to_wstring(record.plan.finishedAfter)},
                                 {"done", std::to_wstring(record.done)},
                                 {"staged-size", record.stagedSize},
                                 {"staged-sha256", record.stagedSha256}});
    const std::string text = Encode(kJournalHeader, fields);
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

Found Journal::Read(JournalRecord& record) const { return ReadJournal(folder_, name_, record); }

Found ReadJournal(const platform::HeldFolder& folder, const std::wstring& name, JournalRecord& record) {
    std::string text;
    if (const Found found = ReadRecord(folder, name, text); found != Found::Record) return found;
    // The plan and how far it got, or, in an earlier version's journal, neither.
    const bool withPlan = text.compare(0, sizeof kJournalHeader - 1, kJournalHeader) == 0;
    const auto lines = Decode(text, withPlan ? kJournalHeader : kNamesOnlyHeader);
    if (!lines) return Found::Damaged;
    std::vector<std::wstring> operations;
    const auto fields =
        withPlan ? FieldsOf(*lines,
                            {"operation", "date", "time", "program", "backup", "staged", "aside", "finished-after",
                             "done", "staged-size", "staged-sha256"},
                            "op", &operations)
                 : FieldsOf(*lines, {"operation", "date", "time", "program", "backup", "staged", "aside",
                                     "staged-size", "staged-sha256"});
    if (!fields) return Found::Damaged;
    JournalRecord read;
    read.operation = fields->at("operation");
    read.date = fields->at("date");
    read.time = fields->at("time");
    read.folder = folder.Path();
    read.program = fields->at("program");
    read.backup = fields->at("backup");
    read.staged = fields->at("staged");
    read.aside = fields->at("aside");
    read.stagedSize = fields->at("staged-size");
    read.stagedSha256 = fields->at("staged-sha256");
    if (!FieldsParse(read) || !NamesOnlyItsOwnFiles(read, name)) return Found::Damaged;
    if (withPlan) {
        for (const std::wstring& text : operations) {
            const auto op = DecodeOperation(text);
            if (!op) return Found::Damaged;
            read.plan.operations.push_back(*op);
        }
        const auto finishedAfter = ParseCount(fields->at("finished-after"), operations.size());
        const auto done = ParseCount(fields->at("done"), operations.size());
        if (!finishedAfter || !done) return Found::Damaged;
        read.plan.finishedAfter = *finishedAfter;
        read.done = *done;
        if (!PlanFits(read)) return Found::Damaged;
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
        !IsPlainName(read.program) || IsDeviceName(read.program) || !IsOperation(read.operation) ||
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
