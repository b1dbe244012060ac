// The command line's words, read in the process: which words make which job, and which are
// refused before anything is read or written. Run natively as well as under Wine.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apply/records/journal.h"
#include "command_line/command_line.h"
#include "platform/os/error_numbers.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/os/sha256.h"
#include "platform/os/shell.h"
#include "platform/os/text.h"
#include "support/faults.h"
#include "support/names_left.h"
#include "support/journals.h"
#include "support/json_reader.h"
#include "support/result_schema.h"
#include "support/rows.h"
#include "support/shell_folders.h"
#include "support/temp_folder.h"

namespace {

struct Said {
    int code;
    std::vector<std::wstring> out, error;
};

Said RunWords(const std::vector<std::wstring>& words) {
    Said said{};
    said.code = command_line::Run(
        words, [&](const std::wstring& line) { said.out.push_back(line); },
        [&](const std::wstring& line) { said.error.push_back(line); });
    return said;
}

}  // namespace

TEST(Words, WordsThatMakeNoJobEndWithTheUsageAndChangeNothing) {
    const testing_support::TempFolder folder;
    folder.Write(L"Tool X.exe", "program");
    const std::wstring program = folder / L"Tool X.exe", upgrade = folder / L"Tool_X(2.0).zup";
    const std::vector<std::wstring> cases[] = {
        {},
        {L"/upgrade"},
        {L"/upgrade", upgrade},
        {L"/downgrade"},
        {L"/downgrade", program, program},
        {L"/move", program},
        {L"/upgrade", upgrade, program, L"/log"},
        {L"/downgrade", program, L"/allow-older"},
        {L"/?", L"/?"},
    };
    for (const auto& words : cases) {
        std::string shown;
        for (const std::wstring& word : words) shown += "[" + std::string(word.begin(), word.end()) + "]";
        const Said said = RunWords(words);
        EXPECT_EQ(said.code, command_line::kWrongCommandLine) << shown;
        EXPECT_TRUE(said.out.empty()) << shown;
        ASSERT_FALSE(said.error.empty()) << shown;
        EXPECT_EQ(said.error.back(), command_line::Usage()) << shown;
        EXPECT_EQ(testing_support::Contents(folder), (testing_support::Files{{L"Tool X.exe", "program"}})) << shown;
    }
}

TEST(Words, TheUsageAloneIsAskedForAndAMissingProgramIsRefused) {
    const Said usage = RunWords({L"/?"});
    EXPECT_EQ(usage.code, command_line::kDone);
    EXPECT_EQ(usage.out, std::vector<std::wstring>{command_line::Usage()});
    const testing_support::TempFolder folder;
    const Said missing = RunWords({L"/downgrade", folder / L"Tool X.exe"});
    EXPECT_EQ(missing.code, command_line::kRefused);
    ASSERT_FALSE(missing.out.empty());
    EXPECT_NE(missing.out.back().find(L"The program file " + folder.Path() + L"Tool X.exe does not exist."),
              std::wstring::npos)
        << std::string(missing.out.back().begin(), missing.out.back().end());
}

