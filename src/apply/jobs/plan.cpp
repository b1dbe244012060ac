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
using Kind = Operation::Kind;

void Remove(const HeldFolder& folder, const std::wstring& name) {
    folder.ResetAttributes(name);
    folder.Delete(name);
}

// The job as it runs: the file it made and still holds, under the name it has now.
class Run {
public:
    Run(const HeldFolder& folder, JournalRecord& record, const JobActions& actions)
        : folder_(folder), record_(record), actions_(actions) {}

    // False when a file set aside stays: a removal fails quietly, as what counts is whether it went.
    bool Do(const Operation& op) {
        switch (op.kind) {
        case Kind::Make:
            made_ = folder_.MakeHeld(op.name);
            madeName_ = op.name;
            break;
        case Kind::Copy:
            if (actions_.copy) actions_.copy(made_, record_);
            break;
        case Kind::Check:
            folder_.RequireAttributes(op.name);
            if (actions_.check) actions_.check(op.name, made_);
            break;
        case Kind::Reset:
            folder_.ResetAttributes(op.name);
            break;
        case Kind::Rename:
            // The file the job made moves through its own handle: nobody can have put another there.
            if (made_ && op.name == madeName_) {
                folder_.RenameHeld(made_, op.target);
                madeName_ = op.target;
            } else {
                folder_.Rename(op.name, op.target);
            }
            break;
        case Kind::Remove: {
            bool gone = false;
            SkippingFailures([&] { folder_.ResetAttributes(op.name); }, [&] { folder_.Delete(op.name); },
                             [&] { gone = !folder_.Has(op.name); });
            return gone;
        }
        }
        return true;
    }

    void Undo(const Operation& op) {
        if (op.kind == Kind::Make) {
            if (made_) folder_.DeleteHeld(made_);
        } else if (op.kind == Kind::Rename) {
            folder_.Rename(op.target, op.name);
        }
    }

private:
    const HeldFolder& folder_;
    JournalRecord& record_;
    const JobActions& actions_;
    HeldFile made_;
    std::wstring madeName_;
};

