// Every change a job or the crash repair makes, failed in turn with each error a user meets, every
// read failed, and the power cut after each change, as either kind of disk keeps what it had:
// whatever happens, the program ends under its name as the old or the new version, with its
// backups, and nothing of ours is left once the next start has run. Built natively, over the
// in-memory disk, it sweeps everything; on real files, a case of each kind.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "apply/jobs/crash_repair.h"
#include "apply/records/journal.h"
#include "apply/jobs/outcome.h"
#include "platform/os/error_numbers.h"
#include "platform/os/files.h"
#include "platform/os/held_folder.h"
#include "platform/os/on_failure.h"
#include "platform/os/paths.h"
#include "platform/os/text.h"
#include "support/journals.h"
#include "support/faults.h"
#include "support/seams.h"
#include "support/temp_folder.h"
#include "support/jobs.h"

using testing_support::FailNthChange;
using testing_support::PowerCut;
using testing_support::Program;
using testing_support::Contents;
using testing_support::TempFolder;
using testing_support::Files;

namespace {

const unsigned long kErrors[] = {platform::kAccessDenied, platform::kSharingViolation, platform::kDiskFull,
                                 platform::kFileNotFound};
const std::wstring kDated = L"Tool X01.23.10.exe";

using Attributes = std::map<std::wstring, unsigned>;

struct Job {
    const char* name;
    bool upgrade;
    bool earlier;  // a previous backup (upgrade) or a same-day dated copy (downgrade) is there
    Files before() const {
        Files files = upgrade ? Files{{L"Tool X.exe", Program("v1")}} : Files{{L"Tool X.exe", Program("v2")}, {L"Tool X_old.exe", Program("v1")}};
        if (earlier) files[upgrade ? L"Tool X_old.exe" : kDated] = upgrade ? Program("v0") : "an earlier dated copy";
        return files;
    }
    // What the program and its backups carry before: resets take it away, and undos give it back.
    std::map<std::wstring, unsigned> attributes() const {
        const unsigned hidden = platform::kReadOnly | platform::kHidden;
        if (upgrade) return earlier ? Attributes{{L"Tool X.exe", hidden}, {L"Tool X_old.exe", platform::kReadOnly}}
                                    : Attributes{{L"Tool X.exe", hidden}};
        return Attributes{{L"Tool X.exe", hidden}, {L"Tool X_old.exe", platform::kReadOnly}};
    }
    Files after() const {
        return upgrade ? Files{{L"Tool X.exe", Program("v2")}, {L"Tool X_old.exe", Program("v1")}}
                       : Files{{L"Tool X.exe", Program("v1")}, {kDated, Program("v2")}};
    }
};

void PrintTo(const Job& job, std::ostream* os) { *os << job.name; }

const Job kJobs[] = {
    {"an upgrade with a previous backup", true, true},
    {"an upgrade without one", true, false},
    {"a downgrade with a same-day dated copy", false, true},
    {"a downgrade without one", false, false},
};

#ifdef _WIN32
// On real files, under Wine or Windows, the sweep keeps one upgrade and one downgrade, the repair's
// changes failed with one error, and of the changes (or reads) the first, the middle and the last:
// the native build sweeps them all, with every job and error, over a disk that answers as these do.
constexpr bool kEveryChange = false;
const Job kSweptJobs[] = {kJobs[0], kJobs[2]};
const unsigned long kSweptErrors[] = {platform::kAccessDenied};
#else
constexpr bool kEveryChange = true;
const auto& kSweptJobs = kJobs;
const auto& kSweptErrors = kErrors;
#endif

// The changes (or reads) of count that are disturbed in turn, counted from 1.
std::vector<int> Swept(int count) {
    std::vector<int> swept;
    for (int n = 1; n <= count; ++n)
        if (kEveryChange || n == 1 || n == (count + 1) / 2 || n == count) swept.push_back(n);
    return swept;
}

// One case: the job's folders laid out, the job run, and the start after it.
class Case {
public:
    explicit Case(const Job& job) : job_(job) {
        for (const auto& file : job.before()) program_.Write(file.first, file.second);
        const platform::HeldFolder held(program_.Path());
        for (const auto& [name, attributes] : job.attributes()) held.SetAttributes(name, attributes);
        upgrades_.Write(L"Tool_X(2.0).zup", Program("v2"));
    }
    apply::Outcome RunJob() {
        return testing_support::RunJobOn(job_.upgrade, program_.Path(), L"Tool X", upgrades_ / L"Tool_X(2.0).zup",
                                         user_.Path());
    }
    std::wstring Start() { return apply::RecoverInterruptedJobs(user_.Path()).value_or(L""); }
    // Whether the folder holds just the job's files as they were, or as the job makes them: their
    // contents, and their attributes (which the job's resets take away).
    bool AsBefore() const { return Contents(program_) == job_.before() && AttributesNow() == job_.attributes(); }
    bool AsAfter() const { return Contents(program_) == job_.after() && AttributesNow().empty(); }
    bool NothingPending() const { return testing_support::PointerFiles(user_.Path()).empty(); }
    std::string Listing() const {
        std::string names;
        const Attributes attributes = AttributesNow();
        for (const auto& file : Contents(program_)) {
            const auto set = attributes.find(file.first);
            names += platform::ToUtf8(file.first) + (set == attributes.end() ? "" : "(" + std::to_string(set->second) + ")") + " ";
        }
        return names;
    }
    // The files that are read-only, hidden or system, with those attributes.
    Attributes AttributesNow() const {
        Attributes set;
        const platform::HeldFolder held(program_.Path());
        for (const auto& file : Contents(program_))
            if (const unsigned a = held.Attributes(file.first).value_or(0) & (platform::kReadOnly | platform::kHidden | platform::kSystem))
                set[file.first] = a;
        return set;
    }

private:
    const Job& job_;
    TempFolder program_, upgrades_, user_;
};

// The job's end, and then the next start's, leave the old or the new version, never a mix; a
// job that said it was done left the new one; and when it is known which was due (finished),
// that one.
void ExpectWhole(Case& c, const apply::Outcome& outcome, std::optional<bool> finishedDue = std::nullopt) {
    const std::wstring repaired = c.Start();
    EXPECT_TRUE(c.AsBefore() || c.AsAfter()) << c.Listing() << platform::ToUtf8(repaired);
    if (finishedDue) {
        EXPECT_TRUE(*finishedDue ? c.AsAfter() : c.AsBefore()) << c.Listing() << platform::ToUtf8(repaired);
    }
    if (outcome.kind == apply::Outcome::Kind::Done) {
        EXPECT_TRUE(c.AsAfter()) << c.Listing();
    }
    if (outcome.kind == apply::Outcome::Kind::Failed && outcome.programLeftAt.empty() &&
        repaired.find(L"finished") == std::wstring::npos) {
        EXPECT_TRUE(c.AsBefore()) << c.Listing();
    }
    EXPECT_TRUE(c.NothingPending()) << platform::ToUtf8(repaired);
}

// The job's course undisturbed: how many changes it makes, and where it passes its point of no
// return, counted as the cuts count changes: the flush of the folder after the change that sets
// the program aside (an upgrade's rename of it to its backup's name, a downgrade's to its dated
// name), which a cut no longer undoes. A job cut from there on is due to be finished, before it
// undone.
struct Course {
    int changes = 0, point = 0;
};

Course CourseOf(const Job& job) {
    using Kind = platform::FileChange::Kind;
    Case c(job);
    Course course;
    bool setAside = false;
    const auto recorder = platform::FileChangeSeam().Replace([&](const platform::FileChange& change) {
        ++course.changes;
        if (change.kind == Kind::Rename && platform::EqualsNoCase(platform::NameOf(change.path), L"Tool X.exe") &&
            platform::EqualsNoCase(platform::NameOf(change.target), job.upgrade ? L"Tool X_old.exe" : kDated))
            setAside = true;
        if (setAside && !course.point && change.kind == Kind::Flush && change.path.back() == L'\\')
            course.point = course.changes;
    });
    EXPECT_EQ(c.RunJob().kind, apply::Outcome::Kind::Done);
    EXPECT_TRUE(c.AsAfter()) << c.Listing();
    EXPECT_GT(course.point, 0) << job.name << " never set the program aside";
    return course;
}

void SweepFailures(const Job& job) {
    const int count = CourseOf(job).changes;
    ASSERT_GT(count, 0);
    for (const int n : Swept(count)) {
        for (const unsigned long error : kErrors) {
            // A brief lock is tried again: once it has gone, and when it never goes.
            for (const bool forGood : {false, true}) {
                if (forGood && error != platform::kAccessDenied && error != platform::kSharingViolation) continue;
                SCOPED_TRACE(std::string(job.name) + ": change " + std::to_string(n) + " of " +
                             std::to_string(count) + " fails with " + std::to_string(error) +
                             (forGood ? ", each try again too" : ""));
                Case c(job);
                apply::Outcome outcome;
                {
                    const FailNthChange fail(n, error, forGood);
                    outcome = c.RunJob();
                }
                ExpectWhole(c, outcome);
            }
        }
    }
}

// Each read of a file's content and each listing the job makes, failed in turn, as a share that
// drops out fails them: the job fails whole, and what the next start finds is repaired.
void SweepReadFailures(const Job& job) {
    int count = 0;
    {
        Case c(job);
        const testing_support::FailNthRead counter;
        EXPECT_EQ(c.RunJob().kind, apply::Outcome::Kind::Done);
        count = counter.Count();
    }
    ASSERT_GT(count, 0);
    for (const int n : Swept(count)) {
        SCOPED_TRACE(std::string(job.name) + ": read " + std::to_string(n) + " of " + std::to_string(count) + " fails");
        Case c(job);
        apply::Outcome outcome;
        {
            const testing_support::FailNthRead fail(n, platform::kNetNameDeleted);
            outcome = c.RunJob();
        }
        ExpectWhole(c, outcome);
    }
}

// The power cut after each change of the job; then the start after it, itself disturbed by
// disturbRepair at each of its own changes, or with byReads at the first read of each file and
// listing it makes (when given), and the start after that.
void SweepPowerCuts(const Job& job, const std::function<void(int change, Case& c)>& disturbRepair = {},
                    bool byReads = false, PowerCut::Crash crash = PowerCut::Crash::CutShort) {
    const Course course = CourseOf(job);
    const int count = course.changes, point = course.point;
    for (const int n : Swept(count)) {
        const bool finishedDue = n >= point;
        const auto cutJob = [&](Case& c) {
            PowerCut cut(n, crash);
            const apply::Outcome outcome = c.RunJob();
            cut.Restart();
            return outcome;
        };
        SCOPED_TRACE(std::string(job.name) + ": the power goes after change " + std::to_string(n) + " of " +
                     std::to_string(count) + (finishedDue ? ": finishing it is due" : ": undoing it is due"));
        int repairChanges = 0;
        {
            Case c(job);
            const apply::Outcome outcome = cutJob(c);
            const FailNthChange changes;
            const testing_support::FailNthRead reads(0, 0, true);
            ExpectWhole(c, outcome, finishedDue);
            repairChanges = byReads ? reads.Count() : changes.Count();
        }
        if (!disturbRepair) continue;
        for (const int m : Swept(repairChanges)) {
            SCOPED_TRACE("and its repair is disturbed at change " + std::to_string(m));
            Case c(job);
            const apply::Outcome outcome = cutJob(c);
            disturbRepair(m, c);
            ExpectWhole(c, outcome, finishedDue);
        }
    }
}

}  // namespace

