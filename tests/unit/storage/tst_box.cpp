#include "core/services/storage/box_codec.h"
#include "core/services/storage/box_exception.h"
#include "core/services/storage/box_store.h"
#include "support/temp_dir.h"
#include "unit/storage/box_bytes.h"

#include <QFile>
#include <QTest>

#ifdef Q_OS_LINUX
#include <sys/resource.h>

#include <csignal>
#endif

using namespace quorvalis;
using quorvalis::test::TempDir;
using quorvalis::test::textFrame;

Q_DECLARE_METATYPE(quorvalis::BoxValue)

namespace {

const QString kBox = QStringLiteral("test_box");

QString logName()
{
    return kBox + QLatin1String(BoxStore::kLogExtension);
}

// Value bytes (type byte and body) as the file holds them.
const char *const kTrueHex = "0301";
const char *const kFortyTwoHex = "010000000000004540"; // integer 42 as a double

} // namespace

class BoxTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void crcIsTheIeeeChecksum();
    void valueBytes_data();
    void valueBytes();
    void tornLastFrameIsCutOff();
    void everyCutKeepsTheWholeFramesBeforeIt();
    void flippedBitDropsThatFrameAndLaterOnes();
    void frameOfUnknownTypeIsRecoveredLikeDamage();
    void deleteOfTheOnlyKeyLeavesAnEmptyBox();
    void sixtyFirstReplacementCompactsToTheLiveFrames();
    void explicitCompactionKeepsLiveValues();
    void compactionOfAnUnreadableFrameFails();
    void leftoverCompactionFileIsDeleted();
    void loneCompactionFileBecomesTheLog();
    void overlongKeyIsRefused_data();
    void overlongKeyIsRefused();
    void integerKeysOfOtherWritersSurvive();
    void openingAnOpenBoxGivesTheSameBox();
    void boxLockRefusesASecondOpener();
    void clearEmptiesLogAndContent();
    void watchSeesOnlyItsKeys();
    void failedAppendLeavesTheBoxAsItWas();
};

void BoxTest::crcIsTheIeeeChecksum()
{
    // The standard check value of CRC-32/ISO-HDLC.
    QCOMPARE(box_codec::crc32("123456789", 9), 0xCBF43926u);
}

void BoxTest::valueBytes_data()
{
    QTest::addColumn<BoxValue>("value");
    QTest::addColumn<QByteArray>("hex");

    QTest::addRow("0 null") << BoxValue() << QByteArray("00");
    QTest::addRow("1 integer") << BoxValue(42) << QByteArray(kFortyTwoHex);
    QTest::addRow("1 negative integer") << BoxValue(qint64(-3)) << QByteArray("0100000000000008c0");
    QTest::addRow("2 real") << BoxValue(1.5) << QByteArray("02000000000000f83f");
    QTest::addRow("3 true") << BoxValue(true) << QByteArray(kTrueHex);
    QTest::addRow("3 false") << BoxValue(false) << QByteArray("0300");
    QTest::addRow("4 text") << BoxValue(QStringLiteral("hé")) << QByteArray("040300000068c3a9");
    QTest::addRow("4 empty text") << BoxValue(QString()) << QByteArray("0400000000");
    QTest::addRow("6 integer list") << BoxValue(QList<qint64> { 1, 1700000000000 })
                                    << QByteArray("0602000000000000000000f03f00008056febc7842");
    QTest::addRow("6 empty integer list") << BoxValue(QList<qint64> {}) << QByteArray("0600000000");
    QTest::addRow("11 map") << BoxValue(
        BoxMap { { BoxValue("verdict"), BoxValue("ok") }, { BoxValue("usable"), BoxValue(true) } })
                            << QByteArray("0b02000000"
                                          "040700000076657264696374"
                                          "04020000006f6b"
                                          "0406000000757361626c65"
                                          "0301");
    QTest::addRow("10 mixed list") << BoxValue(BoxList { BoxValue(), BoxValue(true) })
                                   << QByteArray("0a02000000000301");
    QTest::addRow("18 UTC date") << BoxValue(QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC))
                                 << QByteArray("1200008056febc784201");
}

