// The link scheme as the desktop sees it: the Exec line of the desktop entry
// read back by the desktop-entry rules (string escapes, quoting, field
// codes), and the Windows class key read back from the registry.
#include "native/hidden_process.h"
#include "native/link_scheme.h"
#include "native_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#if defined(_WIN32)
#include "native/text_encoding.h"

#include <windows.h>
#endif

namespace quorvalis::native {
namespace {

#if !defined(_WIN32)

// The Exec value's arguments as a launcher reads them, with %u given `url`.
std::optional<std::vector<std::string>> launcherArguments(const std::string &value, const std::string &url)
{
    // 1. The string value's own escapes.
    std::string unescaped;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            unescaped += value[i];
            continue;
        }
        if (++i == value.size())
            return std::nullopt;
        switch (value[i]) {
        case 's':
            unescaped += ' ';
            break;
        case 'n':
            unescaped += '\n';
            break;
        case 't':
            unescaped += '\t';
            break;
        case 'r':
            unescaped += '\r';
            break;
        case '\\':
            unescaped += '\\';
            break;
        default:
            return std::nullopt;
        }
    }
    // 2. Arguments: blanks separate, double quotes group, and inside quotes a
    // backslash takes the next of '"', '`', '$', '\'.
    std::vector<std::string> arguments;
    std::string current;
    bool inQuotes = false;
    bool any = false;
    for (size_t i = 0; i < unescaped.size(); ++i) {
        const char c = unescaped[i];
        if (inQuotes) {
            if (c == '"') {
                inQuotes = false;
            } else if (c == '\\') {
                if (++i == unescaped.size() || std::string("\"`$\\").find(unescaped[i]) == std::string::npos)
                    return std::nullopt;
                current += unescaped[i];
            } else if (c == '%') {
                if (++i == unescaped.size() || unescaped[i] != '%')
                    return std::nullopt;
                current += '%';
            } else {
                current += c;
            }
        } else if (c == ' ') {
            if (any)
                arguments.push_back(current);
            current.clear();
            any = false;
        } else if (c == '"') {
            inQuotes = true;
            any = true;
        } else if (c == '%' && i + 1 < unescaped.size() && unescaped[i + 1] == 'u') {
            current += url;
            any = true;
            ++i;
        } else {
            current += c;
            any = true;
        }
    }
    if (inQuotes)
        return std::nullopt;
    if (any)
        arguments.push_back(current);
    return arguments;
}

TEST(LinkScheme, ExecLineKeepsEveryPathIntact)
{
    const std::string url = "quorvalis://auth/callback?state=a%3D&token=x";
    for (const std::string &path :
        { std::string("/opt/quorvalis/quorvalis"), std::string("/home/a b/My Apps/quorvalis"),
            std::string("/tmp/it's \"quoted\"/q"), std::string("/tmp/100%/%u/q"), std::string("/tmp/$HOME/`id`/q"),
            std::string("/tmp/back\\slash\\s/q"), std::string("/tmp/Zo\xc3\xab/q") }) {
        const std::string exec = desktopExecLine(path);
        ASSERT_FALSE(exec.empty()) << path;
        const auto arguments = launcherArguments(exec, url);
        ASSERT_TRUE(arguments.has_value()) << exec;
        ASSERT_EQ(arguments->size(), 2u) << exec;
        EXPECT_EQ((*arguments)[0], path) << exec;
        EXPECT_EQ((*arguments)[1], url) << exec;
    }
    EXPECT_EQ(desktopExecLine("/opt/q"), "\"/opt/q\" %u");
    // No Exec line can carry a newline or another control character.
    EXPECT_EQ(desktopExecLine("/tmp/a\nExec=evil"), "");
    EXPECT_EQ(callbackDesktopEntry("/tmp/a\tb"), "");
}

TEST(LinkScheme, RegistrationWritesTheDesktopEntry)
{
    const test::TempFolder dir;
    const std::string data = (dir.path() / "data").string();
    // xdg-mime writes the user's mimeapps.list: keep it inside the test.
    const test::ScopedEnvironment home("HOME", dir.path().string());
    const test::ScopedEnvironment config("XDG_CONFIG_HOME", (dir.path() / "config").string());
    const test::ScopedEnvironment dataHome("XDG_DATA_HOME", data);
    const LinkSchemeResult result = registerLinkScheme("/opt/with space/quorvalis", data);
    const std::filesystem::path entry = std::filesystem::path(data) / "applications" / "quorvalis-callback.desktop";
    ASSERT_TRUE(std::filesystem::exists(entry));
    std::ifstream in(entry);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("MimeType=x-scheme-handler/quorvalis;\n"), std::string::npos);
    EXPECT_NE(text.str().find("Exec=\"/opt/with space/quorvalis\" %u\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(entry.string() + ".tmp"));
    // Without xdg-utils the default cannot be set, and that is reported.
    if (!result.ok) {
        EXPECT_NE(result.error.find("xdg-mime"), std::string::npos) << result.error;
        return;
    }
    const ProcessResult query = runProcessOrdinary(
        "xdg-mime", { "query", "default", "x-scheme-handler/quorvalis" }, false, std::chrono::seconds(15));
    EXPECT_EQ(query.stdoutText, "quorvalis-callback.desktop\n");
}

#else

std::wstring readValue(const wchar_t *subKey, const wchar_t *name)
{
    wchar_t buffer[1024] = {};
    DWORD size = sizeof(buffer);
    if (RegGetValueW(HKEY_CURRENT_USER, subKey, name, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
        return L"<missing>";
    return buffer;
}

TEST(LinkScheme, RegistrationWritesTheClassKey)
{
    const std::string exe = "C:\\Program Files\\Quorvalis 100%\\quorvalis.exe";
    const LinkSchemeResult result = registerLinkScheme(exe);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(readValue(L"Software\\Classes\\quorvalis", nullptr), L"URL:Quorvalis Protocol");
    EXPECT_EQ(readValue(L"Software\\Classes\\quorvalis", L"URL Protocol"), L"");
    EXPECT_EQ(
        readValue(L"Software\\Classes\\quorvalis\\shell\\open\\command", nullptr), L"\"" + toWide(exe) + L"\" \"%1\"");
    EXPECT_FALSE(registerLinkScheme("C:\\a\"b.exe").ok);
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Classes\\quorvalis");
}

#endif

} // namespace
} // namespace quorvalis::native
