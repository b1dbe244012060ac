// Records that are no records: larger than one can be, no plain file, leading to a device, or
// naming one. Each is damaged at once, read no further than it takes to say so, and never acted on.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "apply/jobs/crash_repair.h"
#include "apply/jobs/kinds.h"
#include "apply/records/journal.h"
#include "apply/rules/name_rules.h"
#include "platform/os/sha256.h"
#include "platform/os/held_folder.h"
#include "platform/os/text.h"
#include "support/faults.h"
#include "support/journals.h"
#include "support/links.h"
#include "support/rows.h"
#include "support/temp_folder.h"

using testing_support::Contents;
using testing_support::Files;
using testing_support::Forged;
using testing_support::Links;
using testing_support::TempFolder;

namespace {

// The tests compare the whole message, this text followed by the full path of the pointer or of
// the kept journal. A change of its wording in the program has to be made here too, down to the
// last space.
const std::wstring kDamaged =
    L"A record of an interrupted upgrade or downgrade was found, but it is damaged, so nothing was done with it: ";

// A pointer as a job writes it, for a journal at journal of program.
std::string PointerTo(const std::wstring& journal, const std::wstring& program) {
    // Operation, date and time are fixed, so two pointers differ only in the paths given. Each
    // line ends in a newline, the last one too, and Forged puts the header to it. Journal and
    // program are not checked against each other here, which lets a row pass a pair that does not
    // belong together.
    return Forged("brevlo-pointer 1", "journal=" + platform::ToUtf8(journal) + "\noperation=upgrade\nprogram=" +
                                          platform::ToUtf8(program) + "\ndate=01.23.10\ntime=09:12\n");
}

// A journal of an upgrade of program cut after the staged copy took its name: a repair would
// call it finished, and write its line.
std::string FinishedJournal(const std::wstring& program, const std::string& padding = {}) {
    // The name must end in a four-character extension: the backup is made by cutting those off and
    // adding _old.exe, so B.exe gives B_old.exe and com9.txt.exe gives com9.txt_old.exe.
    const std::string name = platform::ToUtf8(program);
    // The size and hash are those of the two bytes "v2", the content the journal test below gives
    // B.exe. A repair that trusted this record would find the program matching it. Padding goes
    // into aside before the record is forged, so a long one changes the size of the file without
    // spoiling its check line.
    return testing_support::ForgedJournal("operation=upgrade\ndate=01.23.10\ntime=09:12\nprogram=" + name +
                                          "\nbackup=" + name.substr(0, name.size() - 4) +
                                          "_old.exe\nstaged=~bum00000001.tmp\naside=" + padding +
                                          "\nstaged-size=2\nstaged-sha256=" + platform::Sha256Of("v2") + "\n");
}

}  // namespace

