/*
 * Makes self-signed certificates with openssl on the host, signs test files with osslsigncode and
 * lists the outcome expected for pairs of signers. The first use of Keys() makes the whole set,
 * and later uses get the same folder or the same empty string, which stands for failure. CanSign()
 * should be asked before WriteSigned is given a signer, since signing fails the test where the
 * host has no tools. The certificate subjects and the names in the expected refusals come from one
 * table, so they agree.
 */
#include "support/signing.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>

#include "support/temp_folder.h"

namespace testing_support {
namespace {

struct Certificate {
    const char* file;
    const char* organisation;
    const char* commonName;
};

// Indexed by the value of Signer, so the rows must keep the order of that enum: PublisherB is 2
// and finds the row "b". The first two rows differ only in file name, which gives the same subject
// with a different key.
const Certificate kCertificates[] = {
    {"a", "Brevlo Test Tools", "Brevlo Test Publisher A"},
    {"a-renewed", "Brevlo Test Tools", "Brevlo Test Publisher A"},
    {"b", "Other Test Works", "Brevlo Test Publisher B"},
    {"a-name", "Other Test Works", "Brevlo Test Publisher A"},
    {"a-organisation", "Brevlo Test Tools", "Brevlo Test Publisher C"},
};

const Certificate& Of(Signer signer) { return kCertificates[static_cast<int>(signer)]; }

// The certificates, made once for the test program, in a folder that goes with it.
const std::string& Keys() {
    // Static, so the keys last until the program ends and the folder's destructor then removes
    // them.
    static const std::unique_ptr<TempFolder> folder = std::make_unique<TempFolder>();
    static const std::string keys = [] {
        const auto unix = UnixName(folder->Path());
        if (!unix) return std::string();
        for (const Certificate& c : kCertificates) {
            // In the script $1 is the folder, $2 the file name, $3 the organisation and $4 the
            // common name. Passing them as arguments keeps the spaces in the names from splitting
            // words.
            const bool made = RunOnHost(
                "openssl req -x509 -newkey rsa:2048 -nodes -days 30 -keyout \"$1/$2.key\" -out \"$1/$2.crt\" "
                "-subj \"/O=$3/CN=$4\" -addext extendedKeyUsage=codeSigning >/dev/null 2>&1",
                {*unix, c.file, c.organisation, c.commonName});
            // One failure gives up the whole set, so a caller never gets a folder with some
            // certificates missing.
            if (!made) return std::string();
        }
        return *unix;
    }();
    return keys;
}

}  // namespace

// Gives "common name (organisation)", so PublisherA becomes "Brevlo Test Publisher A (Brevlo Test
// Tools)". The characters are widened one by one, which holds only while the table is plain ASCII.
std::wstring SignerName(Signer signer) {
    const Certificate& c = Of(signer);
    std::wstring name;
    for (const char* at = c.commonName; *at; ++at) name += static_cast<wchar_t>(*at);
    name += L" (";
    for (const char* at = c.organisation; *at; ++at) name += static_cast<wchar_t>(*at);
    return name + L")";
}

bool CanSign() { return !Keys().empty() && RunOnHost("command -v osslsigncode >/dev/null", {}); }

void WriteSigned(const std::wstring& path, const std::string& content, std::optional<Signer> signer, bool changed) {
    if (!signer) return WriteContent(path, content);
    const std::wstring unsignedPath = path + L".unsigned";
    WriteContent(unsignedPath, content);
    const auto from = UnixName(unsignedPath), to = UnixName(path);
    // A failed ASSERT_TRUE returns from this function alone; the calling test goes on unless it
    // checks for the failure.
    ASSERT_TRUE(from && to && !Keys().empty());
    // An earlier file at path goes first, so that it cannot pass for the signed one if signing
    // fails.
    DeleteFileW(path.c_str());
    EXPECT_TRUE(RunOnHost("osslsigncode sign -certs \"$1/$2.crt\" -key \"$1/$2.key\" -in \"$3\" -out \"$4\" >/dev/null",
                          {Keys(), Of(*signer).file, *from, *to}))
        << "osslsigncode could not sign " << *from;
    DeleteFileW(unsignedPath.c_str());
    if (!changed) return;
    std::string signedContent = ReadContent(path);
    // XOR with a nonzero value is sure to alter the byte and keeps the size: in a file of 1000
    // bytes, the one at index 500.
    signedContent[signedContent.size() / 2] ^= 0x5a;
    WriteContent(path, signedContent);
}

const std::vector<PublisherCase>& PublisherCases() {
    static const std::vector<PublisherCase> cases = [] {
        const std::wstring a = SignerName(Signer::PublisherA), b = SignerName(Signer::PublisherB);
        const std::wstring notSigned = L"The upgrade file is not signed, but Tool X.exe is signed by " + a +
                                       L". Nothing was changed.";
        const std::wstring other = L"The upgrade file is signed by " + b + L", but Tool X.exe is signed by " + a +
                                   L". Nothing was changed.";
        const std::wstring changed = L"The upgrade file's signature does not match its contents: it was changed "
                                     L"after it was signed. Nothing was changed.";
        const Signer A = Signer::PublisherA, B = Signer::PublisherB;
        const auto signedBy = [&](Signer signer) {
            return L"The upgrade file is signed by " + SignerName(signer) + L", but Tool X.exe is signed by " + a +
                   L". Nothing was changed.";
        };
        // The fields are what, program, upgrade, changedAfterSigning, otherPublisher and refusal.
        // Allowing other publishers lifts only the refusal of a different valid signer; an
        // unsigned or altered upgrade of a signed program is still refused. An unsigned program
        // sets no condition in these cases.
        return std::vector<PublisherCase>{
            {"the same publisher", A, A, false, false, L""},
            {"the same publisher with a renewed certificate", A, Signer::PublisherARenewed, false, false, L""},
            {"an unsigned upgrade of a signed program", A, std::nullopt, false, false, notSigned},
            {"an unsigned upgrade, other publishers allowed", A, std::nullopt, false, true, notSigned},
            {"another publisher", A, B, false, false, other},
            {"another publisher, allowed", A, B, false, true, L""},
            {"the publisher's name with another organisation", A, Signer::PublisherANameOtherOrganisation, false, false,
             signedBy(Signer::PublisherANameOtherOrganisation)},
            {"the publisher's organisation with another name", A, Signer::PublisherAOrganisationOtherName, false, false,
             signedBy(Signer::PublisherAOrganisationOtherName)},
            {"a byte changed after signing", A, A, true, false, changed},
            {"a byte changed after signing, other publishers allowed", A, A, true, true, changed},
            {"an unsigned program, a signed upgrade", std::nullopt, B, false, false, L""},
            {"an unsigned program, an unsigned upgrade", std::nullopt, std::nullopt, false, false, L""},
        };
    }();
    return cases;
}

}  // namespace testing_support
