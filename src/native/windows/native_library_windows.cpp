#include "native/native_binding.h"
#include "native/text_encoding.h"

#include <windows.h>

namespace quorvalis::native {

NativeLibraryOpener systemLibraryOpener()
{
    return [](const std::string &library) -> std::optional<NativeLookup> {
        const std::wstring name = toWide(library);
        // Only from the system folder, so a planted DLL beside the executable
        // or in the working directory is never picked up.
        HMODULE module = LoadLibraryExW(name.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!module && GetLastError() == ERROR_INVALID_PARAMETER) {
            // Systems without the search-flag update reject the flag itself.
            module = LoadLibraryW(name.c_str());
        }
        if (!module) {
            return std::nullopt;
        }
        // Bindings live for the whole process, so the module is never freed.
        return NativeLookup([module, library](const char *exportName) -> void * {
            FARPROC address = GetProcAddress(module, exportName);
            if (!address) {
                throw MissingExport(library + " has no export " + exportName);
            }
            return reinterpret_cast<void *>(address);
        });
    };
}

} // namespace quorvalis::native
