#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvalis::native {

// Texts cross the native interfaces as UTF-8 in std::string; the operating
// system's UTF-16 is converted at the edge.

// Strict UTF-8: an overlong form, a surrogate, a value above U+10FFFF or a cut
// sequence is malformed and gives no text.
std::optional<std::u16string> decodeUtf8Strict(std::string_view bytes);
bool isValidUtf8(std::string_view bytes);

// Lone surrogates cannot be written as UTF-8; each becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view units);
// Malformed input is replaced by U+FFFD per bad byte.
std::u16string utf8ToUtf16(std::string_view text);

#if defined(_WIN32)
inline std::wstring toWide(std::string_view text)
{
    const std::u16string units = utf8ToUtf16(text);
    return std::wstring(units.begin(), units.end());
}
// For paths: a repaired path would name another file, so malformed input
// gives an empty text, which no file has.
inline std::wstring toWideStrict(std::string_view text)
{
    const std::optional<std::u16string> units = decodeUtf8Strict(text);
    return units ? std::wstring(units->begin(), units->end()) : std::wstring();
}
inline std::string fromWide(std::wstring_view text)
{
    return utf16ToUtf8(std::u16string(text.begin(), text.end()));
}
#endif

} // namespace quorvalis::native