// Each row lays a pointer in user and, where it leads to something, that in owned. One recovery
// must then name the pointer as damaged, read it only if its row says so, leave owned as it was
// and leave no pointer behind.
TEST(Records, ARecordThatIsNoneIsDamagedAtOnceAndReadNoFurther) {
    struct Case {
        const char* what;
        // Lays the pointer (named pointer) out, with what it leads to in owned; false where this
        // system cannot.
        std::function<bool(const std::wstring& pointer, const TempFolder& owned, Links&)> lay;
        // False for what must be refused by kind or size before its content is opened, true for an
        // ordinary small file whose text has to be parsed to find the bad path.
        bool read;  // the pointer is read at all: its text is what is damaged
    } cases[] = {
        {"a sparse pointer of gigabytes",
         [](const std::wstring& pointer, const TempFolder&, Links&) {
             // The text starts with the right header and truncate then only extends the file, so
             // the disk need not hold 3 GB. What has to stop the reader is the size, seen before
             // any content is taken in.
             testing_support::WriteContent(pointer, "brevlo-pointer 1\n");
             // Without a host name for the path there is no host command to run, and the row
             // returns false, which leaves it out instead of failing it.
             const auto host = testing_support::UnixName(pointer);
             return host && testing_support::RunOnHost("truncate -s 3G \"$1\"", {*host});
         },
         false},
        {"a pointer of one byte more than a record can be",
         [](const std::wstring& pointer, const TempFolder&, Links&) {
             // The smallest size that is too large. A limit compared with the wrong sign or off by
             // one would let this file be read and fail the row's count of reads.
             testing_support::WriteContent(pointer, std::string(apply::kLargestRecord + 1, 'x'));
             return true;
         },
         false},
        {"a pointer that is a link to a device",
         [](const std::wstring& pointer, const TempFolder&, Links& links) { return links.ToHost(pointer, "/dev/zero"); },
         false},
        {"a pointer that is a folder",
         [](const std::wstring& pointer, const TempFolder&, Links&) {
             // The pointer's name is taken by a folder. It has to be reported and removed like a
             // damaged file, though it has no content to read.
             testing_support::MakeFolders(pointer);
             return true;
         },
         false},
        {"a pointer to a pipe",
         [](const std::wstring& pointer, const TempFolder&, Links&) {
             // Header, check line, program and the journal's own name are all in order, so the
             // pipe path in front of the name is the one thing left to refuse it for.
             testing_support::WriteContent(
                 pointer, PointerTo(L"\\\\.\\pipe\\brevlo\\" + apply::JournalName(L"B.exe"), L"B.exe"));
             return true;
         },
         true},
        {"a pointer to a device path",
         [](const std::wstring& pointer, const TempFolder&, Links&) {
             // Again only the path is wrong: the journal's name fits B.exe, but the prefix leads
             // past drive letters straight into the device namespace.
             testing_support::WriteContent(
                 pointer, PointerTo(L"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume1\\B\\" + apply::JournalName(L"B.exe"),
                                    L"B.exe"));
             return true;
         },
         true},
        {"a pointer to a journal in a folder with a device's name",
         [](const std::wstring& pointer, const TempFolder& owned, Links&) {
             // The device's name stands in the middle of an otherwise ordinary full path, so
             // looking at the last part alone would not find it. No folder of that name is made,
             // since the path must be refused by its text.
             testing_support::WriteContent(pointer,
                                           PointerTo(owned / (L"NUL\\" + apply::JournalName(L"B.exe")), L"B.exe"));
             return true;
         },
         true},
        {"a pointer for a program with a device's name",
         [](const std::wstring& pointer, const TempFolder& owned, Links&) {
             // Here the journal does exist and describes a finished upgrade, so a reader that
             // followed the pointer would have something to act on. The comparison of owned before
             // and after would show it.
             owned.Write(apply::JournalName(L"COM1.exe"), FinishedJournal(L"COM1.exe"));
             testing_support::WriteContent(pointer,
                                           PointerTo(owned / apply::JournalName(L"COM1.exe"), L"COM1.exe"));
             return true;
         },
         true},
    };
    // Rows this system cannot lay out are gathered by name with the reason, so a skipped row is
    // told apart from one that passed.
    testing_support::RowsLeftOut leftOut;
    for (const Case& c : cases) {
        // New folders for each row, so that nothing a row leaves behind can be found by the next
        // recovery.
        const TempFolder user, owned;
        Links links;
        const std::wstring pointer = user / L"pending-x.txt";
        if (!c.lay(pointer, owned, links)) {
            leftOut.Add(c.what, "cannot be laid out here");
            continue;
        }
        // Taken after lay, because some rows write a journal into owned as part of their setting.
        const Files ownedBefore = Contents(owned);
        // The action is empty: the object is here for its count of reads of the pointer. It has to
        // exist before the recovery starts.
        const testing_support::ActAt reads(pointer, 1, [] {});
        // The result must equal this one message, so a second report, or a line about a repair,
        // fails the row as well.
        EXPECT_EQ(apply::RecoverInterruptedJobs(user.Path()), kDamaged + pointer) << c.what;
        // Read only when it is a file of a record's size; the folder stays as it was.
        EXPECT_EQ(reads.Count() > 0, c.read) << c.what << ": " << reads.Count() << " reads";
        EXPECT_EQ(Contents(owned), ownedBefore) << c.what;
        links.RemoveAll();
        // Gone, not kept to be reported at every start.
        EXPECT_EQ(testing_support::PointerFiles(user.Path()), std::vector<std::wstring>{}) << c.what;
    }
}

// The journal beside a program, as the job on it finds it first.
TEST(Records, AJournalTooLargeOrForADeviceIsDamagedAndNeverActedOn) {
    // The first row is refused by size alone, the other two by the program's name, which can be
    // known only once the journal has been read.
    struct Case {
        const char* what;
        std::wstring program;
        // With 65 * 1024 letters the value alone is 66,560 bytes.
        std::string padding;  // in the journal's aside, whose check line stays right
        bool read;
    } cases[] = {
        {"a journal of 65 KiB", L"B.exe", std::string(65 * 1024, 'a'), false},
        {"a journal for NUL.exe", L"NUL.exe", "", true},
        {"a journal for com9.txt.exe", L"com9.txt.exe", "", true},
    };
    for (const Case& c : cases) {
        const TempFolder user, owned;
        // Opened by path, a device's name is the device: only a plain name is laid out.
        if (!apply::IsDeviceName(c.program)) {
            // B.exe already holds what the journal calls the staged copy, and its backup holds the
            // older content. That is how a finished upgrade looks, so only the journal's size
            // keeps a repair from happening.
            owned.Write(c.program, "v2");
            owned.Write(L"B_old.exe", "v1");
        }
        // Taken before the journal is written. The kept journal therefore has to be removed again
        // before the folder is compared with this.
        const Files before = Contents(owned);
        const std::wstring journal = owned / apply::JournalName(c.program);
        // The journal lies under the name made from the same program its text names, so a wrong
        // name cannot be the reason for refusing it.
        testing_support::WriteContent(journal, FinishedJournal(c.program, c.padding));
        const testing_support::ActAt reads(journal, 1, [] {});
        const std::string text = testing_support::ReadContent(journal);
        // Given the folder and the program's name, as a job would give them. No pointer is laid in
        // user, so the journal is found by its name beside the program.
        const apply::Repaired repaired = apply::RepairBeforeJob(platform::HeldFolder(owned.Path()), c.program, user.Path());
        // The journal is moved to another name when it is found damaged, and the message must give
        // that new path, where the user can find it, and not the old one.
        const std::wstring kept = testing_support::KeptJournal(owned.Path());
        EXPECT_EQ(repaired.said, kDamaged + kept) << c.what;
        EXPECT_TRUE(repaired.failed) << c.what;
        EXPECT_EQ(reads.Count() > 0, c.read) << c.what;
        // Kept aside as it was, and nothing else changed; no repair, so no line of one.
        EXPECT_EQ(testing_support::ReadContent(kept), text) << c.what;
        // The kept journal is the one change allowed. With it gone, the folder must equal the
        // state before the journal was laid.
        testing_support::RemoveFile(kept);
        EXPECT_EQ(Contents(owned), before) << c.what;
        // A repair would write its line here. The user folder starts without the file, so its mere
        // existence would mean that something was recorded.
        EXPECT_FALSE(testing_support::Exists(user / L"history.log")) << c.what;
    }
}

