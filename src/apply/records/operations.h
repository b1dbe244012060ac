// A job as data: the ordered file operations of an upgrade or a downgrade, on plain names in the
// program's folder, as the journal holds them (journal.h). Each kind of operation is defined once,
// here: what it does, how it is taken back, how a repair does it again or takes it back after a
// cut, what it finds and leaves, its words and its journal line. One interpreter (jobs/plan.h)
// runs the plans through these definitions; the kinds of job (jobs/kinds.h) build them.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "apply/rules/request.h"
#include "platform/os/held_folder.h"

namespace apply {

struct JournalRecord;

struct Operation {
    enum class Kind {
        Make,    // name is made new, empty, and held by the job
        Copy,    // what the job installs is copied into name, made just before
        Check,   // name is there (the job checks its copy as it makes it); nothing changes
        Reset,   // name's attributes are reset, so that it may be renamed and replaced
        Rename,  // name takes the name target, which is not there
        Remove,  // name, a file of ours set aside, goes once the job is finished
    };
    Kind kind;
    Step step;  // the progress step a failure of it reports
    std::wstring name;
    std::wstring target;      // Rename only
    unsigned attributes = 0;  // Reset only: what it takes away, and its undo puts back

    bool operator==(const Operation& other) const {
        return kind == other.kind && step == other.step && name == other.name && target == other.target &&
               attributes == other.attributes;
    }
};

struct Plan {
    std::vector<Operation> operations;
    // Once this many operations are done, the job is finished rather than undone after a cut,
    // given that what it installs is there whole.
    size_t finishedAfter = 0;

    bool operator==(const Plan& other) const {
        return operations == other.operations && finishedAfter == other.finishedAfter;
    }
};

// What a job gives the interpreter for the operation that needs more than names: the copy into
// the file it made, with its own checks of the copy, noting in the record what it copied. It may
// be empty.
struct JobActions {
    std::function<void(platform::HeldFile& made, JournalRecord& record)> copy;
};

// The job while it runs its plan: the file it made and still holds, under the name it has now.
struct Running {
    const platform::HeldFolder& folder;
    JournalRecord& record;
    const JobActions& actions;
    platform::HeldFile made;
    std::wstring madeName;
};

// Whether each name a plan acts on is there, by its name as the plan spells it; and where the
// copy lies (empty: nowhere yet, or no longer).
struct Names {
    std::map<std::wstring, bool> there;
    std::wstring copy;
    bool operator==(const Names& other) const { return there == other.there && copy == other.copy; }
};

// What is found of one operation when a repair takes the plan back, newest first.
enum class Seen { NotDone, Done, Unclear };

struct OperationKind {
    Operation::Kind kind;
    const wchar_t* word;  // its journal line's first field
    bool hasTarget;
    // The journal is written again once it is done, with what it noted in the record.
    bool notes;
    // In the job: false when what it should have removed stays, which fails nothing.
    bool (*run)(Running& job, const Operation& op);
    // Taken back by the job that did it, when a later operation failed.
    void (*undo)(Running& job, const Operation& op);
    // Done again by a repair from the names alone; null when only the job can do it.
    void (*again)(const platform::HeldFolder& folder, const Operation& op);
    // By a repair, from the names found (updated as the undo leaves them): whether it was done.
    Seen (*seen)(const Operation& op, Names& names);
    // Taken back by a repair where seen says it was done.
    void (*back)(const platform::HeldFolder& folder, const Operation& op);
    // The names it must find before it (those not met before), and what it leaves.
    void (*needs)(const Operation& op, Names& names);
    void (*leaves)(const Operation& op, Names& names);
    // Where the file under name is once it is done: name itself unless it moves it, empty when it
    // removes it.
    std::wstring (*nameAfter)(const Operation& op, const std::wstring& name);
    // In words; source is what a copy copies.
    std::wstring (*words)(const Operation& op, const std::wstring& source);
};

const OperationKind& DefinitionOf(Operation::Kind kind);

// The journal's line of an operation ("rename|2|Tool X.exe|Tool X_old.exe"), and back: nothing when
// the line is none. Attributes are the record's, not the line's.
std::wstring EncodeOperation(const Operation& op);
std::optional<Operation> DecodeOperation(const std::wstring& line);

// The names before the plan's first operation, and after each number of them, from none to all.
std::vector<Names> CourseOf(const Plan& plan);

std::vector<std::wstring> PlanInWords(const Plan& plan, const std::wstring& source);

}  // namespace apply
