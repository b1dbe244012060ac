// Programs signed at test time: code-signing certificates made with openssl for two publishers,
// and a renewed certificate of the first, and osslsigncode to sign. The keys live in a folder of
// the test's own and go with it; none is kept in the repository.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace testing_support {

enum class Signer {
    PublisherA,
    PublisherARenewed,  // the same organisation and name, another certificate
    PublisherB,
    // Certificates anyone can make that borrow half of A's name.
    PublisherANameOtherOrganisation,
    PublisherAOrganisationOtherName,
};

// The words the utility uses for each signer.
std::wstring SignerName(Signer signer);

// Whether this host can sign (a Linux host under Wine, with openssl and osslsigncode).
bool CanSign();

// Writes content to path, signed by signer; nothing: unsigned. changed: one byte in the middle
// changed afterwards, as in a file changed after it was signed.
void WriteSigned(const std::wstring& path, const std::string& content, std::optional<Signer> signer,
                 bool changed = false);

// The publisher's rule, case by case, for the job and for the command line: the program
// "Tool X.exe" and its upgrade, each signed or not, and the refusal, if any.
struct PublisherCase {
    const char* what;
    std::optional<Signer> program, upgrade;  // nothing: unsigned
    bool changedAfterSigning;
    bool otherPublisher;   // a valid signature of another publisher is accepted
    std::wstring refusal;  // empty: accepted
};
const std::vector<PublisherCase>& PublisherCases();

}  // namespace testing_support