// Each value is read from hand-built bytes and written back to the same bytes.
void BoxTest::valueBytes()
{
    QFETCH(BoxValue, value);
    QFETCH(QByteArray, hex);
    const QByteArray frame = textFrame(QStringLiteral("k"), hex);

    TempDir dir;
    dir.write(logName(), frame);
    {
        BoxStore store(dir.path());
        Box &box = store.openBox(kBox);
        QCOMPARE(box.get(QStringLiteral("k")), value);
        QCOMPARE(box.get(QStringLiteral("k")).type(), value.type());
    }
    QFile::remove(dir.filePath(logName()));
    {
        BoxStore store(dir.path());
        store.openBox(kBox).put(QStringLiteral("k"), value);
    }
    QCOMPARE(dir.read(logName()).toHex(), frame.toHex());
}

void BoxTest::tornLastFrameIsCutOff()
{
    const QByteArray first = textFrame(QStringLiteral("a"), kTrueHex);
    const QByteArray second = textFrame(QStringLiteral("b"), kFortyTwoHex);
    const QByteArray third = textFrame(QStringLiteral("c"), "0405000000776f726c64");
    TempDir dir;
    dir.write(logName(), first + second + third.left(third.size() - 3));

    QTest::ignoreMessage(QtWarningMsg, "Recovering corrupted box.");
    BoxStore store(dir.path());
    Box &box = store.openBox(kBox);
    QCOMPARE(box.keys(), (QStringList { "a", "b" }));
    QCOMPARE(box.get(QStringLiteral("b")), BoxValue(42));
    QCOMPARE(dir.read(logName()), first + second);

    // Writing continues where the damage began.
    box.put(QStringLiteral("c"), QStringLiteral("world"));
    QCOMPARE(dir.read(logName()), first + second + third);
}

// A crash can stop an append at any byte.
void BoxTest::everyCutKeepsTheWholeFramesBeforeIt()
{
    const QList<QByteArray> frames = {
        textFrame(QStringLiteral("a"), kTrueHex),
        textFrame(QStringLiteral("b"), "0405000000776f726c64"),
        quorvalis::test::frameBytes(quorvalis::test::textKey("a")),
        textFrame(QStringLiteral("c"), kFortyTwoHex),
    };
    const QList<QStringList> keysAfter = { { "a" }, { "a", "b" }, { "b" }, { "b", "c" } };
    const QByteArray log = frames.join();
    for (qsizetype cut = 0; cut <= log.size(); ++cut) {
        qsizetype whole = 0;
        int wholeFrames = 0;
        while (wholeFrames < frames.size() && whole + frames[wholeFrames].size() <= cut)
            whole += frames[wholeFrames++].size();

        TempDir dir;
        dir.write(logName(), log.left(cut));
        if (whole != cut)
            QTest::ignoreMessage(QtWarningMsg, "Recovering corrupted box.");
        BoxStore store(dir.path());
        QCOMPARE(store.openBox(kBox).keys(), wholeFrames == 0 ? QStringList() : keysAfter[wholeFrames - 1]);
        QCOMPARE(QFileInfo(dir.filePath(logName())).size(), whole);
    }
}

void BoxTest::flippedBitDropsThatFrameAndLaterOnes()
{
    const QByteArray first = textFrame(QStringLiteral("a"), kTrueHex);
    QByteArray second = textFrame(QStringLiteral("b"), kFortyTwoHex);
    const QByteArray third = textFrame(QStringLiteral("c"), kTrueHex);
    second[second.size() - 6] = char(second[second.size() - 6] ^ 0x10); // inside the value
    TempDir dir;
    dir.write(logName(), first + second + third);

    QTest::ignoreMessage(QtWarningMsg, "Recovering corrupted box.");
    BoxStore store(dir.path());
    QCOMPARE(store.openBox(kBox).keys(), QStringList { "a" });
    QCOMPARE(dir.read(logName()), first);
}

