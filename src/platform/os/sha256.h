// SHA-256, to tell at the next start whether a staged copy was written whole.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/os/files.h"

namespace platform {

class Sha256 {
public:
    // Whether this processor has the SHA extensions, which hash several times faster.
    static bool HasExtensions();

    explicit Sha256(bool useExtensions = HasExtensions());
    void Add(const void* data, std::size_t size);
    // The digest as 64 lowercase hex digits; the object is spent afterwards.
    std::string Hex();

private:
    void Blocks(const unsigned char* blocks, std::size_t count);

    std::array<std::uint32_t, 8> state_;
    std::array<unsigned char, 64> buffer_{};
    std::size_t buffered_ = 0;
    bool useExtensions_;
    std::uint64_t length_ = 0;
};

std::string Sha256Of(const std::string& text);
// Of a file, read in chunks; fails when it cannot be read.
std::string Sha256OfFile(const std::wstring& path);
std::string Sha256OfFile(platform::FileReader& file);

}  // namespace platform
