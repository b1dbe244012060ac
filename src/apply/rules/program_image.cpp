#include "apply/rules/program_image.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/os/failure.h"

namespace apply {
namespace {

using platform::FileReader;

std::uint16_t U16(const unsigned char* at) { return static_cast<std::uint16_t>(at[0] | at[1] << 8); }
std::uint32_t U32(const unsigned char* at) { return U16(at) | static_cast<std::uint32_t>(U16(at + 2)) << 16; }

// Whether [offset, offset + size) lies inside a file of fileSize bytes.
bool Inside(std::uint64_t offset, std::uint64_t size, std::uint64_t fileSize) {
    return offset <= fileSize && size <= fileSize - offset;
}

// The bytes at [offset, offset + size), which the caller found inside the file; empty when the
// file ended before them.
std::vector<unsigned char> ReadRange(FileReader& file, std::uint64_t offset, std::uint32_t size) {
    std::vector<unsigned char> bytes(size);
    if (file.ReadAt(offset, bytes.data(), bytes.size()) != bytes.size()) bytes.clear();
    return bytes;
}

constexpr unsigned kResourceTable = 2, kCertificateTable = 4;
constexpr std::uint32_t kVersionType = 16;  // RT_VERSION
constexpr std::uint16_t kSignedData = 2;    // WIN_CERT_TYPE_PKCS_SIGNED_DATA
constexpr std::uint32_t kSubdirectory = 0x80000000u;
// No resource directory or version resource of a program is larger: a larger one is not read.
constexpr std::uint32_t kLargestResources = 16u << 20, kLargestVersion = 1u << 16;
// Nor is any signature: past this it is no signature of a program.
constexpr std::uint32_t kLargestSignature = 16u << 20;

// The optional header and the section table, as the file has them.
class Headers {
public:
    Headers(std::vector<unsigned char> bytes, unsigned optionalSize, unsigned sections)
        : bytes_(std::move(bytes)), optionalSize_(optionalSize), sections_(sections) {}

    // Data directory index: its address and size; nothing when the header has no such entry.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> Directory(unsigned index) const {
        const unsigned directoriesAt = U16(bytes_.data()) == 0x20b ? 112 : 96;
        if (optionalSize_ < directoriesAt + 8ull * (index + 1) || U32(bytes_.data() + directoriesAt - 4) <= index)
            return std::nullopt;
        const unsigned char* entry = bytes_.data() + directoriesAt + 8 * index;
        return std::make_pair(U32(entry), U32(entry + 4));
    }
    unsigned Sections() const { return sections_; }
    const unsigned char* Section(unsigned i) const { return bytes_.data() + optionalSize_ + 40 * i; }
    // The file offset of a relative virtual address, and how many bytes of its section follow.
    std::optional<std::pair<std::uint64_t, std::uint32_t>> FileOffset(std::uint32_t rva) const {
        for (unsigned i = 0; i < sections_; ++i) {
            const unsigned char* section = Section(i);
            const std::uint32_t address = U32(section + 12), rawSize = U32(section + 16), raw = U32(section + 20);
            if (rva >= address && rva - address < rawSize)
                return std::make_pair(static_cast<std::uint64_t>(raw) + (rva - address), rawSize - (rva - address));
        }
        return std::nullopt;
    }

private:
    std::vector<unsigned char> bytes_;
    unsigned optionalSize_, sections_;
};

// The offset field of the entry with id (any id when none is given) of the resource directory at
// offset in resources; nothing when there is none or the directory does not fit.
std::optional<std::uint32_t> ResourceEntry(const std::vector<unsigned char>& resources, std::uint64_t offset,
                                           std::optional<std::uint32_t> id) {
    if (!Inside(offset, 16, resources.size())) return std::nullopt;
    const unsigned count = U16(&resources[offset + 12]) + U16(&resources[offset + 14]);
    if (!Inside(offset + 16, 8ull * count, resources.size())) return std::nullopt;
    for (unsigned i = 0; i < count; ++i) {
        const unsigned char* entry = &resources[offset + 16 + 8 * i];
        if (!id || U32(entry) == *id) return U32(entry + 4);
    }
    return std::nullopt;
}

std::optional<platform::Version> ReadVersion(FileReader& file, const Headers& headers) {
    const auto table = headers.Directory(kResourceTable);
    const auto start = table && table->second ? headers.FileOffset(table->first) : std::nullopt;
    if (!start) return std::nullopt;
    const std::uint32_t size = std::min({table->second, start->second, kLargestResources});
    if (!Inside(start->first, size, file.Size())) return std::nullopt;
    const std::vector<unsigned char> resources = ReadRange(file, start->first, size);
    // Type, name and language: the first two lead to directories, the last to the data's entry.
    const auto type = ResourceEntry(resources, 0, kVersionType);
    if (!type || !(*type & kSubdirectory)) return std::nullopt;
    const auto name = ResourceEntry(resources, *type & ~kSubdirectory, std::nullopt);
    if (!name || !(*name & kSubdirectory)) return std::nullopt;
    const auto language = ResourceEntry(resources, *name & ~kSubdirectory, std::nullopt);
    if (!language || (*language & kSubdirectory) || !Inside(*language, 8, resources.size())) return std::nullopt;
    const std::uint32_t dataSize = U32(&resources[*language + 4]);
    const auto data = headers.FileOffset(U32(&resources[*language]));
    if (!data || dataSize > kLargestVersion || dataSize > data->second || !Inside(data->first, dataSize, file.Size()))
        return std::nullopt;
    const std::vector<unsigned char> version = ReadRange(file, data->first, dataSize);
    try {
        return platform::ParseVersionResource(version.data(), version.size());
    } catch (const platform::Failure&) {
        return std::nullopt;  // no fixed part: no version to compare
    }
}

// The certificate table's first entry, when it is signed data; empty when there is none.
std::vector<unsigned char> ReadSignature(FileReader& file, std::uint32_t offset, std::uint32_t size) {
    if (size < 8 || size > kLargestSignature) return {};
    unsigned char head[8];
    if (file.ReadAt(offset, head, sizeof head) != sizeof head) return {};
    const std::uint32_t length = U32(head);
    if (U16(head + 6) != kSignedData || length <= 8 || length > size) return {};
    return ReadRange(file, offset + 8ull, length - 8);
}

}  // namespace