class Sweep : public testing::TestWithParam<Job> {
protected:
    testing_support::FixedDate date{{2010, 1, 23, 9, 12}};
};

TEST_P(Sweep, EveryChangeFailedWithEachError) { SweepFailures(GetParam()); }

TEST_P(Sweep, EveryReadFailed) { SweepReadFailures(GetParam()); }

TEST_P(Sweep, ThePowerCutAfterEveryChange) { SweepPowerCuts(GetParam()); }

TEST_P(Sweep, ThePowerCutAfterEveryChangeAndAgainDuringTheRepair) {
    SweepPowerCuts(GetParam(), [](int change, Case& c) {
        PowerCut cut(change);
        c.Start();
        cut.Restart();
    });
}

// The other way a disk keeps what it had: garbage for what was not flushed, and what was made
// since its folder was flushed gone.
TEST_P(Sweep, ThePowerCutAfterEveryChangeLeavingGarbage) {
    SweepPowerCuts(GetParam(), {}, false, PowerCut::Crash::Garbage);
}

TEST_P(Sweep, ThePowerCutAfterEveryChangeLeavingGarbageAndAgainDuringTheRepair) {
    SweepPowerCuts(
        GetParam(),
        [](int change, Case& c) {
            PowerCut cut(change, PowerCut::Crash::Garbage);
            c.Start();
            cut.Restart();
        },
        false, PowerCut::Crash::Garbage);
}

