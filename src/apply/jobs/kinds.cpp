#include "apply/jobs/kinds.h"

#include "apply/jobs/earlier_plans.h"
#include "apply/jobs/outcome.h"
#include "apply/rules/checks.h"
#include "apply/rules/name_rules.h"
#include "apply/rules/refusal.h"
#include "apply/rules/selection.h"
#include "platform/os/error_numbers.h"
#include "platform/os/files.h"
#include "platform/os/links.h"
#include "platform/os/text.h"

namespace apply {
namespace {

using namespace platform;
using Kind = Operation::Kind;

// A file of ours a job makes beside the program: a staged copy or a file set aside.
bool IsJobsOwnFile(const std::wstring& name) {
    return IsOwnName(name) && !IsJournalName(name) && !IsLockName(name) && !IsDamagedName(name);
}

// The roles both kinds share: the program, by a plain name of a program that is not a backup,
// and its backup; a file set aside, when there is one, of ours and no other role's.
std::optional<std::wstring> BaseOf(const JournalRecord& r) {
    const auto base = ProgramName(r.program);
    if (!base || base->empty() || IsBackupName(r.program) || !IsPlainName(r.backup) || !EqualsNoCase(r.backup, BackupName(*base)) ||
        (!r.aside.empty() && (!IsJobsOwnFile(r.aside) || EqualsNoCase(r.aside, r.staged))))
        return std::nullopt;
    return base;
}

// Version 4 gave the resets the attributes they take away.
Plan WithAttributes(Plan plan, const JournalRecord& r) {
    for (Operation& op : plan.operations)
        if (op.kind == Kind::Reset) op.attributes = op.name == r.program ? r.programAttributes : r.backupAttributes;
    return plan;
}

// The upgrade is copied beside the program before anything changes, so that a missing upgrade
// file or a full drive leaves the program as it was, and the program is never half-written: it
// goes missing only between two renames. A missing program is found before the old backup,
// perhaps its only copy, is touched. Finished once the program has become the backup.
Plan UpgradePlan(const JournalRecord& r) { return WithAttributes(UpgradePlanOfVersion3(r), r); }

// The program is set aside under its dated name, and the backup takes its name. A dated copy of
// the same day is kept until the program is back under its name. Finished once the program is
// set aside.
Plan DowngradePlan(const JournalRecord& r) { return WithAttributes(DowngradePlanOfVersion3(r), r); }

// Staged: a file of ours; only the program's attributes are taken away.
bool UpgradeNamesFit(const JournalRecord& r) { return BaseOf(r) && IsJobsOwnFile(r.staged) && !r.backupAttributes; }

// Staged: the program's dated name; nothing is copied.
bool DowngradeNamesFit(const JournalRecord& r) {
    const auto base = BaseOf(r);
    return base && IsPlainName(r.staged) && IsDatedName(*base, r.staged) && r.stagedSize.empty() &&
           r.stagedSha256.empty();
}

// The program and its backup, which both kinds name.
bool NamesProgramOrBackup(const std::wstring& base, const std::wstring& name) {
    return EqualsNoCase(name, ProgramFileOf(base)) || EqualsNoCase(name, BackupName(base));
}

void UpgradeInstallable(const HeldFolder& folder, const JournalRecord& r, const std::wstring& copy) {
    FileReader staged = folder.Read(copy), replaced = folder.Read(r.backup);
    CheckRepairCopy(staged, replaced, r.program);
}

// The upgrade's question read from the files as they are: the job asks it again of what it holds.
std::optional<std::vector<std::wstring>> UpgradeChildWords(const Request& request, const Confirm& confirm) {
    const std::wstring programFile = ProgramFileOf(request.baseName), program = request.programFolder + programFile;
    std::vector<std::wstring> words{L"/upgrade", request.upgradeFile, program};
    if (request.otherPublisher) words.push_back(L"/allow-other-publisher");
    FileReader upgrade = OpenUnlessInUse(request.upgradeFile, [&] { return FileReader(request.upgradeFile); });
    FileReader installed = OpenUnlessInUse(program, [&] { return FileReader(program); });
    const Checked checked = CheckUpgrade(upgrade, installed, programFile, request.otherPublisher);
    if (const auto question = OlderVersionQuestion(checked, programFile)) {
        if (!confirm(*question)) return std::nullopt;
        words.insert(words.end(), {L"/allow-older-version", VersionText(*checked.upgrade.version)});
    }
    return words;
}

// How far the job got, as it writes it: nothing done, or as far as the operation that notes what
// it did, with its note.
bool DoneFits(const JournalRecord& r) {
    const bool noted = !r.stagedSha256.empty();
    for (size_t i = 0; i < r.plan.operations.size(); ++i)
        if (DefinitionOf(r.plan.operations[i].kind).notes)
            return r.version < 3 || (noted ? r.done == i + 1 : r.done == 0);
    return !noted && r.done == 0;
}

// The same lines, in the same order, with the same point.
bool SamePlan(const Plan& read, const Plan& built) {
    if (read.finishedAfter != built.finishedAfter || read.operations.size() != built.operations.size()) return false;
    for (size_t i = 0; i < read.operations.size(); ++i)
        if (EncodeOperation(read.operations[i]) != EncodeOperation(built.operations[i])) return false;
    return true;
}

// Each role's name is the folder's own spelling of a file there (no short name, no other case,
// no link), or no file's; and no two roles share one.
bool NamesAreTheFolders(const HeldFolder& folder, const JournalRecord& r) {
    const std::wstring* names[] = {&r.program, &r.backup, &r.staged, &r.aside};
    for (const std::wstring* name : names) {
        if (name->empty()) continue;
        for (const std::wstring* other : names)
            if (other != name && EqualsNoCase(*name, *other)) return false;
        try {
            folder.Attributes(*name);
            const auto listed = Lookup(folder.PathOf(*name));
            if (listed && listed->name != *name) return false;
        } catch (const LinkFound&) {
            return false;
        } catch (const Failure& failure) {
            // Wine lists a link that leads nowhere as no more files; any other failure is one of
            // reading, which a later read may not meet.
            if (failure.Number() == kNoMoreFiles) return false;
            throw;
        }
    }
    return true;
}

}  // namespace

const JobKind kUpgrade{
    L"upgrade",
    L"An upgrade of ",
    UpgradePlan,
    UpgradePlanOfVersion3,
    UpgradeNamesFit,
    NamesProgramOrBackup,
    [](const JournalRecord& r) {
        return L"It has been finished: " + r.program + L" is the new version, and " + r.backup + L" the previous one.";
    },
    UpgradeInstallable,
    [](const std::wstring& program, const std::wstring& keptAs) {
        return L"upgraded " + program + L" (backup " + keptAs + L")";
    },
    L"/upgrade",
    2,
    true,
    [](const std::vector<std::wstring>& files, bool otherPublisher, const std::string&) {
        return SelectUpgrade(files[0], files[1], otherPublisher);
    },
    [](const Request& request) { return ProgramFileOf(request.baseName); },
    UpgradeChildWords,
    [](const Request& request, const Confirm& confirm, const CopyProgress& copying) {
        return RunUpgrade(request, confirm, copying);
    },
};

const JobKind kDowngrade{
    L"downgrade",
    L"A downgrade of ",
    DowngradePlan,
    DowngradePlanOfVersion3,
    DowngradeNamesFit,
    [](const std::wstring& base, const std::wstring& name) {
        return NamesProgramOrBackup(base, name) || IsDatedName(base, name);
    },
    [](const JournalRecord& r) {
        return L"It has been finished: " + r.program + L" is the previous version, and " + r.staged +
               L" the one it replaced.";
    },
    nullptr,
    [](const std::wstring& program, const std::wstring& keptAs) {
        return L"downgraded " + program + L" (the newer one set aside as " + keptAs + L")";
    },
    L"/downgrade",
    1,
    false,
    [](const std::vector<std::wstring>& files, bool, const std::string& expectedSha256) {
        return SelectDowngrade(files[0], expectedSha256);
    },
    [](const Request& request) { return request.clickedName; },
    [](const Request& request, const Confirm&) -> std::optional<std::vector<std::wstring>> {
        return std::vector<std::wstring>{L"/downgrade", request.programFolder + request.clickedName};
    },
    [](const Request& request, const Confirm&, const CopyProgress&) { return RunDowngrade(request); },
};

const std::vector<const JobKind*>& Kinds() {
    static const std::vector<const JobKind*> kinds{&kUpgrade, &kDowngrade};
    return kinds;
}

const JobKind* KindNamed(const std::wstring& name) {
    for (const JobKind* kind : Kinds())
        if (name == kind->name) return kind;
    return nullptr;
}

Found ReadJobJournal(const HeldFolder& folder, const std::wstring& name, JournalRecord& record, const JobKind** kind) {
    JournalRecord read;
    const Found found = ReadJournal(folder, name, read);
    if (found != Found::Record) return found;
    const JobKind* own = KindNamed(read.kind);
    if (!own || !own->namesFit(read) || !NamesAreTheFolders(folder, read)) return Found::Damaged;
    const Plan built = read.version >= kJournalVersion ? own->plan(read) : own->earlierPlan(read);
    // Version 2 held no plan: its job's was that version's.
    if (read.version < 3) read.plan = built;
    if (!SamePlan(read.plan, built) || !DoneFits(read)) return Found::Damaged;
    read.plan = built;
    record = read;
    if (kind) *kind = own;
    return Found::Record;
}

}  // namespace apply
