// What another program does to the program's folder, or to the user's, while a job runs: the
// folder renamed and a link put in its place at any change, and every change in the user's folder
// held for a moment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apply/jobs/crash_repair.h"
#include "apply/jobs/outcome.h"
#include "apply/jobs/upgrade.h"
#include "apply/records/journal.h"
#include "platform/os/error_numbers.h"
#include "platform/os/paths.h"
#include "platform/os/text.h"
#include "support/disk.h"
#include "support/faults.h"
#include "support/links.h"
#include "support/temp_folder.h"
#include "support/time_seams.h"
#include "support/jobs.h"

using testing_support::Files;
using testing_support::Program;
using testing_support::ReadContent;
using testing_support::TempFolder;

namespace {

#ifdef _WIN32
// On real files, the first change, the middle one and the last: the native build swaps at each.
constexpr bool kEveryChange = false;
#else
constexpr bool kEveryChange = true;
#endif

std::string Names(const Files& files) {
    std::string names;
    for (const auto& file : files) names += platform::ToUtf8(file.first) + " ";
    return names;
}

// The files of folder but its lock: Wine removes a file held for removal by the name it was opened
// under, so a lock of a job whose folder moved stays behind, to be taken over by the next.
Files Listed(const std::wstring& folder) {
    Files files;
    for (const std::wstring& name : testing_support::ListNames(platform::WithTrailingSlash(folder)))
        if (!apply::IsLockName(name)) files[name] = ReadContent(folder + L"\\" + name);
    return files;
}

// A program "Tool X" with its backup in root\Tool X, another with files of the same names in
// root\other, and an upgrade.
struct Swap {
    explicit Swap(bool upgrade) : upgrade(upgrade) {
        for (const std::wstring& folder : {mine, other}) {
            testing_support::WriteContent(folder + L"\\Tool X.exe", Program(folder == mine ? "v2" : "other v2"));
            testing_support::WriteContent(folder + L"\\Tool X_old.exe", Program(folder == mine ? "v1" : "other v1"));
        }
        upgrades.Write(L"Tool_X(3.0).zup", Program("v3"));
    }
    apply::Outcome Run() const {
        return testing_support::RunJobOn(upgrade, platform::WithTrailingSlash(mine), L"Tool X",
                                         upgrades / L"Tool_X(3.0).zup", user.Path());
    }
    Files After() const {
        return upgrade ? Files{{L"Tool X.exe", Program("v3")}, {L"Tool X_old.exe", Program("v2")}}
                       : Files{{L"Tool X.exe", Program("v1")}, {L"Tool X01.23.10.exe", Program("v2")}};
    }

    bool upgrade;
    TempFolder root, upgrades, user;
    const std::wstring mine = platform::WithoutTrailingSlash(root.MakeFolder(L"Tool X")), moved = root / L"moved",
                       other = platform::WithoutTrailingSlash(root.MakeFolder(L"other"));
};

}  // namespace

// The program's folder renamed at any change of a job, and a link to another folder with files of
// the same names put in its place: the other folder is never touched, and the job's own folder
// holds its files as before or as after, once the next job there has read its journal.
TEST(FolderSwap, AtEveryChangeOfAJobTheOtherFolderIsUntouched) {
    const testing_support::FixedDate date{{2010, 1, 23, 9, 12}};
    const testing_support::Pauses pauses;
    for (const bool upgrade : {true, false}) {
        int count = 0;
        {
            const Swap counted(upgrade);
            const testing_support::FailNthChange counter;
            ASSERT_EQ(counted.Run().kind, apply::Outcome::Kind::Done);
            count = counter.Count();
        }
        for (int n = 1; n <= count; ++n) {
            if (!kEveryChange && n != 1 && n != (count + 1) / 2 && n != count) continue;
            SCOPED_TRACE(std::string(upgrade ? "upgrade" : "downgrade") + ", swapped at change " + std::to_string(n) +
                         " of " + std::to_string(count));
            const Swap job(upgrade);
            const Files otherBefore = Listed(job.other), mineBefore = Listed(job.mine);
            testing_support::Links links;
            bool swapped = false;
            {
                const testing_support::ActAt swap(n, [&](const platform::FileChange&) {
                    swapped = testing_support::MoveOnDisk(job.mine, job.moved) && links.To(job.mine, job.other);
                });
                job.Run();
                ASSERT_TRUE(swap.Acted());
            }
            ASSERT_TRUE(swapped);
            EXPECT_TRUE(Listed(job.other) == otherBefore) << Names(Listed(job.other));
            links.RemoveAll();
            apply::RepairBeforeJob(platform::HeldFolder(platform::WithTrailingSlash(job.moved)), L"Tool X.exe",
                                   job.user.Path());
            const Files left = Listed(job.moved);
            EXPECT_TRUE(left == mineBefore || left == job.After()) << Names(left);
        }
    }
}

// However many changes meet a brief lock, one job waits 10 s for them in all: here every change
// in the user's folder (the pointer, written at each note of the journal, and removed) is held.
TEST(Patience, OneJobWaitsTenSecondsInAll) {
    const Swap job(true);
    const std::wstring& user = job.user.Path();
    const testing_support::Pauses pauses;
    int held = 0;
    apply::Outcome outcome;
    {
        const testing_support::FailChangesWhere locked(
            [&](const platform::FileChange& change) {
                const bool in = change.path.compare(0, user.size(), user) == 0;
                held += in;
                return in;
            },
            platform::kSharingViolation);
        outcome = job.Run();
    }
    EXPECT_EQ(outcome.kind, apply::Outcome::Kind::Done) << platform::ToUtf8(outcome.reason);
    EXPECT_EQ(pauses.Total(), 10000ul);
    EXPECT_GT(held, 14) << "more than one change met the lock";
    EXPECT_EQ(Listed(job.mine), job.After());
}
