#ifdef _WIN32
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <thread>
#include <iterator>
#include <map>
#include <memory>
#include <optional>

#include "apply/jobs/crash_repair.h"
#include "apply/jobs/kinds.h"
#include "apply/jobs/outcome.h"
#include "apply/records/journal.h"
#include "platform/os/sha256.h"
#include "apply/jobs/upgrade.h"
#include "platform/os/error_numbers.h"
#include "platform/os/failure.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/os/program_lock.h"
#include "platform/os/text.h"
#include "support/disk.h"
#include "support/faults.h"
#include "support/journals.h"
#include "support/links.h"
#include "support/rows.h"
#ifdef _WIN32
#include "support/signing.h"
#endif
#include "support/temp_folder.h"

using testing_support::JournalLeft;
using testing_support::ListNames;
using testing_support::ReadContent;
using testing_support::Contents;
using testing_support::TempFolder;
using testing_support::Files;
using testing_support::Program;

namespace {

const std::wstring kStaged = L"~bum00000001.tmp", kAside = L"~bum00000002.tmp";
const std::wstring kDamaged =
    L"A record of an interrupted upgrade or downgrade was found, but it is damaged, so nothing was done with it: ";

// The folder's files with their contents.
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
    // Lays out the files and the journal as the job had them when it was cut, and runs the
    // start (or, viaJob, the repair the next job on the program runs first, with no pointer).
    std::wstring Run(const TempFolder& program, const wchar_t* operation, const std::wstring& staged, const Cut& cut,
                     const std::string& stagedContent, bool viaJob = false, int version = apply::kJournalVersion) {
        LayOut(program, operation, staged, cut, stagedContent, version);
        if (!viaJob) return apply::RecoverInterruptedJobs(user.Path()).value_or(L"<nothing>");
        for (const std::wstring& pointer : testing_support::PointerFiles(user.Path())) testing_support::DropFile(pointer);
        return apply::RepairBeforeJob(platform::HeldFolder(program.Path()), L"Tool X.exe", user.Path()).said.value_or(L"<nothing>");
    }
    // The journal as the job of version wrote it.
    void LayOut(const TempFolder& program, const wchar_t* operation, const std::wstring& staged, const Cut& cut,
                const std::string& stagedContent, int version = apply::kJournalVersion) {
        for (const auto& file : cut.before) program.Write(file.first, file.second);
        apply::JournalRecord record{operation, L"01.23.10", L"09:12", program.Path(), L"Tool X.exe",
                                    L"Tool X_old.exe", staged, cut.aside ? kAside : L"", L"", L"", {}};
        if (cut.stagedHashed) {
            record.stagedSize = std::to_wstring(stagedContent.size());
            record.stagedSha256 = platform::FromUtf8(platform::Sha256Of(stagedContent));
        }
        if (version == apply::kJournalVersion)
            testing_support::WriteJournal(record, user.Path());
        else
            testing_support::WriteEarlierJournal(record, version, user.Path());
    }
    bool Left(const TempFolder& program) { return JournalLeft(program.Path(), L"Tool X.exe", user.Path()); }
    // Runs each cut in a program folder of its own, from the start and from the next job, with
    // the journal as today's job and each earlier version's wrote it, and checks the message, the
    // files, that the journal and its pointer are gone, and the repair's line in the history.
    void Check(const wchar_t* operation, const wchar_t* job, const std::wstring& staged, const Cut* cuts, size_t count,
               const std::string& stagedContent) {
        for (const auto& [viaJob, version] : {std::pair{false, apply::kJournalVersion}, std::pair{true, apply::kJournalVersion},
                                              std::pair{false, 3}, std::pair{false, 2}}) {
            for (size_t i = 0; i < count; ++i) {
                if (!testing_support::SampledHere(i, count)) continue;
                const Cut& cut = cuts[i];
                const std::string where = std::string(cut.where) + (viaJob ? ", at the next job" : ", at start") +
                                          ", version " + std::to_string(version);
                TempFolder program;
                const std::wstring message = Run(program, operation, staged, cut, stagedContent, viaJob, version);
                EXPECT_EQ(message,
                          job + program.Path() + L"Tool X.exe was interrupted on 01.23.10 at 09:12. " + cut.outcome)
                    << where;
                EXPECT_EQ(Contents(program), cut.after) << where;
                EXPECT_FALSE(Left(program)) << where;
                const std::string line = "\trepair\t" + platform::ToUtf8(program / L"Tool X.exe") + "\t";
                const std::string history = ReadContent(user / L"history.log");
                const bool repaired = cut.outcome.rfind(L"It has been ", 0) == 0;
                const std::string result = cut.outcome.rfind(L"It has been finished", 0) == 0 ? "finished" : "undone";
                EXPECT_EQ(history.find(line + result + "\t" + platform::ToUtf8(cut.outcome) + "\t") != std::string::npos,
                          repaired)
                    << where << ": " << history;
            }
        }
    }

