/*
 * Decides whether a file carries a valid Authenticode signature by an expected signer.
 * verifyFileSigner binds the wintrust and crypt32 calls, verifyFileSignerWith runs the
 * verification, and signerName reads the name out of the provider state which that run leaves
 * open. The state dictates the order: verify, read the name, close. A library that cannot be bound
 * comes back as a negative verdict with a reason, not as an exception.
 */
#include "native/windows/code_signature_windows.h"

#include "native/text_encoding.h"

#include <softpub.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace quorvalis::native {

namespace windows_detail {

namespace {

std::string hex(LONG status)
{
    // "0x", eight digits and the terminator take 11 of the 16 characters. The unsigned cast prints
    // -2146762496 as 0x800B0100.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(status));
    return text;
}

// The leaf certificate's simple display name of the first signer, or empty.
std::string signerName(const TrustApi &api, HANDLE state)
{
    // This pointer and the signer and certificate reached from it belong to the provider state, so
    // they are valid only until the closing call.
    CRYPT_PROVIDER_DATA *provider = api.provDataFromStateData(state);
    if (!provider)
        return {};
    CRYPT_PROVIDER_SGNR *signer = api.provSignerFromChain(provider, 0, FALSE, 0);
    if (!signer)
        return {};
    CRYPT_PROVIDER_CERT *certificate = api.provCertFromChain(signer, 0);
    if (!certificate || !certificate->pCert)
        return {};
    const DWORD units
        = api.certGetNameStringW(certificate->pCert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, nullptr, 0);
    // The count includes the terminating null, so 1 means an empty name.
    if (units <= 1)
        return {};
    std::vector<wchar_t> name(units, L'\0');
    api.certGetNameStringW(certificate->pCert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name.data(), units);
    std::u16string wide(reinterpret_cast<const char16_t *>(name.data()));
    return utf16ToUtf8(wide);
}

} // namespace

TrustApi bindTrustApi(const NativeLibraryOpener &opener)
{
    TrustApi api;
    const NativeLookup wintrust = openLibraryOrThrow(opener, "wintrust.dll");
    api.winVerifyTrust = requiredExport<decltype(api.winVerifyTrust)>(wintrust, "wintrust.dll", "WinVerifyTrust");
    api.provDataFromStateData = requiredExport<decltype(api.provDataFromStateData)>(
        wintrust, "wintrust.dll", "WTHelperProvDataFromStateData");
    api.provSignerFromChain
        = requiredExport<decltype(api.provSignerFromChain)>(wintrust, "wintrust.dll", "WTHelperGetProvSignerFromChain");
    api.provCertFromChain
        = requiredExport<decltype(api.provCertFromChain)>(wintrust, "wintrust.dll", "WTHelperGetProvCertFromChain");
    const NativeLookup crypt32 = openLibraryOrThrow(opener, "crypt32.dll");
    api.certGetNameStringW
        = requiredExport<decltype(api.certGetNameStringW)>(crypt32, "crypt32.dll", "CertGetNameStringW");
    return api;
}

SignatureVerdict verifyFileSignerWith(const TrustApi &api, const std::string &file, const std::string &expectedSigner)
{
    // Must live until the closing call, because fileInfo holds a pointer into it and data points
    // to fileInfo.
    const std::u16string widePath = utf8ToUtf16(file);
    WINTRUST_FILE_INFO fileInfo {};
    fileInfo.cbStruct = sizeof(fileInfo);
    fileInfo.pcwszFilePath = reinterpret_cast<LPCWSTR>(widePath.c_str());
    WINTRUST_DATA data {};
    data.cbStruct = sizeof(data);
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &fileInfo;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;

    const LONG status = api.winVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    SignatureVerdict verdict;
    if (status != ERROR_SUCCESS) {
        verdict.reason = "signature not trusted (" + hex(status) + ")";
    } else {
        const std::string signer = signerName(api, data.hWVTStateData);
        if (signer == expectedSigner)
            verdict.trusted = true;
        else
            verdict.reason = "signed by \"" + signer + "\", not \"" + expectedSigner + "\"";
    }
    // Frees the state kept by the verify call, on failure too. It has to be the same data
    // structure, as its hWVTStateData identifies the state.
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    api.winVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    return verdict;
}

} // namespace windows_detail

SignatureVerdict verifyFileSigner(const std::string &file, const std::string &expectedSigner)
{
    try {
        // Bound once and then shared by later calls. If binding throws, the static stays
        // uninitialised and the next call tries again.
        static const windows_detail::TrustApi api = windows_detail::bindTrustApi();
        return windows_detail::verifyFileSignerWith(api, file, expectedSigner);
    } catch (const std::exception &error) {
        return { false, error.what() };
    }
}

} // namespace quorvalis::native
