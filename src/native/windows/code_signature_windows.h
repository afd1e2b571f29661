#pragma once

#include "native/code_signature.h"
#include "native/native_binding.h"

// windows.h must come first.
// clang-format off
#include <windows.h>
#include <wincrypt.h>
#include <wintrust.h>
// clang-format on

namespace quorvalis::native::windows_detail {

// The trust-provider calls of one signature check.
struct TrustApi
{
    LONG(WINAPI *winVerifyTrust)(HWND, GUID *, LPVOID) = nullptr;
    CRYPT_PROVIDER_DATA *(WINAPI *provDataFromStateData)(HANDLE) = nullptr;
    CRYPT_PROVIDER_SGNR *(WINAPI *provSignerFromChain)(CRYPT_PROVIDER_DATA *, DWORD, BOOL, DWORD) = nullptr;
    CRYPT_PROVIDER_CERT *(WINAPI *provCertFromChain)(CRYPT_PROVIDER_SGNR *, DWORD) = nullptr;
    DWORD(WINAPI *certGetNameStringW)(PCCERT_CONTEXT, DWORD, DWORD, void *, LPWSTR, DWORD) = nullptr;
};

// Binds wintrust and crypt32 by name; throws std::runtime_error naming the
// library or export that is missing.
TrustApi bindTrustApi(const NativeLibraryOpener &opener = systemLibraryOpener());

// WinVerifyTrust with the generic Authenticode action, no UI and revocation
// checked along the whole chain; then the leaf certificate of the first
// signer, whose simple display name must equal `expectedSigner`. The
// verification state is always closed again.
SignatureVerdict verifyFileSignerWith(const TrustApi &api, const std::string &file, const std::string &expectedSigner);

} // namespace quorvalis::native::windows_detail
