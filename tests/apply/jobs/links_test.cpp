// Links a user's program plants where the utility keeps its records and where a job names its
// files: nothing is written, read or removed through one. Each link leads into a folder of the
// system's, whose file must stay byte for byte as it was, with nothing new beside it.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "apply/jobs/crash_repair.h"
#include "apply/jobs/history.h"
#include "apply/records/journal.h"
#include "apply/rules/name_rules.h"
#include "apply/jobs/outcome.h"
#include "platform/os/error_numbers.h"
#include "platform/os/sha256.h"
#include "platform/os/paths.h"
#include "platform/os/text.h"
#include "support/faults.h"
#include "support/journals.h"
#include "support/links.h"
#include "support/rows.h"
#include "support/disk.h"
#include "support/temp_folder.h"
#include "support/time_seams.h"

using testing_support::Contents;
using testing_support::Files;
using testing_support::Links;
using testing_support::Program;
using testing_support::TempFolder;
using Kind = apply::Outcome::Kind;

namespace {

// A folder of the system's with a read-only file in it, where links lead.
struct System {
    // The attribute is set after the write. A job that cleared it through a link would leave the
    // bytes alone, so ExpectUntouched checks it apart from the content.
    System() {
        folder.Write(L"victim.dll", "a system file");
        testing_support::SetAttributes(folder / L"victim.dll", platform::kReadOnly);
    }
    // Without the trailing slash: links are made to this path, and a refusal names it straight
    // before a full stop, as in "is a link to <system>."
    std::wstring Path() const { return folder.Path().substr(0, folder.Path().size() - 1); }
    std::wstring Victim() const { return folder / L"victim.dll"; }
    // Nothing in it changed, and nothing new in it.
    void ExpectUntouched(const char* what) const {
        // The whole folder is compared, so a file made through a link that led nowhere, such as
        // new.dll, fails here just as a changed victim.dll does.
        EXPECT_EQ(Contents(folder), (Files{{L"victim.dll", "a system file"}})) << what;
        // The mask leaves out the other attributes, which the file system may set by itself.
        EXPECT_EQ(testing_support::AttributesOf(Victim()) & platform::kReadOnly,
                  platform::kReadOnly)
            << what;
    }
    TempFolder folder;
};

// A program "B" with a backup, and an upgrade for it.
struct Job {
    // Records start out as the user's folder itself. A row may point them deeper before Run, which
    // reads the field only when it builds the request.
    Job() {
        program.Write(L"B.exe", Program("v2"));
        program.Write(L"B_old.exe", Program("v1"));
        upgrades.Write(L"B(3.0).zup", Program("v3"));
        records = user.Path();
    }
    apply::Outcome Run(bool upgrade) const {
        apply::Request request;
        request.programFolder = program.Path();
        request.baseName = L"B";
        request.upgradeFile = upgrades / L"B(3.0).zup";
        request.clickedName = L"B.exe";
        request.userFolder = records;
        // The outcome is settled before the history line is made, so trouble with history.log
        // cannot change the kind that Run returns.
        const apply::Outcome outcome = upgrade ? apply::RunUpgrade(request) : apply::RunDowngrade(request);
        // As the window and the command line end every job.
        apply::HistoryLine history(upgrade ? L"upgrade" : L"downgrade", program / L"B.exe", records);
        // The line gets the same records folder as the job, which is what lets the rows with a
        // link at history.log test the history too.
        history.Ended(outcome);
        return outcome;
    }
    std::wstring PointerName() const {
        // The key is taken from the journal's full path, so the name differs with each temporary
        // folder and has to be worked out from this job's own.
        return L"pending-" + platform::ShortKey(program / apply::JournalName(L"B.exe")) + L".txt";
    }
    TempFolder program, upgrades, user;
    std::wstring records;  // the user's folder of the utility
};

// Files by their hashes: what a failure prints stays short.
std::map<std::wstring, std::string> Hashed(const Files& files) {
    // Both sides of a comparison go through this, so two files count as equal when the first 12
    // characters of their hashes agree.
    std::map<std::wstring, std::string> hashed;
    for (const auto& [name, content] : files) hashed[name] = platform::Sha256Of(content).substr(0, 12);
    return hashed;
}

// The program's whole folder as a job that changed nothing leaves it. A lock, journal or staged
// copy left behind would be one name too many and fail the comparison.
const Files kBefore{{L"B.exe", Program("v2")}, {L"B_old.exe", Program("v1")}};
// An upgrade moves each version one place down: v3 becomes the program, v2 the backup, and v1 is
// gone.
const Files kUpgraded{{L"B.exe", Program("v3")}, {L"B_old.exe", Program("v2")}};

class LinksTest : public testing::Test {
protected:
    // Fixes the day for each test. A downgrade on January 23, 2010 keeps the replaced program as
    // B01.23.10.exe, the name at which one row plants its link.
    testing_support::FixedDate date{{2010, 1, 23, 9, 12}};
};

}  // namespace