TEST_P(Sweep, ThePowerCutAfterEveryChangeThenARepairReadFails) {
    SweepPowerCuts(
        GetParam(),
        [](int read, Case& c) {
            const testing_support::FailNthRead fail(read, platform::kNetNameDeleted, true);
            // A listing that fails ends the start with a run-time error, as the window shows it.
            platform::SkippingFailures([&] { c.Start(); });
        },
        true);
}

// Each error in a test of its own: the cases multiply.
class RepairSweep : public testing::TestWithParam<std::tuple<Job, unsigned long>> {
protected:
    testing_support::FixedDate date{{2010, 1, 23, 9, 12}};
};

TEST_P(RepairSweep, ThePowerCutAfterEveryChangeThenARepairChangeFails) {
    const unsigned long error = std::get<1>(GetParam());
    SweepPowerCuts(std::get<0>(GetParam()), [error](int change, Case& c) {
        const FailNthChange fail(change, error);
        c.Start();
    });
}

std::string Named(const Job& job) {
    std::string name;
    for (const char* c = job.name; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    return name;
}

INSTANTIATE_TEST_SUITE_P(Jobs, Sweep, testing::ValuesIn(kSweptJobs),
                         [](const testing::TestParamInfo<Job>& info) { return Named(info.param); });
INSTANTIATE_TEST_SUITE_P(Jobs, RepairSweep,
                         testing::Combine(testing::ValuesIn(kSweptJobs), testing::ValuesIn(kSweptErrors)),
                         [](const testing::TestParamInfo<std::tuple<Job, unsigned long>>& info) {
                             return Named(std::get<0>(info.param)) + "Error" + std::to_string(std::get<1>(info.param));
                         });

// What the sweep found, each in a row of its own: a change that failed left a file of ours behind
// for good, or the program without its name.
TEST(SweepFound, EachBreachInARowOfItsOwn) {
    using Kind = platform::FileChange::Kind;
    testing_support::FixedDate date{{2010, 1, 23, 9, 12}};
    const auto named = [](const wchar_t* part) { return [part](const std::wstring& path) { return path.find(part) != std::wstring::npos; }; };
    const auto isOurs = named(L"~bum");
    const auto isJournalCopy = named(L".new.tmp");
    const auto isJournal = [](const std::wstring& path) { return path.find(L"~bum-journal-") != std::wstring::npos && path.find(L".new.tmp") == std::wstring::npos; };
    struct Row {
        const char* what;
        const Job& job;
        std::function<bool(const platform::FileChange&)> which;
        apply::Outcome::Kind outcome;
        bool after;  // the next start leaves the new version, else the old
    } rows[] = {
        {"the journal's first copy cannot be flushed: the copy stayed", kJobs[1],
         [&](const platform::FileChange& c) { return c.kind == Kind::Flush && isJournalCopy(c.path); },
         apply::Outcome::Kind::Failed, false},
        {"the staged copy cannot be written, nor removed: it stayed, its journal gone", kJobs[1],
         [&](const platform::FileChange& c) {
             return (c.kind == Kind::Write || c.kind == Kind::Delete) && isOurs(c.path) && !named(L"journal")(c.path);
         },
         apply::Outcome::Kind::Failed, false},
        {"the previous backup set aside cannot go once the upgrade is in: it stayed", kJobs[0],
         [&](const platform::FileChange& c) { return c.kind == Kind::Delete && isOurs(c.path) && !named(L"journal")(c.path); },
         apply::Outcome::Kind::Done, true},
        {"the journal cannot go: its pointer went first, and no start found it", kJobs[2],
         [&](const platform::FileChange& c) { return c.kind == Kind::Delete && isJournal(c.path); },
         apply::Outcome::Kind::Done, true},
    };
    for (const Row& row : rows) {
        Case c(row.job);
        apply::Outcome outcome;
        {
            const testing_support::FailChangesWhere fail(row.which, platform::kAccessDenied);
            outcome = c.RunJob();
        }
        EXPECT_EQ(outcome.kind, row.outcome) << row.what;
        c.Start();
        EXPECT_TRUE(row.after ? c.AsAfter() : c.AsBefore()) << row.what << ": " << c.Listing();
        EXPECT_TRUE(c.NothingPending()) << row.what;
    }
}