// Takes back the first done operations, newest first: where the program is left, when the undo
// of its rename failed.
std::wstring TakeBack(const HeldFolder& folder, Run& run, const JournalRecord& record, size_t done,
                      const Journal& journal) {
    const std::vector<Operation>& operations = record.plan.operations;
    for (size_t i = done; i-- > 0;) {
        bool failed = false;
        WithRecovery([&] { run.Undo(operations[i]); }, [&](const Failure&) { failed = true; });
        // An undo that fails stops the rest: the files stay as a cut at this point leaves them,
        // which the next start knows how to finish or undo, and the journal stays for it.
        if (failed) {
            const Operation& op = operations[i];
            return op.kind == Kind::Rename && op.name == record.program ? folder.PathOf(op.target)
                                                                         : std::wstring();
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

// Whether each name the plan acts on is there, by its name as the plan spells it.
using Names = std::map<std::wstring, bool>;

// The names before the plan's first operation: one that an operation first makes, or renames a
// file to, was not there; any other was.
Names Before(const Plan& plan) {
    Names names;
    for (const Operation& op : plan.operations) {
        names.emplace(op.name, op.kind != Kind::Make);
        if (op.kind == Kind::Rename) names.emplace(op.target, false);
    }
    return names;
}

// The names and where the copy lies (empty: nowhere yet, or no longer) after each number of
// operations, from none to all.
struct Course {
    std::vector<Names> names;
    std::vector<std::wstring> copy;
};

Course CourseOf(const Plan& plan) {
    Course course{{Before(plan)}, {std::wstring()}};
    for (const Operation& op : plan.operations) {
        Names names = course.names.back();
        std::wstring copy = course.copy.back();
        if (op.kind == Kind::Make) names[op.name] = true;
        if (op.kind == Kind::Copy) copy = op.name;
        if (op.kind == Kind::Remove) names[op.name] = false;
        if (op.kind == Kind::Remove && copy == op.name) copy.clear();
        if (op.kind == Kind::Rename) {
            names[op.name] = false;
            names[op.target] = true;
            if (copy == op.name) copy = op.target;
        }
        course.names.push_back(names);
        course.copy.push_back(copy);
    }
    return course;
}

bool HasPlainFile(const HeldFolder& folder, const std::wstring& name) {
    const auto attributes = folder.Attributes(name);
    return attributes && !(*attributes & kDirectory);
}

// Whether name holds what the job copied, as the journal noted it.
bool IsWholeCopy(const HeldFolder& folder, const JournalRecord& record, const std::wstring& name) {
    const auto size = ParseSize(record.stagedSize);
    if (!size) return false;
    FileReader file = folder.Read(name);
    return file.Size() == *size && FromUtf8(Sha256OfFile(file)) == record.stagedSha256;
}

// Only renames, resets and removals can be done again after a cut.
bool CanBeDone(const Operation& op) { return op.kind == Kind::Rename || op.kind == Kind::Reset || op.kind == Kind::Remove; }

void DoAgain(const HeldFolder& folder, const Operation& op) {
    if (op.kind == Kind::Rename) folder.Rename(op.name, op.target);
    if (op.kind == Kind::Reset) folder.ResetAttributes(op.name);
    if (op.kind == Kind::Remove) Remove(folder, op.name);
}

void TakeBackAfterCut(const HeldFolder& folder, const Operation& op) {
    if (op.kind == Kind::Make) Remove(folder, op.name);
    if (op.kind == Kind::Rename) folder.Rename(op.target, op.name);
}

// Whether every file found is one the course has there.
bool Within(const Names& found, const Names& expected) {
    for (const auto& [name, there] : found)
        if (there && !expected.at(name)) return false;
    return true;
}

// Taking back the first done operations from the files found, newest first, each where its names
// are found: the file it made, or the one it renamed with its old name free. Nothing when they do
// not lead to the program under its name.
std::optional<std::vector<const Operation*>> UndosFrom(const JournalRecord& record, size_t done, Names names) {
    std::vector<const Operation*> undos;
    for (size_t i = done; i-- > 0;) {
        const Operation& op = record.plan.operations[i];
        if (op.kind == Kind::Make && names[op.name]) {
            undos.push_back(&op);
            names[op.name] = false;
        } else if (op.kind == Kind::Rename && names[op.target]) {
            if (names[op.name]) return std::nullopt;  // both there: which is which is unknown
            undos.push_back(&op);
            names[op.target] = false;
            names[op.name] = true;
        }
    }
    if (!names[record.program]) return std::nullopt;
    return undos;
}

}  // namespace

void RunPlan(const HeldFolder& folder, JournalRecord& record, const Journal& journal, const JobActions& actions) {
    const std::vector<Operation>& operations = record.plan.operations;
    Run run(folder, record, actions);
    size_t done = 0;
    // A journal that cannot be written fails at the step of the operation it comes before or after.
    Step step = operations.empty() ? Step::OldBackup : operations.front().step;
    try {
        WriteFirstJournal(journal, record);
        for (const Operation& op : operations) {
            step = op.step;
            // The journal that names a file set aside stays while the file does.
            if (!run.Do(op)) return;
            ++done;
            if (op.kind != Kind::Copy) continue;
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

Repair RepairPlan(const HeldFolder& folder, const JournalRecord& record) {
    const Plan& plan = record.plan;
    const size_t count = plan.operations.size();
    const Course course = CourseOf(plan);
    Names found = course.names.front();
    for (auto& [name, there] : found) there = HasPlainFile(folder, name);
    std::optional<size_t> back;
    for (size_t k = count + 1; k-- > 0;) {
        if (course.names[k] != found) continue;
        const std::wstring& copy = course.copy[k];
        bool canBeDone = copy.empty() || IsWholeCopy(folder, record, copy);
        for (size_t i = k; i < count; ++i) canBeDone = canBeDone && CanBeDone(plan.operations[i]);
        if (k >= plan.finishedAfter && canBeDone) {
            for (size_t i = k; i < count; ++i) DoAgain(folder, plan.operations[i]);
            return Repair::Finished;
        }
        // Beyond the point, names that fit with a copy that is not whole are a coincidence.
        if (!back && k <= plan.finishedAfter) back = k;
    }
    // Files gone since the cut (the staged copy, a backup): taken back from where the rest fits.
    for (size_t k = plan.finishedAfter + 1; !back && k-- > 0;)
        if (Within(found, course.names[k])) back = k;
    const auto undos = back ? UndosFrom(record, *back, found) : std::nullopt;
    if (!undos) return Repair::Unknown;
    for (const Operation* op : *undos) TakeBackAfterCut(folder, *op);
    return Repair::Undone;
}

std::vector<std::wstring> PlanInWords(const Plan& plan, const std::wstring& source) {
    std::vector<std::wstring> words;
    for (const Operation& op : plan.operations) {
        switch (op.kind) {
        case Kind::Make:
            words.push_back(L"make " + op.name);
            break;
        case Kind::Copy:
            words.push_back(L"copy " + source + L" to " + op.name);
            break;
        case Kind::Check:
            words.push_back(L"check " + op.name);
            break;
        case Kind::Reset:
            words.push_back(L"reset the attributes of " + op.name);
            break;
        case Kind::Rename:
            words.push_back(L"rename " + op.name + L" to " + op.target);
            break;
        case Kind::Remove:
            words.push_back(L"remove " + op.name);
            break;
        }
    }
    return words;
}

}  // namespace apply