    TempFolder user;
};

}  // namespace

TEST_F(RecoveryTest, AnUpgradeCutAnywhereIsFinishedOrUndone) {
    const std::string v0 = Program("v0"), v1 = Program("v1"), v2 = Program("v2");
    const std::wstring undone = L"It has been undone: Tool X.exe is as it was before.";
    const std::wstring finished = L"It has been finished: Tool X.exe is the new version, and Tool X_old.exe the previous one.";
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
         {{L"Tool X_old.exe", v1}, {kAside, v0}, {kStaged, Program("v9")}}, true, true,
         {{L"Tool X.exe", v1}, {L"Tool X_old.exe", v0}}, undone},
        {"after the staged copy took its name", {{L"Tool X.exe", v2}, {L"Tool X_old.exe", v1}, {kAside, v0}}, true,
         true, {{L"Tool X.exe", v2}, {L"Tool X_old.exe", v1}}, finished},
        {"after the staged copy took its name, no old backup", {{L"Tool X.exe", v2}, {L"Tool X_old.exe", v1}}, true,
         false, {{L"Tool X.exe", v2}, {L"Tool X_old.exe", v1}}, finished},
        // An earlier repair cut after it removed the staged copy used to leave the old backup under
        // a name of ours for good.
        {"a repair cut before the old backup went back", {{L"Tool X.exe", v1}, {kAside, v0}}, true, true,
         {{L"Tool X.exe", v1}, {L"Tool X_old.exe", v0}}, undone},
        {"files moved by the user since", {{kStaged, v2}}, true, false, {{kStaged, v2}},
         L"Its files have changed since (Tool X.exe is missing, Tool X_old.exe is missing, " + kStaged +
             L" is there), so nothing was changed."},
    };
    Check(L"upgrade", L"An upgrade of ", kStaged, cuts, std::size(cuts), v2);
}

TEST_F(RecoveryTest, ADowngradeCutAnywhereIsFinishedOrUndone) {
    const std::string v1 = Program("v1"), v2 = Program("v2"), earlier = "earlier dated copy";
    const std::wstring dated = L"Tool X01.23.10.exe";
    const std::wstring undone = L"It has been undone: Tool X.exe is as it was before.";
    const std::wstring finished =
        L"It has been finished: Tool X.exe is the previous version, and " + dated + L" the one it replaced.";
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
        // And a repair cut after the program came back left the earlier dated copy aside.
        {"a repair cut after the program came back", {{L"Tool X.exe", v2}, {kAside, earlier}}, false, true,
         {{L"Tool X.exe", v2}, {dated, earlier}}, undone},
    };
    Check(L"downgrade", L"A downgrade of ", dated, cuts, std::size(cuts), "");
}

