#include "native/native_binding.h"

namespace quorvalis::native {

// There are no Windows system libraries here: every binding is unavailable,
// and the Linux implementations of the queries do not go through bindings.
NativeLibraryOpener systemLibraryOpener()
{
    return [](const std::string &) -> std::optional<NativeLookup> { return std::nullopt; };
}

} // namespace quorvalis::native
