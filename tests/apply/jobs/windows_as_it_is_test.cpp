// What Windows does and Wine by itself does not: a program that runs, a file another program
// holds, a scanner's brief lock, a folder the user may not change. Each is shown for real where
// Wine can (another process, an unchangeable folder) and through the fault layer where only
// Windows would.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apply/records/journal.h"
#include "apply/jobs/outcome.h"
#include "platform/os/error_numbers.h"
#include "platform/os/text.h"
#include "support/journals.h"
#include "support/faults.h"
#include "support/jobs.h"
#include "support/time_seams.h"
#include "support/temp_folder.h"

using testing_support::Program;
using testing_support::Contents;
using testing_support::TempFolder;
using testing_support::WindowsAsItIs;
using Kind = apply::Outcome::Kind;
using testing_support::Files;

#ifdef _WIN32
#include "support/other_process.h"
using testing_support::OtherProcess;
#endif

namespace {

#ifdef _WIN32
// A process of the test's own, held until the row is done with it.
std::shared_ptr<void> Held(OtherProcess process) { return std::make_shared<OtherProcess>(std::move(process)); }
#endif

// A program "B" with a backup, and an upgrade for it; the job is an upgrade or a downgrade.
class Job {
public:
    explicit Job(bool upgrade) : upgrade_(upgrade) {
        program.Write(L"B.exe", Program("v2"));
        program.Write(L"B_old.exe", Program("v1"));
        upgrades.Write(L"B(3.0).zup", Program("v3"));
    }
    apply::Outcome Run() const {
        return testing_support::RunJobOn(upgrade_, program.Path(), L"B", upgrades / L"B(3.0).zup", user.Path());
    }
    // What the job makes of the folder when it is done.
    Files Done() const {
        return upgrade_ ? Files{{L"B.exe", Program("v3")}, {L"B_old.exe", Program("v2")}}
                        : Files{{L"B.exe", Program("v1")}, {L"B01.23.10.exe", Program("v2")}};
    }
    bool NothingPending() const { return testing_support::PointerFiles(user.Path()).empty(); }
    const char* Name() const { return upgrade_ ? "upgrade" : "downgrade"; }

