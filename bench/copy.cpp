// The staging copy, four ways, each against what the platform itself takes:
//   bench_copy DATA_FOLDER FULL_DRIVE_FOLDER [SIGNED_FOLDER]
//   bench_copy --prepare DATA_FOLDER   (writes the 2 GiB upgrade file, for scripts/bench to sign)
// - a whole upgrade of a 2 GiB upgrade file, from "OK" to success, against CopyFileW of the same
//   file on the same drive, flushed to the disk;
// - with SIGNED_FOLDER (a signed Bench.exe and a signed Bench(2.0).zup of the same publisher): the
//   same upgrade of a signed program, against the unsigned upgrade plus one WinVerifyTrust of the
//   signed upgrade file alone;
// - the same upgrade onto a drive with 1 GiB free, against CopyFileW failing there;
// - the window during such an upgrade, probed from another process by bench_probe (during the
//   signature check too, when signed).
#include <windows.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "measure.h"
#include "platform/os/process.h"
#include "platform/os/shell.h"
#include "platform/os/signature.h"
#include "platform/ui/message_box.h"
#include "window/frmUpgrade.h"
#include "window/resource_ids.h"

namespace {

const unsigned long long kSize = 2ull << 30;
const unsigned long long kProgramSize = 1 << 20;

// size bytes; with program, they start with this very program, so that the upgrade checks take
// the file for a whole Windows program with data after its end.
void WriteFileOf(const std::wstring& path, unsigned long long size, bool program = false) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    std::vector<char> block(8 << 20);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131);
    if (program) {
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        HANDLE image = CreateFileW(self, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        DWORD read = 0;
        ReadFile(image, block.data(), static_cast<DWORD>(block.size()), &read, nullptr);
        CloseHandle(image);
    }
    DWORD written = 0;
    for (unsigned long long done = 0; done < size; done += block.size()) {
        WriteFile(file, block.data(), static_cast<DWORD>(std::min<unsigned long long>(block.size(), size - done)),
                  &written, nullptr);
        if (done == 0 && program)
            for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131);
    }
    CloseHandle(file);
}

bool StartsAsProgram(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    char mz[2] = {};
    DWORD read = 0;
    ReadFile(file, mz, 2, &read, nullptr);
    CloseHandle(file);
    return read == 2 && mz[0] == 'M' && mz[1] == 'Z';
}

unsigned long long FreeSpace(const std::wstring& folder) {
    ULARGE_INTEGER free{};
    GetDiskFreeSpaceExW(folder.c_str(), &free, nullptr, nullptr);
    return free.QuadPart;
}