TEST_F(RecoveryTest, ADamagedJournalIsReportedAndNeverActedOn) {
    struct Case {
        const char* what;
        std::function<std::string(std::string)> damage;
    } cases[] = {
        {"cut short", [](std::string text) { return text.substr(0, text.size() / 2); }},
        {"changed by hand",
         [](std::string text) {
             text.replace(text.find("Tool X_old.exe"), 14, "Other_old.exe ");
             return text;
         }},
        {"empty", [](std::string) { return std::string(); }},
    };
    for (const Case& c : cases) {
        TempFolder program;
        const Cut cut{"", {{L"Tool X_old.exe", Program("v1")}, {kStaged, Program("v2")}}, true, false, {}, L""};
        LayOut(program, L"upgrade", kStaged, cut, Program("v2"));
        const std::wstring journal = program / apply::JournalName(L"Tool X.exe");
        const std::string damaged = c.damage(ReadContent(journal));
        testing_support::WriteContent(journal, damaged);
        const auto said = apply::RecoverInterruptedJobs(user.Path());
        // Kept aside under a name of its own, as it was, for a person to look at.
        const std::wstring kept = testing_support::KeptJournal(program.Path());
        ASSERT_FALSE(kept.empty()) << c.what;
        EXPECT_EQ(said, kDamaged + kept)
            << c.what;
        EXPECT_EQ(ReadContent(kept), damaged) << c.what;
        Files after = Contents(program);
        after.erase(platform::NameOf(kept));
        EXPECT_EQ(after, cut.before) << c.what;
        EXPECT_FALSE(Left(program)) << c.what;
        // The next jobs' repairs remove nothing beside it, the staged copy it names included.
        for (int job = 2; job <= 3; ++job) {
            EXPECT_FALSE(apply::RepairBeforeJob(platform::HeldFolder(program.Path()), L"Tool X.exe", user.Path()).said)
                << c.what << ", job " << job;
            after = Contents(program);
            EXPECT_EQ(ReadContent(kept), damaged) << c.what << ", job " << job;
            after.erase(platform::NameOf(kept));
            EXPECT_EQ(after, cut.before) << c.what << ", job " << job;
        }
    }
}

// Whoever may write the user's own folders may write a pointer there, and a journal in any
// folder of theirs, each with a check line anyone can compute. The repair still acts on nothing
// but the files of the program the journal lies beside.
TEST_F(RecoveryTest, AForgedJournalIsReportedAndKeptAsideWithEveryOtherFileUntouched) {
    // A program of the system's, in a folder of the test's own: the forged records name it.
    const TempFolder systemFolder;
    systemFolder.Write(L"regedit.exe", Program("regedit"));
    const std::wstring system = systemFolder.Path();
    const std::string regedit = ReadContent(system + L"regedit.exe");
    TempFolder parent;
    const TempFolder program(parent / L"Tool");
    const std::string rest = "staged=" + platform::ToUtf8(kStaged) + "\naside=\nstaged-size=9\nstaged-sha256=" +
                             platform::Sha256Of(Program("v2")) + "\n";
    struct Case {
        const char* what;
        std::wstring program;  // the name the journal's file is named for
        std::string journal;
    } cases[] = {
        {"a folder of the system", L"regedit.exe",
         testing_support::ForgedJournal(
             "operation=upgrade\ndate=01.23.10\ntime=09:12\nfolder=" + platform::ToUtf8(system) +
             "\nprogram=regedit.exe\nbackup=regedit_old.exe\n" + rest)},
        {"a name with ..", L"Tool X.exe",
         testing_support::ForgedJournal(
             "operation=upgrade\ndate=01.23.10\ntime=09:12\nprogram=..\\Victim.exe\nbackup=..\\Victim_old.exe\n" + rest)},
        {"a drive in a name", L"Tool X.exe",
         testing_support::ForgedJournal(
             "operation=upgrade\ndate=01.23.10\ntime=09:12\nprogram=Tool X.exe\nbackup=Tool X_old.exe\nstaged=C:Victim.exe\n"
         "aside=\nstaged-size=\nstaged-sha256=\n")},
        {"a separator in a name", L"Tool X.exe",
         testing_support::ForgedJournal(
             "operation=downgrade\ndate=01.23.10\ntime=09:12\nprogram=Tool X.exe\nbackup=Tool X_old.exe\n"
         "staged=Tool X01.23.10.exe\naside=sub\\Victim.exe\nstaged-size=\nstaged-sha256=\n")},
        {"a name that is not the program's own", L"Tool X.exe",
         testing_support::ForgedJournal(
             "operation=upgrade\ndate=01.23.10\ntime=09:12\nprogram=Tool X.exe\nbackup=Victim.exe\n" + rest)},
        {"a program that is not the journal's", L"Tool X.exe",
         testing_support::ForgedJournal(
             "operation=upgrade\ndate=01.23.10\ntime=09:12\nprogram=Victim.exe\nbackup=Victim_old.exe\n" + rest)},
        {"a size that does not parse", L"Tool X.exe", testing_support::ForgedUpgradeJournal("9 bytes")},
        {"a size too large for any file", L"Tool X.exe", testing_support::ForgedUpgradeJournal("99999999999999999999999")},
        {"a plan that renames a file not the program's own", L"Tool X.exe",
         testing_support::ForgedPlannedJournal(
             "operation=upgrade\ndate=01.23.10\ntime=09:12\nprogram=Tool X.exe\nbackup=Tool X_old.exe\nstaged=" +
             platform::ToUtf8(kStaged) +
             "\naside=\nop=rename|3|Victim.exe|Tool X.exe\nfinished-after=1\ndone=0\nstaged-size=\nstaged-sha256=\n")},
    };
    for (const Case& c : cases) {
        // The program became its backup, the upgrade is staged: a repair would rename and delete.
        program.Write(L"Tool X_old.exe", Program("v1"));
        program.Write(kStaged, Program("v2"));
        program.Write(L"sub\\Victim.exe", "victim");
        parent.Write(L"Victim.exe", "victim");
        parent.Write(L"Victim_old.exe", "victim's backup");
        program.Write(L"Victim.exe", "victim");
        const Files programBefore = Contents(program), parentBefore = Contents(parent);
        // Its pointer, as a job writes one, then the journal forged.
        testing_support::WriteJournal({L"upgrade", L"01.23.10", L"09:12", program.Path(), c.program, L"", L"", L"",
                                       L"", L"", {}},
                                      user.Path());
        const std::wstring journal = program / apply::JournalName(c.program);
        testing_support::WriteContent(journal, c.journal);
        const auto said = apply::RecoverInterruptedJobs(user.Path());
        const std::wstring kept = testing_support::KeptJournal(program.Path());
        ASSERT_FALSE(kept.empty()) << c.what;
        EXPECT_EQ(said, kDamaged + kept)
            << c.what;
        EXPECT_FALSE(testing_support::Exists(journal)) << c.what;
        EXPECT_EQ(ReadContent(kept), c.journal) << c.what;
        testing_support::DropFile(kept);
        EXPECT_TRUE(testing_support::PointerFiles(user.Path()).empty()) << c.what;
        EXPECT_EQ(Contents(program), programBefore) << c.what;
        EXPECT_EQ(Contents(parent), parentBefore) << c.what;
        EXPECT_EQ(ReadContent(system + L"regedit.exe"), regedit) << c.what;
        EXPECT_FALSE(testing_support::Exists(system + L"regedit_old.exe")) << c.what;
    }
}

