// The kinds of job, each described once: its name, the rules of the names it gives its roles, the
// plan it builds from them (and the plan each earlier version built, frozen), its words, and what
// a repair must check before it installs what the job would have. The journal, the repair, the
// command line and the window ask a kind; none of them knows one by its name.
#pragma once

#include <string>
#include <vector>

#include "apply/records/journal.h"
#include "apply/records/records.h"
#include "platform/os/copy.h"
#include "platform/os/held_folder.h"

namespace apply {

struct Outcome;

struct JobKind {
    // In the journal, the pointer, the history and the command line's JSON.
    const wchar_t* name;
    // "An upgrade of ": how the words of a repair name it.
    const wchar_t* ofProgram;
    // Today's plan from the record's names and attributes.
    Plan (*plan)(const JournalRecord& record);
    // The plan a journal of an earlier version (2 or 3) held, or implied: that version's own.
    Plan (*earlierPlan)(const JournalRecord& record);
    // Whether the record's names follow the rules of the kind's roles, and its copy's note fits.
    bool (*namesFit)(const JournalRecord& record);
    // Whether a job of the kind on the program base gives name one of its roles, in any case (its
    // own files of ours aside).
    bool (*names)(const std::wstring& base, const std::wstring& name);
    // What the user is told of a job of the kind finished after a cut.
    std::wstring (*finished)(const JournalRecord& record);
    // The job's own checks of copy, in folder, before a repair gives it the program's name;
    // throws Refusal. Null for a kind that installs no copy.
    void (*installable)(const platform::HeldFolder& folder, const JournalRecord& record, const std::wstring& copy);
    // The command line's line for a job of the kind done.
    std::wstring (*doneLine)(const std::wstring& program, const std::wstring& keptAs);
    // The command line's option ("/upgrade"), how many files follow it (the upgrade file first,
    // then the program), and whether the options of an older or another publisher's build do.
    const wchar_t* option;
    size_t files;
    bool takesUpgradeOptions;
    // The request for those files, as a selection makes it (expectedSha256: the build a downgrade
    // is asked to put back, which a program already that build needs no more); the program file
    // it names.
    Request (*select)(const std::vector<std::wstring>& files, bool otherPublisher, const std::string& expectedSha256);
    std::wstring (*programFile)(const Request& request);
    // Before a job another process does for a window: the kind's question put (an older build)
    // and the command line's words for the job, with the answer; nothing when the answer is no.
    std::optional<std::vector<std::wstring>> (*childWords)(const Request& request, const Confirm& confirm);
    // The job; confirm is asked of an older build, copying hears how far a copy is.
    Outcome (*run)(const Request& request, const Confirm& confirm, const platform::CopyProgress& copying);
};

extern const JobKind kUpgrade;
extern const JobKind kDowngrade;

// Every kind of job.
const std::vector<const JobKind*>& Kinds();
// Nothing for a name no kind has.
const JobKind* KindNamed(const std::wstring& name);

// The journal name in folder, read and judged: Damaged unless it is exactly what its own kind of
// job writes, by the folder's own spelling of its names, with its plan that kind's for those
// names (for an earlier version, that version's). Its kind in kind.
Found ReadJobJournal(const platform::HeldFolder& folder, const std::wstring& name, JournalRecord& record,
                     const JobKind** kind = nullptr);

}  // namespace apply