// A checksum that matches does not make a frame readable: a type byte the
// format does not know is handled like damage, so the box still opens.
void BoxTest::frameOfUnknownTypeIsRecoveredLikeDamage()
{
    const QByteArray first = textFrame(QStringLiteral("a"), kTrueHex);
    const QByteArray unknown = textFrame(QStringLiteral("b"), "0c00");
    const QByteArray third = textFrame(QStringLiteral("c"), kTrueHex);
    TempDir dir;
    dir.write(logName(), first + unknown + third);

    QTest::ignoreMessage(QtWarningMsg, "Recovering corrupted box.");
    BoxStore store(dir.path());
    QCOMPARE(store.openBox(kBox).keys(), QStringList { "a" });
    QCOMPARE(dir.read(logName()), first);
}

void BoxTest::deleteOfTheOnlyKeyLeavesAnEmptyBox()
{
    TempDir dir;
    {
        BoxStore store(dir.path());
        Box &box = store.openBox(kBox);
        box.put(QStringLiteral("only"), true);
        box.remove(QStringLiteral("only"));
        QVERIFY(!box.containsKey(QStringLiteral("only")));
    }
    QCOMPARE(dir.read(logName()),
        textFrame(QStringLiteral("only"), kTrueHex) + quorvalis::test::frameBytes(quorvalis::test::textKey("only")));
    BoxStore store(dir.path());
    Box &box = store.openBox(kBox);
    QCOMPARE(box.length(), 0);
    QCOMPARE(box.deletedEntryCount(), 1);
}

void BoxTest::sixtyFirstReplacementCompactsToTheLiveFrames()
{
    TempDir dir;
    BoxStore store(dir.path());
    Box &box = store.openBox(kBox);
    box.put(QStringLiteral("a"), 0);
    box.put(QStringLiteral("b"), QStringLiteral("kept"));
    for (int i = 1; i <= 60; ++i)
        box.put(QStringLiteral("a"), i);
    QCOMPARE(box.deletedEntryCount(), 60);
    const QByteArray keptFrame = textFrame(QStringLiteral("b"), QByteArray("0404000000") + QByteArray("kept").toHex());
    QCOMPARE(QFileInfo(dir.filePath(logName())).size(), 61 * textFrame("a", kFortyTwoHex).size() + keptFrame.size());

    box.put(QStringLiteral("a"), 61);
    QCOMPARE(box.deletedEntryCount(), 0);
    const QByteArray liveFrames = keptFrame + textFrame(QStringLiteral("a"), "010000000000804e40"); // 61.0
    QCOMPARE(dir.read(logName()).toHex(), liveFrames.toHex());
    QVERIFY(!QFile::exists(dir.filePath(logName() + "c")));

    // Offsets follow the new layout: later writes and a reopen agree.
    box.put(QStringLiteral("c"), true);
    QCOMPARE(dir.read(logName()), liveFrames + textFrame(QStringLiteral("c"), kTrueHex));
}

void BoxTest::explicitCompactionKeepsLiveValues()
{
    TempDir dir;
    {
        BoxStore store(dir.path());
        Box &box = store.openBox(kBox);
        // Large enough that the copy crosses several read windows.
        const QString big(40000, QLatin1Char('x'));
        for (int i = 0; i < 10; ++i)
            box.put(QStringLiteral("k%1").arg(i), big + QString::number(i));
        box.remove(QStringLiteral("k3"));
        box.put(QStringLiteral("k5"), QStringLiteral("small"));
        box.compact();
        QCOMPARE(box.deletedEntryCount(), 0);
    }
    BoxStore store(dir.path());
    Box &box = store.openBox(kBox);
    QCOMPARE(box.length(), 9);
    QVERIFY(!box.containsKey(QStringLiteral("k3")));
    QCOMPARE(box.get(QStringLiteral("k5")), BoxValue("small"));
    QCOMPARE(box.get(QStringLiteral("k9")).asText()->right(1), QStringLiteral("9"));
    QCOMPARE(box.deletedEntryCount(), 0);
}

