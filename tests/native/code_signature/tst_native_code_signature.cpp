// The signature check that gates a downloaded installer. Under Wine the
// trust provider is also an injected binding, so the signer rule and the
// closing of the verification state are seen call by call; the real
// binding must refuse files that carry no signature.

#include "native/code_signature.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace quorvalis::native;

namespace {

// The stream is a temporary that closes at the end of its statement, so the content is written out
// before the path is returned. The MZ prefix makes it start like a Windows executable.
std::string junkFile(const char *name)
{
    const auto path = std::filesystem::temp_directory_path() / name;
    std::ofstream(path, std::ios::binary) << "MZ not really a program";
    return path.string();
}

} // namespace

TEST(CodeSignature, UnsignedAndMissingFilesAreRefused)
{
    const std::string unsigned_ = junkFile("quorvalis_unsigned_setup.exe");
    // The first path exists but is unsigned, the second does not exist; both must come back as a
    // verdict with a reason.
    for (const std::string &file : { unsigned_, unsigned_ + ".missing" }) {
        const SignatureVerdict verdict = verifyFileSigner(file, "Microsoft Corporation");
        EXPECT_FALSE(verdict.trusted) << file;
        EXPECT_FALSE(verdict.reason.empty()) << file;
    }
    std::remove(unsigned_.c_str());
}

#ifdef _WIN32
#include "native/text_encoding.h"
#include "native/windows/code_signature_windows.h"

using namespace quorvalis::native::windows_detail;

namespace {

// Holds both what the fakes answer and what they were asked. It is global because the trust
// functions are plain function pointers with no argument for test data.
struct Script
{
    LONG status = ERROR_SUCCESS;
    std::u16string signer = u"Microsoft Corporation";
    bool noSigner = false;
    std::vector<DWORD> actions; // dwStateAction of each WinVerifyTrust call
    std::string path;
    DWORD uiChoice = 0, revocation = 0;
} script;

CRYPT_PROVIDER_DATA providerData {};
CRYPT_PROVIDER_SGNR signerData {};
CERT_CONTEXT certificateContext {};
CRYPT_PROVIDER_CERT certificateData {};
const HANDLE kState = reinterpret_cast<HANDLE>(0x77);

LONG WINAPI fakeVerify(HWND, GUID *, LPVOID raw)
{
    auto *data = static_cast<WINTRUST_DATA *>(raw);
    script.actions.push_back(data->dwStateAction);
    // Request details are copied on the verify call only, so the later close cannot overwrite
    // them. The state handle is given out even when the status is a failure, so a refused file
    // also leaves a state to close.
    if (data->dwStateAction == WTD_STATEACTION_VERIFY) {
        script.path = utf16ToUtf8(std::u16string(reinterpret_cast<const char16_t *>(data->pFile->pcwszFilePath)));
        script.uiChoice = data->dwUIChoice;
        script.revocation = data->fdwRevocationChecks;
        data->hWVTStateData = kState;
        return script.status;
    }
    EXPECT_EQ(data->hWVTStateData, kState);
    return ERROR_SUCCESS;
}

CRYPT_PROVIDER_DATA *WINAPI fakeProvData(HANDLE state)
{
    return state == kState ? &providerData : nullptr;
}

CRYPT_PROVIDER_SGNR *WINAPI fakeSigner(CRYPT_PROVIDER_DATA *, DWORD, BOOL, DWORD)
{
    return script.noSigner ? nullptr : &signerData;
}

CRYPT_PROVIDER_CERT *WINAPI fakeCert(CRYPT_PROVIDER_SGNR *, DWORD)
{
    certificateData.pCert = &certificateContext;
    return &certificateData;
}

DWORD WINAPI fakeName(PCCERT_CONTEXT, DWORD type, DWORD, void *, LPWSTR out, DWORD units)
{
    EXPECT_EQ(type, DWORD(CERT_NAME_SIMPLE_DISPLAY_TYPE));
    // Follows the two-step use of CertGetNameString: the count includes the terminator, and a
    // missing or short buffer gets only that count. "Microsoft Corporation" has 21 units, so 22
    // are needed.
    const DWORD needed = DWORD(script.signer.size() + 1);
    if (!out || units < needed)
        return needed;
    std::copy(script.signer.begin(), script.signer.end(), reinterpret_cast<char16_t *>(out));
    out[script.signer.size()] = L'\0';
    return needed;
}

TrustApi fakeApi()
{
    return { &fakeVerify, &fakeProvData, &fakeSigner, &fakeCert, &fakeName };
}

} // namespace

TEST(CodeSignature, OnlyATrustedSignatureOfTheExpectedSignerPasses)
{
    struct Case
    {
        const char *name;
        LONG status;
        std::u16string signer;
        bool noSigner;
        bool trusted;
    };
    // Each refused row departs from the accepted one in a single respect. The longer name and the
    // other letter case show that the signer must match exactly; the two failing statuses keep the
    // expected signer, so only the status can refuse them.
    const Case cases[] = {
        { "trusted, expected signer", ERROR_SUCCESS, u"Microsoft Corporation", false, true },
        { "trusted, other signer", ERROR_SUCCESS, u"Microsoft Corporation Ltd", false, false },
        { "trusted, signer differs in case", ERROR_SUCCESS, u"microsoft corporation", false, false },
        { "trusted, no signer in the state", ERROR_SUCCESS, u"Microsoft Corporation", true, false },
        { "no signature", LONG(TRUST_E_NOSIGNATURE), u"Microsoft Corporation", false, false },
        { "bad digest", LONG(TRUST_E_BAD_DIGEST), u"Microsoft Corporation", false, false },
    };
    for (const Case &c : cases) {
        // Clears the recorded actions as well, which would otherwise pile up across cases and
        // break the two-element comparison below.
        script = {};
        script.status = c.status;
        script.signer = c.signer;
        script.noSigner = c.noSigner;
        // The bytes C3 A9 are one non-ASCII letter in UTF-8, which must survive the conversion to
        // UTF-16 and back in fakeVerify.
        const SignatureVerdict verdict
            = verifyFileSignerWith(fakeApi(), "C:\\Temp\\q\xC3\xA9\\setup.exe", "Microsoft Corporation");
        EXPECT_EQ(verdict.trusted, c.trusted) << c.name;
        EXPECT_EQ(verdict.reason.empty(), c.trusted) << c.name;
        EXPECT_EQ(script.path, "C:\\Temp\\q\xC3\xA9\\setup.exe") << c.name;
        EXPECT_EQ(script.uiChoice, DWORD(WTD_UI_NONE)) << c.name;
        EXPECT_EQ(script.revocation, DWORD(WTD_REVOKE_WHOLECHAIN)) << c.name;
        // The state is closed on every path.
        EXPECT_EQ(script.actions, (std::vector<DWORD> { WTD_STATEACTION_VERIFY, WTD_STATEACTION_CLOSE })) << c.name;
    }
}

TEST(CodeSignature, TheRealBindingResolves)
{
    EXPECT_NO_THROW(bindTrustApi());
}
#endif
