// Authenticode signatures of programs, read and checked by the system's own DLLs (wintrust and
// crypt32, loaded from the system folder): nothing is fetched from the network, nothing asks.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/os/files.h"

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

// The signer of a program's signature (the PKCS #7 signed data of its certificate table), read
// but not checked; nothing when signature is empty. path: the program's, for the words of a
// failure.
std::optional<Publisher> SignerOf(const std::vector<unsigned char>& signature, const std::wstring& path);

struct SignatureCheck {
    enum class Result { Valid, None, Changed, Unchecked };
    Result result;
    std::wstring reason;  // but when Valid: the system's words and number
};
// The whole signature verified against the whole file, read through the reader's handle, with the
// system's generic verify action, no revocation fetched. A long wait for a large file: the calling
// thread's windows are painted and answer meanwhile.
SignatureCheck VerifySignature(const FileReader& file);

}  // namespace platform