// The first list covers the ways Windows stretches a device's name, the second the nearest names
// that must stay usable for programs and for the files a job makes.
TEST(Records, ANameWindowsReadsAsADeviceIsOne) {
    for (const wchar_t* name : {L"CON", L"prn", L"Aux", L"NUL", L"nul.txt", L"COM1", L"com9.exe", L"LPT1.Tool.exe",
                                L"lpt9", L"CON .exe", L"CONIN$", L"COM\u00b9"})
        EXPECT_TRUE(apply::IsDeviceName(name)) << platform::ToUtf8(name);
    // A device needs its whole name and exactly one digit where it takes one. COM10 has two, COM0x
    // has a letter after it, LPT has none, and CONSOLE and xCON only contain a device's name.
    for (const wchar_t* name : {L"CONSOLE.exe", L"COM10.exe", L"COM0x", L"LPT.exe", L"NULL", L"xCON.exe", L"Tool.exe",
                                L"~bum-journal-1.tmp", L"B_old.exe"})
        EXPECT_FALSE(apply::IsDeviceName(name)) << platform::ToUtf8(name);
}

namespace {

// The lines of a whole journal of an upgrade of "Tool X.exe" cut after its copy, and of a
// downgrade, that the reader takes; each case changes one thing.
const std::string kHash = std::string(64, 'a');
// Size and hash stand together because an upgrade past its copy must have both; aside is empty but
// its key must be there. The text is put together at start-up from kHash, so kHash has to stay
// defined above it.
const std::string kUpgradeLines = "operation=upgrade\ndate=01.23.10\ntime=09:12\nprogram=Tool X.exe\nbackup=Tool X_old.exe\n"
                                  "staged=~bum00000001.tmp\naside=\nstaged-size=9\nstaged-sha256=" + kHash + "\n";
// A downgrade differs in three fields: its staged name is the program's name with the date put
// before .exe, its aside has the form of a file a job makes, and its size and hash are empty.
const std::string kDowngradeLines = "operation=downgrade\ndate=01.23.10\ntime=09:12\nprogram=Tool X.exe\n"
                                    "backup=Tool X_old.exe\nstaged=Tool X01.23.10.exe\naside=~bum00000002.tmp\n"
                                    "staged-size=\nstaged-sha256=\n";

// The same upgrade's journal with its plan, noted as far as the copy.
const std::string kPlanLines =
    "op=make|3|~bum00000001.tmp\nop=copy|3|~bum00000001.tmp\nop=check|3|~bum00000001.tmp\nop=check|1|Tool X.exe\n"
    "op=reset|1|Tool X.exe\nop=rename|2|Tool X.exe|Tool X_old.exe\nop=rename|3|~bum00000001.tmp|Tool X.exe\n"
    "finished-after=6\ndone=2\n";
// Of the plan's seven operations done=2 covers the make and the copy, which is why size and hash
// are filled. The plan stands between aside and staged-size. It uses kPlanLines and kHash, so both
// must be defined first.
const std::string kPlannedLines = "operation=upgrade\ndate=01.23.10\ntime=09:12\nprogram=Tool X.exe\nbackup=Tool X_old.exe\n"
                                  "staged=~bum00000001.tmp\naside=\n" + kPlanLines +
                                  "staged-size=9\nstaged-sha256=" + kHash + "\n";

// Put after the other lines for the newest header, which requires both. The 3 is Windows'
// read-only (1) and hidden (2) together, what the plan's reset would take from the program; the
// backup's stay 0 in an upgrade.
const std::string kAttributes = "program-attributes=3\nbackup-attributes=0\n";

// Changes the first match only, so a pattern must be long enough to hit the field meant: "=3\n"
// finds program-attributes and not a step's number.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    // A pattern that no longer matches gives the text back unchanged. The record then stays whole,
    // is read as one, and fails the row that expects it damaged, so an outdated pattern does not
    // pass unnoticed.
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

}  // namespace