void BoxTest::compactionOfAnUnreadableFrameFails()
{
    TempDir dir;
    BoxStore store(dir.path());
    Box &box = store.openBox(kBox);
    box.put(QStringLiteral("a"), true);
    box.put(QStringLiteral("b"), true);
    box.put(QStringLiteral("a"), false);
    // The log loses its end behind the box's back.
    QVERIFY(QFile::resize(dir.filePath(logName()), textFrame(QStringLiteral("a"), kTrueHex).size() + 5));

    try {
        box.compact();
        QFAIL("the compaction succeeded");
    } catch (const BoxException &e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Could not compact box: Unexpected EOF."));
    }
    QVERIFY(QFile::exists(dir.filePath(logName() + "c")));
    QCOMPARE(box.get(QStringLiteral("a")), BoxValue(false));
    QCOMPARE(box.deletedEntryCount(), 1);
}

void BoxTest::leftoverCompactionFileIsDeleted()
{
    TempDir dir;
    const QByteArray log = textFrame(QStringLiteral("a"), kTrueHex);
    dir.write(logName(), log);
    dir.write(logName() + "c", textFrame(QStringLiteral("half"), kTrueHex));

    BoxStore store(dir.path());
    QCOMPARE(store.openBox(kBox).keys(), QStringList { "a" });
    QVERIFY(!QFile::exists(dir.filePath(logName() + "c")));
    QCOMPARE(dir.read(logName()), log);
}

void BoxTest::loneCompactionFileBecomesTheLog()
{
    TempDir dir;
    const QByteArray compacted = textFrame(QStringLiteral("a"), kTrueHex);
    dir.write(logName() + "c", compacted);

    QTest::ignoreMessage(QtInfoMsg, "Restoring compacted file.");
    BoxStore store(dir.path());
    QCOMPARE(store.openBox(kBox).get(QStringLiteral("a")), BoxValue(true));
    QVERIFY(!QFile::exists(dir.filePath(logName() + "c")));
    QCOMPARE(dir.read(logName()), compacted);
}

void BoxTest::overlongKeyIsRefused_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("accepted");
    QTest::addRow("255 ASCII bytes") << QString(255, QLatin1Char('k')) << true;
    QTest::addRow("256 ASCII bytes") << QString(256, QLatin1Char('k')) << false;
    // 128 characters but 256 UTF-8 bytes: the limit is on bytes.
    QTest::addRow("128 two-byte characters") << QString(128, QChar(0x00e9)) << false;
}

void BoxTest::overlongKeyIsRefused()
{
    QFETCH(QString, key);
    QFETCH(bool, accepted);
    TempDir dir;
    BoxStore store(dir.path());
    Box &box = store.openBox(kBox);
    box.put(QStringLiteral("before"), true);
    const QByteArray logBefore = dir.read(logName());

    if (accepted) {
        box.put(key, true);
        QCOMPARE(box.get(key), BoxValue(true));
        return;
    }
    QVERIFY_THROWS_EXCEPTION(BoxException, box.put(key, true));
    QVERIFY_THROWS_EXCEPTION(BoxException, box.putAll({ { QStringLiteral("fine"), true }, { key, true } }));
    // Nothing of either write reached the box or its file.
    QVERIFY(!box.containsKey(key));
    QVERIFY(!box.containsKey(QStringLiteral("fine")));
    QVERIFY(!box.containsKey(key.left(127)));
    QCOMPARE(dir.read(logName()), logBefore);
}

void BoxTest::integerKeysOfOtherWritersSurvive()
{
    TempDir dir;
    const QByteArray intKeyFrame
        = quorvalis::test::frameBytes(QByteArray::fromHex("0007000000"), QByteArray::fromHex(kTrueHex));
    dir.write(logName(), intKeyFrame);
    {
        BoxStore store(dir.path());
        Box &box = store.openBox(kBox);
        QCOMPARE(box.length(), 1);
        QVERIFY(box.keys().isEmpty());
        box.put(QStringLiteral("a"), true);
        box.put(QStringLiteral("a"), false);
        box.compact();
    }
    QCOMPARE(dir.read(logName()), intKeyFrame + textFrame(QStringLiteral("a"), "0300"));
}