std::vector<std::wstring> NamesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(bench::Child(folder, L"*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return names;
    do
        if (found.cFileName[0] != L'.') names.push_back(found.cFileName);
    while (FindNextFileW(find, &found));
    FindClose(find);
    return names;
}

void CopyAndFlush(const std::wstring& from, const std::wstring& to) {
    CopyFileW(from.c_str(), to.c_str(), FALSE);
    HANDLE copy = CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    FlushFileBuffers(copy);
    CloseHandle(copy);
}

// The program as installed before each upgrade, a small executable (a copy of installed, when
// given) and no backup, and the window with the upgrade file of upgradeFolder chosen and its panel
// up: the next "OK" upgrades.
std::unique_ptr<frmUpgrade> ReadyToUpgrade(const std::wstring& programFolder, const std::wstring& upgradeFolder,
                                           const std::wstring& installed = {}) {
    CreateDirectoryW(programFolder.c_str(), nullptr);
    if (installed.empty()) {
        WriteFileOf(bench::Child(programFolder, L"Bench.exe"), kProgramSize);
    } else {
        CopyFileW(installed.c_str(), bench::Child(programFolder, L"Bench.exe").c_str(), FALSE);
    }
    auto form = std::make_unique<frmUpgrade>();
    form->Load();
    auto& state = form->state;
    state.intStep = 1;
    state.strBaseName = L"Bench";
    state.strProgramFolder = programFolder + L"\\";
    state.strUpgradeFolder = upgradeFolder + L"\\";
    state.strUpgradeFile = L"Bench(2.0).zup";
    form->picFileOpen.SetVisible(true);
    return form;
}

void PressOk(frmUpgrade& form) { SendMessageW(form.Child(ID_CMD_OPENOK), BM_CLICK, 0, 0); }

void RemoveInstall(const std::wstring& folder) {
    for (const std::wstring& name : NamesIn(folder)) DeleteFileW(bench::Child(folder, name).c_str());
    RemoveDirectoryW(folder.c_str());
}

// Every run writes a file of its own, and all are removed at the end: removing a 2 GiB file
// between runs would leave the drive freeing its blocks while the next run writes.
// Upgrades from "OK" to success, taking turns with floor: the medians of both; nothing when an
// upgrade did not succeed. The installed program is a copy of installed, when given.
std::optional<bench::Pair> TimedUpgrades(const std::wstring& root, const std::wstring& upgradeFolder,
                                         const std::wstring& installed, const std::function<void(int run)>& floor) {
    const std::wstring program = bench::Child(root, L"Program");
    CreateDirectoryW(program.c_str(), nullptr);
    const int runs = 5;
    int floorRun = 0, utilityRun = 0;
    std::unique_ptr<frmUpgrade> form;
    bool upgraded = true;
    const bench::Pair times = bench::Alternate(
        runs, [&] { floor(++floorRun); },
        [&] { form = ReadyToUpgrade(bench::Child(program, std::to_wstring(++utilityRun)), upgradeFolder, installed); },
        [&] {
            PressOk(*form);
            upgraded = upgraded && !form->Loaded();
        });
    form.reset();
    for (int i = 1; i <= runs; ++i) RemoveInstall(bench::Child(program, std::to_wstring(i)));
    if (!upgraded) return std::nullopt;
    return times;
}

// The unsigned upgrade's median, for the signed case to compare with; nothing when it failed.
// met: whether it met its target.
std::optional<double> Upgrades(const std::wstring& root, const std::wstring& upgrade, bool& met) {
    const std::wstring program = bench::Child(root, L"Program");
    const auto bareCopy = [&](int run) { return bench::Child(program, L"bare copy " + std::to_wstring(run) + L".exe"); };
    const auto times = TimedUpgrades(root, root, {}, [&](int run) { CopyAndFlush(upgrade, bareCopy(run)); });
    for (int i = 1; i <= 5; ++i) DeleteFileW(bareCopy(i).c_str());
    if (!times) {
        std::fprintf(stderr, "copy: the upgrade did not succeed\n");
        met = false;
        return std::nullopt;
    }
    met = bench::Report("copy 2 GiB upgrade", "s", times->utility, times->floor, 1.05) && met;
    return times->utility;
}

// A signed program and a signed upgrade of its publisher: the upgrade may cost the unsigned one
// plus one verification of the signature alone.
bool SignedUpgrades(const std::wstring& root, const std::wstring& signedFolder, double unsignedUpgrade) {
    const std::wstring upgrade = bench::Child(signedFolder, L"Bench(2.0).zup");
    bool valid = true;
    const auto times = TimedUpgrades(root, signedFolder, bench::Child(signedFolder, L"Bench.exe"), [&](int) {
        valid = platform::VerifySignature(platform::FileReader(upgrade)).result == platform::SignatureCheck::Result::Valid && valid;
    });
    if (!times || !valid) {
        std::fprintf(stderr, "signed copy: %s\n", !valid ? "the signature is not valid" : "the upgrade did not succeed");
        return false;
    }
    std::printf("signed copy 2 GiB upgrade: the signature check alone %.3f s, the unsigned upgrade %.3f s\n",
                times->floor, unsignedUpgrade);
    return bench::Report("signed copy 2 GiB upgrade", "s", times->utility, unsignedUpgrade + times->floor, 1.0);
}

// The drive holds the program and 1 GiB more: the system's copy fills it before it fails.
bool FailsOnAFullDrive(const std::wstring& root, const std::wstring& upgrade, const std::wstring& drive) {
    const std::wstring program = bench::Child(drive, L"Program");
    const std::wstring bare = bench::Child(drive, L"bare copy.exe");
    std::unique_ptr<frmUpgrade> form;
    bool refused = true;
    unsigned long long freeBefore = 0;
    const bench::Pair times = bench::Alternate(
        3, [&] { refused = !CopyFileW(upgrade.c_str(), bare.c_str(), FALSE) && refused; },
        [&] {
            DeleteFileW(bare.c_str());
            form = ReadyToUpgrade(program, root);
            freeBefore = FreeSpace(drive);
        },
        [&] {
            PressOk(*form);
            refused = form->Loaded() && refused;
        });
    form.reset();
    const std::vector<std::wstring> left = NamesIn(program);
    const bool nothingLeft = left == std::vector<std::wstring>{L"Bench.exe"} && FreeSpace(drive) == freeBefore;
    RemoveInstall(program);
    if (!refused || !nothingLeft) {
        std::fprintf(stderr, "full drive: %s\n", !refused ? "a copy did not fail" : "the upgrade left a file on the drive");
        return false;
    }
    return bench::Report("full drive: 2 GiB upgrade, 1 GiB free", "s", times.utility, times.floor, 0.05);
}

// Runs the window's messages for a while, as a program waiting for its user does.
void RunMessagesFor(DWORD milliseconds) {
    const ULONGLONG end = GetTickCount64() + milliseconds;
    for (ULONGLONG now; (now = GetTickCount64()) < end;) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

// bench_probe, beside this program, watches the window until it closes after the upgrade, the
// signed one when there is one: its signature is checked before the copy.
bool AnswersDuringAnUpgrade(const std::wstring& root, const std::wstring& signedFolder) {
    const std::wstring program = bench::Child(root, L"Probed");
    auto form = signedFolder.empty() ? ReadyToUpgrade(program, root)
                                     : ReadyToUpgrade(program, signedFolder, bench::Child(signedFolder, L"Bench.exe"));
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring probe = self;
    probe = probe.substr(0, probe.find_last_of(L'\\') + 1) + L"bench_probe.exe";
    std::wstring commandLine = L"\"" + probe + L"\" " +
                               std::to_wstring(reinterpret_cast<INT_PTR>(form->Handle())) + L" " +
                               std::to_wstring(reinterpret_cast<INT_PTR>(form->Child(ID_PRG_COPY)));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(probe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
        std::fprintf(stderr, "window: cannot start bench_probe (error %lu)\n", GetLastError());
        return false;
    }
    RunMessagesFor(300);
    PressOk(*form);
    const bool upgraded = !form->Loaded();
    form.reset();
    DWORD exitCode = 1;
    if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    RemoveInstall(program);
    if (!upgraded) std::fprintf(stderr, "window: the upgrade did not succeed\n");
    return upgraded && exitCode == 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const bool prepare = argc == 3 && std::wstring(argv[1]) == L"--prepare";
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_copy DATA_FOLDER FULL_DRIVE_FOLDER [SIGNED_FOLDER]\n");
        return 2;
    }
    const std::wstring root = argv[prepare ? 2 : 1];
    const std::wstring signedFolder = argc > 3 ? argv[3] : L"";
    const std::wstring upgrade = bench::Child(root, L"Bench(2.0).zup");
    CreateDirectoryW(root.c_str(), nullptr);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(upgrade.c_str(), GetFileExInfoStandard, &data) ||
        (static_cast<unsigned long long>(data.nFileSizeHigh) << 32 | data.nFileSizeLow) != kSize ||
        !StartsAsProgram(upgrade))
        WriteFileOf(upgrade, kSize, true);
    if (prepare) return 0;

    platform::ProcessSetup process;
    auto quiet = platform::MessageBoxSeam().Replace([](const std::wstring&) {});
    auto documents = platform::SpecialFolderSeam().Replace([&](int) { return root; });

    bool met = true;
    const std::optional<double> unsignedUpgrade = Upgrades(root, upgrade, met);
    if (!signedFolder.empty() && unsignedUpgrade) met = SignedUpgrades(root, signedFolder, *unsignedUpgrade) && met;
    met = FailsOnAFullDrive(root, upgrade, argv[2]) && met;
    met = AnswersDuringAnUpgrade(root, signedFolder) && met;
    return met ? 0 : 1;
}