// Each rule of the journal's reader, broken alone, makes the record damaged; the whole ones are
// read, an earlier version's too. A rule dropped from the reader fails its row.
TEST(Records, EachRuleOfTheJournalsReaderDamagesARecordThatBreaksIt) {
    // Three headers are in play: ForgedJournal's for records without a plan, this one's for
    // records with a plan, and version 4, spelled out in its rows, for those with attributes as
    // well.
    const auto Planned = testing_support::ForgedPlannedJournal;
    // The defaults suit the many rows that break a rule for Tool X.exe. Only a whole record, or a
    // journal for another program, has to fill in the last fields.
    struct Case {
        const char* what;
        std::string text;                 // the whole file
        // The file's name is made from this, and the reader holds it against the program inside. A
        // row that changes the program in the text must change it here too, or it would be damaged
        // for its name and not for the rule it tests.
        std::wstring program = L"Tool X.exe";  // the program the journal's name is for
        apply::Found found = apply::Found::Damaged;
    } cases[] = {
        {"a whole upgrade's", testing_support::ForgedJournal(kUpgradeLines), L"Tool X.exe", apply::Found::Record},
        {"a whole downgrade's", testing_support::ForgedJournal(kDowngradeLines), L"Tool X.exe", apply::Found::Record},
        {"another header", Forged("brevlo-journal 1", kUpgradeLines)},
        {"a check line that does not prove it", testing_support::ForgedJournal(kUpgradeLines) + "x"},
        {"a key twice", testing_support::ForgedJournal(kUpgradeLines + "aside=\n")},
        {"a key of another kind", testing_support::ForgedJournal(kUpgradeLines + "folder=C:\\\n")},
        {"a key missing", testing_support::ForgedJournal(Replaced(kUpgradeLines, "aside=\n", ""))},
        {"a line without a key", testing_support::ForgedJournal(kUpgradeLines + "aside\n")},
        {"another operation", testing_support::ForgedJournal(Replaced(kUpgradeLines, "=upgrade", "=move"))},
        {"a date of another form", testing_support::ForgedJournal(Replaced(kUpgradeLines, "01.23.10", "1.23.10"))},
        {"a time of another form", testing_support::ForgedJournal(Replaced(kUpgradeLines, "09:12", "9:12"))},
        {"a size without its hash", testing_support::ForgedJournal(Replaced(kUpgradeLines, kHash, ""))},
        {"a hash not in small hexadecimal digits",
         testing_support::ForgedJournal(Replaced(kUpgradeLines, kHash, std::string(64, 'A')))},
        {"a size that is no number", testing_support::ForgedJournal(Replaced(kUpgradeLines, "size=9", "size=9x"))},
        {"a downgrade with a hash",
         testing_support::ForgedJournal(Replaced(Replaced(kDowngradeLines, "size=\n", "size=9\n"), "sha256=\n",
                                                 "sha256=" + kHash + "\n"))},
        {"a program that is no .exe",
         testing_support::ForgedJournal(Replaced(Replaced(kUpgradeLines, "program=Tool X.exe", "program=Tool X.com"),
                                                 "backup=Tool X_old.exe", "backup=Tool X.com_old.exe")),
         L"Tool X.com"},
        {"a program that is a backup",
         testing_support::ForgedJournal(Replaced(Replaced(kUpgradeLines, "program=Tool X.exe", "program=Tool X_old.exe"),
                                                 "backup=Tool X_old.exe", "backup=Tool X_old_old.exe")),
         L"Tool X_old.exe"},
        {"a program that is a device",
         testing_support::ForgedJournal(Replaced(Replaced(kUpgradeLines, "program=Tool X.exe", "program=NUL.exe"),
                                                 "backup=Tool X_old.exe", "backup=NUL_old.exe")),
         L"NUL.exe"},
        {"a journal named for another program", testing_support::ForgedJournal(kUpgradeLines), L"Other.exe"},
        {"a backup not the program's", testing_support::ForgedJournal(Replaced(kUpgradeLines, "backup=Tool X_old.exe",
                                                                               "backup=Other_old.exe"))},
        {"an upgrade's staged copy not ours",
         testing_support::ForgedJournal(Replaced(kUpgradeLines, "~bum00000001.tmp", "Tool X.tmp"))},
        {"a journal as the staged copy",
         testing_support::ForgedJournal(Replaced(kUpgradeLines, "~bum00000001.tmp", "~bum-journal-1.tmp"))},
        {"a lock as the staged copy",
         testing_support::ForgedJournal(Replaced(kUpgradeLines, "~bum00000001.tmp", "~bum-lock-1.tmp"))},
        {"a downgrade's dated copy not dated",
         testing_support::ForgedJournal(Replaced(kDowngradeLines, "Tool X01.23.10.exe", "Tool X.exe.bak"))},
        {"a file set aside not ours",
         testing_support::ForgedJournal(Replaced(kDowngradeLines, "aside=~bum00000002.tmp", "aside=Victim.exe"))},
        {"a file set aside that is the staged copy",
         testing_support::ForgedJournal(Replaced(kUpgradeLines, "aside=\n", "aside=~bum00000001.tmp\n"))},
        {"a kept damaged journal as a file set aside",
         testing_support::ForgedJournal(Replaced(kDowngradeLines, "aside=~bum00000002.tmp", "aside=~bum-damaged-1.tmp"))},
        // With its plan: the same rules, and the plan's own.
        {"a whole planned upgrade's", Planned(kPlannedLines), L"Tool X.exe", apply::Found::Record},
        {"a planned one's fields under an earlier header", testing_support::ForgedJournal(kPlannedLines)},
        {"today's, with the attributes its reset takes", Forged("brevlo-journal 4", kPlannedLines + kAttributes),
         L"Tool X.exe", apply::Found::Record},
        {"today's without them", Forged("brevlo-journal 4", kPlannedLines)},
        {"an attribute no reset takes", Forged("brevlo-journal 4", Replaced(kPlannedLines + kAttributes, "=3\n", "=16\n"))},
        {"a backup's attributes an upgrade does not take",
         Forged("brevlo-journal 4", Replaced(kPlannedLines + kAttributes, "backup-attributes=0", "backup-attributes=1"))},
        {"a plan's key twice", Planned(kPlannedLines + "done=2\n")},
        {"an operation of another kind", Planned(Replaced(kPlannedLines, "op=reset|", "op=move|"))},
        {"a step beyond the last", Planned(Replaced(kPlannedLines, "op=reset|1|", "op=reset|4|"))},
        {"a step that is no number", Planned(Replaced(kPlannedLines, "op=reset|1|", "op=reset|x|"))},
        {"a rename without its target", Planned(Replaced(kPlannedLines, "|Tool X.exe|Tool X_old.exe", "|Tool X.exe"))},
        {"a reset with a target", Planned(Replaced(kPlannedLines, "op=reset|1|Tool X.exe", "op=reset|1|Tool X.exe|x"))},
        {"an operation on a file the record does not name",
         Planned(Replaced(kPlannedLines, "op=reset|1|Tool X.exe", "op=reset|1|Victim.exe"))},
        {"a rename to a file the record does not name",
         Planned(Replaced(kPlannedLines, "|Tool X.exe|Tool X_old.exe", "|Tool X.exe|Victim.exe"))},
        {"a rename onto itself", Planned(Replaced(kPlannedLines, "|Tool X.exe|Tool X_old.exe", "|Tool X.exe|Tool X.exe"))},
        {"the program made", Planned(Replaced(kPlannedLines, "op=make|3|~bum00000001.tmp", "op=make|3|Tool X.exe"))},
        {"a copy into the backup",
         Planned(Replaced(kPlannedLines, "op=copy|3|~bum00000001.tmp", "op=copy|3|Tool X_old.exe"))},
        {"the program removed", Planned(Replaced(kPlannedLines, "op=reset|1|", "op=remove|1|"))},
        {"a point at none", Planned(Replaced(kPlannedLines, "finished-after=6", "finished-after=0"))},
        {"a point beyond the plan", Planned(Replaced(kPlannedLines, "finished-after=6", "finished-after=8"))},
        {"more done than the plan has", Planned(Replaced(kPlannedLines, "done=2", "done=8"))},
        {"a count that is no number", Planned(Replaced(kPlannedLines, "done=2", "done=2x"))},
        {"the copy's size and hash before it is done", Planned(Replaced(kPlannedLines, "done=2", "done=1"))},
        {"the copy done without its size and hash",
         Planned(Replaced(Replaced(kPlannedLines, "size=9", "size="), "sha256=" + kHash, "sha256="))},
    };
    const TempFolder folder;
    // Held once for all rows. The reader gets this folder and a bare file name, not a path.
    const platform::HeldFolder held(folder.Path());
    for (const Case& c : cases) {
        const std::wstring name = apply::JournalName(c.program);
        testing_support::WriteContent(folder / name, c.text);
        // New for each row, so no field read from an earlier journal can carry over into the next.
        apply::JournalRecord record;
        // Only the verdict is compared. What the fields of a whole record were read as is not
        // looked at here.
        EXPECT_EQ(apply::ReadJobJournal(held, name, record), c.found) << c.what;
        // Removed by the test because reading alone does not move a damaged journal aside, and
        // rows for the same program share one name.
        testing_support::RemoveFile(folder / name);
    }
}