// Each row plants one link, runs a job over it, takes the links away, and then compares the
// system's folder and the program's. Links in the program's folder make the job refuse, save one
// that leads nowhere; links at the records folder or above it refuse too, while those at single
// files in the user's folder let the job finish.
TEST_F(LinksTest, AJobWritesNothingThroughALinkAndRefusesOneAmongItsNames) {
    struct Case {
        const char* what;
        bool upgrade;
        // Plants the link; false where this system cannot.
        std::function<bool(Job&, const System&, Links&)> plant;
        Kind kind;
        // Left empty in the rows that end in Done, where the words are not compared.
        std::wstring words;  // "<program>", "<user>" and "<system>" stand for their folders
        // What the program's folder holds once the symbolic links are removed. A file dropped to
        // make room for a link is therefore missing here, while Other.exe, a hard link, is
        // expected to remain.
        Files after;
    } cases[] = {
        {"the records folder is a link", true,
         [](Job& job, const System& system, Links& links) {
             // The records path ends in a slash, but the link is made at the bare name.
             job.records = job.user / L"records\\";
             return links.To(job.user / L"records", system.Path());
         },
         Kind::Refused,
         L"<user>records is a link to <system>. Brevlo Upgrade Manager does not keep its records through links. "
         L"Nothing was changed.",
         kBefore},
        {"a folder above the records folder, not made yet, is a link", true,
         [](Job& job, const System& system, Links& links) {
             // The last folder of this path does not exist yet. A check of that folder alone would
             // find no link, and making it would put a new folder inside the system's.
             job.records = job.user / L"Local\\Brevlo Upgrade Manager\\";
             return links.To(job.user / L"Local", system.Path());
         },
         Kind::Refused,
         L"<user>Local is a link to <system>. Brevlo Upgrade Manager does not keep its records through links. "
         L"Nothing was changed.",
         kBefore},
        {"history.log is a link to a file", true,
         [](Job& job, const System& system, Links& links) {
             // The upgrade still ends in Done with its files in place: a history that cannot be
             // written does not undo or fail a job.
             return links.To(job.user / L"history.log", system.Victim());
         },
         Kind::Done, L"", kUpgraded},
        {"history.log is a link to a file not there yet", true,
         [](Job& job, const System& system, Links& links) {
             // Opening this link for writing would create new.dll in the system's folder, which
             // the comparison of the folder's full listing would show.
             return links.To(job.user / L"history.log", system.folder / L"new.dll");
         },
         Kind::Done, L"", kUpgraded},
        {"the pointer's next copy is a link", true,
         [](Job& job, const System& system, Links& links) {
             // The pointer is replaced by way of a copy with .new added to its name. A link there
             // does not stop the job, unlike one at the journal's next copy in the program's
             // folder, which refuses it.
             return links.To(job.user / (job.PointerName() + L".new"), system.Victim());
         },
         Kind::Done, L"", kUpgraded},
        {"the program is a link", true,
         [](Job& job, const System& system, Links& links) {
             // The real program has to go first, since the link takes its name.
             testing_support::DropFile(job.program / L"B.exe");
             return links.To(job.program / L"B.exe", system.Victim());
         },
         Kind::Refused, L"<program>B.exe is a link to another file. Nothing was changed.",
         {{L"B_old.exe", Program("v1")}}},
        {"the backup is a link, for an upgrade", true,
         [](Job& job, const System& system, Links& links) {
             testing_support::DropFile(job.program / L"B_old.exe");
             return links.To(job.program / L"B_old.exe", system.Victim());
         },
         Kind::Refused, L"<program>B_old.exe is a link to another file. Nothing was changed.",
         {{L"B.exe", Program("v2")}}},
        // Wine lists such a link as nothing and renames over it: the link goes, nothing is written
        // through it.
        {"the backup's name is a link that leads nowhere", true,
         [](Job& job, const System& system, Links& links) {
             testing_support::DropFile(job.program / L"B_old.exe");
             return links.To(job.program / L"B_old.exe", system.folder / L"new.dll");
         },
         Kind::Done, L"", kUpgraded},
        {"the backup is a link, for a downgrade", false,
         [](Job& job, const System& system, Links& links) {
             // For a downgrade the backup is the file to be brought back, so following the link
             // would install the system's file as the program.
             testing_support::DropFile(job.program / L"B_old.exe");
             return links.To(job.program / L"B_old.exe", system.Victim());
         },
         Kind::Refused, L"<program>B_old.exe is a link to another file. Nothing was changed.",
         {{L"B.exe", Program("v2")}}},
        {"the dated copy is a link", false,
         [](Job& job, const System& system, Links& links) {
             // This is the name the downgrade would give to the v2 it replaces, month, day and
             // year of the fixed date. Both real files are still there, so the folder must come
             // out as it was.
             return links.To(job.program / L"B01.23.10.exe", system.Victim());
         },
         Kind::Refused, L"<program>B01.23.10.exe is a link to another file. Nothing was changed.", kBefore},
        {"the program has another name", true,
         [](Job& job, const System&, Links& links) { return links.Hard(job.program / L"Other.exe", job.program / L"B.exe"); },
         Kind::Refused, L"<program>B.exe is a link to another file. Nothing was changed.",
         {{L"B.exe", Program("v2")}, {L"B_old.exe", Program("v1")}, {L"Other.exe", Program("v2")}}},
        {"the journal is a link", true,
         [](Job& job, const System& system, Links& links) {
             return links.To(job.program / apply::JournalName(L"B.exe"), system.Victim());
         },
         Kind::Refused, L"<program>" + apply::JournalName(L"B.exe") + L" is a link to another file. Nothing was changed.",
         kBefore},
        {"the journal's next copy is a link", false,
         [](Job& job, const System& system, Links& links) {
             return links.To(job.program / apply::JournalCopyName(apply::JournalName(L"B.exe")), system.Victim());
         },
         Kind::Refused,
         L"<program>" + apply::JournalCopyName(apply::JournalName(L"B.exe")) +
             L" is a link to another file. Nothing was changed.",
         kBefore},
        {"the lock is a link", true,
         [](Job& job, const System& system, Links& links) {
             return links.To(job.program / apply::LockName(L"B.exe"), system.Victim());
         },
         Kind::Refused, L"<program>" + apply::LockName(L"B.exe") + L" is a link to another file. Nothing was changed.",
         kBefore},
    };
    // A row whose link cannot be made is noted here by name and passed over, so the remaining rows
    // still run.
    testing_support::RowsLeftOut leftOut;
    for (const Case& c : cases) {
        // Fresh folders for each row, so nothing carries over. The links are declared last and so
        // destroyed first, while the folders they lie in and lead to still exist.
        Job job;
        const System system;
        Links links;
        if (!c.plant(job, system, links)) {
            leftOut.Add(c.what, "no links can be made here");
            continue;
        }
        const apply::Outcome outcome = job.Run(c.upgrade);
        EXPECT_EQ(outcome.kind, c.kind) << c.what << ": " << platform::ToUtf8(outcome.words + outcome.reason);
        if (!c.words.empty()) {
            // The temporary folders differ from run to run, so the marks are filled in now. The
            // program's and user's paths end in a slash, the system's does not: "<program>B.exe"
            // becomes the full path of B.exe. A mark may occur more than once, hence the inner
            // loop.
            std::wstring words = c.words;
            for (const auto& [mark, path] : {std::pair<std::wstring, std::wstring>{L"<program>", job.program.Path()},
                                             {L"<user>", job.user.Path()},
                                             {L"<system>", system.Path()}})
                for (size_t at; (at = words.find(mark)) != std::wstring::npos;) words.replace(at, mark.size(), path);
            // Case is ignored because Windows paths do not depend on it, and the path a link
            // reports may differ in case from the one it was made with.
            EXPECT_TRUE(platform::EqualsNoCase(outcome.words, words))
                << c.what << ":\n" << platform::ToUtf8(outcome.words) << "\n" << platform::ToUtf8(words);
        }
        // The links must go before the folders are read, or the program's folder would still hold
        // the planted one and match no expected set.
        links.RemoveAll();
        system.ExpectUntouched(c.what);
        EXPECT_EQ(Hashed(Contents(job.program)), Hashed(c.after)) << c.what;
    }
}

