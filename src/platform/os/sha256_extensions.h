// SHA-256 with the processor's SHA extensions, where it has them (x86 only).
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// The 64 round constants, shared by both ways of hashing.
extern const std::uint32_t kSha256Rounds[64];

bool ProcessorHasShaExtensions();
// Hashes count 64-byte blocks into state; only where ProcessorHasShaExtensions() answers true.
void ShaExtensionBlocks(std::uint32_t state[8], const unsigned char* blocks, std::size_t count);

}  // namespace platform
