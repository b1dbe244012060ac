// Authenticode signatures of programs, read and checked by the system's own DLLs (wintrust and
// crypt32, loaded from the system folder): nothing is fetched from the network, nothing asks.
#pragma once

#include <optional>
#include <string>

namespace platform {

// Who signed: the signer certificate's subject. A publisher that renews its certificate stays the
// same publisher.
struct Publisher {
    std::wstring organisation;
    std::wstring commonName;
    bool operator==(const Publisher& other) const {
        return organisation == other.organisation && commonName == other.commonName;
    }
    // The words for the user: the common name, and the organisation after it when that differs.
    std::wstring Name() const;
};

// The signer of the signature the file carries, read but not checked; nothing when it carries
// none. Reads the signature only, not the whole file.
std::optional<Publisher> SignerOf(const std::wstring& path);

struct SignatureCheck {
    enum class Result { Valid, None, Changed, Unchecked };
    Result result;
    std::wstring reason;  // Unchecked: the system's words and number
};
// The whole signature verified against the whole file, with the system's generic verify action,
// no revocation fetched. A long wait for a large file: the calling thread's windows are painted
// and answer meanwhile.
SignatureCheck VerifySignature(const std::wstring& path);

}  // namespace platform
