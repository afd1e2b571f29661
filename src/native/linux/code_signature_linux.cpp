#include "native/code_signature.h"

namespace quorvalis::native {

// Returns the same false verdict with a fixed reason for any input, without reading the file.
SignatureVerdict verifyFileSigner(const std::string &, const std::string &)
{
    return { false, "code signatures cannot be checked on this system" };
}

} // namespace quorvalis::native