namespace {

// Every way a job ends, laid out in a folder: the words, the code, and what disturbs the job while
// it runs (another program's hold, a change that fails for good), for as long as it lives.
struct Ending {
    const char* what;
    std::function<std::vector<std::wstring>(const testing_support::TempFolder&)> lay;
    int code, msi;
    const char* outcome;  // as the JSON object names it
    std::function<std::shared_ptr<void>(const testing_support::TempFolder&)> disturb;
};

std::vector<std::wstring> Upgrade(const testing_support::TempFolder& f, const std::string& program) {
    f.Write(L"Tool X.exe", testing_support::Program(program));
    f.Write(L"Tool_X(2.0).zup", testing_support::Program("v2"));
    return {L"/upgrade", f / L"Tool_X(2.0).zup", f / L"Tool X.exe"};
}

// The same with two of the build's test programs as the program and the upgrade.
std::vector<std::wstring> UpgradeOfTestPrograms(const testing_support::TempFolder& f, const wchar_t* program,
                                                const wchar_t* upgrade) {
    f.Write(L"Tool X.exe", testing_support::ReadContent(testing_support::TestProgram(program)));
    f.Write(L"Tool_X(2.0).zup", testing_support::ReadContent(testing_support::TestProgram(upgrade)));
    return {L"/upgrade", f / L"Tool_X(2.0).zup", f / L"Tool X.exe"};
}

std::vector<std::wstring> Downgrade(const testing_support::TempFolder& f) {
    f.Write(L"Tool X.exe", testing_support::Program("v2"));
    f.Write(L"Tool X_old.exe", testing_support::Program("v1"));
    return {L"/downgrade", f / L"Tool X.exe"};
}

// A downgrade that names the build to go back to by its SHA-256; the program last, as for any job.
std::vector<std::wstring> DowngradePinnedTo(const std::wstring& program, const std::string& build) {
    return {L"/downgrade", L"/sha256", platform::FromUtf8(platform::Sha256Of(testing_support::Program(build))), program};
}

const Ending kEndings[] = {
    {"done", [](const testing_support::TempFolder& f) { return Upgrade(f, "v1"); }, command_line::kDone, 0, "done", {}},
    {"already this upgrade", [](const testing_support::TempFolder& f) { return Upgrade(f, "v2"); },
     command_line::kAlreadyThisUpgrade, 0, "already", {}},
    {"refused: an older build",
     [](const testing_support::TempFolder& f) { return UpgradeOfTestPrograms(f, L"tiny_1_10_0_0.exe", L"tiny_1_2_0_0.exe"); },
     command_line::kRefused, 1603, "refused", {}},
    {"refused: another processor",
     [](const testing_support::TempFolder& f) { return UpgradeOfTestPrograms(f, L"tiny_plain.exe", L"tiny_x86.exe"); },
     command_line::kRefused, 1603, "refused", {}},
    {"refused: no program",
     [](const testing_support::TempFolder& f) { return std::vector<std::wstring>{L"/downgrade", f / L"Tool X.exe"}; },
     command_line::kRefused, 1603, "refused", {}},
    {"already the build a downgrade is pinned to",
     [](const testing_support::TempFolder& f) {
         f.Write(L"Tool X.exe", testing_support::Program("v1"));
         return DowngradePinnedTo(f / L"Tool X.exe", "v1");
     },
     command_line::kAlreadyThisUpgrade, 0, "already", {}},
    {"refused: a backup that is not the build pinned",
     [](const testing_support::TempFolder& f) {
         Downgrade(f);
         return DowngradePinnedTo(f / L"Tool X.exe", "v0");
     },
     command_line::kRefused, 1603, "refused", {}},
    {"in use", Downgrade, command_line::kInUse, 1618, "in-use",
     [](const testing_support::TempFolder& f) {
         return std::make_shared<platform::FileReader>(platform::HoldForReading(f / L"Tool X.exe"));
     }},
    {"failed at a step", Downgrade, command_line::kFailedAtStep, 1603, "failed",
     [](const testing_support::TempFolder&) {
         return std::make_shared<testing_support::FailChangesWhere>(
             [](const platform::FileChange& change) { return change.kind == platform::FileChange::Kind::Rename; },
             platform::kDiskFull);
     }},
};

}  // namespace

// The codes deployment tools know, for every way a job ends: the same job with and without
// "/exit-codes msi", on the same files laid out anew.
TEST(Words, TheWindowsInstallersCodesForEveryOutcome) {
    for (const Ending& c : kEndings) {
        for (const bool msi : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (msi ? ", /exit-codes msi" : ""));
            const testing_support::TempFolder folder;
            std::vector<std::wstring> words = c.lay(folder);
            if (msi) words.insert(words.end(), {L"/exit-codes", L"MSI"});
            const auto disturbed = c.disturb ? c.disturb(folder) : nullptr;
            EXPECT_EQ(RunWords(words).code, msi ? c.msi : c.code);
        }
    }
    // A wrong command line; "/exit-codes" with anything but "msi", or twice.
    const testing_support::TempFolder folder;
    const std::wstring program = folder / L"Tool X.exe";
    EXPECT_EQ(RunWords({L"/downgrade", program, program, L"/exit-codes", L"msi"}).code, 1639);
    EXPECT_EQ(RunWords({L"/downgrade", program, L"/exit-codes"}).code, command_line::kWrongCommandLine);
    EXPECT_EQ(RunWords({L"/downgrade", program, L"/exit-codes", L"x"}).code, command_line::kWrongCommandLine);
    EXPECT_EQ(RunWords({L"/downgrade", program, L"/exit-codes", L"msi", L"/exit-codes", L"msi"}).code, 1639);
}

