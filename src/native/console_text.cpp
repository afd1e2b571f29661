/*
 * Turns raw console bytes into UTF-8 text and, in the other direction, argument lists into one
 * Windows command line. Decoding tries the strictest evidence first and ends with Latin-1, which
 * accepts every byte. Quoting works per argument, and the command line joins the quoted pieces
 * with spaces.
 */
#include "native/console_text.h"

#include "native/text_encoding.h"

namespace quorvalis::native {

bool looksLikeUtf16Le(std::string_view bytes)
{
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF
        && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        return true;
    }
    if (bytes.size() < 4 || bytes.size() % 2 != 0) {
        return false;
    }
    std::size_t zeroEven = 0;
    std::size_t zeroOdd = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        zeroEven += bytes[i] == 0;
        zeroOdd += bytes[i + 1] == 0;
    }
    const double pairs = static_cast<double>(bytes.size() / 2);
    // ASCII text in UTF-16LE has a zero in every high byte: "hi" is 68 00 69 00, so zeroOdd is 2
    // of 2 pairs and zeroEven is 0. The margins leave room for some other characters.
    return zeroOdd >= 0.9 * pairs && zeroEven <= 0.1 * pairs;
}

std::string decodeUtf16Le(std::string_view bytes)
{
    std::size_t start = 0;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF
        && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        start = 2;
    }
    std::u16string units;
    units.reserve((bytes.size() - start) / 2);
    // A lone last byte is dropped, since it cannot form a unit.
    for (std::size_t i = start; i + 1 < bytes.size(); i += 2) {
        units.push_back(static_cast<char16_t>(
            static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    }
    return utf16ToUtf8(units);
}

std::string decodeConsoleOutput(std::string_view bytes, const CodePageDecoder &codePage)
{
    if (bytes.empty()) {
        return {};
    }
    if (looksLikeUtf16Le(bytes)) {
        return decodeUtf16Le(bytes);
    }
    if (isValidUtf8(bytes)) {
        return std::string(bytes);
    }
    if (auto text = codePage ? codePage(bytes) : decodeWithCodePage(bytes)) {
        return *text;
    }
    std::u16string latin1;
    latin1.reserve(bytes.size());
    for (const char byte : bytes) {
        // The cast prevents sign extension: byte 0xE9 must become U+00E9, not 0xFFE9.
        latin1.push_back(static_cast<unsigned char>(byte));
    }
    return utf16ToUtf8(latin1);
}

std::string quoteWindowsArg(std::string_view argument)
{
    // An empty argument still needs quotes, or it would vanish from the child's list.
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos) {
        return std::string(argument);
    }
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            // Backslashes are special only before a quote: one backslash and a quote become three
            // backslashes and a quote.
            quoted.append(2 * backslashes + 1, '\\');
        } else {
            quoted.append(backslashes, '\\');
        }
        quoted.push_back(c);
        backslashes = 0;
    }
    // Doubled so that a trailing backslash does not escape the closing quote.
    quoted.append(2 * backslashes, '\\');
    quoted.push_back('"');
    return quoted;
}

std::string buildWindowsCommandLine(std::string_view executable, const std::vector<std::string> &arguments)
{
    std::string line = quoteWindowsArg(executable);
    for (const auto &argument : arguments) {
        line.push_back(' ');
        line += quoteWindowsArg(argument);
    }
    return line;
}

} // namespace quorvalis::native
