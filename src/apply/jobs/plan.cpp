#include "apply/jobs/plan.h"

#include <map>
#include <optional>
#include <vector>

#include "apply/rules/refusal.h"
#include "platform/os/failure.h"
#include "platform/os/files.h"
#include "platform/os/on_failure.h"
#include "platform/os/sha256.h"
#include "platform/os/text.h"

namespace apply {
namespace {

using namespace platform;

// Takes back the first done operations, newest first: where the program is left, when the undo
// of its rename failed.
std::wstring TakeBack(const HeldFolder& folder, Running& run, const JournalRecord& record, size_t done,
                      const Journal& journal) {
    const std::vector<Operation>& operations = record.plan.operations;
    for (size_t i = done; i-- > 0;) {
        bool failed = false;
        WithRecovery([&] { DefinitionOf(operations[i].kind).undo(run, operations[i]); }, [&](const Failure&) { failed = true; });
        // An undo that fails stops the rest: the files stay as a cut at this point leaves them,
        // which the next start knows how to finish or undo, and the journal stays for it.
        if (failed) {
            const std::wstring at = DefinitionOf(operations[i].kind).nameAfter(operations[i], record.program);
            return at.empty() || at == record.program ? std::wstring() : folder.PathOf(at);
        }
    }
    journal.Remove();
    return {};
}

// The journal is the first file a job makes in the program's folder: when the system denies it,
// the user may not change that folder at all, and waiting or trying again mends nothing.
void WriteFirstJournal(const Journal& journal, const JournalRecord& record) {
    try {
        journal.Write(record);
    } catch (const platform::Failure& failure) {
        if (!platform::IsDenied(failure) || !journal.Gone()) throw;
        throw Refusal::NeedsRights(record.folder);
    }
}

// Taking back the first done operations from the files found, newest first, each where its names
// show it done. Nothing when they do not lead to the program under its name.
std::optional<std::vector<const Operation*>> UndosFrom(const JournalRecord& record, size_t done, Names names) {
    std::vector<const Operation*> undos;
    for (size_t i = done; i-- > 0;) {
        const Operation& op = record.plan.operations[i];
        const Seen seen = DefinitionOf(op.kind).seen(op, names);
        if (seen == Seen::Unclear) return std::nullopt;
        if (seen == Seen::Done) undos.push_back(&op);
    }
    if (!names.there[record.program]) return std::nullopt;
    return undos;
}

bool HasPlainFile(const HeldFolder& folder, const std::wstring& name) {
    const auto attributes = folder.Attributes(name);
    return attributes && !(*attributes & kDirectory);
}

// Whether every file found is one the course has there.
bool Within(const Names& found, const Names& expected) {
    for (const auto& [name, there] : found.there)
        if (there && !expected.there.at(name)) return false;
    return true;
}

// Whether name holds what the job copied, as the journal noted it: each name read once.
class WholeCopies {
public:
    WholeCopies(const HeldFolder& folder, const JournalRecord& record) : folder_(folder), record_(record) {}
    bool Of(const std::wstring& name) {
        const auto known = whole_.find(name);
        if (known != whole_.end()) return known->second;
        const auto size = ParseSize(record_.stagedSize);
        bool whole = false;
        if (size) {
            FileReader file = folder_.Read(name);
            whole = file.Size() == *size && FromUtf8(Sha256OfFile(file)) == record_.stagedSha256;
        }
        return whole_[name] = whole;
    }

private:
    const HeldFolder& folder_;
    const JournalRecord& record_;
    std::map<std::wstring, bool> whole_;
};

}  // namespace

void RunPlan(const HeldFolder& folder, JournalRecord& record, const Journal& journal, const JobActions& actions) {
    const std::vector<Operation>& operations = record.plan.operations;
    Running run{folder, record, actions, {}, {}};
    size_t done = 0;
    // A journal that cannot be written fails at the step of the operation it comes before or after.
    Step step = operations.empty() ? Step::OldBackup : operations.front().step;
    try {
        WriteFirstJournal(journal, record);
        for (const Operation& op : operations) {
            step = op.step;
            // The journal that names a file set aside stays while the file does.
            const OperationKind& definition = DefinitionOf(op.kind);
            if (!definition.run(run, op)) return;
            ++done;
            if (!definition.notes) continue;
            record.done = done;
            journal.Write(record);
        }
    } catch (const platform::Failure& failure) {
        throw JobFailure(failure, step, TakeBack(folder, run, record, done, journal));
    } catch (...) {
        TakeBack(folder, run, record, done, journal);
        throw;
    }
    journal.Remove();
}

Repair RepairPlan(const HeldFolder& folder, const JournalRecord& record, const Installable& installable,
                  std::wstring* refused, bool change) {
    const Plan& plan = record.plan;
    const size_t count = plan.operations.size();
    const std::vector<Names> course = CourseOf(plan);
    Names found = course.front();
    for (auto& [name, there] : found.there) there = HasPlainFile(folder, name);
    WholeCopies whole(folder, record);
    std::optional<size_t> back;
    for (size_t k = count + 1; k-- > 0;) {
        if (course[k].there != found.there) continue;
        const std::wstring& copy = course[k].copy;
        bool canBeDone = copy.empty() || whole.Of(copy);
        bool installs = false;
        for (size_t i = k; i < count; ++i) {
            const Operation& op = plan.operations[i];
            canBeDone = canBeDone && DefinitionOf(op.kind).again;
            installs = installs || (!copy.empty() && DefinitionOf(op.kind).nameAfter(op, copy) == record.program);
        }
        if (k >= plan.finishedAfter && canBeDone) {
            try {
                // What takes the program's name passes the job's own checks first.
                if (installs && installable) installable(copy);
                for (size_t i = k; change && i < count; ++i)
                    DefinitionOf(plan.operations[i].kind).again(folder, plan.operations[i]);
                return Repair::Finished;
            } catch (const Refusal& refusal) {
                if (refused) *refused = refusal.Message();
                back = k;
                break;
            }
        }
        // Beyond the point, names that fit with a copy that is not whole are a coincidence.
        if (!back && k <= plan.finishedAfter) back = k;
    }
    // Files gone since the cut (the staged copy, a backup): taken back from where the rest fits.
    for (size_t k = plan.finishedAfter + 1; !back && k-- > 0;)
        if (Within(found, course[k])) back = k;
    const auto undos = back ? UndosFrom(record, *back, found) : std::nullopt;
    if (!undos) return Repair::Unknown;
    for (const Operation* op : *undos)
        if (change) DefinitionOf(op->kind).back(folder, *op);
    return Repair::Undone;
}

}  // namespace apply