namespace {

std::string Utf8(const std::wstring& text) { return platform::ToUtf8(text); }

// The fields of a history line: time, operation, program, result, reason, SHA-256 before and
// after, signer before and after.
std::vector<std::string> FieldsOf(std::string line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    std::vector<std::string> fields;
    for (size_t at = 0;;) {
        const size_t tab = line.find('\t', at);
        fields.push_back(line.substr(at, tab - at));
        if (tab == std::string::npos) return fields;
        at = tab + 1;
    }
}

// A field as the object has it: null where the history writes "-".
std::string AsObjectHas(const testing_support::JsonValue& value) {
    return value.kind == testing_support::JsonValue::Kind::Null ? "-" : value.text;
}

}  // namespace

// Words with every control character, as a script may pass them by mistake: the JSON object is
// still JSON, and its reason reads as the text line does, but for a tab or a line's end, a space
// there as in the history line.
TEST(Words, EveryControlCharacterInTheWordsIsEscapedInTheJsonObject) {
    const testing_support::TempFolder folder;
    for (wchar_t c = 1; c < 0x20; ++c) {
        SCOPED_TRACE("character " + std::to_string(static_cast<int>(c)));
        const std::wstring program = folder / (L"Tool" + std::wstring(1, c) + L"X.exe");
        const Said text = RunWords({L"/downgrade", program}), json = RunWords({L"/downgrade", program, L"/json"});
        ASSERT_EQ(text.out.size(), 1u);
        ASSERT_EQ(json.out.size(), 1u);
        const auto object = testing_support::ParseJson(Utf8(json.out[0]));
        ASSERT_TRUE(object) << Utf8(json.out[0]);
        EXPECT_EQ(testing_support::SchemaBreaches(Utf8(json.out[0])), "");
        std::string line = Utf8(text.out[0]);
        for (char& at : line)
            if (at == '\t' || at == '\n' || at == '\r') at = ' ';
        EXPECT_EQ(object->fields.at("reason").text, line);
    }
}

// With /json the result is one object on one line, which a parser reads, with every field, in the
// history line's words.
TEST(Words, TheResultAsOneJsonObjectAgreesWithTheHistoryLine) {
    for (const Ending& c : kEndings) {
        SCOPED_TRACE(c.what);
        const testing_support::TempFolder folder, logs;
        std::vector<std::wstring> words = c.lay(folder);
        words.insert(words.end(), {L"/json", L"/log", logs / L"job.log"});
        Said said;
        {
            const auto disturbed = c.disturb ? c.disturb(folder) : nullptr;
            said = RunWords(words);
        }
        ASSERT_EQ(said.out.size(), 1u);
        const auto object = testing_support::ParseJson(Utf8(said.out[0]));
        ASSERT_TRUE(object) << Utf8(said.out[0]);
        EXPECT_EQ(testing_support::SchemaBreaches(Utf8(said.out[0])), "");
        ASSERT_EQ(object->kind, testing_support::JsonValue::Kind::Object);
        for (const char* key : {"operation", "program", "outcome", "code", "reason", "step", "left_at", "sha256_before",
                                "sha256_after", "signer_before", "signer_after", "sha256_expected", "tries", "repair"})
            EXPECT_EQ(object->fields.count(key), 1u) << key;
        const auto& f = object->fields;
        EXPECT_EQ(f.at("outcome").text, c.outcome);
        EXPECT_EQ(f.at("code").number, said.code);
        EXPECT_EQ(f.at("program").text, Utf8(words[words.size() - 4]));
        const std::vector<std::string> line = FieldsOf(testing_support::ReadContent(logs / L"job.log"));
        ASSERT_EQ(line.size(), 10u);
        EXPECT_EQ(f.at("operation").text, line[1]);
        EXPECT_EQ(AsObjectHas(f.at("reason")), line[4]);
        EXPECT_EQ(AsObjectHas(f.at("sha256_before")), line[5]);
        EXPECT_EQ(AsObjectHas(f.at("sha256_after")), line[6]);
        EXPECT_EQ(AsObjectHas(f.at("signer_before")), line[7]);
        EXPECT_EQ(AsObjectHas(f.at("signer_after")), line[8]);
        EXPECT_EQ(AsObjectHas(f.at("sha256_expected")), line[9]);
        // The reason of a refusal the command line can change names the option that changes it.
        if (c.code == command_line::kRefused && std::string(c.what) == "refused: an older build") {
            EXPECT_NE(f.at("reason").text.find("(/allow-older replaces it)"), std::string::npos) << f.at("reason").text;
        }
    }
    // A wrong command line: the usage on the error output, and the object says so.
    const Said usage = RunWords({L"/downgrade", L"/json"});
    ASSERT_EQ(usage.out.size(), 1u);
    EXPECT_EQ(testing_support::SchemaBreaches(Utf8(usage.out[0])), "");
    const auto object = testing_support::ParseJson(Utf8(usage.out[0]));
    EXPECT_EQ(object->fields.at("outcome").text, "usage");
    EXPECT_EQ(object->fields.at("code").number, 1);
    EXPECT_EQ(usage.error.back(), command_line::Usage());
}