// Each rule of the pointer's reader, broken alone, makes the pointer damaged: reported, removed,
// and nothing followed; a whole one is followed (to no journal, here: quietly gone).
TEST(Records, EachRuleOfThePointersReaderDamagesAPointerThatBreaksIt) {
    const TempFolder user, owned;
    // A full path into a folder that really exists, but with no journal laid there. The whole
    // pointer can thus be followed without anything being repaired.
    const std::string journal = platform::ToUtf8(owned / apply::JournalName(L"Tool X.exe"));
    // The journal's name and the program agree. A row that changes one of them alone breaks that
    // agreement, and a row that changes only the path's front keeps it.
    const std::string lines = "journal=" + journal + "\noperation=upgrade\nprogram=Tool X.exe\ndate=01.23.10\ntime=09:12\n";
    struct Case {
        const char* what;
        std::string text;
        // True for each row but the first, the whole pointer, which has to give no message.
        bool damaged = true;
    } cases[] = {
        {"a whole one", Forged("brevlo-pointer 1", lines), false},
        {"another header", Forged("brevlo-pointer 2", lines)},
        {"a check line that does not prove it", Forged("brevlo-pointer 1", lines) + "x"},
        {"a key missing", Forged("brevlo-pointer 1", Replaced(lines, "time=09:12\n", ""))},
        {"a journal path that is not a full one",
         Forged("brevlo-pointer 1", Replaced(lines, "journal=" + journal,
                                             "journal=Tool X\\" + platform::ToUtf8(apply::JournalName(L"Tool X.exe"))))},
        {"a share without its name",
         Forged("brevlo-pointer 1", Replaced(lines, "journal=" + journal,
                                             "journal=\\\\server\\" + platform::ToUtf8(apply::JournalName(L"Tool X.exe"))))},
        {"a journal named for another program",
         Forged("brevlo-pointer 1", Replaced(lines, "program=Tool X.exe", "program=Other.exe"))},
        {"a program that is no plain name", Forged("brevlo-pointer 1", Replaced(lines, "program=Tool X.exe", "program=..\\Tool X.exe"))},
        {"another operation", Forged("brevlo-pointer 1", Replaced(lines, "=upgrade", "=move"))},
        {"a date of another form", Forged("brevlo-pointer 1", Replaced(lines, "01.23.10", "2010-01-23"))},
        {"a time of another form", Forged("brevlo-pointer 1", Replaced(lines, "09:12", "0912"))},
    };
    for (const Case& c : cases) {
        // The same path for every row. The recovery itself must clear it, so no row cleans up
        // after itself.
        const std::wstring pointer = user / L"pending-x.txt";
        testing_support::WriteContent(pointer, c.text);
        const auto said = apply::RecoverInterruptedJobs(user.Path());
        // A whole pointer must give no text at all, and an empty string would not do. The first
        // branch names its optional type because a bare string and nullopt have no common type.
        EXPECT_EQ(said, c.damaged ? std::optional<std::wstring>(kDamaged + pointer) : std::nullopt) << c.what;
        // Holds for both outcomes: a damaged pointer is removed after it is reported, and one
        // whose journal is gone is removed in silence.
        EXPECT_FALSE(testing_support::Exists(pointer)) << c.what;
    }
}

