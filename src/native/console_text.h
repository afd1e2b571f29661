#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvalis::native {

// Console programs write UTF-16LE (PowerShell), UTF-8 (newer tools) or the
// console's OEM code page (tasklist, netstat, reg). Captured output is raw
// bytes, so the encoding is guessed in a fixed order. Texts are UTF-8.

// The code pages MultiByteToWideChar knows by number.
inline constexpr unsigned kOemCodePage = 1; // CP_OEMCP
inline constexpr unsigned kAnsiCodePage = 0; // CP_ACP

using CodePageDecoder = std::function<std::optional<std::string>(std::string_view bytes)>;

// Bytes in the given Windows code page, strictly (an invalid byte gives no
// text). Always empty on Linux, where there is no code-page converter.
std::optional<std::string> decodeWithCodePage(std::string_view bytes, unsigned codePage = kOemCodePage);

bool looksLikeUtf16Le(std::string_view bytes);
std::string decodeUtf16Le(std::string_view bytes);

// UTF-16LE when it looks like it, then strict UTF-8, then the code page, then
// Latin-1. The code page is replaceable so the order can be tested anywhere.
std::string decodeConsoleOutput(std::string_view bytes, const CodePageDecoder &codePage = {});

// The quoting of the Microsoft C runtime's command-line parser, so that the
// child recovers exactly the given list.
std::string quoteWindowsArg(std::string_view argument);
std::string buildWindowsCommandLine(std::string_view executable, const std::vector<std::string> &arguments);

} // namespace quorvalis::native