// A what-if makes every check the job makes and ends with the code the job then ends with on the
// same files, and changes nothing: not the program's folder, not the history, not the log. (A
// change that fails as the job makes it is no check: that ending is left out.)
TEST(Words, AWhatIfEndsAsTheJobWouldAndChangesNothing) {
    const std::wstring history = platform::Join(platform::UserDataFolder(), L"history.log");
    for (const Ending& c : kEndings) {
        if (std::string(c.what) == "failed at a step") continue;
        SCOPED_TRACE(c.what);
        const testing_support::TempFolder folder, logs;
        std::vector<std::wstring> words = c.lay(folder);
        const testing_support::Files before = testing_support::Contents(folder);
        words.insert(words.end(), {L"/log", logs / L"job.log"});
        std::vector<std::wstring> whatIf = words;
        whatIf.push_back(L"/whatif");
        const size_t historyBefore = testing_support::ReadContent(history).size();
        Said said;
        {
            const auto disturbed = c.disturb ? c.disturb(folder) : nullptr;
            said = RunWords(whatIf);
        }
        EXPECT_EQ(testing_support::Contents(folder), before);
        EXPECT_FALSE(testing_support::Exists(logs / L"job.log"));
        // Other tests may add lines meanwhile: none of those added is this job's.
        const std::string added = testing_support::ReadContent(history).substr(historyBefore);
        EXPECT_EQ(added.find(Utf8(folder.Path())), std::string::npos);
        ASSERT_EQ(said.out.size(), 1u);
        if (said.code == command_line::kDone) {
            EXPECT_EQ(said.out[0], L"would " + words[0].substr(1) + L" " + folder.Path() + L"Tool X.exe");
            const std::wstring renamed = words[0] == L"/upgrade" ? L"rename Tool X.exe to Tool X_old.exe"
                                                                 : L"rename Tool X_old.exe to Tool X.exe";
            EXPECT_NE(std::find(said.error.begin(), said.error.end(), renamed), said.error.end()) << "the plan in words";
        }
        // The same as one object, of the shape of every object, saying what would happen.
        {
            std::vector<std::wstring> asJson = whatIf;
            asJson.push_back(L"/json");
            const auto disturbed = c.disturb ? c.disturb(folder) : nullptr;
            const Said json = RunWords(asJson);
            ASSERT_EQ(json.out.size(), 1u);
            EXPECT_EQ(testing_support::SchemaBreaches(Utf8(json.out[0])), "");
            const auto object = testing_support::ParseJson(Utf8(json.out[0]));
            ASSERT_TRUE(object);
            const std::string outcome = object->fields.at("outcome").text;
            EXPECT_EQ(outcome.rfind("would-", 0), 0u) << outcome;
            if (said.code == command_line::kDone) {
                EXPECT_EQ(outcome, "would-" + Utf8(words[0].substr(1)));
                EXPECT_FALSE(object->fields.at("plan").items.empty()) << "the plan as a list";
            }
        }
        // The job itself, on the same files.
        const auto disturbed = c.disturb ? c.disturb(folder) : nullptr;
        EXPECT_EQ(RunWords(words).code, said.code);
    }
}

