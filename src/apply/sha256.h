// SHA-256, to tell at the next start whether a staged copy was written whole.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace apply {

class Sha256 {
public:
    Sha256();
    void Add(const void* data, std::size_t size);
    // The digest as 64 lowercase hex digits; the object is spent afterwards.
    std::string Hex();

private:
    void Block(const unsigned char* block);

    std::array<std::uint32_t, 8> state_;
    std::array<unsigned char, 64> buffer_{};
    std::size_t buffered_ = 0;
    std::uint64_t length_ = 0;
};

std::string Sha256Of(const std::string& text);
// Of a file, read in chunks; fails when it cannot be read.
std::string Sha256OfFile(const std::wstring& path);

}  // namespace apply
