// A whole upgrade of a 2 GiB upgrade file, from "OK" to success, against a bare CopyFileW of
// the same file on the same drive followed by flushing the copy to disk.
//   bench_copy DATA_FOLDER
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "measure.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "window/frmUpgrade.h"
#include "window/resource_ids.h"

namespace {

const unsigned long long kSize = 2ull << 30;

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

void CopyAndFlush(const std::wstring& from, const std::wstring& to) {
    CopyFileW(from.c_str(), to.c_str(), FALSE);
    HANDLE copy = CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    FlushFileBuffers(copy);
    CloseHandle(copy);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_copy DATA_FOLDER\n");
        return 2;
    }
    const std::wstring root = argv[1];
    const std::wstring program = bench::Child(root, L"Program");
    const std::wstring upgrade = bench::Child(root, L"Bench(2.0).zup");
    CreateDirectoryW(root.c_str(), nullptr);
    CreateDirectoryW(program.c_str(), nullptr);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(upgrade.c_str(), GetFileExInfoStandard, &data) ||
        (static_cast<unsigned long long>(data.nFileSizeHigh) << 32 | data.nFileSizeLow) != kSize ||
        !StartsAsProgram(upgrade))
        WriteFileOf(upgrade, kSize, true);

    platform::ProcessSetup process;
    auto quiet = platform::MessageBoxSeam().Replace([](const std::wstring&) {});
    auto documents = platform::SpecialFolderSeam().Replace([&](int) { return root; });

    // Every run writes a file of its own, and all are removed at the end: removing a 2 GiB file
    // between runs would leave the drive freeing its blocks while the next run writes.
    const int runs = 5;
    int floorRun = 0, utilityRun = 0;
    std::unique_ptr<frmUpgrade> form;
    bool upgraded = true;
    const bench::Pair times = bench::Alternate(
        runs, [&] { CopyAndFlush(upgrade, bench::Child(program, L"bare copy " + std::to_wstring(++floorRun) + L".exe")); },
        [&] {
            // The program as installed before each upgrade: a small executable and no backup.
            const std::wstring folder = bench::Child(program, std::to_wstring(++utilityRun));
            CreateDirectoryW(folder.c_str(), nullptr);
            WriteFileOf(bench::Child(folder, L"Bench.exe"), 1 << 20);
            form = std::make_unique<frmUpgrade>();
            form->Load();
            auto& state = form->state;
            state.intStep = 1;
            state.strBaseName = L"Bench";
            state.strProgramFolder = folder + L"\\";
            state.strUpgradeFolder = root + L"\\";
            state.strUpgradeFile = L"Bench(2.0).zup";
            form->picFileOpen.SetVisible(true);
        },
        [&] {
            SendMessageW(form->Child(ID_CMD_OPENOK), BM_CLICK, 0, 0);
            upgraded = upgraded && !form->Loaded();
        });
    form.reset();
    for (int i = 1; i <= runs; ++i) {
        const std::wstring folder = bench::Child(program, std::to_wstring(i));
        DeleteFileW(bench::Child(program, L"bare copy " + std::to_wstring(i) + L".exe").c_str());
        DeleteFileW(bench::Child(folder, L"Bench.exe").c_str());
        DeleteFileW(bench::Child(folder, L"Bench_old.exe").c_str());
        RemoveDirectoryW(folder.c_str());
    }
    if (!upgraded) {
        std::fprintf(stderr, "copy: the upgrade did not succeed\n");
        return 1;
    }
    return bench::Report("copy 2 GiB upgrade", "s", times.utility, times.floor, 1.05) ? 0 : 1;
}
