/*
 * Keeps native buffers on one heap: the zero-filling and UTF-16 helpers allocate through
 * nativeMalloc, so nativeFree can release whatever they return.
 */
#include "native/native_binding.h"

#include <cstdlib>
#include <cstring>

namespace quorvalis::native {

void *optionalExport(const NativeLookup &lookup, const char *exportName) noexcept
{
    // Any exception becomes null, not just MissingExport, since one leaving this noexcept function
    // would end the process.
    try {
        return lookup(exportName);
    } catch (...) {
        return nullptr;
    }
}

void *nativeMalloc(std::size_t byteCount) noexcept
{
    return std::malloc(byteCount);
}

void nativeFree(void *address) noexcept
{
    std::free(address);
}

void *nativeAllocZeroed(std::size_t byteCount)
{
    // malloc(0) may answer null on success; a zero-byte request still gets a
    // distinct, freeable address.
    void *address = nativeMalloc(byteCount == 0 ? 1 : byteCount);
    if (!address) {
        throw std::runtime_error("out of memory");
    }
    std::memset(address, 0, byteCount == 0 ? 1 : byteCount);
    return address;
}

char16_t *toNativeUtf16(std::u16string_view text)
{
    // "ab" gets 2 * 2 + 2 = 6 bytes; the copy fills four and the zeroed last two terminate it.
    auto *buffer = static_cast<char16_t *>(nativeAllocZeroed(2 * text.size() + 2));
    std::memcpy(buffer, text.data(), 2 * text.size());
    return buffer;
}

std::u16string fromNativeUtf16(const char16_t *address, std::size_t maxUnits)
{
    std::u16string text;
    if (!address) {
        return text;
    }
    // The bound is tested before the read, so unterminated text is never read past maxUnits.
    for (std::size_t i = 0; i < maxUnits && address[i] != 0; ++i) {
        text.push_back(address[i]);
    }
    return text;
}

} // namespace quorvalis::native