TEST_F(RecoveryTest, APointerToAnythingButAJournalIsRemovedAndNothingIsRead) {
    TempFolder program;
    program.Write(L"Tool X.exe", Program("v1"));
    testing_support::WriteJournal({L"upgrade", L"01.23.10", L"09:12", program.Path(), L"Tool X.exe", L"", L"", L"",
                                   L"", L"", {}},
                                  user.Path());
    const auto pointers = testing_support::PointerFiles(user.Path());
    ASSERT_EQ(pointers.size(), 1u);
    // The program itself named as the journal to read.
    testing_support::WriteContent(
        pointers[0], testing_support::Forged("brevlo-pointer 1", "journal=" + platform::ToUtf8(program / L"Tool X.exe") +
                                                                    "\noperation=upgrade\nprogram=Tool X.exe\n"
                                                                    "date=01.23.10\ntime=09:12\n"));
    EXPECT_EQ(apply::RecoverInterruptedJobs(user.Path()),
              L"A record of an interrupted upgrade or downgrade was found, but it is damaged, so nothing was done "
              L"with it: " +
                  pointers[0]);
    EXPECT_TRUE(testing_support::PointerFiles(user.Path()).empty());
    EXPECT_EQ(ReadContent(program / L"Tool X.exe"), Program("v1"));
}

TEST_F(RecoveryTest, ARepairThatFailsSaysWhyAndIsTriedAgainAtTheNextStart) {
    TempFolder program;
    const Cut cut{"", {{L"Tool X_old.exe", Program("v1")}}, true, false, {}, L""};
    {
        // The staged copy is held open: it cannot take the program's name.
        const std::wstring staged = program / kStaged;
        testing_support::WriteContent(staged, Program("v2"));
        const platform::FileReader held = platform::HoldForReading(staged);
        bool failed = false;
        LayOut(program, L"upgrade", kStaged, cut, Program("v2"));
        EXPECT_EQ(apply::RecoverInterruptedJobs(user.Path(), &failed),
                  L"An upgrade of " + program.Path() +
                      L"Tool X.exe was interrupted on 01.23.10 at 09:12. It could not be repaired: " +
                      platform::DescribeError(platform::kSharingViolation) + L" It will be tried again at the next start.");
        EXPECT_TRUE(failed);
        EXPECT_TRUE(Left(program));
    }
    EXPECT_EQ(apply::RecoverInterruptedJobs(user.Path()),
              L"An upgrade of " + program.Path() +
                  L"Tool X.exe was interrupted on 01.23.10 at 09:12. It has been finished: Tool X.exe is the new "
                  L"version, and Tool X_old.exe the previous one.");
    EXPECT_EQ(Contents(program), (Files{{L"Tool X.exe", Program("v2")}, {L"Tool X_old.exe", Program("v1")}}));
    EXPECT_FALSE(Left(program));
}