    TempFolder program, upgrades, user;

private:
    bool upgrade_;
};

class WindowsAsItIsTest : public testing::TestWithParam<bool> {
protected:
    testing_support::FixedDate date{{2010, 1, 23, 9, 12}};
};

TEST_P(WindowsAsItIsTest, AProgramInUseOrAFolderWithoutRightsIsRefusedBeforeAnyChange) {
    struct Case {
        const char* what;
        // Sets the obstacle up, for the fault layer or as another process; returns that process.
        std::function<std::shared_ptr<void>(Job&, WindowsAsItIs&)> arrange;
        Kind kind;
        std::wstring words;  // "<program>" and "<folder>" stand for their paths
    } cases[] = {
        {"the program runs, as the fault layer has it: it could be renamed",
         [](Job& job, WindowsAsItIs& windows) -> std::shared_ptr<void> {
             windows.Running(job.program / L"B.exe");
             return nullptr;
         },
         Kind::InUse, L"<program> is in use. Close it, then press OK again. Nothing was changed."},
#ifdef _WIN32
        {"the program runs, for real",
         [](Job& job, WindowsAsItIs&) { return Held(OtherProcess::Running(job.program / L"B.exe")); },
         Kind::InUse, L"<program> is in use. Close it, then press OK again. Nothing was changed."},
        {"another program keeps it open",
         [](Job& job, WindowsAsItIs&) { return Held(OtherProcess::Holding(job.program / L"B.exe")); },
         Kind::InUse, L"<program> is in use. Close it, then press OK again. Nothing was changed."},
#endif
        {"the user may not change the program's folder, as the fault layer has it",
         [](Job& job, WindowsAsItIs& windows) -> std::shared_ptr<void> {
             windows.NoRights(job.program.Path());
             return nullptr;
         },
         Kind::NeedsRights,
         L"Changing <folder> needs administrator rights. Start Brevlo Upgrade Manager with Run as administrator, then "
         L"try again. Nothing was changed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Job job(GetParam());
        testing_support::Pauses pauses;
        apply::Outcome outcome;
        Files before;
        {
            WindowsAsItIs windows;
            const std::shared_ptr<void> other = c.arrange(job, windows);
            before = Contents(job.program);
            outcome = job.Run();
        }
        std::wstring words = c.words;
        const std::wstring program = job.program / L"B.exe", folder = job.program.Path();
        for (const auto& stand : {std::make_pair(std::wstring(L"<program>"), program),
                                  std::make_pair(std::wstring(L"<folder>"), folder.substr(0, folder.size() - 1))})
            if (words.find(stand.first) != std::wstring::npos) words.replace(words.find(stand.first), stand.first.size(), stand.second);
        EXPECT_EQ(outcome.kind, c.kind) << job.Name();
        EXPECT_EQ(platform::ToUtf8(outcome.words), platform::ToUtf8(words)) << job.Name();
        EXPECT_EQ(Contents(job.program), before) << job.Name() << ": nothing changed, no file of ours left";
        EXPECT_TRUE(job.NothingPending()) << job.Name();
        EXPECT_TRUE(pauses.Each().empty()) << job.Name() << ": nothing waited for";
    }
}

#ifdef _WIN32
// A folder made unchangeable from the host, as no rights make it on Windows: the program file
// itself may still be opened for writing, only no file may be made, renamed or removed there.
TEST_P(WindowsAsItIsTest, AFolderThatCannotBeChangedForRealNeedsAdministratorRights) {
    Job job(GetParam());
    const Files before = Contents(job.program);
    apply::Outcome outcome;
    {
        const testing_support::UnchangeableFolder unchangeable(job.program.Path());
        if (!unchangeable.Made()) GTEST_SKIP() << unchangeable.kWhyNot;
        outcome = job.Run();
    }
    EXPECT_EQ(outcome.kind, Kind::NeedsRights) << platform::ToUtf8(outcome.words + outcome.reason);
    EXPECT_EQ(Contents(job.program), before);
    EXPECT_TRUE(job.NothingPending());
}
#endif

TEST_P(WindowsAsItIsTest, ABriefLockIsWaitedOutAndALockThatStaysFailsWithNothingChanged) {
    struct Case {
        const char* what;
        std::function<std::shared_ptr<void>(Job&, WindowsAsItIs&)> arrange;
        bool letGoAfterAMoment;  // the holder lets go once the pauses come to 1.5 s
        bool done;
        std::wstring tries;
        std::vector<unsigned long> pauses;  // empty: not checked one by one
    } cases[] = {
        {"a scanner holds the backup for its first three tries",
         [](Job& job, WindowsAsItIs& windows) -> std::shared_ptr<void> {
             windows.Scanned(job.program / L"B_old.exe", 3);
             return nullptr;
         },
         false, true, L"opening B_old.exe needed 4 tries", {100, 200, 400}},
        {"a scanner that says access denied, in a folder the job has made its lock in",
         [](Job& job, WindowsAsItIs& windows) -> std::shared_ptr<void> {
             windows.Scanned(job.program / L"B_old.exe", 2, platform::kAccessDenied);
             return nullptr;
         },
         false, true, L"opening B_old.exe needed 3 tries", {100, 200}},
        {"a scanner holds the journal as the job removes it, for its first two tries",
         [](Job& job, WindowsAsItIs& windows) -> std::shared_ptr<void> {
             windows.Scanned(job.program / apply::JournalName(L"B.exe"), 2);
             return nullptr;
         },
         false, true, L"removing " + apply::JournalName(L"B.exe") + L" needed 3 tries", {100, 200}},
        {"a scanner that never lets go",
         [](Job& job, WindowsAsItIs& windows) -> std::shared_ptr<void> {
             windows.Scanned(job.program / L"B_old.exe", 1000);
             return nullptr;
         },
         false, false, L"opening B_old.exe needed 14 tries",
         {100, 200, 400, 800, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 500}},
#ifdef _WIN32
        {"another program holds the backup and lets go after 1.5 s",
         [](Job& job, WindowsAsItIs&) { return Held(OtherProcess::Holding(job.program / L"B_old.exe")); },
         true, true, L"opening B_old.exe needed 5 tries", {100, 200, 400, 800}},
        {"another program holds the backup and never lets go",
         [](Job& job, WindowsAsItIs&) { return Held(OtherProcess::Holding(job.program / L"B_old.exe")); },
         false, false, L"opening B_old.exe needed 14 tries", {}},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Job job(GetParam());
        const Files before = Contents(job.program);
        testing_support::Pauses pauses;
        apply::Outcome outcome;
        {
            WindowsAsItIs windows;
            std::shared_ptr<void> other = c.arrange(job, windows);
            if (c.letGoAfterAMoment)
                pauses.onPause = [&](unsigned long total) {
                    if (total >= 1500) other.reset();
                };
            outcome = job.Run();
        }
        // A file held for good is in use, and the job may be tried again later.
        EXPECT_EQ(outcome.kind, c.done ? Kind::Done : Kind::InUse) << job.Name() << ": " << platform::ToUtf8(outcome.reason);
        EXPECT_EQ(platform::ToUtf8(outcome.tries), platform::ToUtf8(c.tries)) << job.Name();
        EXPECT_NE(apply::HistoryReason(outcome).find(c.tries), std::wstring::npos)
            << job.Name() << ": the history line says how many tries";
        if (!c.pauses.empty()) {
            EXPECT_EQ(pauses.Each(), c.pauses) << job.Name();
        }
        EXPECT_EQ(Contents(job.program), c.done ? job.Done() : before) << job.Name();
        if (!c.done) {
            EXPECT_EQ(pauses.Total(), 10000ul) << job.Name() << ": 10 s in all before it fails";
            EXPECT_EQ(platform::ToUtf8(outcome.words),
                      platform::ToUtf8(job.program / L"B_old.exe" +
                                       L" is in use. Close it, then press OK again. Nothing was changed."))
                << job.Name();
        }
        EXPECT_TRUE(job.NothingPending()) << job.Name();
    }
}

INSTANTIATE_TEST_SUITE_P(Jobs, WindowsAsItIsTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Upgrade" : "Downgrade"; });

}  // namespace
