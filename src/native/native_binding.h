#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quorvalis::native {

// Thrown by a NativeLookup when the opened library has no export of that name.
class MissingExport : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Returns the address of a named export of an opened library; throws
// MissingExport when there is none.
using NativeLookup = std::function<void *(const char *exportName)>;

// Opens a system library by name. An empty answer means the library cannot be
// opened. On Linux there are no Windows system libraries, so every binding
// built through the default opener is unavailable.
using NativeLibraryOpener = std::function<std::optional<NativeLookup>(const std::string &library)>;

NativeLibraryOpener systemLibraryOpener();

// An export that may be missing without making its table unavailable.
void *optionalExport(const NativeLookup &lookup, const char *exportName) noexcept;

// Casts an export address to the function type the table holds.
template<class Fn>
Fn exportAs(void *address) noexcept
{
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(address));
}

// For bindings that cannot work without a library or an export: opens the
// library, or throws std::runtime_error "cannot load <library>".
inline NativeLookup openLibraryOrThrow(const NativeLibraryOpener &opener, const char *library)
{
    auto lookup = opener(library);
    if (!lookup)
        throw std::runtime_error(std::string("cannot load ") + library);
    return *lookup;
}

// The export as Fn, or std::runtime_error "<library> has no <name>".
template<class Fn>
Fn requiredExport(const NativeLookup &lookup, const char *library, const char *name)
{
    try {
        return exportAs<Fn>(lookup(name));
    } catch (const MissingExport &) {
        throw std::runtime_error(std::string(library) + " has no " + name);
    }
}

// A function table over one system library, built on first use and never
// again: a library or export that is missing yields "unavailable" once and
// forever instead of failing at load time, and every caller then gives its
// documented answer for that case.
template<class Table>
class LazyNativeBinding
{
public:
    using Resolve = std::function<std::optional<Table>(const NativeLookup &lookup)>;

    LazyNativeBinding(std::string libraryName, Resolve resolve, NativeLibraryOpener opener = systemLibraryOpener())
        : m_libraryName(std::move(libraryName)), m_resolve(std::move(resolve)), m_opener(std::move(opener))
    { }

    // The table, or nullptr when it is unavailable.
    const Table *value()
    {
        std::call_once(m_attempted, [this] {
            try {
                if (auto lookup = m_opener(m_libraryName)) {
                    m_cached = m_resolve(*lookup);
                }
            } catch (...) {
                m_cached.reset();
            }
        });
        return m_cached ? &*m_cached : nullptr;
    }

    const std::string &libraryName() const noexcept { return m_libraryName; }

private:
    std::string m_libraryName;
    Resolve m_resolve;
    NativeLibraryOpener m_opener;
    std::once_flag m_attempted;
    std::optional<Table> m_cached;
};

// The native heap is the C runtime's. Every buffer handed to the operating
// system is taken from it and released with nativeFree on every path.
void *nativeMalloc(std::size_t byteCount) noexcept;
void nativeFree(void *address) noexcept;

// byteCount zero bytes; throws std::runtime_error("out of memory") when the
// heap refuses.
void *nativeAllocZeroed(std::size_t byteCount);

struct NativeFreeDeleter
{
    void operator()(void *address) const noexcept { nativeFree(address); }
};
using NativeBuffer = std::unique_ptr<void, NativeFreeDeleter>;

inline NativeBuffer makeNativeBuffer(std::size_t byteCount)
{
    return NativeBuffer(nativeAllocZeroed(byteCount));
}

// A zero-filled buffer of 2 x units + 2 bytes: the text's UTF-16 units and a
// terminating 0 unit. The caller frees it with nativeFree.
char16_t *toNativeUtf16(std::u16string_view text);

// At most maxUnits units, ending before the first 0 unit.
std::u16string fromNativeUtf16(const char16_t *address, std::size_t maxUnits);

} // namespace quorvalis::native
