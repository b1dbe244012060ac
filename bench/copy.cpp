// The staging copy, four ways, each against what the platform itself takes:
//   bench_copy DATA_FOLDER FULL_DRIVE_FOLDER [SIGNED_FOLDER] [--native REQUEST ANSWER] [--busy]
//   bench_copy --prepare DATA_FOLDER   (writes the 2 GiB upgrade file, for scripts/bench to sign)
// - a whole upgrade of a 2 GiB upgrade file, from "OK" to success, against CopyFileW of the same
//   file on the same drive, flushed to the disk; with --native, also beside the host's own copy
//   of it with its flush, which scripts/bench makes when asked through the two FIFOs;
// - with SIGNED_FOLDER (a signed Bench.exe and a signed Bench(2.0).zup of the same publisher): the
//   same upgrade of a signed program, against the unsigned upgrade plus one WinVerifyTrust of the
//   signed upgrade file alone;
// - the same upgrade onto a drive with 1 GiB free, against CopyFileW failing there;
// - the window during such an upgrade, probed from another process by bench_probe (during the
//   signature check too, when signed).
// Each side takes turns with the others, five runs each; a case is judged on the medians. With
// --busy (scripts/bench keeps every core busy meanwhile) the copy cases run alone, named so.
#include <windows.h>

#include <cstdio>
#include <cstring>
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

const int kRuns = 5;

// A case's name, with " (busy)" when every core is kept busy beside it.
std::string Named(const char* name, bool busy) { return std::string(name) + (busy ? " (busy)" : ""); }

// The host's own copy of the upgrade with its flush (dd ... conv=fsync), made by scripts/bench when
// asked through one FIFO, and said done through the other: what the disk itself takes, with
// nothing of Wine's. The answer's FIFO is kept open by its writer, so that a read waits for it.
class NativeCopies {
public:
    NativeCopies(std::wstring request, std::wstring answer) : request_(std::move(request)), answer_(std::move(answer)) {}
    ~NativeCopies() {
        if (!request_.empty()) Say("quit\n");
    }
    explicit operator bool() const { return !request_.empty(); }
    bool Copy() {
        if (!Say("copy\n")) return false;
        HANDLE answer = CreateFileW(answer_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (answer == INVALID_HANDLE_VALUE) return false;
        char said[16] = {};
        DWORD read = 0;
        const bool done = ReadFile(answer, said, sizeof said - 1, &read, nullptr) && std::string(said) == "done\n";
        CloseHandle(answer);
        return done;
    }

private:
    bool Say(const char* what) const {
        HANDLE request = CreateFileW(request_.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (request == INVALID_HANDLE_VALUE) return false;
        DWORD written = 0;
        const bool said = WriteFile(request, what, static_cast<DWORD>(std::strlen(what)), &written, nullptr);
        CloseHandle(request);
        return said;
    }
    std::wstring request_, answer_;
};

// The sides of an upgrade case: sides before the utility's own, which is last. Every run writes a
// file of its own, and all are removed at the end: removing a 2 GiB file between runs would leave
// the drive freeing its blocks while the next run writes. Upgrades go from "OK" to success, the
// installed program a copy of installed when given; nothing when one did not succeed.
std::optional<std::vector<bench::Runs>> TimedUpgrades(const std::wstring& root, const std::wstring& upgradeFolder,
                                                      const std::wstring& installed, std::vector<bench::Side> sides) {
    const std::wstring program = bench::Child(root, L"Program");
    CreateDirectoryW(program.c_str(), nullptr);
    int utilityRun = 0;
    std::unique_ptr<frmUpgrade> form;
    bool upgraded = true;
    sides.push_back({[&] {
                         PressOk(*form);
                         upgraded = upgraded && !form->Loaded();
                     },
                     [&] {
                         form = ReadyToUpgrade(bench::Child(program, std::to_wstring(++utilityRun)), upgradeFolder,
                                               installed);
                     }});
    std::vector<bench::Runs> times = bench::Alternate(kRuns, sides);
    form.reset();
    for (int i = 1; i <= kRuns; ++i) RemoveInstall(bench::Child(program, std::to_wstring(i)));
    if (!upgraded) return std::nullopt;
    return times;
}

// The system's copy of upgrade, flushed, a file of its own each run, as a side of a case; removed
// by RemoveBareCopies.
bench::Side BareCopies(const std::wstring& root, const std::wstring& upgrade) {
    auto run = std::make_shared<int>(0);
    return {[=] { CopyAndFlush(upgrade, bench::Child(root, L"Program\\bare copy " + std::to_wstring(++*run) + L".exe")); }};
}

void RemoveBareCopies(const std::wstring& root) {
    for (int i = 1; i <= kRuns; ++i)
        DeleteFileW(bench::Child(root, L"Program\\bare copy " + std::to_wstring(i) + L".exe").c_str());
}

// The unsigned upgrade against CopyFileW flushed, and beside the host's own copy when there is
// one. met: whether it met its target.
void Upgrades(const std::wstring& root, const std::wstring& upgrade, NativeCopies& native, bool busy, bool& met) {
    const std::string name = Named("copy 2 GiB upgrade", busy);
    bool copied = true;
    std::vector<bench::Side> sides{BareCopies(root, upgrade)};
    if (native) sides.push_back({[&] { copied = native.Copy() && copied; }});
    const auto times = TimedUpgrades(root, root, {}, sides);
    RemoveBareCopies(root);
    if (!times || !copied) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), !times ? "the upgrade did not succeed" : "the native copy failed");
        met = false;
        return;
    }
    const bench::Runs &floor = times->front(), &utility = times->back();
    bench::PrintRuns(name, "CopyFileW", floor);
    if (native) {
        bench::PrintRuns(name, "native copy", (*times)[1]);
        std::printf("%s: ratio to the native copy %.2f\n", name.c_str(), utility.Median() / (*times)[1].Median());
    }
    bench::PrintRuns(name, "utility", utility);
    met = bench::Report(name.c_str(), "s", utility.Median(), floor.Median(), 1.05) && met;
}

