/*
 * Reads the headers, bytes, signers and versions of program files and turns what it finds into a
 * refusal, a question or silence. A parser of the Windows executable format is the base of the
 * checks for wholeness and for processor; it compares each file range it follows with the real
 * file size. The signer checks share one comparison and one refusal text, and differ in whether
 * the upgrade's signature is verified first. Nothing is kept between calls, so each check opens
 * its files anew by path.
 */
#include "apply/checks.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <cstring>
#include <vector>

#include "apply/refusal.h"
#include "platform/os/files.h"
#include "platform/os/signature.h"

namespace apply {
namespace {

using platform::FileReader;

// Builds the number from single bytes, low byte first, so at needs no alignment: 4c 01 gives
// 0x014c.
std::uint16_t U16(const unsigned char* at) { return static_cast<std::uint16_t>(at[0] | at[1] << 8); }
// The upper half is widened to unsigned before the shift; as a plain int, a half of 0x8000 or more
// would be shifted into the sign bit.
std::uint32_t U32(const unsigned char* at) { return U16(at) | static_cast<std::uint32_t>(U16(at + 2)) << 16; }

// Whether [offset, offset + size) lies inside a file of fileSize bytes.
bool Inside(std::uint64_t offset, std::uint64_t size, std::uint64_t fileSize) {
    // Subtracts instead of adding, as offset + size could wrap past 64 bits. With a file of 100
    // bytes, offset 90 and size 20 fail because 20 > 10; an empty range at offset 100 passes.
    return offset <= fileSize && size <= fileSize - offset;
}

std::wstring VersionText(const platform::Version& v) {
    return std::to_wstring(v.major) + L"." + std::to_wstring(v.minor) + L"." + std::to_wstring(v.revision) + L"." +
           std::to_wstring(v.build);
}

bool Older(const platform::Version& a, const platform::Version& b) {
    const int left[] = {a.major, a.minor, a.revision, a.build};
    const int right[] = {b.major, b.minor, b.revision, b.build};
    return std::lexicographical_compare(std::begin(left), std::end(left), std::begin(right), std::end(right));
}

}  // namespace

std::optional<unsigned short> ProgramMachine(const std::wstring& path) {
    FileReader file(path);
    const std::uint64_t size = file.Size();
    unsigned char dos[64];
    // The length is tested first, so the bytes are looked at only when all 64 were read; the field
    // at 0x3c lies within them.
    if (file.ReadAt(0, dos, sizeof dos) != sizeof dos || dos[0] != 'M' || dos[1] != 'Z') return std::nullopt;
    const std::uint32_t pe = U32(dos + 0x3c);
    // Signature and COFF header: 24 bytes, the optional header's size among them.
    unsigned char head[24];
    // pe comes from the file and can be any 32-bit value, so it is held against the size before it
    // is used as a read position.
    if (!Inside(pe, sizeof head, size) || file.ReadAt(pe, head, sizeof head) != sizeof head) return std::nullopt;
    if (std::memcmp(head, "PE\0\0", 4) != 0) return std::nullopt;
    const unsigned short machine = U16(head + 4);
    const unsigned sections = U16(head + 6);
    const std::uint32_t symbols = U32(head + 12);
    const std::uint32_t symbolCount = U32(head + 16);
    const unsigned optionalSize = U16(head + 20);
    // The 64-bit 24 keeps the sum from wrapping when pe is close to 4 GiB.
    const std::uint64_t optionalAt = pe + 24ull;
    // The section table, 40 bytes a section, directly follows the optional header, so one read
    // takes both: 240 bytes and 6 sections make 480. Both counts are 16-bit, which keeps the
    // buffer below 3 MiB.
    const std::uint64_t tableSize = optionalSize + 40ull * sections;
    // Two bytes are the least that hold the magic number read below.
    if (optionalSize < 2 || !Inside(optionalAt, tableSize, size)) return std::nullopt;
    std::vector<unsigned char> headers(tableSize);
    if (file.ReadAt(optionalAt, headers.data(), headers.size()) != headers.size()) return std::nullopt;

    const unsigned magic = U16(headers.data());
    // 0x10b marks a 32-bit optional header and 0x20b a 64-bit one; the data directories start at
    // 96 in the first and at 112 in the second.
    if (magic != 0x10b && magic != 0x20b) return std::nullopt;
    // The certificate table is data directory 4; its address is a file offset.
    const unsigned directoriesAt = magic == 0x20b ? 112 : 96;
    // The number of directories is stored in the four bytes just before the first of them.
    const unsigned countAt = directoriesAt - 4;
    // The first test covers the read of the count, the last the whole fifth entry: 112 + 40 = 152
    // bytes in a 64-bit header. A header too short for the entry counts as having no certificate
    // table.
    if (optionalSize >= directoriesAt && U32(headers.data() + countAt) > 4 && optionalSize >= directoriesAt + 5 * 8) {
        const unsigned char* certificate = headers.data() + directoriesAt + 4 * 8;
        // A size of zero means there is no table, and its address is then ignored.
        if (U32(certificate + 4) && !Inside(U32(certificate), U32(certificate + 4), size)) return std::nullopt;
    }
    for (unsigned i = 0; i < sections; ++i) {
        const unsigned char* section = headers.data() + optionalSize + 40 * i;
        // Offset 20 holds where the section's data starts in the file, offset 16 how long it is. A
        // section without data in the file, with zero in both, passes.
        if (!Inside(U32(section + 20), U32(section + 16), size)) return std::nullopt;
    }
    // A COFF symbol table and its string table, which toolchains append past the last section.
    if (symbols) {
        // Symbols take 18 bytes each and the string table follows them: 10 symbols at 1000 put it
        // at 1180.
        const std::uint64_t strings = symbols + 18ull * symbolCount;
        unsigned char length[4];
        if (!Inside(strings, 4, size) || file.ReadAt(strings, length, 4) != 4) return std::nullopt;
        // The stored length counts its own four bytes, so the range starts at strings and not
        // behind them.
        if (!Inside(strings, U32(length), size)) return std::nullopt;
    }
    return machine;
}

void CheckUpgradeFile(const std::wstring& upgradeFile) {
    if (!ProgramMachine(upgradeFile))
        throw Refusal(L"The upgrade file is damaged or incomplete: it is not a whole Windows program. Nothing was "
                      L"changed.");
}

void CheckProcessor(const std::wstring& upgradeFile, const std::wstring& program) {
    const auto installed = ProgramMachine(program);
    if (!installed) return;
    // Compares optionals: an upgrade that is not a whole program has no value and is refused here
    // too.
    if (ProgramMachine(upgradeFile) != installed)
        throw Refusal(L"The upgrade file is built for another kind of processor than the installed program. "
                      L"Nothing was changed.");
}

void CheckBackup(const std::wstring& backup, const std::wstring& program) {
    const auto machine = ProgramMachine(backup);
    if (!machine)
        throw Refusal(L"The backup " + backup +
                      L" is damaged or incomplete: it is not a whole Windows program. Nothing was changed.");
    const auto installed = ProgramMachine(program);
    if (installed && machine != installed)
        throw Refusal(L"The backup " + backup +
                      L" is built for another kind of processor than the installed program. Nothing was changed.");
}

void CheckNotSameFile(const std::wstring& upgradeFile, const std::wstring& program, const std::wstring& programFile) {
    FileReader upgrade(upgradeFile), installed(program);
    // Files of different sizes cannot be equal, so neither is read.
    if (upgrade.Size() != installed.Size()) return;
    // The first difference ends the comparison.
    const size_t chunk = 1 << 20;
    std::vector<unsigned char> a(chunk), b(chunk);
    // A file of 2.5 MiB takes three rounds, the last with half a chunk. Two empty files skip the
    // loop and count as the same.
    for (std::uint64_t at = 0; at < upgrade.Size(); at += chunk) {
        const size_t read = upgrade.ReadAt(at, a.data(), chunk);
        // The counts are compared first, so memcmp sees only bytes that both reads have filled.
        if (installed.ReadAt(at, b.data(), chunk) != read || std::memcmp(a.data(), b.data(), read) != 0) return;
        if (read < chunk) break;
    }
    throw Refusal(programFile + L" is already this upgrade. Nothing was changed, and its backup was kept.",
                  Refusal::Kind::AlreadyDone);
}

namespace {

std::wstring NotSigned(const std::wstring& programFile, const platform::Publisher& publisher) {
    return L"The upgrade file is not signed, but " + programFile + L" is signed by " + publisher.Name() +
           L". Nothing was changed.";
}

void CheckSameSigner(const platform::Publisher& upgrade, const platform::Publisher& installed,
                     const std::wstring& programFile, bool otherPublisher) {
    // otherPublisher lifts only this comparison; both callers have already made sure that each
    // file has a signer.
    if (upgrade == installed || otherPublisher) return;
    throw Refusal(L"The upgrade file is signed by " + upgrade.Name() + L", but " + programFile + L" is signed by " +
                  installed.Name() + L". Nothing was changed.");
}

}  // namespace

void CheckSigners(const std::wstring& upgradeFile, const std::wstring& program, const std::wstring& programFile,
                  bool otherPublisher) {
    const auto installed = platform::SignerOf(program);
    if (!installed) return;
    const auto upgrade = platform::SignerOf(upgradeFile);
    if (!upgrade) throw Refusal(NotSigned(programFile, *installed));
    CheckSameSigner(*upgrade, *installed, programFile, otherPublisher);
}

void CheckSignature(const std::wstring& upgradeFile, const std::wstring& program, const std::wstring& programFile,
                    bool otherPublisher) {
    using Result = platform::SignatureCheck::Result;
    const auto installed = platform::SignerOf(program);
    if (!installed) return;
    // Verification comes before any look at the upgrade's signer, so the name compared below
    // belongs to a signature found valid.
    const platform::SignatureCheck check = platform::VerifySignature(upgradeFile);
    switch (check.result) {
    case Result::None:
        throw Refusal(NotSigned(programFile, *installed));
    case Result::Changed:
        throw Refusal(L"The upgrade file's signature does not match its contents: it was changed after it was "
                      L"signed. Nothing was changed.");
    case Result::Unchecked:
        throw Refusal(L"The upgrade file's signature could not be checked: " + check.reason + L". Nothing was changed.");
    case Result::Valid:
        break;
    }
    const auto upgrade = platform::SignerOf(upgradeFile);
    // A valid result does not by itself promise a signer here, and the dereference below needs
    // one.
    if (!upgrade) throw Refusal(NotSigned(programFile, *installed));
    CheckSameSigner(*upgrade, *installed, programFile, otherPublisher);
}

std::optional<std::wstring> OlderVersionQuestion(const std::wstring& upgradeFile, const std::wstring& program,
                                                 const std::wstring& programFile) {
    const auto upgrade = platform::VersionOfFile(upgradeFile);
    const auto installed = platform::VersionOfFile(program);
    // Both versions must be present before they are dereferenced. An equal or newer upgrade raises
    // no question.
    if (!upgrade || !installed || !Older(*upgrade, *installed)) return std::nullopt;
    return L"The upgrade file is version " + VersionText(*upgrade) + L", older than the installed " + programFile +
           L", version " + VersionText(*installed) + L". Replace it anyway?";
}

}  // namespace apply
