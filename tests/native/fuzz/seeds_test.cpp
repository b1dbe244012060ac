// The fuzzers start from whole records of each kind and version, so that their mutations begin in
// the readers' depths rather than at their first refusal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

#include "apply/jobs/kinds.h"
#include "apply/records/journal.h"
#include "platform/os/failure.h"
#include "platform/os/text.h"
#include "support.h"

namespace {

// Checks that the stored seed files are accepted by the journal and pointer readers and together
// cover the job kinds. Seeds reads a fuzzer's folder in binary, so line ends stay as stored, and
// pairs each text with its file name for the failure messages. Each test writes the texts one
// after another to the same path on the memory disk, reads them back and collects the kinds found,
// then compares these with apply::Kinds().
std::vector<std::pair<std::string, std::string>> Seeds(const char* fuzzer) {
    std::vector<std::pair<std::string, std::string>> seeds;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(BREVLO_FUZZ_SEEDS) + "/" + fuzzer)) {
        std::ifstream file(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        seeds.emplace_back(entry.path().filename().string(), text.str());
    }
    return seeds;
}

}  // namespace

TEST(FuzzSeeds, TheJournalsAreRecordsOfEachKindAndVersionAsTheirJobsWriteThem) {
    // The journal reader judges a record with the program's folder at hand, so the folder is laid
    // out before the first read.
    fuzz::LayOutToolFolder();
    const std::wstring name = apply::JournalName(L"Tool X.exe");
    std::set<std::pair<std::wstring, int>> found;
    for (const auto& [file, text] : Seeds("journal")) {
        // The journal fuzzer passes its input through MadeWhole; a seed that this leaves unchanged
        // reaches the reader exactly as stored.
        EXPECT_EQ(fuzz::MadeWhole(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), text)
            << file << " is not whole";
        // The journal's name comes from Tool X.exe, so a seed has to be a record for that program.
        memory_disk::WriteFile(fuzz::kToolFolder + name, text);
        apply::JournalRecord record;
        EXPECT_EQ(apply::ReadJobJournal(platform::HeldFolder(fuzz::kToolFolder), name, record), apply::Found::Record)
            << file;
        found.emplace(record.kind, record.version);
    }
    // Each pair of kind and version needs a seed: a new kind needs one for each version from 2 up,
    // and a raised kJournalVersion one for each kind.
    for (const apply::JobKind* kind : apply::Kinds())
        for (int version = 2; version <= apply::kJournalVersion; ++version)
            EXPECT_TRUE(found.count({kind->name, version}))
                << "no seed is a journal of version " << version << " of " << platform::ToUtf8(kind->name);
}

// Pointers are collected by kind alone, so one seed for each kind is enough.
TEST(FuzzSeeds, ThePointersArePointersOfEachKind) {
    std::set<std::wstring> kinds;
    for (const auto& [file, text] : Seeds("pointer")) {
        memory_disk::WriteFile(L"C:\\fuzz\\records\\pending-0.txt", text);
        apply::Pointer pointer;
        EXPECT_EQ(apply::ReadPointer(platform::HeldFolder(L"C:\\fuzz\\records\\"), L"pending-0.txt", pointer),
                  apply::Found::Record)
            << file;
        kinds.insert(pointer.kind);
    }
    for (const apply::JobKind* kind : apply::Kinds())
        EXPECT_TRUE(kinds.count(kind->name)) << "no seed is a pointer of " << platform::ToUtf8(kind->name);
}