std::optional<ProgramImage> ReadProgramImage(FileReader& file) {
    const std::uint64_t size = file.Size();
    unsigned char dos[64];
    if (file.ReadAt(0, dos, sizeof dos) != sizeof dos || dos[0] != 'M' || dos[1] != 'Z') return std::nullopt;
    const std::uint32_t pe = U32(dos + 0x3c);
    // Signature and COFF header: 24 bytes, the optional header's size among them.
    unsigned char head[24];
    if (!Inside(pe, sizeof head, size) || file.ReadAt(pe, head, sizeof head) != sizeof head) return std::nullopt;
    if (std::memcmp(head, "PE\0\0", 4) != 0) return std::nullopt;
    ProgramImage image;
    image.machine = U16(head + 4);
    const unsigned sections = U16(head + 6);
    const std::uint32_t symbols = U32(head + 12);
    const std::uint32_t symbolCount = U32(head + 16);
    const unsigned optionalSize = U16(head + 20);
    const std::uint64_t optionalAt = pe + 24ull;
    const std::uint64_t tableSize = optionalSize + 40ull * sections;
    if (optionalSize < 2 || !Inside(optionalAt, tableSize, size)) return std::nullopt;
    std::vector<unsigned char> bytes(tableSize);
    if (file.ReadAt(optionalAt, bytes.data(), bytes.size()) != bytes.size()) return std::nullopt;
    const unsigned magic = U16(bytes.data());
    if (magic != 0x10b && magic != 0x20b) return std::nullopt;
    const Headers headers(std::move(bytes), optionalSize, sections);

    // The certificate table's address is a file offset.
    if (const auto certificates = headers.Directory(kCertificateTable); certificates && certificates->second) {
        if (!Inside(certificates->first, certificates->second, size)) return std::nullopt;
        image.signature = ReadSignature(file, certificates->first, certificates->second);
    }
    for (unsigned i = 0; i < headers.Sections(); ++i) {
        const unsigned char* section = headers.Section(i);
        if (!Inside(U32(section + 20), U32(section + 16), size)) return std::nullopt;
    }
    // A COFF symbol table and its string table, which toolchains append past the last section.
    if (symbols) {
        const std::uint64_t strings = symbols + 18ull * symbolCount;
        unsigned char length[4];
        if (!Inside(strings, 4, size) || file.ReadAt(strings, length, 4) != 4) return std::nullopt;
        if (!Inside(strings, U32(length), size)) return std::nullopt;
    }
    image.version = ReadVersion(file, headers);
    return image;
}

}  // namespace apply
