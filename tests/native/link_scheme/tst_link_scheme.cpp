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
#else
#include "native/linux/exclusive_file.h"
#endif

namespace quorvalis::native {
namespace {

#if !defined(_WIN32)

namespace fs = std::filesystem;

std::string readText(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeText(const fs::path &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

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

// The profile rides in front of the program as env assignments, each value
// intact whatever it holds; what no Exec line can carry writes no entry.
TEST(LinkScheme, ExecLineCarriesTheProfileIntact)
{
    const std::string url = "quorvalis://auth/callback?state=n";
    for (const std::string &value :
        { std::string("/home/a b/sample"), std::string("/tmp/it's \"q\"; rm -rf ~"), std::string("/tmp/100%/%u %f"),
            std::string("/tmp/$HOME/`id`/$(id)"), std::string("/tmp/back\\slash\\s"), std::string("/tmp/a=b") }) {
        const LinkEnvironment profile { { "QUORVALIS_APP_SUPPORT_DIR", value },
            { "QUORVALIS_ENV_FILE", value + ".env" } };
        const std::string exec = desktopExecLine("/opt/my app/quorvalis", profile);
        ASSERT_FALSE(exec.empty()) << value;
        const auto arguments = launcherArguments(exec, url);
        ASSERT_TRUE(arguments.has_value()) << exec;
        const std::vector<std::string> expected { "/usr/bin/env", "QUORVALIS_APP_SUPPORT_DIR=" + value,
            "QUORVALIS_ENV_FILE=" + value + ".env", "/opt/my app/quorvalis", url };
        EXPECT_EQ(*arguments, expected) << exec;
    }
    EXPECT_EQ(desktopExecLine("/opt/q", { { "A", "1" } }), "/usr/bin/env \"A=1\" \"/opt/q\" %u");
    for (const LinkEnvironment &refused : { LinkEnvironment { { "A", "x\ny" } }, LinkEnvironment { { "A B", "1" } },
             LinkEnvironment { { "", "1" } }, LinkEnvironment { { "1A", "1" } } })
        EXPECT_EQ(desktopExecLine("/opt/q", refused), "") << refused[0].first;
    // env would read a program path holding '=' as one more variable.
    EXPECT_EQ(desktopExecLine("/opt/a=b/q", { { "A", "1" } }), "");
    EXPECT_EQ(desktopExecLine("/opt/a=b/q"), "\"/opt/a=b/q\" %u");
}

// Sets the desktop up inside `dir` for one registration.
struct DesktopHome
{
    explicit DesktopHome(const test::TempFolder &dir)
        : data((dir.path() / "data").string())
        , home("HOME", dir.path().string())
        // xdg-mime writes the user's mimeapps.list: keep it inside the test.
        , config("XDG_CONFIG_HOME", (dir.path() / "config").string())
        , dataHome("XDG_DATA_HOME", data)
    { }
    fs::path applications() const { return fs::path(data) / "applications"; }
    fs::path entry() const { return applications() / kCallbackDesktopFile; }

    std::string data;
    test::ScopedEnvironment home;
    test::ScopedEnvironment config;
    test::ScopedEnvironment dataHome;
};

// Without xdg-utils the default cannot be set, and that is reported; the
// entry is written either way.
void expectDefaultSetOrXdgMimeMissing(const LinkSchemeResult &result)
{
    if (!result.ok) {
        EXPECT_NE(result.error.find("xdg-mime"), std::string::npos) << result.error;
        return;
    }
    const ProcessResult query = runProcessOrdinary(
        "xdg-mime", { "query", "default", "x-scheme-handler/quorvalis" }, false, std::chrono::seconds(15));
    EXPECT_EQ(query.stdoutText, "quorvalis-callback.desktop\n");
}

TEST(LinkScheme, RegistrationWritesTheDesktopEntry)
{
    const test::TempFolder dir;
    const DesktopHome desktop(dir);
    const LinkSchemeResult result = registerLinkScheme("/opt/with space/quorvalis", desktop.data);
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(desktop.entry())));
    const std::string text = readText(desktop.entry());
    EXPECT_NE(text.find("MimeType=x-scheme-handler/quorvalis;\n"), std::string::npos);
    EXPECT_NE(text.find("Exec=\"/opt/with space/quorvalis\" %u\n"), std::string::npos);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(desktop.applications()), fs::directory_iterator()), 1);
    expectDefaultSetOrXdgMimeMissing(result);
}

// Another program of the user's plants a link at the temporary name that
// earlier versions wrote through, and then at the entry's own name.
TEST(LinkScheme, PlantedLinksAreNeverWrittenThrough)
{
    const test::TempFolder dir;
    const DesktopHome desktop(dir);
    fs::create_directories(desktop.applications());
    const fs::path victim = dir.path() / "victim";
    writeText(victim, "victim text");
    fs::create_symlink(victim, desktop.entry().string() + ".tmp");
    const LinkSchemeResult result = registerLinkScheme("/opt/quorvalis/quorvalis", desktop.data);
    EXPECT_EQ(readText(victim), "victim text");
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(desktop.entry())));
    EXPECT_NE(readText(desktop.entry()).find("Exec=\"/opt/quorvalis/quorvalis\" %u\n"), std::string::npos);
    expectDefaultSetOrXdgMimeMissing(result);

    // A link at the entry's name is replaced, not followed.
    fs::remove(desktop.entry());
    fs::create_symlink(victim, desktop.entry());
    registerLinkScheme("/opt/quorvalis/quorvalis", desktop.data);
    EXPECT_EQ(readText(victim), "victim text");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(desktop.entry())));
}

// The temporary names, given in turn: each taken one (a link to a victim, a
// dangling link, a leftover of an interrupted run) is passed over, and
// none of them is written, followed or removed.
TEST(LinkScheme, TakenTemporaryNamesArePassedOver)
{
    const test::TempFolder dir;
    const fs::path target = dir.path() / "entry.desktop";
    const fs::path victim = dir.path() / "victim";
    const fs::path nowhere = dir.path() / "created-through-a-link";
    writeText(victim, "victim text");
    fs::create_symlink(victim, target.string() + ".tmp-a");
    fs::create_symlink(nowhere, target.string() + ".tmp-b");
    writeText(target.string() + ".tmp-c", "leftover");
    std::vector<std::string> asked;
    const auto names = [&asked] {
        asked.push_back(std::string(1, char('a' + asked.size())));
        return asked.back();
    };
    EXPECT_EQ(linux_detail::replaceThroughNewFile(target.string(), "new text", 0644, names), "");
    EXPECT_EQ(asked.size(), 4u);
    EXPECT_EQ(readText(target), "new text");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
    EXPECT_EQ(readText(victim), "victim text");
    EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere)));
    EXPECT_EQ(readText(target.string() + ".tmp-c"), "leftover");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(target.string() + ".tmp-a")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(target.string() + ".tmp-d")));

    // A folder where every name is taken gives up, bounded, with the old
    // file untouched.
    const std::string failure
        = linux_detail::replaceThroughNewFile(target.string(), "newer text", 0644, [] { return std::string("c"); });
    EXPECT_NE(failure.find("cannot create a temporary file beside"), std::string::npos) << failure;
    EXPECT_EQ(readText(target), "new text");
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
