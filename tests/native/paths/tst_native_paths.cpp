// Paths named with non-ASCII letters, as the bundle swap and the free-space
// query meet them in a user's profile folder: built from UTF-8, they must
// name the same folder through std::filesystem and through the native query.
#include "native/system_queries.h"
#include "native/utf8_path.h"
#include "native_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#if defined(_WIN32)
#include "native/text_encoding.h"
#endif

namespace quorvalis::native {
namespace {

namespace fs = std::filesystem;

// Latin, Greek, Cyrillic and a letter outside the Basic Multilingual Plane:
// none of them fits one ANSI code page together.
const std::string kRootName
    = "Zo\xc3\xab \xce\xa9\xce\xbc\xce\xad\xce\xb3\xce\xb1 \xd0\x96\xd1\x83\xd0\xba \xf0\x9d\x92\x9c";

std::string utf8Of(const fs::path &path)
{
#if defined(_WIN32)
    return fromWide(path.native());
#else
    return path.native();
#endif
}

std::string readAll(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Utf8Path, NamesTheFolderItsLettersSay)
{
    test::TempFolder temp;
    const std::string root = utf8Of(temp.path()) + "/" + kRootName;
    const fs::path path = pathFromUtf8(root);
    ASSERT_TRUE(fs::create_directory(path));
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(temp.path()))
        names.push_back(utf8Of(entry.path().filename()));
    EXPECT_EQ(names, std::vector<std::string> { kRootName });
#if defined(_WIN32)
    // The UTF-16 name Windows stores, unit by unit.
    EXPECT_EQ(path.filename().wstring(), L"Zo\u00eb \u03a9\u03bc\u03ad\u03b3\u03b1 \u0416\u0443\u043a \U0001d49c");
#endif
}

TEST(Utf8Path, MalformedUtf8NamesNoFile)
{
    EXPECT_TRUE(pathFromUtf8("a\xff"
                             "b")
                    .empty());
    EXPECT_TRUE(pathFromUtf8("\xc3").empty());
    EXPECT_EQ(utf8Of(pathFromUtf8("plain/ascii")), "plain/ascii");
}

// The swap's own operations, on three bundle folders under a non-ASCII root:
// delete the previous tree, move current aside, move staging in.
TEST(Utf8Path, BundleSwapOperationsUnderANonAsciiRoot)
{
    test::TempFolder temp;
    const std::string root = utf8Of(temp.path()) + "/" + kRootName;
    const auto bundle
        = [&](const std::string &suffix) { return pathFromUtf8(root + "/quorvalis-coach-windows" + suffix); };
    const auto make = [&](const std::string &suffix, const std::string &marker) {
        const fs::path folder = bundle(suffix) / pathFromUtf8("Quorvalis Coach/_internal");
        fs::create_directories(folder);
        std::ofstream(folder / "VERSION", std::ios::binary) << marker;
        std::ofstream(folder / pathFromUtf8("\xc3\xa9t\xc3\xa9.bin"), std::ios::binary) << marker;
    };
    make(".staging", "new");
    make("", "old");
    make(".previous", "older");

    std::error_code error;
    EXPECT_GT(fs::remove_all(bundle(".previous"), error), 0u);
    ASSERT_FALSE(error) << error.message();
    fs::rename(bundle(""), bundle(".previous"), error);
    ASSERT_FALSE(error) << error.message();
    fs::rename(bundle(".staging"), bundle(""), error);
    ASSERT_FALSE(error) << error.message();

    EXPECT_FALSE(fs::exists(bundle(".staging")));
    EXPECT_EQ(readAll(bundle("") / "Quorvalis Coach" / "_internal" / "VERSION"), "new");
    EXPECT_EQ(
        readAll(bundle(".previous") / "Quorvalis Coach" / "_internal" / pathFromUtf8("\xc3\xa9t\xc3\xa9.bin")), "old");
}

TEST(Utf8Path, FreeSpaceOfANonAsciiFolder)
{
    test::TempFolder temp;
    const std::string root = utf8Of(temp.path()) + "/" + kRootName;
    ASSERT_TRUE(fs::create_directory(pathFromUtf8(root)));
    const auto free = freeDiskBytes(root);
    ASSERT_TRUE(free.has_value());
    EXPECT_GT(*free, 0u);
    EXPECT_EQ(freeDiskBytes(root + "/\xce\xb1\xce\xb2/missing"), std::nullopt);
}

} // namespace
} // namespace quorvalis::native
