/*
 * Reads who signed a file out of its PKCS #7 signature, and has the Windows trust provider check a
 * file's signature. The two answers are independent: SignerOf only reads names and does not say
 * whether the signature holds, while VerifySignature judges the file and names no signer. System
 * functions are looked up by name in their DLLs at each use, through one SystemLibrary per DLL
 * made when first needed. Failures to read a signature are thrown, but a failed check is returned
 * as a result with its reason.
 */
#include "platform/os/signature.h"

#include <windows.h>
#include <wincrypt.h>
#include <wintrust.h>
#include <softpub.h>

#include <cwchar>
#include <memory>
#include <vector>

#include "platform/os/failure.h"
#include "platform/os/system_library.h"
#include "platform/os/waiting.h"

namespace platform {
namespace {

const SystemLibrary& Crypt32() {
    static const SystemLibrary crypt32(L"crypt32.dll");
    return crypt32;
}

const SystemLibrary& Wintrust() {
    static const SystemLibrary wintrust(L"wintrust.dll");
    return wintrust;
}

// These deleters let unique_ptr release what the crypto functions hand out, also when a later step
// throws.
struct StoreCloser {
    void operator()(HCERTSTORE store) const { Crypt32().Find<decltype(CertCloseStore)>("CertCloseStore")(store, 0); }
};
struct MessageCloser {
    void operator()(HCRYPTMSG message) const { Crypt32().Find<decltype(CryptMsgClose)>("CryptMsgClose")(message); }
};
struct CertificateFreer {
    void operator()(PCCERT_CONTEXT certificate) const {
        Crypt32().Find<decltype(CertFreeCertificateContext)>("CertFreeCertificateContext")(certificate);
    }
};

std::wstring NameAttribute(PCCERT_CONTEXT certificate, const char* oid) {
    const auto getName = Crypt32().Find<decltype(CertGetNameStringW)>("CertGetNameStringW");
    void* type = const_cast<char*>(oid);
    // The size counts the ending null, and a missing attribute gives 1: "Abc" gives 4 and is cut
    // to 3 below, a missing one ends up empty.
    const DWORD size = getName(certificate, CERT_NAME_ATTR_TYPE, 0, type, nullptr, 0);
    std::wstring name(size, L'\0');
    getName(certificate, CERT_NAME_ATTR_TYPE, 0, type, name.data(), size);
    name.resize(size > 0 ? size - 1 : 0);
    return name;
}

// A Win32 error wrapped in an HRESULT, as the trust provider answers, back to its number.
unsigned long ErrorOf(LONG result) {
    // 0x80070005 becomes 5; 0x800B0100 is of another facility and stays whole, as does a plain 5.
    return HRESULT_FACILITY(result) == FACILITY_WIN32 ? HRESULT_CODE(result) : static_cast<unsigned long>(result);
}

LONG WinVerifyTrustOf(const FileReader& reader) {
    WINTRUST_FILE_INFO file{};
    file.cbStruct = sizeof file;
    file.pcwszFilePath = reader.Path().c_str();
    // With the handle given, the provider reads the file already open in reader instead of opening
    // the path again.
    file.hFile = reader.Handle();
    WINTRUST_DATA data{};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    // Nothing is fetched over the network and revocation is not looked up, so the check does not
    // wait for a server.
    data.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL | WTD_REVOCATION_CHECK_NONE;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const auto verify = Wintrust().Find<decltype(WinVerifyTrust)>("WinVerifyTrust");
    // INVALID_HANDLE_VALUE as the window tells the provider that no user is there to ask.
    const LONG result = verify(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    // The verify call leaves its state in data, and only a second call with the same data frees
    // it. Its answer is dropped: the verdict is the first one.
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    verify(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    return result;
}

}  // namespace

// "Setup" of "Abc" gives "Setup (Abc)"; equal names are given once, and two empty ones give an
// empty string.
std::wstring Publisher::Name() const {
    if (commonName.empty()) return organisation;
    if (organisation.empty() || organisation == commonName) return commonName;
    return commonName + L" (" + organisation + L")";
}

std::optional<Publisher> SignerOf(const std::vector<unsigned char>& signature, const std::wstring& path) {
    // No signature is an ordinary answer; bytes that cannot be read as one are a failure.
    if (signature.empty()) return std::nullopt;
    CRYPT_DATA_BLOB blob{static_cast<DWORD>(signature.size()), const_cast<BYTE*>(signature.data())};
    DWORD encoding = 0, content = 0, format = 0;
    HCERTSTORE rawStore = nullptr;
    HCRYPTMSG rawMessage = nullptr;
    if (!Crypt32().Find<decltype(CryptQueryObject)>("CryptQueryObject")(
            CERT_QUERY_OBJECT_BLOB, &blob, CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED, CERT_QUERY_FORMAT_FLAG_BINARY, 0,
            &encoding, &content, &format, &rawStore, &rawMessage, nullptr))
        ThrowError(ErrorOf(static_cast<LONG>(GetLastError())), L"Read the signature of", path);
    // Owned before anything below can throw. The certificate, declared later, is freed before its
    // store.
    const std::unique_ptr<void, StoreCloser> store(rawStore);
    const std::unique_ptr<void, MessageCloser> message(rawMessage);
    const auto getParam = Crypt32().Find<decltype(CryptMsgGetParam)>("CryptMsgGetParam");
    DWORD size = 0;
    // Asked first for the size, then for the content. Index 0 is the first signer; any others are
    // not looked at.
    if (!getParam(message.get(), CMSG_SIGNER_INFO_PARAM, 0, nullptr, &size))
        ThrowLastError(L"Read the signer of", path);
    std::vector<unsigned char> buffer(size);
    if (!getParam(message.get(), CMSG_SIGNER_INFO_PARAM, 0, buffer.data(), &size))
        ThrowLastError(L"Read the signer of", path);
    // The structure's pointers lead into buffer, and wanted borrows them, so buffer must stay
    // unchanged until the certificate is found.
    const auto* signer = reinterpret_cast<const CMSG_SIGNER_INFO*>(buffer.data());
    // The store may also hold the issuers' certificates. The search matches issuer and serial
    // number alone, so the other fields stay zero.
    CERT_INFO wanted{};
    wanted.Issuer = signer->Issuer;
    wanted.SerialNumber = signer->SerialNumber;
    const std::unique_ptr<const CERT_CONTEXT, CertificateFreer> certificate(
        Crypt32().Find<decltype(CertFindCertificateInStore)>("CertFindCertificateInStore")(
            store.get(), X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, 0, CERT_FIND_SUBJECT_CERT, &wanted, nullptr));
    if (!certificate) ThrowLastError(L"Find the signer's certificate of", path);
    return Publisher{NameAttribute(certificate.get(), szOID_ORGANIZATION_NAME),
                     NameAttribute(certificate.get(), szOID_COMMON_NAME)};
}

SignatureCheck VerifySignature(const FileReader& file) {
    LONG result = 0;
    // It reads the whole file: on a window's thread, the window stays painted.
    RunLong([&] { result = WinVerifyTrustOf(file); });
    if (result == ERROR_SUCCESS) return {SignatureCheck::Result::Valid, {}};
    // A Win32 error by its number, as every failure is stated; the trust provider's own by its
    // hexadecimal code, as Windows documents them.
    const unsigned long error = ErrorOf(result);
    wchar_t hex[16];
    swprintf(hex, 16, L"0x%08lX", error);
    // An error above 16 bits is shown in hexadecimal, as (0x800B0100), a smaller one in decimal,
    // as (5).
    const std::wstring reason =
        DescribeError(error) + L" (" + (error >> 16 ? std::wstring(hex) : std::to_wstring(error)) + L")";
    // Chosen by the provider's raw answer, not by error. Only a digest that does not match counts
    // as Changed; whatever is not listed, such as an untrusted root, is Unchecked, and reason
    // tells why.
    switch (result) {
    case TRUST_E_NOSIGNATURE:
    case TRUST_E_SUBJECT_FORM_UNKNOWN:
        return {SignatureCheck::Result::None, reason};
    case TRUST_E_BAD_DIGEST:
        return {SignatureCheck::Result::Changed, reason};
    default:
        return {SignatureCheck::Result::Unchecked, reason};
    }
}

}  // namespace platform