void BoxTest::openingAnOpenBoxGivesTheSameBox()
{
    TempDir dir;
    BoxStore store(dir.path());
    Box &first = store.openBox(kBox);
    QCOMPARE(&store.openBox(kBox.toUpper()), &first);
    QCOMPARE(store.box(kBox), &first);
}

void BoxTest::boxLockRefusesASecondOpener()
{
    TempDir dir;
    BoxStore store(dir.path());
    store.openBox(kBox).put(QStringLiteral("a"), true);
    QVERIFY(QFile::exists(dir.filePath(kBox + ".lock")));

    BoxStore other(dir.path());
    QVERIFY_THROWS_EXCEPTION(BoxException, other.openBox(kBox));
    QVERIFY(other.box(kBox) == nullptr);
    // The holder's log is untouched by the refused opener.
    QCOMPARE(dir.read(logName()), textFrame(QStringLiteral("a"), kTrueHex));
}

void BoxTest::clearEmptiesLogAndContent()
{
    TempDir dir;
    BoxStore store(dir.path());
    Box &box = store.openBox(kBox);
    box.put(QStringLiteral("a"), true);
    box.put(QStringLiteral("a"), false);
    box.clear();
    QCOMPARE(box.length(), 0);
    QCOMPARE(box.deletedEntryCount(), 0);
    QCOMPARE(dir.read(logName()), QByteArray());
    box.put(QStringLiteral("b"), true);
    QCOMPARE(dir.read(logName()), textFrame(QStringLiteral("b"), kTrueHex));
}

void BoxTest::watchSeesOnlyItsKeys()
{
    TempDir dir;
    BoxStore store(dir.path());
    Box &box = store.openBox(kBox);
    QList<BoxEvent> seen;
    QObject context;
    box.watch({ QStringLiteral("track") }, &context, [&](const BoxEvent &event) { seen.append(event); });

    box.put(QStringLiteral("other"), true);
    box.put(QStringLiteral("track"), QStringLiteral("staging"));
    box.remove(QStringLiteral("track"));
    box.put(QStringLiteral("track"), QStringLiteral("stable"));
    box.clear();

    QCOMPARE(seen.size(), 4);
    QCOMPARE(seen[0].value, BoxValue("staging"));
    QVERIFY(!seen[0].deleted);
    QVERIFY(seen[1].deleted);
    QCOMPARE(seen[2].value, BoxValue("stable"));
    QVERIFY(seen[3].deleted);
}

void BoxTest::failedAppendLeavesTheBoxAsItWas()
{
#ifdef Q_OS_LINUX
    TempDir dir;
    BoxStore store(dir.path());
    Box &box = store.openBox(kBox);
    box.put(QStringLiteral("a"), 1);
    const QByteArray logBefore = dir.read(logName());

    // A file-size limit just past the log makes the next append fail part way.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    limited.rlim_cur = rlim_t(logBefore.size() + 3);
    setrlimit(RLIMIT_FSIZE, &limited);
    bool threw = false;
    try {
        box.put(QStringLiteral("a"), 2);
    } catch (const BoxException &) {
        threw = true;
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    QVERIFY(threw);
    QCOMPARE(box.get(QStringLiteral("a")), BoxValue(1));
    QCOMPARE(box.deletedEntryCount(), 0);
    QCOMPARE(dir.read(logName()), logBefore);
    box.put(QStringLiteral("a"), 3);
    QCOMPARE(dir.read(logName()), logBefore + textFrame(QStringLiteral("a"), "010000000000000840"));
#else
    QSKIP("The append failure is provoked with a Linux file-size limit.");
#endif
}

QTEST_GUILESS_MAIN(BoxTest)
#include "tst_box.moc"