// Two instances: the journal of a job the other one is running now is no interrupted job, and
// the other one may reach the program by another path.
TEST_F(RecoveryTest, AJobAnotherInstanceIsRunningIsLeftAlone) {
    TempFolder program;
    const Cut cut{"", {{L"Tool X_old.exe", Program("v1")}, {kStaged, Program("v2")}}, true, false, {}, L""};
    LayOut(program, L"upgrade", kStaged, cut, Program("v2"));
    std::promise<void> held, done;
    std::thread other([&] {
        platform::ProgramLock lock(testing_support::OtherSpelling(program.Path()), apply::LockName(L"TOOL X.EXE"));
        ASSERT_TRUE(lock.Acquire(0));
        held.set_value();
        done.get_future().wait();
    });
    held.get_future().wait();
    const Files before = Contents(program);
    EXPECT_EQ(apply::RecoverInterruptedJobs(user.Path()), std::nullopt);
    EXPECT_EQ(Contents(program), before);
    EXPECT_TRUE(Left(program));
    done.set_value();
    other.join();
}

// A job that ends, well or rolled back, leaves no journal or pointer behind, and the next start
// has nothing to say.
TEST_F(RecoveryTest, AJobThatEndsLeavesNoJournal) {
    for (const bool upgradeThere : {true, false}) {
        TempFolder program, upgrades;
        program.Write(L"Tool X.exe", Program("v1"));
        if (upgradeThere) upgrades.Write(L"Tool_X.zup", testing_support::Program(Program("v2")));
        const TempFolder userFolder;
        apply::Request request;
        request.programFolder = program.Path();
        request.baseName = L"Tool X";
        request.upgradeFile = upgrades / L"Tool_X.zup";
        request.userFolder = userFolder / L"Brevlo\\";
        try {
            apply::Upgrade(request);
        } catch (const platform::Failure&) {
            EXPECT_FALSE(upgradeThere);
        }
        EXPECT_FALSE(JournalLeft(program.Path(), L"Tool X.exe", request.userFolder)) << upgradeThere;
        EXPECT_EQ(apply::RecoverInterruptedJobs(request.userFolder), std::nullopt) << upgradeThere;
    }
}

// A pointer whose folder is gone from a drive that is there has nothing left to repair; one whose
// drive is not there is kept for when it is back.
TEST_F(RecoveryTest, APointerIsKeptOnlyWhileItsFolderMayComeBack) {
    const TempFolder gone;
    gone.MakeFolder(L"Tool X");
    testing_support::WriteJournal({L"downgrade", L"01.23.10", L"09:12", gone / L"Tool X\\", L"Tool X.exe",
                                   L"Tool X_old.exe", L"Tool X01.23.10.exe", L"", L"", L"", {}},
                                  user.Path());
    testing_support::RemoveTree(gone / L"Tool X\\");
    const std::wstring interrupted =
        L"A downgrade of " + gone / L"Tool X\\Tool X.exe" + L" was interrupted on 01.23.10 at 09:12. ";
    EXPECT_EQ(apply::RecoverInterruptedJobs(user.Path()), interrupted + L"Its folder is gone, so nothing was changed.");
    EXPECT_TRUE(testing_support::PointerFiles(user.Path()).empty());

    // Q: is listed by the system, yet nothing behind it is ever there.
    testing_support::WriteContent(
        user / L"pending-0000000000000001.txt",
        testing_support::Forged("brevlo-pointer 1", "journal=Q:\\Tool X\\" + platform::ToUtf8(apply::JournalName(L"Tool X.exe")) +
                                                        "\noperation=upgrade\nprogram=Tool X.exe\ndate=01.23.10\ntime=09:12\n"));
    for (int start = 0; start < 2; ++start) {
        EXPECT_EQ(apply::RecoverInterruptedJobs(user.Path()),
                  L"An upgrade of Q:\\Tool X\\Tool X.exe was interrupted on 01.23.10 at 09:12. Its folder cannot be "
                  L"reached now; it will be repaired when it can.");
        EXPECT_EQ(testing_support::PointerFiles(user.Path()).size(), 1u);
    }
}