// A downgrade pinned to the build it goes back to puts that build back once; run again it finds
// the build there, with no backup left, and changes nothing. A backup of another build is not put
// back, and its reason says which SHA-256 it has.
TEST(Words, APinnedDowngradeGoesBackToItsBuildOnceAndThenChangesNothing) {
    const testing_support::TempFolder folder;
    const std::wstring program = folder / L"Tool X.exe";
    Downgrade(folder);
    std::vector<std::wstring> words = DowngradePinnedTo(program, "v1");
    words.push_back(L"/json");
    EXPECT_EQ(RunWords(words).code, command_line::kDone);
    EXPECT_EQ(testing_support::ReadContent(program), testing_support::Program("v1"));
    const testing_support::Files done = testing_support::ContentsLeft(folder);
    const std::string v1 = platform::Sha256Of(testing_support::Program("v1"));
    for (const bool whatIf : {true, false}) {
        SCOPED_TRACE(whatIf ? "what if" : "the job");
        std::vector<std::wstring> again = words;
        if (whatIf) again.push_back(L"/whatif");
        const Said said = RunWords(again);
        EXPECT_EQ(said.code, command_line::kAlreadyThisUpgrade);
        ASSERT_EQ(said.out.size(), 1u);
        EXPECT_EQ(testing_support::SchemaBreaches(Utf8(said.out[0])), "");
        const auto object = testing_support::ParseJson(Utf8(said.out[0]));
        ASSERT_TRUE(object);
        EXPECT_EQ(object->fields.at("outcome").text, whatIf ? "would-be-already" : "already");
        EXPECT_EQ(object->fields.at("reason").text, Utf8(program) + " is already the build with SHA-256 " + v1 +
                                                         ". Nothing was changed.");
        EXPECT_EQ(testing_support::ContentsLeft(folder), done);
    }

    const testing_support::TempFolder other;
    Downgrade(other);
    other.Write(L"Tool X_old.exe", testing_support::Program("v0"));
    const testing_support::Files before = testing_support::Contents(other);
    const Said refused = RunWords(DowngradePinnedTo(other / L"Tool X.exe", "v1"));
    EXPECT_EQ(refused.code, command_line::kRefused);
    ASSERT_EQ(refused.out.size(), 1u);
    EXPECT_EQ(refused.out[0], L"The backup " + other / L"Tool X_old.exe" + L" is not the build expected: its SHA-256 is " +
                                  platform::FromUtf8(platform::Sha256Of(testing_support::Program("v0"))) + L", not " +
                                  platform::FromUtf8(v1) + L". Nothing was changed.");
    EXPECT_EQ(testing_support::Contents(other), before);
}

// Two endings of their own: a folder the account may not change, and an interrupted earlier job,
// which the what-if says and leaves, and which the job finishes or undoes before it goes on.
TEST(Words, AWhatIfFindsMissingRightsAndSaysAnInterruptedJobItLeavesAlone) {
    struct Case {
        const char* what;
        bool noRights;
        int code, msi;
    } cases[] = {{"an interrupted job", false, command_line::kDone, 0},
                 {"no rights", true, command_line::kNeedsRights, 1603}};
    testing_support::RowsLeftOut leftOut;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const testing_support::TempFolder folder;
        const std::vector<std::wstring> words = Downgrade(folder);
        if (!c.noRights)
            testing_support::WriteJournal({L"downgrade", L"01.23.10", L"09:12", folder.Path(), L"Tool X.exe", L"Tool X_old.exe",
                                           L"Tool X01.23.10.exe", L"", L"", L"", {}, 0},
                                          L"");
        const testing_support::Files before = testing_support::Contents(folder);
        std::optional<testing_support::UnchangeableFolder> unchangeable;
        if (c.noRights) {
            unchangeable.emplace(folder.Path());
            if (!unchangeable->Made()) {
                leftOut.Add(c.what, testing_support::UnchangeableFolder::kWhyNot);
                continue;
            }
        }
        std::vector<std::wstring> whatIf = words;
        whatIf.push_back(L"/whatif");
        const Said said = RunWords(whatIf);
        EXPECT_EQ(said.code, c.code);
        EXPECT_EQ(testing_support::Contents(folder), before);
        if (!c.noRights) {
            EXPECT_NE(std::find(said.error.begin(), said.error.end(),
                                L"A downgrade of " + folder.Path() +
                                    L"Tool X.exe was interrupted on 01.23.10 at 09:12. It would be undone first."),
                      said.error.end());
        }
        whatIf.insert(whatIf.end(), {L"/exit-codes", L"msi"});
        EXPECT_EQ(RunWords(whatIf).code, c.msi);
        EXPECT_EQ(RunWords(words).code, c.code);
    }
}

