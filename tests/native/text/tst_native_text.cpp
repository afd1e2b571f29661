// Output decoding, argument quoting, UTF-16 buffers and the lazy bindings:
// pure functions, checked the same way on both systems.
#include "native/console_text.h"
#include "native/native_binding.h"
#include "native_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace quorvalis::native {
namespace {

// Takes ints because a braced list of char would reject values such as 0xFF as narrowing where
// char is signed. Bytes are appended one by one, so zeros are kept and counted in the length,
// where a plain literal would be cut at the first of them.
std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (const int v : values) {
        out.push_back(static_cast<char>(v));
    }
    return out;
}

// Stands in for the console's OEM code page: maps 0x82 to "é", other high
// bytes to "?", and refuses 0xFF, so the order of the fallbacks shows on
// every system.
struct FakeCodePage
{
    // Points at the counter of the running test, so the count reaches it even when the functor is
    // copied.
    int *calls;
    std::optional<std::string> operator()(std::string_view input) const
    {
        // Counted before the input is read, so an input that is then refused still shows as asked.
        ++*calls;
        std::string out;
        for (const char c : input) {
            const auto b = static_cast<unsigned char>(c);
            // One refused byte discards what was converted before it: 'x', 0xFF, 0xE9 gives no
            // value at all, not "x".
            if (b == 0xFF) {
                return std::nullopt;
            }
            out += b == 0x82 ? std::string("\xC3\xA9") : b >= 0x80 ? std::string("?") : std::string(1, c);
        }
        return out;
    }
};

struct DecodeCase
{
    // Becomes the suffix of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char *name;
    std::string input;
    std::string expected;
    bool codePageAsked;
};

class DecodeConsoleOutput : public ::testing::TestWithParam<DecodeCase>
{
};

TEST_P(DecodeConsoleOutput, FollowsTheOrderOfGuesses)
{
    int calls = 0;
    EXPECT_EQ(decodeConsoleOutput(GetParam().input, FakeCodePage { &calls }), GetParam().expected);
    // Checks whether the code page was asked, not how many times.
    EXPECT_EQ(calls > 0, GetParam().codePageAsked);
}

