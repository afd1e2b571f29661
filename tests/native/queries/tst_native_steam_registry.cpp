// Where the game's detection looks first on Windows: Steam's "InstallPath"
// string in the registry, read directly and, as the fallback, from what
// `reg query` prints. Under Wine the value is one this test wrote with the
// real `reg add`, and the output parsed is the real `reg query` output.
#include "native/hidden_process.h"
#include "native/system_queries.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvalis::native {
namespace {

struct RegQueryCase
{
    const char *name;
    std::string output;
    std::optional<std::string> value;
};

class RegQueryOutput : public testing::TestWithParam<RegQueryCase>
{
};

TEST_P(RegQueryOutput, GivesTheTextAfterTheFirstType)
{
    EXPECT_EQ(regQueryStringValue(GetParam().output), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Table, RegQueryOutput,
    testing::Values(RegQueryCase { "windows_layout",
                        "\r\nHKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Valve\\Steam\r\n"
                        "    InstallPath    REG_SZ    C:\\Program Files (x86)\\Steam\r\n\r\n",
                        "C:\\Program Files (x86)\\Steam" },
        RegQueryCase { "tabs_and_lf", "HKEY_CURRENT_USER\\x\n\tInstallPath\tREG_SZ\tD:\\Steam\n", "D:\\Steam" },
        RegQueryCase { "first_type_wins", "a REG_SZ x REG_SZ y", "x REG_SZ y" },
        RegQueryCase { "blank_value", "    InstallPath    REG_SZ    \r\n", std::nullopt },
        RegQueryCase {
            "expand_string_is_not_a_string", "    InstallPath    REG_EXPAND_SZ    %STEAM%\r\n", std::nullopt },
        RegQueryCase {
            "no_type", "ERROR: The system was unable to find the specified registry key or value.\r\n", std::nullopt },
        RegQueryCase { "empty", "", std::nullopt }),
    [](const testing::TestParamInfo<RegQueryCase> &info) { return std::string(info.param.name); });

#if defined(_WIN32)
constexpr const char *kSteamKey = "HKCU\\SOFTWARE\\Valve\\Steam";
constexpr const char *kWritten = "C:\\Games\\Quorvalis Test Steam";

ProcessResult reg(const std::vector<std::string> &arguments, bool inShell)
{
    return runProcessPreferHidden("reg", arguments, inShell, std::chrono::milliseconds(60000));
}

TEST(SteamRegistry, AValueWrittenWithRegAddIsFoundByBothReads)
{
    // A machine with Steam keeps its own value; never overwrite it.
    if (readRegistryString(kSteamKey, "InstallPath")) {
        GTEST_SKIP() << "Steam's key is in use on this machine";
    }
    ASSERT_EQ(reg({ "add", kSteamKey, "/v", "InstallPath", "/t", "REG_SZ", "/d", kWritten, "/f" }, false).exitCode, 0);

    EXPECT_EQ(readRegistryString(kSteamKey, "InstallPath"), kWritten);
    // The command as detection runs it: in a shell, hidden.
    const ProcessResult queried = reg({ "query", kSteamKey, "/v", "InstallPath" }, true);
    EXPECT_EQ(queried.exitCode, 0) << queried.stderrText;
    EXPECT_EQ(regQueryStringValue(queried.stdoutText), kWritten) << queried.stdoutText;

    // A value that is not there: a failing exit and nothing parsed.
    const ProcessResult missing = reg({ "query", kSteamKey, "/v", "NoSuchValue" }, true);
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_EQ(regQueryStringValue(missing.stdoutText), std::nullopt);

    EXPECT_EQ(reg({ "delete", kSteamKey, "/v", "InstallPath", "/f" }, false).exitCode, 0);
    EXPECT_EQ(readRegistryString(kSteamKey, "InstallPath"), std::nullopt);
}
#endif

} // namespace
} // namespace quorvalis::native
