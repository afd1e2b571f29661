#pragma once

// Whether a downloaded program may be run: its code signature is valid
// under the system's trust and names the expected signer. Blocking (the
// check may look up revocation lists), so callers keep it off the UI thread.

#include <string>

namespace quorvalis::native {

struct SignatureVerdict
{
    bool trusted = false;
    // Why the file is not trusted; empty when it is.
    std::string reason;
};

// UTF-8 path and signer name (the signing certificate's simple display
// name, compared exactly). Never throws. Outside Windows nothing can be
// checked, so every file is refused.
SignatureVerdict verifyFileSigner(const std::string &file, const std::string &expectedSigner);

} // namespace quorvalis::native