// The empty staged copy, made new: a link put at its name just before leads to no change.
TEST_F(LinksTest, AStagedCopyIsMadeNewNeverOpenedOverALink) {
    Job job;
    const System system;
    Links links;
    bool planted = false;
    // The hook runs as the job announces a change, after its early look at the names. It waits for
    // the first file created under one of the job's own names that is neither the lock nor a
    // journal, which is the staged copy, and puts the link there. If the link cannot be made,
    // planted stays false and a later creation tries again.
    auto replacement = platform::FileChangeSeam().Replace([&](const platform::FileChange& change) {
        const std::wstring name = platform::NameOf(change.path);
        if (!planted && change.kind == platform::FileChange::Kind::Create && apply::IsOwnName(name) &&
            !apply::IsLockName(name) && !apply::IsJournalName(name))
            planted = links.To(change.path, system.Victim());
    });
    const apply::Outcome outcome = job.Run(true);
    // Whether a link could be made is known only after the run, because the job itself sets off
    // the planting.
    if (!planted) GTEST_SKIP() << "no links can be made here";
    // The outcome is Failed at step 3 and not Refused, since no link was there when the job began.
    EXPECT_EQ(outcome.kind, Kind::Failed);
    EXPECT_EQ(outcome.step, 3);
    links.RemoveAll();
    system.ExpectUntouched("the staged copy");
    // The failed job has also cleaned up: v2 and v1 are in place and no file of its own is left.
    EXPECT_EQ(Hashed(Contents(job.program)), Hashed(kBefore));
}

