#include <cstdint>
#include <cstring>

#include "platform/os/application.h"
#include "platform/os/failure.h"

namespace platform {
namespace {

// VS_FIXEDFILEINFO, as a version resource lays it out.
struct FixedFileInfo {
    std::uint32_t signature, structVersion, fileVersionMs, fileVersionLs, productVersionMs, productVersionLs,
        flagsMask, flags, os, type, subtype, dateMs, dateLs;
};
constexpr std::uint32_t kSignature = 0xFEEF04BD;
constexpr unsigned long kResourceDataNotFound = 1812;  // ERROR_RESOURCE_DATA_NOT_FOUND

}  // namespace

Version ParseVersionResource(const void* data, std::size_t size) {
    // The fixed part sits after the key "VS_VERSION_INFO", found by its signature.
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t at = 0; at + sizeof(FixedFileInfo) <= size; at += 4) {
        FixedFileInfo info;
        std::memcpy(&info, bytes + at, sizeof info);
        if (info.signature == kSignature)
            return {static_cast<int>(info.fileVersionMs >> 16), static_cast<int>(info.fileVersionMs & 0xFFFF),
                    static_cast<int>(info.fileVersionLs >> 16), static_cast<int>(info.fileVersionLs & 0xFFFF)};
    }
    ThrowError(kResourceDataNotFound, L"Read version resource");
}

}  // namespace platform