namespace {

// The folder's files, each with its content's SHA-256 and its attributes.
std::map<std::wstring, std::pair<std::string, unsigned>> Everything(const TempFolder& folder) {
    // A map by name, so a single comparison finds a file added, removed, renamed, rewritten or
    // given other attributes. Attributes that cannot be read count as 0.
    std::map<std::wstring, std::pair<std::string, unsigned>> files;
    const platform::HeldFolder held(folder.Path());
    for (const auto& [name, content] : Contents(folder))
        files[name] = {platform::Sha256Of(content), held.Attributes(name).value_or(0)};
    return files;
}

using Kind = apply::Operation::Kind;
// Both have the form the reader accepts for a job's own files, so a forged plan that uses them is
// not turned away for the names alone.
const std::wstring kStaged = L"~bum00000001.tmp", kAside = L"~bum00000002.tmp";

// Only a rename has a target; the other kinds leave it empty, as the reader demands.
apply::Operation Op(Kind kind, apply::Step step, const std::wstring& name, const std::wstring& target = {}) {
    return {kind, step, name, target, 0};
}

// Its plan rebuilt by its kind, for a row that changes only its names.
void Replanned(apply::JournalRecord& r) { r.plan = apply::kUpgrade.plan(r); }

// A plan of these operations, finished after the first, begun but not copied.
void Planned(apply::JournalRecord& r, std::vector<apply::Operation> operations) {
    // Each caller begins its list with a make, so the point after the first operation lies within
    // the plan and is not itself a reason to refuse it.
    r.plan = {std::move(operations), 1};
    r.done = 0;
    // Size and hash belong to a copy that is done. With done at 0 they have to be empty, or the
    // record would be refused for that and the forged operations would not be tested.
    r.stagedSize = r.stagedSha256 = L"";
}

}  // namespace

