#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apply/jobs/plan.h"
#include "platform/os/files.h"
#include "platform/os/text.h"
#include "support/temp_folder.h"

using testing_support::Exists;
using testing_support::TempFolder;

namespace {

const apply::Step kSteps[] = {apply::Step::UpgradeInPlace, apply::Step::ProgramAttributes, apply::Step::BackupRename,
                              apply::Step::OldBackup};

// Four renames of real files in folder, "f0" to "g0" and so on, each taken back by renaming it
// home; the undos say in which order they ran. The second one's file is what the journal notes.
struct Renames {
    explicit Renames(const TempFolder& folder) : held(folder.Path()), journal(held, L"P.exe", L"") {
        record.folder = folder.Path();
        record.program = L"P.exe";
        for (int i = 0; i < 4; ++i) {
            const std::wstring name = std::to_wstring(i);
            folder.Write(L"f" + name, "file " + std::to_string(i));
            const std::wstring from = L"f" + name, to = L"g" + name;
            plan.push_back({kSteps[i], [=] { held.Rename(from, to); },
                            [=] {
                                undone.push_back(i);
                                held.Rename(to, from);
                            },
                            L"g" + name,
                            i == 1 ? [](apply::JournalRecord& r) { r.staged = L"~bum00000001.tmp"; }
                                   : std::function<void(apply::JournalRecord&)>()});
        }
    }
    // "step N, left at X", or "done".
    std::string Run() {
        try {
            apply::RunPlan(plan, record, journal);
            return "done";
        } catch (const apply::JobFailure& failure) {
            return "step " + std::to_string(static_cast<int>(failure.JobStep())) + ", left at " +
                   platform::ToUtf8(failure.ProgramLeftAt());
        }
    }

    apply::Plan plan;
    std::vector<int> undone;
    apply::JournalRecord record;
    const platform::HeldFolder held;
    const apply::Journal journal;
};

}  // namespace

TEST(Plan, TheOperationThatFailsGivesItsStepAndOnlyThoseBeforeItAreTakenBackNewestFirst) {
    for (int failing = 0; failing <= 4; ++failing) {
        SCOPED_TRACE(failing == 4 ? "none fails" : "operation " + std::to_string(failing) + " fails");
        TempFolder folder;
        Renames renames(folder);
        // Its file gone: the rename fails for real.
        if (failing < 4) DeleteFileW((folder / (L"f" + std::to_wstring(failing))).c_str());
        const std::string outcome = renames.Run();
        std::vector<int> expected;
        for (int i = failing - 1; i >= 0 && failing < 4; --i) expected.push_back(i);
        EXPECT_EQ(renames.undone, expected);
        if (failing == 4) {
            EXPECT_EQ(outcome, "done");
            EXPECT_TRUE(Exists(renames.journal.Path()));  // the job removes it once it has finished
            EXPECT_EQ(renames.record.staged, L"~bum00000001.tmp");
            continue;
        }
        EXPECT_EQ(outcome, "step " + std::to_string(static_cast<int>(kSteps[failing])) + ", left at ");
        for (int i = 0; i < 4; ++i) {
            if (i != failing) {
                EXPECT_TRUE(Exists(folder / (L"f" + std::to_wstring(i)))) << i;
            }
        }
        EXPECT_FALSE(Exists(renames.journal.Path()));
    }
}

// An undo that fails stops the rest, so that the files are as a cut at that point leaves them,
// which the next start repairs: it says where the program is, and the journal stays.
TEST(Plan, AnUndoThatFailsSaysWhereTheProgramIsAndKeepsTheJournal) {
    TempFolder folder;
    Renames renames(folder);
    DeleteFileW((folder / L"f3").c_str());
    // Another file takes f1's name once it is renamed: g1 cannot go home.
    renames.plan[1].action = [&] {
        renames.held.Rename(L"f1", L"g1");
        folder.Write(L"f1", "another file");
    };
    EXPECT_EQ(renames.Run(), "step 0, left at g1");
    EXPECT_EQ(renames.undone, (std::vector<int>{2, 1}));
    EXPECT_TRUE(Exists(folder / L"g0"));
    EXPECT_TRUE(Exists(folder / L"g1"));
    EXPECT_TRUE(Exists(folder / L"f2"));
    EXPECT_TRUE(Exists(renames.journal.Path()));
}
