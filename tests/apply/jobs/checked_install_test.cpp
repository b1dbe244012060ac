// What a job installs is what it checked, whatever another program does meanwhile: the upgrade
// file replaced or overwritten from outside Wine's share modes at any moment, the job's files held
// by others, its folder swapped for a link to another, brief locks at every turn.
#include <windows.h>

#include <gtest/gtest.h>

#include <cwctype>
#include <functional>
#include <optional>
#include <string>

#include "apply/jobs/crash_repair.h"
#include "apply/records/journal.h"
#include "apply/jobs/outcome.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/os/sha256.h"
#include "platform/os/text.h"
#include "support/journals.h"
#include "support/faults.h"
#include "support/other_process.h"
#include "support/seams.h"
#include "support/signing.h"
#include "support/temp_folder.h"
#include "support/jobs.h"

using testing_support::Contents;
using testing_support::Files;
using testing_support::OtherProcess;
using testing_support::Program;
using testing_support::ReadContent;
using testing_support::Signer;
using testing_support::TempFolder;
using Kind = apply::Outcome::Kind;

namespace {

std::string Host(const std::wstring& path) { return testing_support::UnixName(path).value_or(""); }

// Whether path is a staged copy's ("~bum" and hex digits), not a lock's or a journal's.
bool IsStaged(const std::wstring& path) {
    const std::wstring name = platform::NameOf(path);
    return name.compare(0, 4, L"~bum") == 0 && name.size() > 4 && iswxdigit(name[4]);
}

// An upgrade of "Tool X.exe" from a folder of upgrades, with a folder of the user's own.
struct Upgrade {
    Upgrade(const std::string& program, const std::string& upgrade, std::optional<Signer> signer) {
        testing_support::WriteSigned(folder / L"Tool X.exe", program, signer);
        testing_support::WriteSigned(upgrades / L"Tool_X(2.0).zup", upgrade, signer);
        before = Contents(folder);
        checked = ReadContent(upgrades / L"Tool_X(2.0).zup");
    }
    apply::Request Request() const {
        apply::Request request;
        request.programFolder = folder.Path();
        request.baseName = L"Tool X";
        request.upgradeFile = upgrades / L"Tool_X(2.0).zup";
        request.userFolder = user.Path();
        return request;
    }
    Files Done() const { return {{L"Tool X.exe", checked}, {L"Tool X_old.exe", before.at(L"Tool X.exe")}}; }

    TempFolder folder, upgrades, user;
    Files before;
    std::string checked;
};

// What another program may put where the upgrade file was, signed or not.
struct SwapIn {
    const char* what;
    std::function<std::string()> content;
    std::optional<Signer> signer;
    bool changedAfterSigning;
};

const SwapIn kSwapIns[] = {
    {"an unsigned program", [] { return Program("planted"); }, std::nullopt, false},
    {"another publisher's signed file", [] { return Program("v2"); }, Signer::PublisherB, false},
    {"a whole program of another version", [] { return ReadContent(testing_support::TestProgram(L"tiny_1_10_0_0.exe")); },
     Signer::PublisherA, false},
    {"the upgrade with bytes overwritten", [] { return Program("v2"); }, Signer::PublisherA, true},
};

void PrintTo(const SwapIn& swap, std::ostream* os) { *os << swap.what; }

class SwapTest : public testing::TestWithParam<SwapIn> {
protected:
    void SetUp() override {
        if (!testing_support::CanSign()) GTEST_SKIP() << "signing needs openssl and osslsigncode on a Linux host";
        testing_support::WriteSigned(swaps / L"swap", GetParam().content(), GetParam().signer,
                                     GetParam().changedAfterSigning);
    }

    // How another program changes the upgrade file: a Linux process, which no share mode binds.
    // Renamed over it, the job's handle keeps the file it checked; overwritten in place, the job
    // reads the new bytes from then on.
    enum class How { RenamedOver, Overwritten };
    void Swap(How how, const std::wstring& upgrade) {
        const char* script = how == How::RenamedOver ? "cp \"$1\" \"$2.new\" && mv -f \"$2.new\" \"$2\""
                                                     : "cat \"$1\" > \"$2\"";
        ASSERT_TRUE(testing_support::RunOnHost(script, {Host(swaps / L"swap"), Host(upgrade)}));
    }