// An interrupted job of another program, which the start-up repairs, is left as it is by a
// what-if: its files, its journal, its pointer and the history are as they were.
TEST(Words, AWhatIfLeavesAnotherProgramsInterruptedJobAlone) {
    // The records of the test's own: no other test's start may repair the job meanwhile.
    const testing_support::TempFolder folder, other, appData;
    const testing_support::ShellFolders folders(
        {{platform::kLocalAppDataFolder, platform::WithoutTrailingSlash(appData.Path())}});
    const std::wstring user = platform::UserDataFolder();
    other.Write(L"Other.exe", testing_support::Program("v2"));
    other.Write(L"Other_old.exe", testing_support::Program("v1"));
    testing_support::WriteJournal({L"downgrade", L"01.23.10", L"09:12", other.Path(), L"Other.exe", L"Other_old.exe",
                                   L"Other01.23.10.exe", L"", L"", L"", {}, 0},
                                  user);
    std::vector<std::wstring> words = Downgrade(folder);
    const testing_support::Files before = testing_support::Contents(other);
    const std::vector<std::wstring> records = testing_support::ListNames(user);
    words.push_back(L"/whatif");
    EXPECT_EQ(RunWords(words).code, command_line::kDone);
    EXPECT_EQ(testing_support::Contents(other), before);
    EXPECT_EQ(testing_support::ListNames(user), records) << "the pointer stays, and no history line is written";
    words.pop_back();
    EXPECT_EQ(RunWords(words).code, command_line::kDone);
    EXPECT_FALSE(testing_support::JournalLeft(other.Path(), L"Other.exe", user)) << "the real run repairs it";
}

// A what-if says what the repair of an interrupted job on the program would do first, finished or
// undone, and changes nothing; with a damaged journal it ends as the job would, kept back.
TEST(Words, AWhatIfSaysWhatTheRepairOfAnInterruptedJobWouldDo) {
    const std::wstring kStaged = L"~bum00000001.tmp", kAside = L"~bum00000002.tmp";
    const struct {
        const char* what;
        bool damaged;
        int code;
        std::wstring said;  // after "An upgrade of <program> was interrupted on 01.23.10 at 09:12. "
    } cases[] = {
        {"past its point, the file set aside still to go", false, command_line::kDone, L"It would be finished first."},
        {"damaged", true, command_line::kRecoveryFailed, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const testing_support::TempFolder folder;
        const std::vector<std::wstring> words = Downgrade(folder);  // the new version in place
        folder.Write(kAside, testing_support::Program("v0"));
        apply::JournalRecord record{L"upgrade", L"01.23.10", L"09:12", folder.Path(), L"Tool X.exe", L"Tool X_old.exe",
                                    kStaged, kAside, std::to_wstring(testing_support::Program("v2").size()),
                                    platform::FromUtf8(platform::Sha256Of(testing_support::Program("v2"))), {}, 0};
        testing_support::WriteJournal(record, L"");
        if (c.damaged) testing_support::WriteContent(folder / apply::JournalName(L"Tool X.exe"), "not a journal");
        const testing_support::Files before = testing_support::Contents(folder);
        std::vector<std::wstring> whatIf = words;
        whatIf.push_back(L"/whatif");
        const Said said = RunWords(whatIf);
        EXPECT_EQ(said.code, c.code);
        EXPECT_EQ(testing_support::Contents(folder), before);
        if (!c.damaged) {
            EXPECT_NE(std::find(said.error.begin(), said.error.end(),
                                L"An upgrade of " + folder.Path() + L"Tool X.exe was interrupted on 01.23.10 at 09:12. " +
                                    c.said),
                      said.error.end());
        }
        EXPECT_EQ(RunWords(words).code, c.code);
    }
}
