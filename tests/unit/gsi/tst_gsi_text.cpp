// The texts the game integration reads and writes: the cfg file (against a
// golden copy written by hand), the token rule, the token in an existing
// file, Steam's library list under hostile input, and the registry command's
// output.

#include "core/services/gsi/gsi_constants.h"
#include "core/services/gsi/steam_locations.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QTest>

#include <stdexcept>

using namespace quorvalis;

// Almost every case here is text in and a value out. Only the golden copy and the library lists go
// through real files, the latter because their reader takes a path.
class TestGsiText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cfgMatchesTheGoldenFile()
    {
        // The macro has to be a string literal set by the build, since it is joined to the rest of
        // the path at compile time.
        QFile golden(QStringLiteral(QUORVALIS_FIXTURES_DIR "/gsi/gamestate_integration_quorvalis.cfg"));
        QVERIFY(golden.open(QIODevice::ReadOnly));
        // Read without the Text flag, so line endings reach the comparison unchanged and a
        // different one counts as a difference.
        const QByteArray expected = golden.readAll();
        const QString text = GsiConstants::gsiConfigContentFor(QStringLiteral("Tok3n_for-the-golden-file_0123456789"));
        QCOMPARE(text.toUtf8(), expected);
        QVERIFY(!text.contains(u'\r'));
        // The second argument is the port and ends up in the address line. The token is exactly 16
        // characters, the shortest that is accepted.
        QVERIFY(GsiConstants::gsiConfigContentFor(QStringLiteral("abcdefghijklmnop"), 19177)
                    .contains(QStringLiteral("\"http://localhost:19177/\"\n")));
        // Five characters break the token rule, so the text is refused with an exception and no
        // file content with a bad token is produced.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, GsiConstants::gsiConfigContentFor(QStringLiteral("short")));
    }

    // 16 to 128 characters from the ASCII letters, digits, hyphen and underscore. The lengths are
    // tested on both sides of each limit. The rows with a bad character are 17 long, so their
    // length is fine and only the character can be the reason for refusal.
    void tokenRule_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("valid");
        QTest::addRow("16 characters") << QString(16, u'a') << true;
        QTest::addRow("15 characters") << QString(15, u'a') << false;
        QTest::addRow("128 characters") << QString(128, u'Z') << true;
        QTest::addRow("129 characters") << QString(129, u'Z') << false;
        QTest::addRow("underscore and hyphen") << "abc_def-ghi_jkl-mno" << true;
        QTest::addRow("plus sign") << "abcdefghijklmnop+" << false;
        QTest::addRow("padding") << "abcdefghijklmnop=" << false;
        QTest::addRow("non-ASCII letter") << "abcdefghijklmnopé" << false;
        // A regular expression ending in $ also matches just before a final line break; this row
        // fails if the check is written that way.
        QTest::addRow("line break") << "abcdefghijklmnop\n" << false;
    }
    void tokenRule()
    {
        QFETCH(QString, token);
        QFETCH(bool, valid);
        QCOMPARE(GsiConstants::isValidAuthToken(token), valid);
    }

    // A generated token has to pass the same check as one read from elsewhere, or writing the cfg
    // would throw. Its 43 characters lie well inside the limits.
    void newTokensFollowTheRule()
    {
        const QString a = generateGsiAuthToken();
        QCOMPARE(a.size(), 43);
        QVERIFY(GsiConstants::isValidAuthToken(a));
        // Two calls in a row must differ, which a fixed value or a generator seeded alike for each
        // call would not manage.
        QVERIFY(a != generateGsiAuthToken());
    }

    void tokenInAFile_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("token");
        // A round trip: what the writer produces must be readable again, or an existing token
        // could not be kept.
        QTest::addRow("our file") << GsiConstants::gsiConfigContentFor(QStringLiteral("abcdefghijklmnopq")) << true
                                  << "abcdefghijklmnopq";
        QTest::addRow("one line") << "\"auth\"{\"token\"\"x\"}" << true << "x";
        // Found but empty is a result of its own: the optional has a value and the value is "".
        // The rows below it give no value at all.
        QTest::addRow("empty token") << "\"auth\"\n{\n\"token\" \"\"\n}" << true << "";
        QTest::addRow("CRLF") << "\"auth\"\r\n    {\r\n        \"token\"  \"t0k\"\r\n    }\r\n" << true << "t0k";
        QTest::addRow("no auth block") << "\"data\" { \"token\" \"x\" }" << false << "";
        QTest::addRow("key in capitals") << "\"AUTH\" { \"token\" \"x\" }" << false << "";
        // The reader accepts a block that holds the token and nothing else; a further key makes it
        // give up and not guess.
        QTest::addRow("second key in the block") << "\"auth\" { \"token\" \"x\" \"other\" \"y\" }" << false << "";
        QTest::addRow("unterminated") << "\"auth\" { \"token\" \"x" << false << "";
    }
    void tokenInAFile()
    {
        QFETCH(QString, text);
        QFETCH(bool, found);
        QFETCH(QString, token);
        const std::optional<QString> read = GsiConstants::readAuthToken(text);
        QCOMPARE(read.has_value(), found);
        // The optional is only opened when a value is expected; in the other rows the token column
        // is a filler.
        if (found)
            QCOMPARE(*read, token);
    }

    // Library lists as Steam writes them and as nobody should: each row's
    // paths are what the scan must give, in order.
    void libraryFolders_data()
    {
        // Raw bytes and not a QString, because the byte order mark and broken encoding are part of
        // what is tested.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<bool>("error");
        // Two layers of escaping: four backslashes in this source are two in the file, and the
        // scan turns those into one. The numbered blocks around the paths play no part in the
        // result.
        QTest::addRow("nested as the client writes it")
            << QByteArray(
                   "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"C:\\\\Program Files (x86)\\\\Steam\"\n"
                   "\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"/mnt/games/SteamLibrary\"\n\t}\n}\n")
            << QStringList { "C:\\Program Files (x86)\\Steam", "/mnt/games/SteamLibrary" } << false;
        QTest::addRow("CRLF and a BOM") << QByteArray(
            "\xEF\xBB\xBF\"libraryfolders\"\r\n{\r\n\"path\"\r\n\"/a\"\r\n}\r\n")
                                        << QStringList { "/a" } << false;
        QTest::addRow("non-ASCII library")
            << QByteArray("\"path\" \"/home/Jürgen/Spiele\"") << QStringList { "/home/Jürgen/Spiele" } << false;
        // At least one space or line break must separate key and value here, unlike in the token
        // reader. The first pair is passed over and the scan goes on to the next.
        QTest::addRow("no space before the value")
            << QByteArray("\"path\"\"/a\" \"path\" \"/b\"") << QStringList { "/b" } << false;
        QTest::addRow("empty value skipped")
            << QByteArray("\"path\" \"\" \"path\" \"/b\"") << QStringList { "/b" } << false;
        // A backslash does not protect a quote, so the value ends there and keeps the backslash.
        // The leftover text puts the later quotes out of step, yet the next key is still found.
        QTest::addRow("escaped quote ends the value")
            << QByteArray("\"path\" \"/a\\\"b\" \"path\" \"/c\"") << QStringList { "/a\\", "/c" } << false;
        // In the file this is four backslashes, x, two backslashes, ty and a backslash with n.
        // Pairs are halved, giving two and one; the single backslash before n stays and does not
        // become a line break.
        QTest::addRow("only doubled backslashes unescaped")
            << QByteArray("\"path\" \"D:\\\\\\\\x\\\\ty\\n\"") << QStringList { "D:\\\\x\\ty\\n" } << false;
        QTest::addRow("unterminated value keeps the earlier paths")
            << QByteArray("\"path\" \"/a\"\n\"path\" \"/never-closed") << QStringList { "/a" } << false;
        // The quotes belong to the key, so neither an ending nor a beginning that matches is
        // enough.
        QTest::addRow("key inside a longer key is not the key")
            << QByteArray("\"apppath\" \"/x\" \"path_\" \"/y\"") << QStringList {} << false;
        // Four bytes per level make about 400,000 bytes, well below the size that is refused. A
        // reader that called itself for each level could run out of stack here.
        QByteArray deep;
        for (int i = 0; i < 100000; ++i)
            deep += "{\"k\"";
        deep += "\"path\" \"/deep\"";
        QTest::addRow("100,000 levels of nesting") << deep << QStringList { "/deep" } << false;
        QTest::addRow("100,000-character value")
            << QByteArray("\"path\" \"/" + QByteArray(100000, 'v') + "\"")
            << QStringList { QStringLiteral("/") + QString(100000, u'v') } << false;
        // Eleven bytes of valid text and then 2 MiB of spaces, so just over 2 MiB. The file is
        // refused as a whole: not even the path at its start is returned.
        QTest::addRow("2 MiB") << QByteArray("\"path\" \"/a\"") + QByteArray(2 * 1024 * 1024, ' ') << QStringList {}
                               << true;
        // Bytes that cannot be decoded are an error for the whole file, so a path with replacement
        // characters never comes out.
        QTest::addRow("not UTF-8") << QByteArray("\"path\" \"/a\xFF\xFE\"") << QStringList {} << true;
    }
    void libraryFolders()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, paths);
        QFETCH(bool, error);
        test::TempDir dir;
        const QString path = dir.path() + QStringLiteral("/libraryfolders.vdf");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Closing flushes the bytes to disk before the scan opens the same path.
        file.close();
        const LibraryFoldersScan scan = readLibraryFolders(path);
        QCOMPARE(scan.error.has_value(), error);
        // Checked in the error rows too: an error comes with an empty list, never with half a
        // result.
        QCOMPARE(scan.paths, paths);
    }

    void regQueryOutput_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("path");
        // The path contains spaces, so it has to be taken to the end of the line and not to the
        // next blank; the carriage return is not part of it.
        QTest::addRow("reg query as Windows prints it")
            << "\r\nHKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Valve\\Steam\r\n    InstallPath    REG_SZ    "
               "C:\\Program Files (x86)\\Steam\r\n\r\n"
            << "C:\\Program Files (x86)\\Steam";
        QTest::addRow("blank value") << "    InstallPath    REG_SZ    \r\n"
                                     << "";
        // Only a REG_SZ value is taken as a path, even though the name matches.
        QTest::addRow("another type") << "    InstallPath    REG_DWORD    0x1\r\n"
                                      << "";
        QTest::addRow("error text") << "ERROR: The system was unable to find the specified registry key or value."
                                    << "";
    }
    void regQueryOutput()
    {
        QFETCH(QString, output);
        QFETCH(QString, path);
        // A missing result and an empty one count as the same here; the rows with "" accept
        // either.
        QCOMPARE(parseRegQueryInstallPath(output).value_or(QString()), path);
    }

    // The order is the search order, so the first and last entries and the count are fixed. A
    // changed list has to be changed here as well.
    void fixedFolderLists()
    {
        const QStringList windows = windowsFallbackSteamFolders();
        QCOMPARE(windows.size(), 17);
        QCOMPARE(windows.first(), QStringLiteral("C:\\Program Files\\Steam"));
        QCOMPARE(windows.last(), QStringLiteral("G:\\Program Files\\Steam"));
        // The second value is the data folder. Left empty, the folder .local/share under the home
        // takes its place; given as /x, the first candidate becomes /x/Steam.
        const QStringList linux = linuxSteamFolders({ QStringLiteral("/h"), QString() });
        QCOMPARE(linux.first(), QStringLiteral("/h/.local/share/Steam"));
        QCOMPARE(linuxSteamFolders({ QStringLiteral("/h"), QStringLiteral("/x") }).first(), QStringLiteral("/x/Steam"));
        QVERIFY(linux.contains(QStringLiteral("/h/snap/steam/common/.local/share/Steam")));
    }
};

QTEST_GUILESS_MAIN(TestGsiText)
#include "tst_gsi_text.moc"