// A signed program and a signed upgrade of its publisher: the upgrade may cost the unsigned one
// plus one verification of the signature alone, the three taking turns.
bool SignedUpgrades(const std::wstring& root, const std::wstring& signedFolder, bool busy) {
    const std::string name = Named("signed copy 2 GiB upgrade", busy);
    const std::wstring upgrade = bench::Child(signedFolder, L"Bench(2.0).zup");
    const std::wstring unsignedPrograms = bench::Child(root, L"Unsigned");
    CreateDirectoryW(unsignedPrograms.c_str(), nullptr);
    int unsignedRun = 0;
    std::unique_ptr<frmUpgrade> unsignedForm;
    bool valid = true, upgraded = true;
    const auto times = TimedUpgrades(
        root, signedFolder, bench::Child(signedFolder, L"Bench.exe"),
        {{[&] {
              PressOk(*unsignedForm);
              upgraded = upgraded && !unsignedForm->Loaded();
          },
          [&] { unsignedForm = ReadyToUpgrade(bench::Child(unsignedPrograms, std::to_wstring(++unsignedRun)), root); }},
         {[&] {
             valid = platform::VerifySignature(platform::FileReader(upgrade)).result ==
                         platform::SignatureCheck::Result::Valid &&
                     valid;
         }}});
    unsignedForm.reset();
    for (int i = 1; i <= kRuns; ++i) RemoveInstall(bench::Child(unsignedPrograms, std::to_wstring(i)));
    RemoveDirectoryW(unsignedPrograms.c_str());
    if (!times || !valid || !upgraded) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), !valid ? "the signature is not valid" : "an upgrade did not succeed");
        return false;
    }
    bench::PrintRuns(name, "unsigned upgrade", (*times)[0]);
    bench::PrintRuns(name, "the signature check alone", (*times)[1]);
    bench::PrintRuns(name, "utility", (*times)[2]);
    return bench::Report(name.c_str(), "s", (*times)[2].Median(), (*times)[0].Median() + (*times)[1].Median(), 1.0);
}

// The drive holds the program and 1 GiB more: the system's copy fills it before it fails.
bool FailsOnAFullDrive(const std::wstring& root, const std::wstring& upgrade, const std::wstring& drive, bool busy) {
    const std::string name = Named("full drive: 2 GiB upgrade, 1 GiB free", busy);
    const std::wstring program = bench::Child(drive, L"Program");
    const std::wstring bare = bench::Child(drive, L"bare copy.exe");
    std::unique_ptr<frmUpgrade> form;
    bool refused = true;
    unsigned long long freeBefore = 0;
    const std::vector<bench::Runs> times = bench::Alternate(
        kRuns, {{[&] { refused = !CopyFileW(upgrade.c_str(), bare.c_str(), FALSE) && refused; }},
                {[&] {
                     PressOk(*form);
                     refused = form->Loaded() && refused;
                 },
                 [&] {
                     DeleteFileW(bare.c_str());
                     form = ReadyToUpgrade(program, root);
                     freeBefore = FreeSpace(drive);
                 }}});
    form.reset();
    const std::vector<std::wstring> left = NamesIn(program);
    const bool nothingLeft = left == std::vector<std::wstring>{L"Bench.exe"} && FreeSpace(drive) == freeBefore;
    RemoveInstall(program);
    if (!refused || !nothingLeft) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), !refused ? "a copy did not fail" : "the upgrade left a file on the drive");
        return false;
    }
    bench::PrintRuns(name, "CopyFileW", times[0]);
    bench::PrintRuns(name, "utility", times[1]);
    return bench::Report(name.c_str(), "s", times[1].Median(), times[0].Median(), 0.05);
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
    std::vector<std::wstring> positional;
    std::wstring request, answer;
    bool busy = false;
    for (int i = prepare ? 2 : 1; i < argc; ++i) {
        const std::wstring word = argv[i];
        if (word == L"--native" && i + 2 < argc) {
            request = argv[++i];
            answer = argv[++i];
        } else if (word == L"--busy") {
            busy = true;
        } else {
            positional.push_back(word);
        }
    }
    if (positional.size() < (prepare ? 1u : 2u)) {
        std::fprintf(stderr, "usage: bench_copy DATA_FOLDER FULL_DRIVE_FOLDER [SIGNED_FOLDER] [--native REQUEST ANSWER] [--busy]\n");
        return 2;
    }
    const std::wstring root = positional[0];
    const std::wstring signedFolder = positional.size() > 2 ? positional[2] : L"";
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
    {
        NativeCopies native(request, answer);
        Upgrades(root, upgrade, native, busy, met);
    }
    if (!signedFolder.empty()) met = SignedUpgrades(root, signedFolder, busy) && met;
    met = FailsOnAFullDrive(root, upgrade, positional[1], busy) && met;
    if (!busy) met = AnswersDuringAnUpgrade(root, signedFolder) && met;
    return met ? 0 : 1;
}
