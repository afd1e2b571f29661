/*
 * Decodes bytes in a given Windows code page to UTF-8, going through UTF-16. Conversion failures,
 * a failed allocation included, end as nullopt.
 */
#include "native/console_text.h"
#include "native/native_binding.h"
#include "native/text_encoding.h"

#include <windows.h>

#include <cstring>

namespace quorvalis::native {

namespace {

struct MultiByteToWideTable
{
    int(WINAPI *multiByteToWideChar)(UINT, DWORD, LPCCH, int, LPWSTR, int);
};

LazyNativeBinding<MultiByteToWideTable> &mbToWideBinding()
{
    static LazyNativeBinding<MultiByteToWideTable> binding(
        "kernel32.dll", [](const NativeLookup &lookup) -> std::optional<MultiByteToWideTable> {
            return MultiByteToWideTable { exportAs<decltype(MultiByteToWideTable::multiByteToWideChar)>(
                lookup("MultiByteToWideChar")) };
        });
    return binding;
}

} // namespace

std::optional<std::string> decodeWithCodePage(std::string_view bytes, unsigned codePage)
{
    // MultiByteToWideChar rejects a length of 0, so empty input is answered here.
    if (bytes.empty()) {
        return std::string();
    }
    const MultiByteToWideTable *api = mbToWideBinding().value();
    // The call takes its lengths as int, hence the upper limit.
    if (!api || bytes.size() > 0x7FFFFFFF) {
        return std::nullopt;
    }
    try {
        NativeBuffer input = makeNativeBuffer(bytes.size());
        std::memcpy(input.get(), bytes.data(), bytes.size());
        const auto *source = static_cast<LPCCH>(input.get());
        const int count = static_cast<int>(bytes.size());
        // Without an output buffer the call only measures. MB_ERR_INVALID_CHARS makes a malformed
        // sequence fail instead of being replaced.
        const int needed = api->multiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, source, count, nullptr, 0);
        if (needed <= 0) {
            return std::nullopt;
        }
        NativeBuffer wide = makeNativeBuffer(2 * static_cast<std::size_t>(needed));
        const int written = api->multiByteToWideChar(
            codePage, MB_ERR_INVALID_CHARS, source, count, static_cast<LPWSTR>(wide.get()), needed);
        if (written <= 0) {
            return std::nullopt;
        }
        // No terminator is written for an explicit input length, so the view takes its length from
        // written.
        return utf16ToUtf8(std::u16string_view(static_cast<const char16_t *>(wide.get()), written));
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace quorvalis::native
