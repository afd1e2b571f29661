/*
 * Runs the zip extractor against archives on disk and checks both its answer and the folders
 * around the target. An index file beside the archives says how each one should end: refused for a
 * given kind of reason, or unpacked to given files. The extraction tests mostly start from a Run,
 * which lays out a temporary folder holding the archive and two witness files; refusals then
 * compare the whole tree before and after. The name rules are tested on plain strings without an
 * archive, and the entry count limit on archives written during the test.
 */
#include "core/services/coach/delivery/safe_zip_extractor.h"
#include "core/utils/json.h"
#include "support/recording_delivery_reporter.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

#include <zip.h>

using namespace quorvalis;

namespace {

QString zipsDir()
{
    return QStringLiteral(QUORVALIS_FIXTURES_DIR "/coach/zips");
}

// Parses the index afresh on each call, so callers hold their own copy. A missing index ends the
// whole run through qFatal, because an empty data table would leave the corpus untested.
Json corpusIndex()
{
    QFile file(zipsDir() + "/index.json");
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no zip corpus index");
    return *parseJson(file.readAll());
}

// Every path under `root` with its size, links not followed.
QStringList treeOf(const QString &root)
{
    QStringList listing;
    // Hidden and System make dot files and broken links show up, so a stray write of either kind
    // still changes the listing.
    QDirIterator it(
        root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // One line per entry, such as "outer/sentinel.txt:4". A link is given -1 in place of a
        // size, so it can't pass for a regular file of the right length.
        listing << QDir(root).relativeFilePath(info.filePath()) + u':'
                + QString::number(info.isSymLink() ? -1 : info.size());
    }
    // Directory iteration has no fixed order, so the listing is sorted to make two of them
    // comparable.
    listing.sort();
    return listing;
}

// A real archive of `count` tiny entries, written with the zip library.
void writeManyEntries(const QString &path, int count)
{
    int error = 0;
    zip_t *archive = zip_open(path.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    QVERIFY(archive);
    for (int i = 0; i < count; ++i) {
        // The 0 tells the library not to free the buffer. It reads the byte only in zip_close, so
        // the data must live until then, which a string literal does.
        zip_source_t *source = zip_source_buffer(archive, "x", 1, 0);
        QVERIFY(zip_file_add(archive, QByteArray("e/" + QByteArray::number(i)).constData(), source, 0) >= 0);
    }
    // The entries are written to disk here, so write failures show up in this result and not in
    // the loop.
    QCOMPARE(zip_close(archive), 0);
}

// The folders one extraction runs in: outer holds the archive and a witness file, and sibling
// holds a witness outside it. The staging folder is only named, not created. temp must stay the
// first member, since the paths after it are initialised from it and the folder has to outlive
// them.
struct Run
{
    test::TempDir temp;
    QString outer = temp.filePath("outer");
    QString staging = outer + "/staging";
    QString archive = outer + "/bundle.zip";
    test::RecordingDeliveryReporter reporter;

    Run(const QString &fixture)
    {
        // QFile::copy doesn't create missing folders, so outer has to exist before the archive is
        // copied in.
        QDir().mkpath(outer);
        temp.write("outer/sentinel.txt", "keep");
        temp.write("sibling/other.txt", "keep");
        if (!fixture.isEmpty())
            QFile::copy(fixture, archive);
    }
};

} // namespace

class TestSafeZipExtractor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Names are joined under "/d". A row fills in either path or reason, and the empty string
    // stands for the one that must be absent.
    void safeJoin_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        QTest::addRow("plain") << "a/b.txt"
                               << "/d/a/b.txt"
                               << "";
        QTest::addRow("dots inside") << "a/../b.txt"
                                     << "/d/b.txt"
                                     << "";
        QTest::addRow("escapes") << "a/../../b.txt"
                                 << "" << QString::fromUtf8("entry escapes staging dir: a/../../b.txt \u2192 /b.txt");
        // "/d2/x" begins with the characters "/d" but lies outside that folder, so a bare string
        // prefix test would wrongly accept it.
        QTest::addRow("sibling prefix") << "../d2/x"
                                        << "" << QString::fromUtf8("entry escapes staging dir: ../d2/x \u2192 /d2/x");
        QTest::addRow("drive") << "C:/x.txt"
                               << ""
                               << "absolute path entry: C:/x.txt";
        QTest::addRow("root") << "/x.txt"
                              << ""
                              << "absolute path entry: /x.txt";
        QTest::addRow("unc") << "\\\\server\\x"
                             << ""
                             << "absolute path entry: \\\\server\\x";
        QTest::addRow("empty") << ""
                               << ""
                               << "empty or root entry name";
        QTest::addRow("dot slash") << "./"
                                   << ""
                                   << "empty or root entry name";
        // Resolving to the target folder itself is allowed when the name gets there through "..",
        // unlike the "./" row above, which is refused.
        QTest::addRow("the folder itself") << "a/.."
                                           << "/d"
                                           << "";
    }
    void safeJoin()
    {
        QFETCH(QString, name);
        QFETCH(QString, path);
        QFETCH(QString, reason);
        const SafeZipEntry entry = safeJoinUnderDest("/d", name);
        QCOMPARE(entry.path.value_or(QString()), path);
        QCOMPARE(entry.reason.value_or(QString()), reason);
        // Exactly one of the two may be set. The comparisons above can't tell an absent value from
        // an empty string, so this is checked apart.
        QVERIFY(entry.path.has_value() != entry.reason.has_value());
    }

    // Only whether a name is refused is checked, not the wording. The device rows show that case,
    // extension and position in the path don't matter, while longer names such as "console" and
    // "COM10" pass.
    void windowsNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("refused");
        QTest::addRow("plain") << "Quorvalis Coach/_internal/VERSION" << false;
        // The ".." component ends in a dot, yet the trailing dot rule must not catch it.
        QTest::addRow("dots inside") << "a/../b.c.d" << false;
        QTest::addRow("device prefix only") << "console.txt" << false;
        QTest::addRow("com10") << "COM10" << false;
        QTest::addRow("device") << "aux" << true;
        QTest::addRow("device with extension") << "Nul.json" << true;
        QTest::addRow("device folder") << "x/LPT3/y" << true;
        QTest::addRow("trailing dot") << "a./b" << true;
        QTest::addRow("trailing blank") << "a/b " << true;
        QTest::addRow("stream") << "a.txt:zone" << true;
        // The literal is split because a hex escape takes every hex digit after it: "\x02b" would
        // be the single character 0x2B, a plus sign.
        QTest::addRow("control") << QStringLiteral("a\x02"
                                                   "b")
                                 << true;
        QTest::addRow("question mark") << "a?b" << true;
    }
    void windowsNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, refused);
        QCOMPARE(windowsNameProblem(name).has_value(), refused);
    }

    // Makes one row per refused archive in the index. Where the index gives no limit the
    // extractor's default is used, and where it gives no message the text stays empty, which any
    // detail contains, so only the kind is checked.
    void hostileArchiveIsRefused_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expect");
        QTest::addColumn<qint64>("sizeLimit");
        QTest::addColumn<qint64>("entryLimit");
        QTest::addColumn<QString>("message");
        const Json index = corpusIndex();
        for (const Json &item : index["cases"]) {
            const ZipExtractLimits defaults;
            QTest::addRow("%s", item["file"].get<std::string>().c_str())
                << zipsDir() + u'/' + toQString(item["file"].get<std::string>())
                << toQString(item["expect"].get<std::string>())
                << asInt(item["size_limit"]).value_or(defaults.sizeLimit)
                << asInt(item["entry_limit"]).value_or(defaults.entryLimit)
                << asString(item["message"]).value_or(QString());
        }
    }
    void hostileArchiveIsRefused()
    {
        QFETCH(QString, file);
        QFETCH(QString, expect);
        QFETCH(qint64, sizeLimit);
        QFETCH(qint64, entryLimit);
        QFETCH(QString, message);
        const QString probe = toQString(corpusIndex()["probe"].get<std::string>());
        // The probe is where an escaping entry would land. A copy left by an earlier run would
        // fail the check below, so it is removed first.
        QFile::remove(probe);
        Run run(file);
        // Taken with the archive in place and before staging exists, so the tree afterwards should
        // differ by the archive alone.
        const QStringList before = treeOf(run.temp.path());

        // detail is filled in for limit and format refusals only, so an index message on a slip or
        // symlink case would never match.
        QString kind;
        QString detail;
        try {
            test::waitFor(extractZipToDir(
                run.staging, run.archive, &run.reporter, "coach_updater", ZipExtractLimits { sizeLimit, entryLimit }));
            kind = "accepted";
        } catch (const ZipSlipException &e) {
            kind = e.isSymlink() ? "symlink" : "slip";
            // Whatever separators the archive used, the name is reported without backslashes.
            QVERIFY(!e.entryName().contains(u'\\'));
        } catch (const ZipLimitException &e) {
            kind = "limit";
            detail = e.message();
        } catch (const ZipExtractError &e) {
            kind = "format";
            detail = e.message();
        }
        QVERIFY2(kind == expect, qPrintable(kind + u' ' + detail));
        // The refusal names its reason, so a case cannot pass on an unrelated one.
        QVERIFY2(detail.contains(message), qPrintable(detail));
        QVERIFY2(!QFileInfo::exists(probe), "a byte landed outside the target");
        QVERIFY(!QFileInfo::exists(run.staging));
        QVERIFY(!QFileInfo::exists(run.archive));
        // Refusing also deletes the archive, so its line is taken out of the earlier listing. The
        // text must match treeOf's form, for example "outer/bundle.zip:300" for a 300 byte file.
        // Anything else added, removed or resized fails the comparison.
        QStringList expected = before;
        expected.removeAll(QStringLiteral("outer/bundle.zip:%1").arg(QFileInfo(file).size()));
        QCOMPARE(treeOf(run.temp.path()), expected);

        const QHash<QString, QString> tags { { "slip", "zip_slip_rejected" }, { "symlink", "zip_symlink_rejected" },
            { "limit", "zip_limit_rejected" } };
        // A malformed archive is not reported, while the other refusals send exactly one warning,
        // whose first tag pairs the key passed to the extractor with the kind of refusal.
        if (expect == u"format") {
            QVERIFY(run.reporter.messages.isEmpty());
        } else {
            QCOMPARE(run.reporter.messages.size(), 1);
            QCOMPARE(run.reporter.messages[0].level, ReportLevel::warning);
            QCOMPARE(run.reporter.messages[0].tags.value(0), qMakePair(QStringLiteral("coach_updater"), tags[expect]));
        }
    }

    void allowedArchiveUnpacks_data()
    {
        QTest::addColumn<int>("row");
        const Json index = corpusIndex();
        for (size_t i = 0; i < index["allowed"].size(); ++i)
            QTest::addRow("%s", index["allowed"][i]["file"].get<std::string>().c_str()) << int(i);
    }
    void allowedArchiveUnpacks()
    {
        QFETCH(int, row);
        const Json item = corpusIndex()["allowed"][size_t(row)];
        Run run(zipsDir() + u'/' + toQString(item["file"].get<std::string>()));
        // Staging already holds a file here, which must be gone afterwards: the extractor replaces
        // the folder and doesn't merge into it.
        run.temp.write("outer/staging/leftover.txt", "from an earlier run");
        const auto exe = test::waitFor(extractZipToDir(run.staging, run.archive, &run.reporter));
        QVERIFY(!QFileInfo::exists(run.archive));
        QVERIFY(!QFileInfo::exists(run.staging + "/leftover.txt"));
        QStringList files;
        for (auto it = item["files"].begin(); it != item["files"].end(); ++it) {
            const QString rel = toQString(it.key());
            files << rel + u':' + QString::number(it.value().get<std::string>().size());
            QCOMPARE(run.temp.read("outer/staging/" + rel), QByteArray::fromStdString(it.value().get<std::string>()));
        }
        QStringList tree;
        // The index lists files only, so folders are dropped. The section call cuts off just the
        // last field, the size, which keeps a colon inside a name intact. A link to a file stays
        // in with size -1 and so fails the comparison.
        for (const QString &line : treeOf(run.staging)) {
            if (QFileInfo(run.staging + u'/' + line.section(u':', 0, -2)).isFile())
                tree << line;
        }
        files.sort();
        QCOMPARE(tree, files);
        const auto wanted = asString(item["exe"]);
        // Compared first, so that exe is dereferenced below only when it holds a value.
        QCOMPARE(exe.has_value(), wanted.has_value());
        if (wanted)
            QCOMPARE(*exe, QDir::cleanPath(QDir(run.staging).absoluteFilePath(*wanted)));
#ifdef Q_OS_UNIX
        for (const Json &rel : item["executable"])
            QVERIFY(QFileInfo(run.staging + u'/' + toQString(rel.get<std::string>())).isExecutable());
        // With no executables listed, none of the unpacked files may carry the executable bit.
        if (item["executable"].empty()) {
            for (auto it = item["files"].begin(); it != item["files"].end(); ++it)
                QVERIFY(!QFileInfo(run.staging + u'/' + toQString(it.key())).isExecutable());
        }
#endif
        QVERIFY(run.reporter.messages.isEmpty());
    }

    // The default limit is inclusive: 50000 entries pass and one more is refused.
    void entryCountLimit_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("accepted");
        QTest::addRow("50000") << 50'000 << true;
        QTest::addRow("50001") << 50'001 << false;
    }
    void entryCountLimit()
    {
        QFETCH(int, count);
        QFETCH(bool, accepted);
        // The empty fixture name leaves the archive path free for the archive written next.
        Run run { QString() };
        writeManyEntries(run.archive, count);
        QString message;
        try {
            test::waitFor(extractZipInIsolate(run.staging, run.archive));
        } catch (const ZipLimitException &e) {
            message = e.message();
        }
        QCOMPARE(message.isEmpty(), accepted);
        // QDir::count includes "." and "..", hence the 2 taken off.
        if (accepted)
            QCOMPARE(QDir(run.staging + "/e").count() - 2, uint(count));
        else
            QCOMPARE(message, QStringLiteral("archive has 50001 entries, limit 50000"));
    }

    // A profile folder named in letters outside any one code page.
    void unpacksUnderANonAsciiFolder()
    {
        test::TempDir temp;
        const QString root
            = temp.filePath(QStringLiteral("Zo\u00eb \u03a9\u03bc\u03ad\u03b3\u03b1 \u0416\u0443\u043a"));
        QVERIFY(QDir().mkpath(root));
        const QString archive = root + QStringLiteral("/b\u00fcndel.zip");
        QVERIFY(QFile::copy(zipsDir() + "/ok-bundle.zip", archive));
        const ZipExtractResult result = test::waitFor(extractZipInIsolate(root + "/staging", archive));
        QCOMPARE(result.exePath, std::optional(QDir::cleanPath(root + "/staging/Quorvalis Coach/Quorvalis Coach.exe")));
        QCOMPARE(QFileInfo(*result.exePath).size(), 4096);
        QVERIFY(!QFileInfo::exists(archive));
    }

    void errorKindsKeepTheirTexts()
    {
        const ZipSlipException slip("symlink entry not allowed: l", "l", true);
        QCOMPARE(slip.toString(), QStringLiteral("ZipSlipException: symlink entry not allowed: l"));
        QCOMPARE(ZipLimitException("archive expands past its size limit").toString(),
            QStringLiteral("ZipLimitException: archive expands past its size limit"));
        // This relies on the first case in the index being the archive whose entry is
        // "../evil.txt", so reordering the index breaks the test.
        Run run(zipsDir() + "/" + toQString(corpusIndex()["cases"][0]["file"].get<std::string>()));
        // Messages survive the crossing from the worker.
        try {
            test::waitFor(extractZipInIsolate(run.staging, run.archive));
            QFAIL("accepted");
        } catch (const ZipSlipException &e) {
            QCOMPARE(e.entryName(), QStringLiteral("../evil.txt"));
            QVERIFY(e.message().startsWith(QStringLiteral("entry escapes staging dir: ../evil.txt")));
        }
    }
};

QTEST_GUILESS_MAIN(TestSafeZipExtractor)
#include "tst_safe_zip_extractor.moc"