// A record that cannot be read is no damaged one: nothing is done with it, it stays, and once it
// can be read its job is repaired. Whatever one pointer does, the others are followed.
TEST_F(RecoveryTest, ARecordThatCannotBeReadIsKeptAndEveryOtherPointerFollowed) {
    const Cut cut{"", {{L"Tool X_old.exe", Program("v1")}, {kStaged, Program("v2")}}, true, false,
                  {{L"Tool X.exe", Program("v2")}, {L"Tool X_old.exe", Program("v1")}}, L""};
    const std::wstring finished = L"was interrupted on 01.23.10 at 09:12. It has been finished: Tool X.exe is the new "
                                  L"version, and Tool X_old.exe the previous one.";
    struct Case {
        const char* what;
        // Makes one read fail: of the journal (through the read seam), or of a pointer beside it.
        // What it holds, until released.
        std::function<std::shared_ptr<void>(const TempFolder& user, const std::wstring& journal,
                                            std::optional<testing_support::ActAt>& fail)>
            arrange;
        bool journalRead;  // the journal could not be read: its job waits for the next start
    } cases[] = {
        {"the journal's read fails for a moment",
         [](const TempFolder&, const std::wstring& journal, std::optional<testing_support::ActAt>& fail) {
             fail.emplace(journal, 1, [journal] { platform::ThrowError(platform::kNetNameDeleted, L"Read", journal); });
             return std::shared_ptr<void>();
         },
         true},
#ifdef _WIN32
        // Held by a program that shares it with no one, as only the real disk has it.
        {"a pointer beside it is held by another program",
         [](const TempFolder& user, const std::wstring&, std::optional<testing_support::ActAt>&) {
             testing_support::WriteContent(user / L"pending-0.txt", "held");
             return std::shared_ptr<void>(
                 CreateFileW((user / L"pending-0.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
                 CloseHandle);
         },
         false},
#endif
    };
    for (const Case& c : cases) {
        TempFolder program;
        LayOut(program, L"upgrade", kStaged, cut, Program("v2"));
        const std::wstring journal = program / apply::JournalName(L"Tool X.exe");
        const std::string text = ReadContent(journal);
        std::optional<testing_support::ActAt> fail;
        auto held = c.arrange(user, journal, fail);
        bool failed = false;
        const std::wstring said = apply::RecoverInterruptedJobs(user.Path(), &failed).value_or(L"<nothing>");
        // The journal's job is one that could not be repaired yet; a pointer is a record not read.
        const std::wstring words =
            c.journalRead ? L"An upgrade of " + program.Path() +
                                L"Tool X.exe was interrupted on 01.23.10 at 09:12. It could not be repaired: " +
                                platform::DescribeError(platform::kNetNameDeleted) +
                                L" It will be tried again at the next start."
                          : L"A record of an interrupted upgrade or downgrade could not be read, so nothing was done "
                            L"with it yet: " +
                                user / L"pending-0.txt" + L": " + platform::DescribeError(platform::kSharingViolation) +
                                L" It will be tried again at the next start.";
        EXPECT_NE(said.find(words), std::wstring::npos) << c.what << ": " << platform::ToUtf8(said);
        EXPECT_TRUE(failed) << c.what;
        // The other pointer's job is repaired all the same; the one not read waits.
        EXPECT_EQ(said.find(L"An upgrade of " + program.Path() + L"Tool X.exe " + finished) != std::wstring::npos,
                  !c.journalRead)
            << c.what;
        if (c.journalRead) {
            EXPECT_EQ(ReadContent(journal), text) << c.what;
            EXPECT_EQ(testing_support::PointerFiles(user.Path()).size(), 1u) << c.what;
            fail.reset();
            EXPECT_EQ(apply::RecoverInterruptedJobs(user.Path()), L"An upgrade of " + program.Path() + L"Tool X.exe " + finished)
                << c.what;
        }
        EXPECT_EQ(Contents(program), cut.after) << c.what;
        held.reset();
        testing_support::DropFile(user / L"pending-0.txt");
    }
}

// A folder where a pointer would be is a damaged pointer: said, removed, and the pointer beside it
// to a cut job is followed all the same.
TEST_F(RecoveryTest, AFolderInAPointersPlaceKeepsNoOtherPointerBack) {
    TempFolder program;
    const Cut cut{"", {{L"Tool X_old.exe", Program("v1")}, {kStaged, Program("v2")}}, true, false,
                  {{L"Tool X.exe", Program("v2")}, {L"Tool X_old.exe", Program("v1")}}, L""};
    LayOut(program, L"upgrade", kStaged, cut, Program("v2"));
    testing_support::MakeFolders(user / L"pending-0.txt");
    const std::wstring said = apply::RecoverInterruptedJobs(user.Path()).value_or(L"<nothing>");
    EXPECT_NE(said.find(kDamaged + user / L"pending-0.txt"), std::wstring::npos) << platform::ToUtf8(said);
    EXPECT_NE(said.find(L"An upgrade of " + program.Path() +
                        L"Tool X.exe was interrupted on 01.23.10 at 09:12. It has been finished"),
              std::wstring::npos)
        << platform::ToUtf8(said);
    EXPECT_FALSE(testing_support::Exists(user / L"pending-0.txt"));
    EXPECT_EQ(Contents(program), cut.after);
}

#ifdef _WIN32
// Signatures are the real system's to check (WinVerifyTrust): under Wine or Windows only.
// A signed program's upgrade cut past its point, with a staged copy whose hash the journal holds
// but that its publisher did not sign: the repair checks it as the job would have, and undoes.
TEST_F(RecoveryTest, ARepairNeverInstallsWhatTheJobsChecksWouldRefuse) {
    if (!testing_support::CanSign()) GTEST_SKIP() << "this host cannot sign";
    using testing_support::Signer;
    const struct {
        const char* what;
        std::optional<Signer> staged;
        bool changed;
        std::wstring why;
    } cases[] = {
        {"unsigned", std::nullopt, false,
         L"The copy of the upgrade is not signed, but Tool X.exe is signed by " + testing_support::SignerName(Signer::PublisherA) + L"."},
        {"another publisher's", Signer::PublisherB, false,
         L"The copy of the upgrade is signed by " + testing_support::SignerName(Signer::PublisherB) +
             L", but Tool X.exe is signed by " + testing_support::SignerName(Signer::PublisherA) + L"."},
        {"changed after it was signed", Signer::PublisherA, true, L""},
        {"the publisher's own", Signer::PublisherARenewed, false, L""},
    };
    for (const auto& c : cases) {
        TempFolder program;
        testing_support::WriteSigned(program / L"Tool X_old.exe", Program("v1"), Signer::PublisherA);
        testing_support::WriteSigned(program / kStaged, Program("v2"), c.staged, c.changed);
        const Files before = Contents(program);
        const std::string staged = before.at(kStaged);
        const Cut cut{"", {}, true, false, {}, L""};
        const std::wstring said = Run(program, L"upgrade", kStaged, cut, staged);
        const std::wstring what = L"An upgrade of " + program.Path() + L"Tool X.exe was interrupted on 01.23.10 at 09:12. ";
        const bool installs = c.staged == Signer::PublisherARenewed;
        if (installs) {
            EXPECT_EQ(said, what + L"It has been finished: Tool X.exe is the new version, and Tool X_old.exe the previous one.") << c.what;
            EXPECT_EQ(Contents(program), (Files{{L"Tool X.exe", staged}, {L"Tool X_old.exe", before.at(L"Tool X_old.exe")}})) << c.what;
            continue;
        }
        const std::wstring prefix = what + L"It has been undone, as what it would have installed failed a check: ";
        EXPECT_EQ(said.rfind(prefix, 0), 0u) << c.what << ": " << platform::ToUtf8(said);
        if (!c.why.empty()) {
            EXPECT_EQ(said, prefix + c.why + L" Tool X.exe is as it was before.") << c.what;
        }
        EXPECT_EQ(Contents(program), (Files{{L"Tool X.exe", before.at(L"Tool X_old.exe")}})) << c.what;
        EXPECT_FALSE(Left(program)) << c.what;
    }
}

// At the names of ours a job makes new, what is no file of ours is refused as what it is, never as
// a lack of rights or a file that exists; a journal that is no file is damaged; and a pointer to a
#endif
// folder that holds no journal of ours makes no lock there.
TEST_F(RecoveryTest, WhatIsNoFileOfOursAtOurNamesIsSaidAsWhatItIs) {
    const std::wstring journal = apply::JournalName(L"Tool X.exe");
    const auto host = [](const std::wstring& path) { return testing_support::UnixName(path).value_or(""); };
    testing_support::Links links;
    struct Case {
        const char* what;
        std::function<bool(const TempFolder&)> plant;  // false where it cannot be made here
        std::wstring name;                              // where it is
        bool damaged;                                   // the journal: kept aside as damaged
    } cases[] = {
        {"a folder at the lock's name", [](const TempFolder& f) { return !f.MakeFolder(apply::LockName(L"Tool X.exe")).empty(); },
         apply::LockName(L"Tool X.exe"), false},
        {"a link that leads nowhere at the journal's copy's name",
         [&](const TempFolder& f) { return links.To(f / apply::JournalCopyName(journal), L"C:\\nowhere\\at\\all"); },
         apply::JournalCopyName(journal), false},
        {"a pipe at the journal's name",
         [&](const TempFolder& f) { return testing_support::RunOnHost("mkfifo \"$1\"", {host(f / journal)}); }, journal, true},
    };
    testing_support::RowsLeftOut leftOut;
    for (const Case& c : cases) {
        TempFolder program, upgrades;
        // What no Windows program can remove (a pipe, a link that leads nowhere) goes from the
        // host, however the case ends.
        const struct Removed {
            std::string folder;
            ~Removed() { testing_support::RunOnHost("cd \"$1\" && rm -rf ./~bum*", {folder}); }
        } removed{host(program.Path())};
        program.Write(L"Tool X.exe", Program("v1"));
        upgrades.Write(L"Tool_X.zup", Program("v2"));
        if (!c.plant(program)) {
            leftOut.Add(c.what, "needs a Linux host under Wine");
            continue;
        }
        apply::Request request;
        request.programFolder = program.Path();
        request.baseName = L"Tool X";
        request.upgradeFile = upgrades / L"Tool_X.zup";
        request.userFolder = user.Path();
        const apply::Outcome outcome = apply::RunUpgrade(request);
        if (c.damaged) {
            EXPECT_EQ(outcome.kind, apply::Outcome::Kind::NotRepaired) << c.what;
            // Kept where it is when it cannot even be renamed aside.
            const std::wstring kept = testing_support::KeptJournal(program.Path());
            EXPECT_EQ(outcome.words, kDamaged + (kept.empty() ? program / c.name : kept)) << c.what;
        } else {
            EXPECT_EQ(outcome.kind, apply::Outcome::Kind::Refused) << c.what;
            EXPECT_EQ(outcome.words, program / c.name + L" is not a file of ours. Nothing was changed.") << c.what;
        }
        EXPECT_EQ(ReadContent(program / L"Tool X.exe"), Program("v1")) << c.what;
        EXPECT_FALSE(testing_support::Exists(program / L"Tool X_old.exe")) << c.what;
    }

    // A pointer to a journal in a folder that holds none: no lock is made there.
    TempFolder elsewhere;
    elsewhere.Write(L"regedit.exe", "a program of the system");
    testing_support::WriteContent(
        user / L"pending-x.txt",
        testing_support::Forged("brevlo-pointer 1", "journal=" + platform::ToUtf8(elsewhere / journal) +
                                                        "\noperation=upgrade\nprogram=Tool X.exe\ndate=01.23.10\ntime=09:12\n"));
    int made = 0;
    const testing_support::FailChangesWhere look(
        [&](const platform::FileChange& change) {
            made += change.path.rfind(elsewhere.Path(), 0) == 0;
            return false;
        },
        0);
    EXPECT_EQ(apply::RecoverInterruptedJobs(user.Path()), std::nullopt);
    EXPECT_EQ(made, 0);
    EXPECT_EQ(Contents(elsewhere), (Files{{L"regedit.exe", "a program of the system"}}));
    EXPECT_TRUE(testing_support::PointerFiles(user.Path()).empty());
}