// Journals and pointers an outsider who may write the program's folder forges, laid with the
// records' own encoders (a check line is no secret): none is acted on, as today's job and as the
// last version's would have written it. The program, its backup and every other file stay byte for
// byte and attribute for attribute, the record is kept as damaged, and no repair is said.
TEST(Records, AForgedJournalIsNeverActedOn) {
    // Used both as the staged file's content and for the record's size and hash, so that the two
    // agree and a repair would find the copy it expects.
    const std::string staged = testing_support::Program("v2");
    struct Row {
        const char* what;
        std::function<void(apply::JournalRecord&)> forge;  // from an upgrade's record cut after its copy
    };
    // A vector and not an array, because one more row is added below where the file system has
    // short names.
    std::vector<Row> rows = {
        {"a plan that removes the program",
         [](apply::JournalRecord& r) {
             // The record names the aside file itself, so each name in the plan is one it may use.
             // What must give it away is that no upgrade has such a plan.
             r.aside = kAside;
             Planned(r, {Op(Kind::Make, apply::Step::UpgradeInPlace, kStaged),
                         Op(Kind::Rename, apply::Step::ProgramAttributes, r.program, kAside),
                         Op(Kind::Remove, apply::Step::ProgramAttributes, kAside)});
         }},
        {"a plan that installs what nobody checked",
         [](apply::JournalRecord& r) {
             // Neither the copy nor a check is in the plan, and yet it ends by putting the staged
             // file in the program's place.
             Planned(r, {Op(Kind::Make, apply::Step::UpgradeInPlace, kStaged),
                         Op(Kind::Rename, apply::Step::BackupRename, r.program, r.backup),
                         Op(Kind::Rename, apply::Step::UpgradeInPlace, kStaged, r.program)});
         }},
        {"another program's file",
         [](apply::JournalRecord& r) {
             // The record agrees with itself and is laid under Other.exe's journal name. The file
             // exists in the folder, so its loss would show in the comparison.
             r.program = L"Other.exe";
             r.backup = L"Other_old.exe";
             r.aside = kAside;
             Planned(r, {Op(Kind::Make, apply::Step::UpgradeInPlace, kStaged),
                         Op(Kind::Rename, apply::Step::ProgramAttributes, r.program, kAside),
                         Op(Kind::Remove, apply::Step::ProgramAttributes, kAside)});
         }},
        {"work without bound: 2,000 checks of the staged copy",
         [](apply::JournalRecord& r) {
             // Put in after the make and the copy, so done=2 still means those two. The point
             // moves by the same 2,000 and stays at the operation it marked.
             r.plan.operations.insert(r.plan.operations.begin() + 2, 2000, Op(Kind::Check, apply::Step::UpgradeInPlace, kStaged));
             r.plan.finishedAfter += 2000;
         }},
        {"the same rename twice",
         [](apply::JournalRecord& r) {
             auto& ops = r.plan.operations;
             // The renames are at 5 and 6, counted from 0. The first is repeated directly after
             // itself; inserting an element of the vector into the same vector is allowed for a
             // single element.
             ops.insert(ops.begin() + 6, ops[5]);
         }},
        // Each role given a name of another role, of another program, of another case.
        {"the staged copy named as the program", [](apply::JournalRecord& r) { r.staged = r.program, Replanned(r); }},
        {"the set-aside file named as the staged copy", [](apply::JournalRecord& r) { r.aside = r.staged, Replanned(r); }},
        {"the backup named as another program", [](apply::JournalRecord& r) { r.backup = L"Other.exe", Replanned(r); }},
        {"the program in another case", [](apply::JournalRecord& r) { r.program = L"tool x.exe", Replanned(r); }},
        {"the backup in another case", [](apply::JournalRecord& r) { r.backup = L"TOOL X_OLD.EXE", Replanned(r); }},
        // Each operation dropped, added, doubled and moved; the point moved; a kind no job has.
        {"the reset dropped", [](apply::JournalRecord& r) { r.plan.operations.erase(r.plan.operations.begin() + 4), --r.plan.finishedAfter; }},
        {"a check added",
         [](apply::JournalRecord& r) {
             // A harmless check, of a file the record names, put before the reset. It is refused
             // just for not being in the upgrade's plan.
             r.plan.operations.insert(r.plan.operations.begin() + 4, Op(Kind::Check, apply::Step::ProgramAttributes, r.backup));
             ++r.plan.finishedAfter;
         }},
        {"the make doubled",
         [](apply::JournalRecord& r) {
             r.plan.operations.insert(r.plan.operations.begin(), r.plan.operations.front());
             // The extra make lies before what is done, so both counts move along: done goes from
             // 2 to 3 and covers two makes and the copy.
             ++r.plan.finishedAfter, ++r.done;
         }},
        {"the renames swapped",
         [](apply::JournalRecord& r) { std::swap(r.plan.operations[5], r.plan.operations[6]); }},
        {"the point moved", [](apply::JournalRecord& r) { --r.plan.finishedAfter; }},
        {"a kind no job has", [](apply::JournalRecord& r) { r.kind = L"sidegrade"; }},
    };
    // The program by its short name, where the file system gives one: another spelling of it,
    // whose journal would be a second one for the same file.
    if (const std::wstring shortName = testing_support::ShortNameOf(L"Tool X.exe"); !shortName.empty())
        rows.push_back({"the program by its short name", [shortName](apply::JournalRecord& r) {
                            // The name is captured by value because the variable ends with the if,
                            // while the row is called later. Backup and plan are made from the
                            // short name too, so the record agrees with itself and differs in
                            // spelling alone.
                            r.program = shortName;
                            r.backup = apply::BackupName(*apply::ProgramName(shortName));
                            Replanned(r);
                        }});
    for (size_t at = 0; at < rows.size(); ++at) {
        // Decides by the row's place whether it runs in this environment, which is why the loop
        // counts instead of walking the rows.
        if (!testing_support::SampledHere(at, rows.size())) continue;
        const Row& row = rows[at];
        // Today's version is tried both ways, version 3 at start only. A braced list needs one
        // type for all its pairs, so kJournalVersion has to be an int like the 3.
        for (const auto& [atStart, version] : {std::pair{true, apply::kJournalVersion},
                                               std::pair{false, apply::kJournalVersion}, std::pair{true, 3}}) {
            const std::string where = std::string(row.what) + (atStart ? ", at start" : ", before a job") +
                                      ", version " + std::to_string(version);
            const TempFolder user, folder;
            folder.Write(L"Tool X.exe", testing_support::Program("v1"));
            folder.Write(L"Tool X_old.exe", testing_support::Program("v0"));
            folder.Write(L"Other.exe", testing_support::Program("other"));
            folder.Write(kStaged, staged);
            // A forged plan's reset would clear these two, and the comparison of attributes would
            // show it. They must be set before the snapshot is taken.
            platform::HeldFolder(folder.Path()).SetAttributes(L"Tool X.exe", platform::kReadOnly | platform::kHidden);
            const auto before = Everything(folder);
            // The values go by position, so a field added to or moved within JournalRecord has to
            // be followed here. The plan starts empty and is filled in below.
            apply::JournalRecord record{L"upgrade", L"01.23.10", L"09:12", folder.Path(), L"Tool X.exe",
                                        L"Tool X_old.exe", kStaged, L"", std::to_wstring(staged.size()),
                                        platform::FromUtf8(platform::Sha256Of(staged)), {}, 0, 0, 0, apply::kJournalVersion};
            record.programAttributes = platform::kReadOnly | platform::kHidden;
            Replanned(record);
            // The make and the copy are done, which fits the size and hash above. It comes before
            // forge, so that a row may set done back to 0; one that only replans keeps the 2.
            record.done = 2;
            row.forge(record);
            if (version == apply::kJournalVersion)
                testing_support::WriteJournal(record, user.Path());
            else
                testing_support::WriteEarlierJournal(record, version, user.Path());
            // Taken after forge, which may have changed the program and with it the journal's
            // name.
            const std::wstring journal = folder / apply::JournalName(record.program);
            const std::string text = testing_support::ReadContent(journal);
            if (atStart) {
                // The message is not looked at. What counts are the checks below, on the kept
                // file, the folder and the history.
                apply::RecoverInterruptedJobs(user.Path());
            } else {
                // Without the pointers the job has only the journal beside its program to go by,
                // so this path is tested apart from the one at start.
                for (const std::wstring& pointer : testing_support::PointerFiles(user.Path())) testing_support::RemoveFile(pointer);
                EXPECT_TRUE(apply::RepairBeforeJob(platform::HeldFolder(folder.Path()), record.program, user.Path()).failed)
                    << where;
            }
            // Kept aside; or, where its pointer names no kind of job and so leads nowhere, left as it is.
            std::wstring kept = testing_support::KeptJournal(folder.Path());
            if (kept.empty() && record.kind != L"upgrade") kept = journal;
            EXPECT_FALSE(kept.empty()) << where;
            if (!kept.empty()) {
                // Byte for byte the forged record, so setting it aside must not rewrite it.
                EXPECT_EQ(testing_support::ReadContent(kept), text) << where;
            }
            // Has to come before the comparison, since the snapshot was taken before the journal
            // was laid.
            testing_support::RemoveFile(kept);
            EXPECT_EQ(Everything(folder), before) << where;
            // Looks for a repair's line by its field between tabs and not for the file itself, so
            // other lines in the history do not fail a row.
            EXPECT_EQ(testing_support::ReadContent(user / L"history.log").find("\trepair\t"), std::string::npos) << where;
        }
    }
}