// Worked rows: 3D D8 00 DE is the little-endian pair D83D DE00, so U+1F600. In the lone case D83D
// is followed by 0041, so it becomes U+FFFD and the "A" survives; the expected literal is split
// because "\xBDA" would read as one escape. Three bytes without a mark cannot be UTF-16, and NUL
// is valid UTF-8. C0 AF reaches the fake page, which turns both bytes into "?". FF makes the fake
// page refuse, so FF and E9 are taken as Latin-1 and become C3 BF and C3 A9.
INSTANTIATE_TEST_SUITE_P(Table, DecodeConsoleOutput,
    ::testing::Values(DecodeCase { "empty", "", "", false },
        DecodeCase { "utf16WithMark", bytes({ 0xFF, 0xFE, 0x41, 0x00 }), "A", false },
        DecodeCase { "utf16WithoutMark", bytes({ 0x41, 0x00, 0x42, 0x00 }), "AB", false },
        DecodeCase { "utf16OddAfterMarkDropsLastByte", bytes({ 0xFF, 0xFE, 0x41, 0x00, 0x42 }), "A", false },
        DecodeCase { "utf16SurrogatePair", bytes({ 0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE }), "\xF0\x9F\x98\x80", false },
        DecodeCase { "utf16LoneSurrogateIsReplaced", bytes({ 0xFF, 0xFE, 0x3D, 0xD8, 0x41, 0x00 }),
            "\xEF\xBF\xBD"
            "A",
            false },
        DecodeCase { "threeBytesAreUtf8WithNul", bytes({ 0x41, 0x00, 0x42 }), std::string("A\0B", 3), false },
        DecodeCase { "validUtf8NeverReachesCodePage", "caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC", false },
        DecodeCase { "invalidUtf8GoesToCodePage", bytes({ 'c', 'a', 'f', 0x82 }), "caf\xC3\xA9", true },
        DecodeCase { "overlongUtf8IsInvalid", bytes({ 0xC0, 0xAF }), "??", true },
        DecodeCase { "invalidInBothIsLatin1", bytes({ 'x', 0xFF, 0xE9 }), "x\xC3\xBF\xC3\xA9", true }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LooksLikeUtf16Le, NeedsMostlyZeroHighBytes)
{
    // The mark alone decides, though no pair follows it.
    EXPECT_TRUE(looksLikeUtf16Le(bytes({ 0xFF, 0xFE })));
    EXPECT_FALSE(looksLikeUtf16Le(bytes({ 0x41, 0x00, 0x42 })));
    // Both whole pairs look like UTF-16, but without a mark the odd fifth byte rules it out.
    EXPECT_FALSE(looksLikeUtf16Le(bytes({ 0x41, 0x00, 0x42, 0x00, 0x43 })));
    EXPECT_FALSE(looksLikeUtf16Le("ABCD"));
    // 9 of 10 pairs with a zero high byte is enough; 8 of 10 is not.
    std::string nine;
    for (int i = 0; i < 9; ++i) {
        nine += bytes({ 'a' + i, 0 });
    }
    // "zz" is the tenth pair, and its high byte is 'z' rather than zero.
    EXPECT_TRUE(looksLikeUtf16Le(nine + "zz"));
    // Sixteen bytes are eight good pairs, and "zzzz" adds two bad ones.
    EXPECT_FALSE(looksLikeUtf16Le(nine.substr(0, 16) + "zzzz"));
    // A zero low byte in more than a tenth of the pairs is not ASCII-like UTF-16.
    EXPECT_FALSE(looksLikeUtf16Le(bytes({ 0x00, 0x00, 0x41, 0x00, 0x00, 0x00, 0x42, 0x00 })));
}

TEST(DecodeWithCodePage, UsesTheConsoleCodePagesOnWindowsOnly)
{
    // Empty input is a successful conversion to empty text, not a refusal, on both systems.
    EXPECT_EQ(decodeWithCodePage(""), "");
#if defined(_WIN32)
    // The expected bytes hold only for these two code pages, so a machine set to others skips the
    // rest instead of failing.
    if (GetOEMCP() != 437 || GetACP() != 1252) {
        GTEST_SKIP() << "the table below is for OEM code page 437 and ANSI code page 1252";
    }
    EXPECT_EQ(decodeWithCodePage(bytes({ 'c', 'a', 'f', 0x82 }), kOemCodePage), "caf\xC3\xA9");
    // 0x80 is the euro sign in 1252, which tells this page apart from the OEM one.
    EXPECT_EQ(decodeWithCodePage(bytes({ 0x80, 0xE9 }), kAnsiCodePage), "\xE2\x82\xAC\xC3\xA9");
    // A lead byte without its trail byte is invalid in Shift-JIS.
    EXPECT_EQ(decodeWithCodePage(bytes({ 0x82, 0xA0 }), 932), "\xE3\x81\x82");
    EXPECT_EQ(decodeWithCodePage(bytes({ 0x81 }), 932), std::nullopt);
    // With no converter passed, the default one is used, and the OEM reading of 0x82 is expected.
    EXPECT_EQ(decodeConsoleOutput(bytes({ 'c', 'a', 'f', 0x82 })), "caf\xC3\xA9");
#else
    EXPECT_EQ(decodeWithCodePage(bytes({ 'c', 'a', 'f', 0x82 })), std::nullopt);
    // With no code page to ask, the decoder ends at Latin-1: 0x82 becomes U+0082, which is C2 82
    // in UTF-8.
    EXPECT_EQ(decodeConsoleOutput(bytes({ 'c', 'a', 'f', 0x82 })), "caf\xC2\x82");
#endif
}

struct QuoteCase
{
    const char *name;
    std::string argument;
    std::string expected;
};

class QuoteWindowsArg : public ::testing::TestWithParam<QuoteCase>
{
};

TEST_P(QuoteWindowsArg, FollowsTheRuntimeParser)
{
    EXPECT_EQ(quoteWindowsArg(GetParam().argument), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, QuoteWindowsArg,
    ::testing::Values(QuoteCase { "plain", "tasklist", "tasklist" },
        QuoteCase { "backslashesWithoutSpaceStay", R"(C:\a\b\)", R"(C:\a\b\)" }, QuoteCase { "empty", "", R"("")" },
        QuoteCase { "space", "a b", R"("a b")" }, QuoteCase { "tab", "a\tb", "\"a\tb\"" },
        QuoteCase { "trailingBackslashWithSpace", R"(C:\Program Files\)", R"("C:\Program Files\\")" },
        QuoteCase { "quote", R"(say "hi")", R"("say \"hi\"")" },
        QuoteCase { "quoteAfterBackslash", R"(a\"b)", R"("a\\\"b")" },
        QuoteCase { "innerBackslashesStay", R"(a\\b c)", R"("a\\b c")" }),
    [](const auto &info) { return std::string(info.param.name); });

// The empty argument must appear as a pair of quotes; if it were dropped, the arguments after it
// would move up one place.
TEST(BuildWindowsCommandLine, QuotesTheExecutableToo)
{
    EXPECT_EQ(buildWindowsCommandLine(R"(C:\Program Files\Quorvalis\q.exe)", { "/c", "start", "", "steam://x" }),
        R"("C:\Program Files\Quorvalis\q.exe" /c start "" steam://x)");
    EXPECT_EQ(buildWindowsCommandLine("netstat", { "-ano" }), "netstat -ano");
}

TEST(NativeUtf16, BuffersRoundTripAndStopAtZero)
{
    // The buffer belongs to the caller and goes back through nativeFree. Empty text still gets a
    // buffer, holding just the terminator.
    char16_t *empty = toNativeUtf16(u"");
    EXPECT_EQ(empty[0], 0);
    nativeFree(empty);

    char16_t *text = toNativeUtf16(u"ab\u00e9");
    // The limit of 100 is far past the text, so the terminator ends the read; on the next line the
    // limit of 2 ends it first.
    EXPECT_EQ(fromNativeUtf16(text, 100), u"ab\u00e9");
    EXPECT_EQ(fromNativeUtf16(text, 2), u"ab");
    nativeFree(text);

    // With no terminator, the limit alone keeps the read inside the array.
    const char16_t unterminated[3] = { u'x', u'y', u'z' };
    EXPECT_EQ(fromNativeUtf16(unterminated, 3), u"xyz");
}

TEST(NativeAlloc, ZeroFillsAndRefusesWhatTheHeapRefuses)
{
    auto *buffer = static_cast<unsigned char *>(nativeAllocZeroed(64));
    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(buffer[i], 0);
    }
    nativeFree(buffer);
    // Half the range of size_t is more than a heap can grant. The refusal arrives as an exception,
    // not as a null pointer.
    EXPECT_THROW(nativeAllocZeroed(static_cast<std::size_t>(-1) / 2), std::runtime_error);
}

struct FakeTable
{
    void *required;
    void *optional;
};

TEST(LazyNativeBinding, ResolvesOnceAndRemembersUnavailable)
{
    int opens = 0;
    // Only its address matters: it stands for a resolved export and is not called. Like opens, it
    // is captured by reference and declared before the bindings, so it outlives them.
    int marker = 0;
    const auto opener = [&](const std::string &library) -> std::optional<NativeLookup> {
        ++opens;
        if (library != "present.dll") {
            return std::nullopt;
        }
        return NativeLookup([&](const char *name) -> void * {
            if (std::strcmp(name, "Required") == 0) {
                return &marker;
            }
            // A missing name is reported by throwing. optionalExport turns that into null, while a
            // direct lookup lets it make the whole binding unavailable.
            throw MissingExport(name);
        });
    };
    const auto resolve = [](const NativeLookup &lookup) -> std::optional<FakeTable> {
        return FakeTable { lookup("Required"), optionalExport(lookup, "Optional") };
    };

    // The first value() opens once and fails; the second answers from the remembered failure, so
    // opens stays at 1.
    LazyNativeBinding<FakeTable> missingLibrary("absent.dll", resolve, opener);
    EXPECT_EQ(missingLibrary.value(), nullptr);
    EXPECT_EQ(missingLibrary.value(), nullptr);
    EXPECT_EQ(opens, 1);

    LazyNativeBinding<FakeTable> withOptionalMissing("present.dll", resolve, opener);
    ASSERT_NE(withOptionalMissing.value(), nullptr);
    EXPECT_EQ(withOptionalMissing.value()->required, &marker);
    EXPECT_EQ(withOptionalMissing.value()->optional, nullptr);

    // Here the library opens but the lookup throws. The exception must stay inside value(), which
    // answers null.
    LazyNativeBinding<FakeTable> missingRequired(
        "present.dll",
        [](const NativeLookup &lookup) -> std::optional<FakeTable> {
            return FakeTable { lookup("Absent"), nullptr };
        },
        opener);
    EXPECT_EQ(missingRequired.value(), nullptr);
    // Comparing with the count so far keeps the check independent of the opens made by the
    // bindings above.
    const int before = opens;
    EXPECT_EQ(missingRequired.value(), nullptr);
    EXPECT_EQ(opens, before);
}

TEST(LazyNativeBinding, SystemLibrariesAreUnavailableOnLinuxOnly)
{
    // No opener is passed, so the binding uses its default one. value() points at the stored
    // table, here a single pointer, and is null when nothing was bound.
    LazyNativeBinding<void *> kernel32("kernel32.dll",
        [](const NativeLookup &lookup) -> std::optional<void *> { return lookup("GetCurrentProcessId"); });
#if defined(_WIN32)
    EXPECT_NE(kernel32.value(), nullptr);
#else
    EXPECT_EQ(kernel32.value(), nullptr);
#endif
}

} // namespace
} // namespace quorvalis::native
