// The command line's words, one a line, on a disk laid out with a program, its backup and an
// upgrade, and, as the first line asks, an interrupted upgrade's journal beside the program ("j")
// with its staged copy, and its pointer in the user's folder ("p"): whole jobs and repairs run.
// Any words end with a known exit code, never an internal error, which would be an exception no
// rule foresaw; the program is always there under its name as one of its builds; and a what-if
// changes nothing at all.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "apply/jobs/kinds.h"
#include "apply/records/journal.h"
#include "command_line/command_line.h"
#include "platform/os/sha256.h"
#include "platform/os/shell.h"
#include "platform/os/text.h"
#include "support.h"

namespace {

const std::wstring kFuzz = L"C:\\fuzz\\", kProgram = fuzz::kToolFolder + L"Tool X.exe";

// A whole Windows program of the Windows build's, told apart by tag after its end.
std::string Build(const std::string& tag) {
    static const std::string program = [] {
        std::ifstream file(std::string(BREVLO_TEST_PROGRAMS) + "/tiny_1_2_0_0.exe", std::ios::binary);
        std::ostringstream content;
        content << file.rdbuf();
        fuzz::Require(content.str().compare(0, 2, "MZ") == 0, "no test program to lay out");
        return content.str();
    }();
    return program + tag;
}

// An upgrade cut once its copy was made whole, as its journal says.
void LayOutACutUpgrade(bool withPointer) {
    apply::JournalRecord r;
    r.kind = L"upgrade";
    r.date = L"01.23.10";
    r.time = L"09:12";
    r.folder = fuzz::kToolFolder;
    r.program = L"Tool X.exe";
    r.backup = L"Tool X_old.exe";
    r.staged = L"~bum019070c3.tmp";
    r.aside = L"~bum019070c4.tmp";
    memory_disk::WriteFile(fuzz::kToolFolder + r.staged, Build("v2"));
    r.stagedSize = std::to_wstring(Build("v2").size());
    r.stagedSha256 = platform::FromUtf8(platform::Sha256Of(Build("v2")));
    r.plan = apply::kUpgrade.plan(r);
    for (size_t i = 0; i < r.plan.operations.size(); ++i)
        if (r.plan.operations[i].kind == apply::Operation::Kind::Copy) r.done = i + 1;
    const platform::HeldFolder folder(fuzz::kToolFolder);
    apply::Journal(folder, r.program, withPointer ? platform::UserDataFolder() : L"").Write(r);
}

// Every file, folder and link on the disk, with what it holds.
using Snapshot = std::map<std::wstring, std::string>;
void Take(const memory_disk::Node& node, const std::wstring& path, Snapshot& snapshot) {
    snapshot[path] = node.link.empty() ? node.content + "|" + std::to_string(node.attributes) : "->" + platform::ToUtf8(node.link);
    if (node.link.empty())
        for (const auto& [key, entry] : node.entries) Take(*entry, path + L"\\" + entry->name, snapshot);
}
Snapshot TakeSnapshot() {
    Snapshot snapshot;
    Take(*memory_disk::Find(L"C:\\"), L"C:", snapshot);
    return snapshot;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::wstring> lines;
    const std::wstring text = platform::FromUtf8(std::string(reinterpret_cast<const char*>(data), size));
    for (size_t at = 0; at <= text.size();) {
        const size_t end = std::min(text.find(L'\n', at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    const std::wstring layout = lines.front();
    const std::vector<std::wstring> words(lines.begin() + 1, lines.end());

    memory_disk::RemoveTree(kFuzz);
    memory_disk::RemoveTree(platform::UserDataFolder());
    memory_disk::WriteFile(kProgram, Build("v1"));
    memory_disk::WriteFile(fuzz::kToolFolder + L"Tool X_old.exe", Build("v0"));
    memory_disk::WriteFile(kFuzz + L"Tool_X(2.0).zup", Build("v2"));
    if (layout.find(L'j') != std::wstring::npos) LayOutACutUpgrade(layout.find(L'p') != std::wstring::npos);
    const Snapshot before = TakeSnapshot();

    const auto quiet = [](const std::wstring&) {};
    const int code = command_line::Run(words, quiet, quiet);
    const bool known = (code >= 0 && code <= 5) || (code >= 10 && code <= 13) || code == 20 || code == 21;
    fuzz::Require(known, "the words ended with an internal error or an unknown code");
    bool whatIf = false;
    for (const std::wstring& word : words) whatIf = whatIf || platform::EqualsNoCase(word, L"/whatif");
    if (whatIf) fuzz::Require(TakeSnapshot() == before, "a what-if changed the disk");
    const auto program = memory_disk::Find(kProgram);
    fuzz::Require(code == command_line::kNotPutBack ||
                      (program && (program->content == Build("v0") || program->content == Build("v1") ||
                                   program->content == Build("v2"))),
                  "the program is not there under its name as one of its builds");
    return 0;
}
