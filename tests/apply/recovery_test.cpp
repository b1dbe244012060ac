/*
 * Checks what the next start does with a job that was cut off partway. The tests put a program
 * folder and a journal into the state such a cut leaves, call RecoverInterruptedJob, then compare
 * its message, the files in the folder and whether a journal remains. Upgrades and downgrades are
 * tables of Cut rows that go through Check, Run and LayOut. The other tests call LayOut or Run
 * themselves, or run a whole job. The files and the journal must both be in place before the
 * recovery starts, because it decides from the two together.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <thread>
#include <iterator>
#include <map>

#include "apply/journal.h"
#include "apply/recovery.h"
#include "apply/sha256.h"
#include "apply/upgrade.h"
#include "platform/failure.h"
#include "platform/handles.h"
#include "platform/program_lock.h"
#include "platform/text.h"
#include "support/temp_folder.h"

using testing_support::ListNames;
using testing_support::ReadContent;
using testing_support::TempFolder;
using Files = std::map<std::wstring, std::string>;

namespace {

// A job sets the old backup or an earlier dated copy aside as kAside until it ends. kStaged is the
// upgrade's copy before it takes the program's name; a downgrade's journal has the dated name in
// that field instead.
const std::wstring kStaged = L"~bum00000001.tmp", kAside = L"~bum00000002.tmp";

// The folder's files with their contents.
Files Contents(const TempFolder& folder) {
    // Comparing whole maps also catches files that should have gone, such as a forgotten kStaged,
    // and the order of the listing does not matter.
    Files files;
    for (const std::wstring& name : ListNames(folder.Path())) files[name] = ReadContent(folder / name);
    return files;
}

// One row of a table: LayOut turns the first fields into files and a journal, and Check compares
// the last two with the result. Tests that call LayOut or Run directly leave `after` and `outcome`
// empty and state their expectations themselves.
struct Cut {
    const char* where;
    Files before;       // the files as the job left them
    bool stagedHashed;  // the journal has the staged copy's size and hash
    bool aside;         // the journal names a set-aside file
    Files after;        // the files once the next start has run
    std::wstring outcome;  // the message after "... was interrupted on ... at ...."
};

class RecoveryTest : public testing::Test {
protected:
    // Lays out the files and the journal as the job had them when it was cut, and runs the start.
    std::wstring Run(const TempFolder& program, const wchar_t* operation, const std::wstring& staged, const Cut& cut,
                     const std::string& stagedContent) {
        LayOut(program, operation, staged, cut, stagedContent);
        // A start with nothing to report gives std::nullopt; the placeholder makes that show up as
        // a readable mismatch instead of an exception.
        return apply::RecoverInterruptedJob(journal.Path()).value_or(L"<nothing>");
    }
    void LayOut(const TempFolder& program, const wchar_t* operation, const std::wstring& staged, const Cut& cut,
                const std::string& stagedContent) {
        for (const auto& file : cut.before) program.Write(file.first, file.second);
        apply::JournalRecord record{operation, L"01.23.10", L"09:12", program.Path(), L"Tool X.exe",
                                    L"Tool X_old.exe", staged, cut.aside ? kAside : L"", L"", L""};
        // The size and hash come from stagedContent, what the copy should hold, and not from the
        // file in cut.before. That is how a row gets a damaged copy: "version 9" on disk against a
        // record of "version 2" has the same 9 bytes in length, so only the hash tells them apart.
        if (cut.stagedHashed) {
            record.stagedSize = std::to_wstring(stagedContent.size());
            record.stagedSha256 = platform::FromUtf8(apply::Sha256Of(stagedContent));
        }
        apply::Journal(journal.Path()).Write(record);
    }
    bool JournalLeft() { return !apply::Journal(journal.Path()).Files().empty(); }
    // Runs each cut in a program folder of its own and checks the message, the files and that
    // the journal is gone.
    void Check(const wchar_t* operation, const wchar_t* job, const std::wstring& staged, const Cut* cuts, size_t count,
               const std::string& stagedContent) {
        for (size_t i = 0; i < count; ++i) {
            const Cut& cut = cuts[i];
            // The program folder is new for each row, but the journal folder is shared by all rows
            // of a test. A row that left its journal behind would disturb the next one, so the
            // check that it is gone also keeps the rows independent.
            TempFolder program;
            const std::wstring message = Run(program, operation, staged, cut, stagedContent);
            EXPECT_EQ(message, job + program.Path() + L"Tool X.exe was interrupted on 01.23.10 at 09:12. " + cut.outcome)
                << cut.where;
            EXPECT_EQ(Contents(program), cut.after) << cut.where;
            EXPECT_FALSE(JournalLeft()) << cut.where;
        }
    }

    TempFolder journal;
};

}  // namespace

TEST_F(RecoveryTest, AnUpgradeCutAnywhereIsFinishedOrUndone) {
    // v0 is the backup from before the job, v1 the installed program and v2 the upgrade.
    const std::string v0 = "version 0", v1 = "version 1", v2 = "version 2";
    const std::wstring undone = L"It has been undone: Tool X.exe is as it was before.";
    const std::wstring finished = L"It has been finished: Tool X.exe is the new version, and Tool X_old.exe the previous one.";
    // The rows follow the job's steps. While Tool X.exe still has its name the job is undone, even
    // with a whole staged copy. Once it has become the backup, a staged copy that matches the hash
    // finishes the job: {old: v1, aside: v0, staged: v2} ends as {exe: v2, old: v1}. If the copy
    // does not match, v1 and v0 go back to their names. In the last row neither program nor backup
    // is there, so the files stay as they are, yet the journal still goes.
    const Cut cuts[] = {
        {"before staging", {{L"Tool X.exe", v1}, {L"Tool X_old.exe", v0}}, false, true,
         {{L"Tool X.exe", v1}, {L"Tool X_old.exe", v0}}, undone},
        {"mid-copy", {{L"Tool X.exe", v1}, {L"Tool X_old.exe", v0}, {kStaged, "vers"}}, false, true,
         {{L"Tool X.exe", v1}, {L"Tool X_old.exe", v0}}, undone},
        {"after the flush", {{L"Tool X.exe", v1}, {L"Tool X_old.exe", v0}, {kStaged, v2}}, true, true,
         {{L"Tool X.exe", v1}, {L"Tool X_old.exe", v0}}, undone},
        {"after the old backup went", {{L"Tool X.exe", v1}, {kAside, v0}, {kStaged, v2}}, true, true,
         {{L"Tool X.exe", v1}, {L"Tool X_old.exe", v0}}, undone},
        {"after the program became the backup", {{L"Tool X_old.exe", v1}, {kAside, v0}, {kStaged, v2}}, true, true,
         {{L"Tool X.exe", v2}, {L"Tool X_old.exe", v1}}, finished},
        {"after the program became the backup, the staged copy damaged since",
         {{L"Tool X_old.exe", v1}, {kAside, v0}, {kStaged, "version 9"}}, true, true,
         {{L"Tool X.exe", v1}, {L"Tool X_old.exe", v0}}, undone},
        {"after the staged copy took its name", {{L"Tool X.exe", v2}, {L"Tool X_old.exe", v1}, {kAside, v0}}, true,
         true, {{L"Tool X.exe", v2}, {L"Tool X_old.exe", v1}}, finished},
        {"after the staged copy took its name, no old backup", {{L"Tool X.exe", v2}, {L"Tool X_old.exe", v1}}, true,
         false, {{L"Tool X.exe", v2}, {L"Tool X_old.exe", v1}}, finished},
        {"files moved by the user since", {{kStaged, v2}}, true, false, {{kStaged, v2}},
         L"Its files have changed since (Tool X.exe is missing, Tool X_old.exe is missing, " + kStaged +
             L" is there), so nothing was changed."},
    };
    Check(L"upgrade", L"An upgrade of ", kStaged, cuts, std::size(cuts), v2);
}

TEST_F(RecoveryTest, ADowngradeCutAnywhereIsFinishedOrUndone) {
    const std::string v1 = "version 1", v2 = "version 2", earlier = "earlier dated copy";
    // The base name followed by the date that LayOut writes into the journal. The two must agree,
    // as this is the name the job gives the replaced program.
    const std::wstring dated = L"Tool X01.23.10.exe";
    const std::wstring undone = L"It has been undone: Tool X.exe is as it was before.";
    const std::wstring finished =
        L"It has been finished: Tool X.exe is the previous version, and " + dated + L" the one it replaced.";
    // Here too the rename of the program decides. With v2 under the dated name and v1 still the
    // backup, v1 takes the program's name and the earlier dated copy is dropped. If the backup has
    // gone, v2 returns to Tool X.exe and the earlier copy gets its dated name back.
    const Cut cuts[] = {
        {"before any change", {{L"Tool X.exe", v2}, {L"Tool X_old.exe", v1}, {dated, earlier}}, false, true,
         {{L"Tool X.exe", v2}, {L"Tool X_old.exe", v1}, {dated, earlier}}, undone},
        {"after the earlier dated copy went", {{L"Tool X.exe", v2}, {L"Tool X_old.exe", v1}, {kAside, earlier}}, false,
         true, {{L"Tool X.exe", v2}, {L"Tool X_old.exe", v1}, {dated, earlier}}, undone},
        {"between the renames", {{dated, v2}, {L"Tool X_old.exe", v1}, {kAside, earlier}}, false, true,
         {{L"Tool X.exe", v1}, {dated, v2}}, finished},
        {"after both renames", {{L"Tool X.exe", v1}, {dated, v2}, {kAside, earlier}}, false, true,
         {{L"Tool X.exe", v1}, {dated, v2}}, finished},
        {"between the renames, the backup gone since", {{dated, v2}, {kAside, earlier}}, false, true,
         {{L"Tool X.exe", v2}, {dated, earlier}}, undone},
    };
    // A downgrade stages no copy, so no row has a hash and the content can be empty.
    Check(L"downgrade", L"A downgrade of ", dated, cuts, std::size(cuts), "");
}

TEST_F(RecoveryTest, ADamagedJournalIsReportedAndNeverActedOn) {
    struct Case {
        const char* what;
        // Takes the whole text of a good journal and returns what is written in its place.
        std::function<std::string(std::string)> damage;
    } cases[] = {
        {"cut short", [](std::string text) { return text.substr(0, text.size() / 2); }},
        {"changed by hand",
         [](std::string text) {
             // Both names are 10 characters long, so the journal keeps its length and only its
             // content gives the change away. Were the name not found, replace would throw and the
             // test would fail.
             text.replace(text.find("Tool X.exe"), 10, "Other.exe ");
             return text;
         }},
        {"empty", [](std::string) { return std::string(); }},
    };
    for (const Case& c : cases) {
        TempFolder program;
        // With a good journal this upgrade would be finished: the program is the backup and the
        // staged copy matches its hash. Unchanged files therefore show that the damaged record was
        // not followed.
        const Cut cut{"", {{L"Tool X_old.exe", "version 1"}, {kStaged, "version 2"}}, true, false, {}, L""};
        LayOut(program, L"upgrade", kStaged, cut, "version 2");
        const auto files = apply::Journal(journal.Path()).Files();
        // files[0] is used from here on, so the test must stop if there is no journal or more than
        // one.
        ASSERT_EQ(files.size(), 1u);
        testing_support::WriteContent(files[0], c.damage(ReadContent(files[0])));
        EXPECT_EQ(apply::RecoverInterruptedJob(journal.Path()),
                  L"A record of an interrupted upgrade or downgrade was found, but it is damaged, so nothing was "
                  L"done with it: " +
                      files[0])
            << c.what;
        EXPECT_EQ(Contents(program), cut.before) << c.what;
        // A damaged record is reported once and then removed, which also leaves the folder empty
        // for the next case.
        EXPECT_FALSE(JournalLeft()) << c.what;
    }
}

TEST_F(RecoveryTest, ARepairThatFailsSaysWhyAndIsTriedAgainAtTheNextStart) {
    TempFolder program;
    // The staged copy is not listed here because the test writes it itself, before it opens the
    // handle that would block a later write.
    const Cut cut{"", {{L"Tool X_old.exe", "version 1"}}, true, false, {}, L""};
    {
        // The staged copy is held open: it cannot take the program's name.
        const std::wstring staged = program / kStaged;
        testing_support::WriteContent(staged, "version 2");
        // Sharing only reads lets the recovery read and hash the copy, but a rename needs delete
        // access, which this handle refuses with a sharing violation.
        platform::FileHandle held = platform::OwnFile(
            CreateFileW(staged.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held);
        const std::wstring message = Run(program, L"upgrade", kStaged, cut, "version 2");
        EXPECT_EQ(message, L"An upgrade of " + program.Path() +
                               L"Tool X.exe was interrupted on 01.23.10 at 09:12. It could not be repaired: " +
                               platform::DescribeError(ERROR_SHARING_VIOLATION) +
                               L" It will be tried again at the next start.");
        EXPECT_TRUE(JournalLeft());
    }
    // The handle was closed at the end of the block above, so the same journal now leads to a
    // finished upgrade.
    EXPECT_EQ(apply::RecoverInterruptedJob(journal.Path()),
              L"An upgrade of " + program.Path() +
                  L"Tool X.exe was interrupted on 01.23.10 at 09:12. It has been finished: Tool X.exe is the new "
                  L"version, and Tool X_old.exe the previous one.");
    EXPECT_EQ(Contents(program), (Files{{L"Tool X.exe", "version 2"}, {L"Tool X_old.exe", "version 1"}}));
    EXPECT_FALSE(JournalLeft());
}

// Two instances: the journal of a job the other one is running now is no interrupted job.
TEST_F(RecoveryTest, AJobAnotherInstanceIsRunningIsLeftAlone) {
    TempFolder program;
    // Without the lock this state would be finished, so a recovery that ignored the lock would
    // change the files.
    const Cut cut{"", {{L"Tool X_old.exe", "version 1"}, {kStaged, "version 2"}}, true, false, {}, L""};
    LayOut(program, L"upgrade", kStaged, cut, "version 2");
    // `held` tells the test that the lock is taken; `done` keeps the other thread, and with it the
    // lock, alive until the checks are over.
    std::promise<void> held, done;
    std::thread other([&] {
        // The lock is for the same full path that the journal's folder and program name give.
        platform::ProgramLock lock(program / L"Tool X.exe");
        ASSERT_TRUE(lock.Acquire(0));
        held.set_value();
        done.get_future().wait();
    });
    held.get_future().wait();
    EXPECT_EQ(apply::RecoverInterruptedJob(journal.Path()), std::nullopt);
    EXPECT_EQ(Contents(program), cut.before);
    EXPECT_TRUE(JournalLeft());
    // This has to come before join, which would otherwise wait forever. The checks above are
    // EXPECTs so that a failed one still gets here: leaving with the thread unjoined would end the
    // whole test process.
    done.set_value();
    other.join();
}

// A job that ends, well or rolled back, leaves no journal behind, and the next start has nothing
// to say.
TEST_F(RecoveryTest, AJobThatEndsLeavesNoJournal) {
    // The second round has no upgrade file, so Upgrade throws a Failure and the rolled-back ending
    // is covered as well.
    for (const bool upgradeThere : {true, false}) {
        TempFolder program, upgrades;
        program.Write(L"Tool X.exe", "version 1");
        if (upgradeThere) upgrades.Write(L"Tool_X.zup", testing_support::Program("version 2"));
        const TempFolder journalFolder;
        try {
            apply::Upgrade({program.Path(), L"Tool X", upgrades / L"Tool_X.zup", L"", journalFolder / L"Brevlo\\"});
        } catch (const platform::Failure&) {
            EXPECT_FALSE(upgradeThere);
        }
        EXPECT_TRUE(apply::Journal(journalFolder / L"Brevlo\\").Files().empty()) << upgradeThere;
        EXPECT_EQ(apply::RecoverInterruptedJob(journalFolder / L"Brevlo\\"), std::nullopt) << upgradeThere;
    }
}