    // The job's end: a checked upgrade in place, or the program as it was with nothing left of
    // the job; refused only with one of the words a swapped file earns. Overwritten between two
    // reads of the checks, the file the later checks read may be installed, when it passes
    // them: a valid signature of the program's publisher.
    void ExpectCheckedOrNothing(const Upgrade& job, const apply::Outcome& outcome, const std::string& where) {
        SCOPED_TRACE(where);
        if (outcome.kind == Kind::Done) {
            const std::string installed = ReadContent(job.folder / L"Tool X.exe");
            const bool passes = GetParam().signer == Signer::PublisherA && !GetParam().changedAfterSigning;
            EXPECT_TRUE(installed == job.checked || (passes && installed == ReadContent(swaps / L"swap")));
            EXPECT_EQ(ReadContent(job.folder / L"Tool X_old.exe"), job.before.at(L"Tool X.exe"));
        } else {
            EXPECT_EQ(outcome.kind, Kind::Refused) << platform::ToUtf8(outcome.reason);
            EXPECT_EQ(Contents(job.folder), job.before);
            const std::wstring& words = outcome.words;
            const bool known = words == Changed(job) || words.find(L"The upgrade file is signed by") == 0 ||
                               words.find(L"The upgrade file is not signed") == 0 ||
                               words.find(L"The upgrade file's signature does not match") == 0 ||
                               words.find(L"The upgrade file is damaged") == 0 ||
                               words.find(L"The upgrade file is version") == 0;
            EXPECT_TRUE(known) << platform::ToUtf8(words);
        }
        EXPECT_TRUE(testing_support::PointerFiles(job.user.Path()).empty());
    }

    static std::wstring Changed(const Upgrade& job) {
        return L"The upgrade file " + (job.upgrades / L"Tool_X(2.0).zup") +
               L" changed while it was being installed. Nothing was changed.";
    }
    // What the staged copy is refused with once it holds the swapped file.
    std::wstring StagedRefusal(const Upgrade& job) const {
        return GetParam().changedAfterSigning ? L"The upgrade file's signature does not match its contents: it was "
                                                L"changed after it was signed. Nothing was changed."
                                              : Changed(job);
    }