// Records a user's program forges in its own folders: a pointer that is a link, and a pointer to a
// whole journal, with a check line anyone can compute, whose named files are links into the
// system's folder. Each is damaged: reported, and nothing done through it.
TEST_F(LinksTest, ARepairActsOnNoLinkARecordIsOrNames) {
    struct Case {
        const char* what;
        // Lays the records out; answers the file found damaged, or empty where no link can be made.
        std::function<std::wstring(const TempFolder& user, const TempFolder& owned, const System&, Links&)> plant;
        bool keptAside = false;  // a journal, itself no link, is kept under a name of its own
    } cases[] = {
        {"a pointer is a link to a system file",
         [](const TempFolder& user, const TempFolder&, const System& system, Links& links) {
             // The link itself is the damaged record here, so the message must name it by its own
             // path. Recovery is given the user's folder alone and has to find the pointer there
             // by its name.
             return links.To(user / L"pending-x.txt", system.Victim()) ? user / L"pending-x.txt" : L"";
         }},
        {"a journal names a link as its staged copy",
         [](const TempFolder& user, const TempFolder& owned, const System& system, Links& links) {
             // Cut while staging: a repair would remove the staged copy.
             owned.Write(L"B.exe", "the program");
             // The journal is whole and names B.exe, its backup and the staged copy, so its text
             // gives no ground to reject it. What makes it damaged is the link put at the staged
             // name afterwards.
             testing_support::WriteJournal({L"upgrade", L"01.23.10", L"09:12", owned.Path(), L"B.exe", L"B_old.exe",
                                            L"~bum00000001.tmp", L"", L"", L""},
                                           user.Path());
             return links.To(owned / L"~bum00000001.tmp", system.Victim()) ? owned / apply::JournalName(L"B.exe")
                                                                          : L"";
         },
         true},
        {"a journal names a link as the backup",
         [](const TempFolder& user, const TempFolder& owned, const System& system, Links& links) {
             // The program became the backup, and the staged copy is gone: a repair would rename
             // the backup to the program.
             testing_support::WriteJournal({L"upgrade", L"01.23.10", L"09:12", owned.Path(), L"B.exe", L"B_old.exe",
                                            L"~bum00000001.tmp", L"", L"", L""},
                                           user.Path());
             // There is no B.exe in this row. A repair that trusted the record would rename the
             // link to B.exe, which the last check of the loop looks for.
             return links.To(owned / L"B_old.exe", system.Victim()) ? owned / apply::JournalName(L"B.exe") : L"";
         },
         true},
        {"a journal is a link",
         [](const TempFolder& user, const TempFolder& owned, const System& system, Links& links) {
             owned.Write(L"B.exe", "the program");
             testing_support::WriteJournal({L"upgrade", L"01.23.10", L"09:12", owned.Path(), L"B.exe", L"B_old.exe",
                                            L"~bum00000001.tmp", L"", L"", L""},
                                           user.Path());
             const std::wstring journal = owned / apply::JournalName(L"B.exe");
             // The link leads to an exact copy of a valid journal, so being a link is the one
             // thing wrong with it. The copy has to be taken before the real journal is dropped.
             testing_support::WriteContent(system.folder / L"journal", testing_support::ReadContent(journal));
             testing_support::DropFile(journal);
             return links.To(journal, system.folder / L"journal") ? journal : L"";
         }},
    };
    for (const Case& c : cases) {
        const TempFolder user, owned;
        const System system;
        Links links;
        const std::wstring damaged = c.plant(user, owned, system, links);
        // Unlike the rows above, one link that cannot be made ends the whole test as skipped.
        if (damaged.empty()) GTEST_SKIP() << "no links can be made here";
        // Taken after planting, because the last row adds a file of its own to the system's
        // folder; ExpectUntouched would count that as a change.
        const Files systemBefore = Contents(system.folder);
        const auto said = apply::RecoverInterruptedJobs(user.Path());
        // The name a journal is kept under is given during recovery, so it can be looked up only
        // now. An empty answer means none was kept, which the next check reports.
        const std::wstring named = c.keptAside ? testing_support::KeptJournal(owned.Path()) : damaged;
        EXPECT_FALSE(named.empty()) << c.what;
        EXPECT_EQ(said, L"A record of an interrupted upgrade or downgrade was found, but it is damaged, so nothing was "
                        L"done with it: " +
                            named)
            << c.what;
        EXPECT_EQ(Contents(system.folder), systemBefore) << c.what;
        EXPECT_EQ(testing_support::AttributesOf(system.Victim()) & platform::kReadOnly,
                  platform::kReadOnly)
            << c.what;
        // Reading B.exe follows a link, so the system's text here would mean that the link had
        // been renamed to the program. Where B.exe does not exist, the check passes.
        EXPECT_FALSE(testing_support::Exists(owned / L"B.exe") && testing_support::ReadContent(owned / L"B.exe") ==
                                                                     "a system file")
            << c.what;
    }
}