    TempFolder swaps;
};

// After every read of the upgrade file by the checks: renamed over, the checked file is
// installed; overwritten, the job refuses, and never installs what it did not check.
TEST_P(SwapTest, AfterEachReadOfTheChecks) {
    for (const How how : {How::RenamedOver, How::Overwritten}) {
        for (int read = 1;; ++read) {
            Upgrade job(Program("v1"), Program("v2"), Signer::PublisherA);
            const apply::Request request = job.Request();
            apply::Outcome outcome;
            bool swapped;
            {
                const testing_support::ActAt swap(request.upgradeFile, read, [&] { Swap(how, request.upgradeFile); });
                outcome = apply::RunUpgrade(request);
                swapped = swap.Acted();
            }
            if (!swapped) break;
            ExpectCheckedOrNothing(job, outcome, (how == How::RenamedOver ? "renamed over" : "overwritten") +
                                                     std::string(" after read ") + std::to_string(read));
            if (how == How::RenamedOver) {
                EXPECT_EQ(outcome.kind, Kind::Done) << "read " << read;
            }
        }
    }
}

// At the job's own changes: before the copy reads it, the swapped file is refused by the check
// of the staged copy; once the copy has read it, the checked file is installed.
TEST_P(SwapTest, AtTheJobsChangesBeforeAndAfterTheCopyReadsIt) {
    using ChangeKind = platform::FileChange::Kind;
    struct Moment {
        const char* what;
        std::function<bool(const platform::FileChange&)> is;
        bool copied;  // the copy has read the upgrade by then
    };
    const Moment moments[] = {
        {"at the check of the program in use", [](const platform::FileChange& c) { return c.kind == ChangeKind::Open; },
         false},
        {"as the staged copy is made",
         [](const platform::FileChange& c) { return c.kind == ChangeKind::Create && IsStaged(c.path); }, false},
        {"while the copy writes",
         [](const platform::FileChange& c) { return c.kind == ChangeKind::Write && IsStaged(c.path); }, true},
        {"after the copy",
         [](const platform::FileChange& c) { return c.kind == ChangeKind::Attributes && IsStaged(c.path); }, true},
    };
    for (const How how : {How::RenamedOver, How::Overwritten}) {
        for (const Moment& moment : moments) {
            SCOPED_TRACE(std::string(moment.what) + (how == How::RenamedOver ? ", renamed over" : ", overwritten"));
            Upgrade job(Program("v1"), Program("v2"), Signer::PublisherA);
            const apply::Request request = job.Request();
            bool swapped = false;
            const auto seam = platform::FileChangeSeam().Replace([&](const platform::FileChange& change) {
                if (swapped || !moment.is(change)) return;
                swapped = true;
                Swap(how, request.upgradeFile);
            });
            const apply::Outcome outcome = apply::RunUpgrade(request);
            ASSERT_TRUE(swapped);
            if (how == How::RenamedOver || moment.copied) {
                EXPECT_EQ(outcome.kind, Kind::Done) << platform::ToUtf8(outcome.words);
                EXPECT_EQ(Contents(job.folder), job.Done());
            } else {
                EXPECT_EQ(outcome.kind, Kind::Refused);
                EXPECT_EQ(platform::ToUtf8(outcome.words), platform::ToUtf8(StagedRefusal(job)));
                EXPECT_EQ(Contents(job.folder), job.before);
            }
            EXPECT_TRUE(testing_support::PointerFiles(job.user.Path()).empty());
        }
    }
}

// While the older build's question waits, and Yes: what is installed is the build asked about.
TEST_P(SwapTest, WhileTheOlderBuildsQuestionWaits) {
    for (const How how : {How::RenamedOver, How::Overwritten}) {
        SCOPED_TRACE(how == How::RenamedOver ? "renamed over" : "overwritten");
        Upgrade job(ReadContent(testing_support::TestProgram(L"tiny_1_10_0_0.exe")),
                    ReadContent(testing_support::TestProgram(L"tiny_1_2_0_0.exe")), Signer::PublisherA);
        const apply::Request request = job.Request();
        int asked = 0;
        const apply::Outcome outcome = apply::RunUpgrade(request, [&](const std::wstring&) {
            ++asked;
            Swap(how, request.upgradeFile);
            return true;
        });
        EXPECT_EQ(asked, 1);
        if (how == How::RenamedOver) {
            EXPECT_EQ(outcome.kind, Kind::Done);
            EXPECT_EQ(Contents(job.folder), job.Done());
        } else {
            EXPECT_EQ(outcome.kind, Kind::Refused);
            // Whatever it is, it is not the build that was asked about.
            EXPECT_EQ(platform::ToUtf8(outcome.words), platform::ToUtf8(Changed(job)));
            EXPECT_EQ(Contents(job.folder), job.before);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, SwapTest, testing::ValuesIn(kSwapIns),
                         [](const testing::TestParamInfo<SwapIn>& info) { return std::to_string(info.index); });

// A Windows program under Wine is bound by the share modes: while the job holds the upgrade file,
// it can neither rename nor write it.
TEST(HeldUpgradeFile, NoWindowsProgramMayChangeItDuringTheJob) {
    Upgrade job(Program("v1"), Program("v2"), std::nullopt);
    const apply::Request request = job.Request();
    DWORD renamed = 0, written = 0;
    const testing_support::ActAt during(request.upgradeFile, 1, [&] {
        if (!MoveFileExW(request.upgradeFile.c_str(), (request.upgradeFile + L".moved").c_str(), 0))
            renamed = GetLastError();
        const HANDLE file = CreateFileW(request.upgradeFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) written = GetLastError();
        else CloseHandle(file);
    });
    EXPECT_EQ(apply::RunUpgrade(request).kind, Kind::Done);
    EXPECT_NE(renamed, 0u) << "a rename went through";
    EXPECT_EQ(written, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(Contents(job.folder), job.Done());
}

// Another program holding one of the job's files, in each way it may share it: the job is in
// use before any change, or done; never a program missing, never a failure that leaves it so.
TEST(Holders, InEachSharingModeTheJobIsInUseOrDone) {
    const unsigned long kShares[] = {0, FILE_SHARE_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE};
    struct Held {
        const char* what;
        bool upgrade;
        std::wstring name;
    };
    const Held helds[] = {
        {"the program, in an upgrade", true, L"Tool X.exe"},
        {"the backup, in an upgrade", true, L"Tool X_old.exe"},
        {"the program, in a downgrade", false, L"Tool X.exe"},
        {"the backup, in a downgrade", false, L"Tool X_old.exe"},
        {"the same day's dated copy, in a downgrade", false, L"Tool X01.23.10.exe"},
    };
    const testing_support::FixedDate date{{2010, 1, 23, 9, 12}};
    const testing_support::Pauses pauses;
    for (const Held& held : helds) {
        for (const unsigned long share : kShares) {
            SCOPED_TRACE(std::string(held.what) + ", sharing " + std::to_string(share));
            TempFolder folder, upgrades, user;
            folder.Write(L"Tool X.exe", Program("v2"));
            folder.Write(L"Tool X_old.exe", Program("v1"));
            folder.Write(L"Tool X01.23.10.exe", Program("dated"));
            upgrades.Write(L"Tool_X(3.0).zup", Program("v3"));
            const Files before = Contents(folder);
            apply::Outcome outcome;
            {
                const OtherProcess holder = OtherProcess::Holding(folder / held.name, 60, share);
                outcome = testing_support::RunJobOn(held.upgrade, folder.Path(), L"Tool X",
                                                    upgrades / L"Tool_X(3.0).zup", user.Path());
            }
            const bool sharesRemoval = share & FILE_SHARE_DELETE;
            const bool sharesWriting = share & FILE_SHARE_WRITE;
            // Only the program is written over: a holder of it must share writing too.
            const bool inWay = !sharesRemoval || (held.name == L"Tool X.exe" && !sharesWriting);
            if (inWay) {
                EXPECT_EQ(outcome.kind, Kind::InUse) << platform::ToUtf8(outcome.reason);
                EXPECT_EQ(platform::ToUtf8(outcome.words),
                          platform::ToUtf8(folder / held.name + L" is in use. Close it, then press OK again. Nothing was changed."));
                EXPECT_EQ(Contents(folder), before);
            } else {
                EXPECT_EQ(outcome.kind, Kind::Done) << platform::ToUtf8(outcome.reason);
                EXPECT_EQ(ReadContent(folder / L"Tool X.exe"), held.upgrade ? Program("v3") : Program("v1"));
            }
            // A file held sharing its removal is removed once its holder lets go; the next start
            // takes whatever of ours is left.
            apply::RecoverInterruptedJobs(user.Path());
            EXPECT_TRUE(testing_support::PointerFiles(user.Path()).empty());
        }
    }
}

// The staged copy cannot be opened by another program for anything but reading and sharing its
// removal, and such a reader stands in no one's way.
TEST(Holders, TheStagedCopyIsTheJobsOwn) {
    const Upgrade job(Program("v1"), Program("v2"), std::nullopt);
    DWORD denied = 0;
    platform::FileHandle reader;
    const auto seam = platform::FileChangeSeam().Replace([&](const platform::FileChange& change) {
        if (change.kind != platform::FileChange::Kind::Write || !IsStaged(change.path) || reader || denied) return;
        const HANDLE writer = CreateFileW(change.path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (writer == INVALID_HANDLE_VALUE) denied = GetLastError();
        else CloseHandle(writer);
        reader = platform::OwnFile(CreateFileW(change.path.c_str(), GENERIC_READ,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                               OPEN_EXISTING, 0, nullptr));
    });
    EXPECT_EQ(apply::RunUpgrade(job.Request()).kind, Kind::Done);
    EXPECT_EQ(denied, static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << "another program could write the staged copy";
    EXPECT_TRUE(reader) << "a reader sharing everything may look at it";
    EXPECT_EQ(Contents(job.folder), job.Done());
}

}  // namespace

// An upgrade pinned to its SHA-256 and overwritten in place while it is copied, by a program that
// minds no hold of the job's (a Linux process): the copy is not the one expected, and the program
// stays as it was.
TEST(PinnedUpgrade, OverwrittenWhileItIsCopiedIsRefusedWithTheProgramAsItWas) {
    TempFolder folder, upgrades, user;
    folder.Write(L"Tool X.exe", Program("v1"));
    // Larger than the copy reads ahead of what it writes: the overwritten part is read after.
    const std::string upgrade = Program("v2") + std::string(64 << 20, '\0');
    upgrades.Write(L"Tool_X.zup", upgrade);
    apply::Request request;
    request.programFolder = folder.Path();
    request.baseName = L"Tool X";
    request.upgradeFile = upgrades / L"Tool_X.zup";
    request.userFolder = user.Path();
    request.expectedSha256 = platform::Sha256Of(upgrade);
    const std::string host = testing_support::UnixName(request.upgradeFile).value_or("");
    bool overwritten = false;
    apply::Outcome outcome;
    {
        const testing_support::FailChangesWhere atTheFirstBlock(
            [&](const platform::FileChange& change) {
                if (!overwritten && change.kind == platform::FileChange::Kind::Write &&
                    change.path.find(L"~bum") != std::wstring::npos && change.path.find(L"journal") == std::wstring::npos)
                    overwritten = testing_support::RunOnHost(
                        "printf planted | dd of=\"$1\" bs=1M seek=48 conv=notrunc status=none", {host});
                return false;
            },
            0);
        outcome = apply::RunUpgrade(request);
    }
    if (!overwritten) GTEST_SKIP() << "overwriting a held file needs a Linux host under Wine";
    EXPECT_EQ(outcome.kind, Kind::Refused);
    EXPECT_EQ(outcome.words.rfind(L"The upgrade file " + request.upgradeFile + L" is not the one expected: its SHA-256 is ", 0), 0u)
        << platform::ToUtf8(outcome.words);
    EXPECT_EQ(Contents(folder), (Files{{L"Tool X.exe", Program("v1")}}));
}
