/*
 * Checks the box storage against bytes built by hand, so reader and writer are each held to the
 * file layout and not merely to each other. A typical test writes a log file, opens it through a
 * BoxStore, looks at keys, values and warnings, and compares the file byte for byte afterwards.
 * Stores are often kept in an inner scope so that one is closed before the next opens the same
 * folder, because an open box holds a lock. The cases run from single values through damaged logs
 * and compaction to limits, locking, failed writes and large texts that stay in the file.
 */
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
using quorvalis::test::frameBytes;
using quorvalis::test::le32;
using quorvalis::test::TempDir;
using quorvalis::test::textFrame;
using quorvalis::test::textKey;

// Needed before a BoxValue can be a column in the data tables below and be fetched by QFETCH.
Q_DECLARE_METATYPE(quorvalis::BoxValue)

namespace {

const QString kBox = QStringLiteral("test_box");

// The compaction file has this name with a "c" appended, which several tests build by hand.
QString logName()
{
    return kBox + QLatin1String(BoxStore::kLogExtension);
}

// Value bytes (type byte and body) as the file holds them.
const char *const kTrueHex = "0301";
const char *const kFalseHex = "0300";
const char *const kFortyTwoHex = "010000000000004540"; // integer 42 as a double
// The double 1.0, which is what put() writes for the integer 1.
const char *const kOneHex = "01000000000000f03f";
// Type 12 is not in the table: what a newer writer might use.
const char *const kUnknownTypeHex = "0c00";

// The exact text of the two warnings. Skipping leaves the file alone, while recovering cuts it.
const char *const kSkipLine = "Skipping unreadable frames.";
const char *const kRecoverLine = "Recovering corrupted box.";

// The lines of the box's log category while it lives; others pass on.
class BoxLog
{
public:
    // Qt's message handler is a plain function pointer, so the live object is reached through
    // statics. They hold one list and one earlier handler, so only one BoxLog may exist at a time.
    BoxLog()
    {
        s_lines = &m_lines;
        s_previous = qInstallMessageHandler(&BoxLog::handle);
    }
    // The old handler goes back first, so no message can arrive for a list that is about to
    // vanish.
    ~BoxLog()
    {
        qInstallMessageHandler(s_previous);
        s_lines = nullptr;
    }
    // A copy would restore the handler a second time and leave s_lines pointing at the wrong
    // object.
    BoxLog(const BoxLog &) = delete;
    BoxLog &operator=(const BoxLog &) = delete;

    // Empties the list as it returns it, so each call gives only the lines since the last one and
    // a test can check its phases separately.
    QStringList take() { return std::exchange(m_lines, {}); }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (s_lines && qstrcmp(context.category, "quorvalis.storage.box") == 0)
            s_lines->append(message);
        else
            s_previous(type, context, message);
    }

    static inline QStringList *s_lines = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
    QStringList m_lines;
};

// Keeps the order of keys(), so comparing two results checks order and values together. Integer
// keys are left out, since keys() does not list them.
QList<std::pair<QString, BoxValue>> contentOf(const Box &box)
{
    QList<std::pair<QString, BoxValue>> out;
    for (const QString &key : box.keys())
        out.append({ key, box.get(key) });
    return out;
}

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
    void hostileLogOpens_data();
    void hostileLogOpens();
    void writerKeepsToWhatTheReaderReads_data();
    void writerKeepsToWhatTheReaderReads();
    void compactionKeepsUnreadableFrames_data();
    void compactionKeepsUnreadableFrames();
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
    void largeTextsAreReadBackFromTheLog();
    void largeTextChangedInTheFileIsNotGiven();
};

// Nine bytes are hashed, without the terminating NUL. The hand-built frames take their checksums
// from zlib, and this value ties the codec's own function to the same algorithm.
void BoxTest::crcIsTheIeeeChecksum()
{
    // The standard check value of CRC-32/ISO-HDLC.
    QCOMPARE(box_codec::crc32("123456789", 9), 0xCBF43926u);
}

// Each row name begins with the type byte in decimal, so "11 map" starts with 0b and "18 UTC date"
// with 12. Counts and numbers are little-endian.
void BoxTest::valueBytes_data()
{
    QTest::addColumn<BoxValue>("value");
    QTest::addColumn<QByteArray>("hex");

    QTest::addRow("0 null") << BoxValue() << QByteArray("00");
    QTest::addRow("1 integer") << BoxValue(42) << QByteArray(kFortyTwoHex);
    // Integers are stored as doubles. -3.0 is c008000000000000, which gives 00000000000008c0 with
    // the low byte first.
    QTest::addRow("1 negative integer") << BoxValue(qint64(-3)) << QByteArray("0100000000000008c0");
    QTest::addRow("2 real") << BoxValue(1.5) << QByteArray("02000000000000f83f");
    QTest::addRow("3 true") << BoxValue(true) << QByteArray(kTrueHex);
    QTest::addRow("3 false") << BoxValue(false) << QByteArray("0300");
    // The count is in UTF-8 bytes, not characters: "h" takes one and "é" two, so two characters
    // are counted as 3.
    QTest::addRow("4 text") << BoxValue(QStringLiteral("hé")) << QByteArray("040300000068c3a9");
    QTest::addRow("4 empty text") << BoxValue(QString()) << QByteArray("0400000000");
    // After the count of 2 the items follow as bare doubles, with no type byte of their own.
    QTest::addRow("6 integer list") << BoxValue(QList<qint64> { 1, 1700000000000 })
                                    << QByteArray("0602000000000000000000f03f00008056febc7842");
    QTest::addRow("6 empty integer list") << BoxValue(QList<qint64> {}) << QByteArray("0600000000");
    // Unlike the integer list, a map writes each key and each value as a complete value with its
    // own type byte. The count is in pairs, and the pairs keep their order.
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
        // The type is compared on its own, so a value cannot pass by coming back as another kind
        // that happens to compare equal.
        QCOMPARE(box.get(QStringLiteral("k")).type(), value.type());
    }
    // The writing half must start from an empty log, otherwise the file would hold two frames and
    // not just the one to compare.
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
    // The last frame lacks three of its four checksum bytes, though its key and value are
    // complete. It still has to go.
    dir.write(logName(), first + second + third.left(third.size() - 3));

    // Must stand before the store is opened. QTest also fails the test if the announced message
    // never comes, so this checks the warning too.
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
    // The third frame has a key and no value, which deletes "a". A cut after it must therefore
    // lose a key again.
    const QList<QByteArray> frames = {
        textFrame(QStringLiteral("a"), kTrueHex),
        textFrame(QStringLiteral("b"), "0405000000776f726c64"),
        quorvalis::test::frameBytes(quorvalis::test::textKey("a")),
        textFrame(QStringLiteral("c"), kFortyTwoHex),
    };
    // Entry i holds the keys left after i + 1 whole frames, hence the index wholeFrames - 1 below.
    const QList<QStringList> keysAfter = { { "a" }, { "a", "b" }, { "b" }, { "b", "c" } };
    const QByteArray log = frames.join();
    // Includes both ends: nothing at all and the complete log.
    for (qsizetype cut = 0; cut <= log.size(); ++cut) {
        qsizetype whole = 0;
        int wholeFrames = 0;
        // Finds the last frame boundary at or before the cut. The first two frames take 13 and 21
        // bytes, so a cut at 20 leaves one whole frame: the file must shrink to 13 bytes and the
        // keys be "a".
        while (wholeFrames < frames.size() && whole + frames[wholeFrames].size() <= cut)
            whole += frames[wholeFrames++].size();

        TempDir dir;
        dir.write(logName(), log.left(cut));
        // A cut exactly on a boundary leaves a valid shorter log, which must open without a
        // warning.
        if (whole != cut)
            QTest::ignoreMessage(QtWarningMsg, "Recovering corrupted box.");
        BoxStore store(dir.path());
        QCOMPARE(store.openBox(kBox).keys(), wholeFrames == 0 ? QStringList() : keysAfter[wholeFrames - 1]);
        QCOMPARE(QFileInfo(dir.filePath(logName())).size(), whole);
    }
}

void BoxTest::hostileLogOpens_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QStringList>("keys");
    // The log file after opening.
    QTest::addColumn<QByteArray>("kept");
    QTest::addColumn<QStringList>("lines");

    const QByteArray a = textFrame(QStringLiteral("a"), kTrueHex);
    const QByteArray c = textFrame(QStringLiteral("c"), kFortyTwoHex);
    const QStringList readKeys = { "a", "c" };
    const QStringList skip = { kSkipLine };
    const QStringList recover = { kRecoverLine };

    // Whole frames with a matching checksum that cannot be read: skipped, and
    // every frame after them is still applied.
    const auto skipped = [&](const char *name, const QByteArray &middle) {
        // The unreadable frame sits between two good ones. Both must be read, the file must stay
        // as it was, and one line must be logged.
        QTest::addRow("%s", name) << a + middle + c << readKeys << a + middle + c << skip;
    };
    const auto b = [](const QByteArray &valueHex) { return textFrame(QStringLiteral("b"), valueHex); };
    skipped("unknown value type", b(kUnknownTypeHex));
    skipped("unknown value type 255", b("ff"));
    // The key bytes are 02 01 62: the length and the letter would suit a text key, but the type
    // byte 02 is not one that can be read.
    skipped("unknown key type", frameBytes(QByteArray::fromHex("020162"), QByteArray::fromHex(kTrueHex)));
    // The key claims 255 bytes and the frame holds a single one.
    skipped("text key longer than the frame", frameBytes(QByteArray::fromHex("01ff62"), {}));
    // The count is 2^32-1 with one byte behind it, so it has to be measured against what the frame
    // has left before anything is read or reserved.
    skipped("text byte count past the frame", b("04ffffffff41"));
    skipped("byte list count past the frame", b("05ffffff7f00"));
    // At 8 bytes an item this asks for almost 32 GiB, and the product no longer fits in 32 bits,
    // so a check done in that width would work with a wrong size.
    skipped("integer list of 2^32-1 items", b("06ffffffff"));
    // Five pairs are announced, but the two null bytes make up only one.
    skipped("map count past the frame", b("0b050000000000"));
    skipped("text list item longer than the frame", b("0901000000ffffff7f41"));
    skipped("boolean without its byte", b("03"));
    // A complete boolean is followed by one extra byte. A value has to use up its frame exactly,
    // or the frame counts as unreadable.
    skipped("bytes left over after the value", b("030100"));
    skipped("nesting one level past the depth cap", b(quorvalis::test::nestedListsHex(box_codec::kMaxValueDepth + 1)));
    // Half a megabyte of nested lists. A reader that calls itself for each level has to stop at
    // the cap, as it would otherwise use up its stack.
    skipped("nesting 100000 levels deep", b(quorvalis::test::nestedListsHex(100000)));
    // A null takes one byte, so this passes the item cap in a frame whose counts are all truthful.
    skipped("more items than the item cap",
        b("0a" + quorvalis::test::le32(quint32(box_codec::kMaxValueItems + 1)).toHex()
            + QByteArray("00").repeated(box_codec::kMaxValueItems + 1)));
    {
        // A byte list the layout allows, in a frame one byte above the size cap.
        const qsizetype bytes = box_codec::kMaxFrameBytes - 15;
        // Length 4, key 3, type and count 5, checksum 4: 16 bytes around the data. With the cap
        // minus 15 bytes of data the frame is the cap plus one.
        skipped("frame above the size cap",
            frameBytes(textKey("b"),
                QByteArray::fromHex("05") + quorvalis::test::le32(quint32(bytes)) + QByteArray(bytes, 'x')));
    }
    // A writer that declared a length covering the next frame and wrote its
    // checksum there: one whole frame with bytes left over.
    const QByteArray swallowing = frameBytes(textKey("b"), QByteArray::fromHex(kTrueHex) + c);
    // The bytes of "c" lie inside the frame of "b", so "c" is no frame of its own and only "a" is
    // read. The checksum matches, so the file is not cut.
    QTest::addRow("checksum-valid length swallowing the next frame")
        << a + swallowing << QStringList { "a" } << a + swallowing << skip;
    const QByteArray twoUnreadable = a + b(kUnknownTypeHex) + b("04ffffffff41") + c;
    QTest::addRow("two unreadable frames, one line") << twoUnreadable << readKeys << twoUnreadable << skip;

    // The counterpart of the row with one level more: exactly at the cap the value is read and
    // nothing is logged.
    QTest::addRow("nesting at the depth cap")
        << a + b(quorvalis::test::nestedListsHex(box_codec::kMaxValueDepth)) + c << QStringList { "a", "b", "c" }
        << a + b(quorvalis::test::nestedListsHex(box_codec::kMaxValueDepth)) + c << QStringList();

    // Frames that are not whole: the log is cut where they begin.
    const auto cut = [&](const char *name, const QByteArray &middle) {
        // The intact frame "c" is lost as well. A frame is found only through the length of the
        // one before it, so nothing behind a damaged frame can be located.
        QTest::addRow("%s", name) << a + middle + c << QStringList { "a" } << a << recover;
    };
    QByteArray flipped = textFrame(QStringLiteral("b"), kFortyTwoHex);
    flipped[flipped.size() - 6] = char(flipped[flipped.size() - 6] ^ 0x10); // inside the value
    cut("checksum mismatch in the middle", flipped);
    QByteArray flippedUnknown = b(kUnknownTypeHex);
    // The checksum is judged before the type. Damage to a frame of unknown type must cut the log,
    // not pass as a frame to skip.
    flippedUnknown[flippedUnknown.size() - 1] = char(flippedUnknown[flippedUnknown.size() - 1] ^ 0x01);
    cut("checksum mismatch on a frame of unknown type", flippedUnknown);
    const QByteArray plain = b(kTrueHex);
    // A length of 11 for a 13-byte frame makes the reader take its checksum from the wrong four
    // bytes.
    cut("length field 2 short", quorvalis::test::withLengthField(plain, quint32(plain.size() - 2)));
    // 13 + 20 = 33 bytes reach exactly to the end of the log. The last four are the checksum of
    // "c" alone and do not fit the longer stretch.
    cut("length field covering the next frame",
        quorvalis::test::withLengthField(plain, quint32(plain.size() + c.size())));
    cut("length field 2^32-1", quorvalis::test::withLengthField(plain, 0xFFFFFFFFu));
    // Length and checksum alone take 8 bytes, so 7 cannot describe a frame.
    cut("length field 7", quorvalis::test::withLengthField(plain, 7));
    // A length of 0 must end the reading, because stepping on by it would never move forward.
    cut("length field 0", quorvalis::test::withLengthField(plain, 0));

    const QByteArray unknown = b(kUnknownTypeHex);
    QTest::addRow("torn last frame of unknown type")
        << a + unknown.left(unknown.size() - 1) << QStringList { "a" } << a << recover;
    // Three bytes are fewer than the length field itself, so not even that may be read from them.
    QTest::addRow("three bytes after the last frame")
        << a + QByteArray("\x10\0\0", 3) << QStringList { "a" } << a << recover;
    // Both treatments in one log: the unreadable frame stays, the torn one behind it is cut off,
    // and the lines come in that order.
    QTest::addRow("unreadable frame before a torn tail") << a + unknown + c.left(c.size() - 4) << QStringList { "a" }
                                                         << a + unknown << QStringList { kSkipLine, kRecoverLine };
}

// Only a frame that is not whole cuts the log; a whole one that cannot be
// read (a newer writer's, say) is skipped and the frames after it count.
void BoxTest::hostileLogOpens()
{
    QFETCH(QByteArray, log);
    QFETCH(QStringList, keys);
    QFETCH(QByteArray, kept);
    QFETCH(QStringList, lines);

    TempDir dir;
    dir.write(logName(), log);
    // Has to exist before the box is opened, since the warnings are given during opening.
    BoxLog boxLog;
    BoxStore store(dir.path());
    Box &box = store.openBox(kBox);
    QCOMPARE(box.keys(), keys);
    if (keys.contains("c"))
        QCOMPARE(box.get(QStringLiteral("c")), BoxValue(42));
    QCOMPARE(boxLog.take(), lines);
    // Compared whole, not printed: one row holds 64 MiB.
    const QByteArray after = dir.read(logName());
    QCOMPARE(after.size(), kept.size());
    QVERIFY(after == kept);

    // Writing goes on after what was kept.
    box.put(QStringLiteral("d"), true);
    // The new frame must follow directly on the kept bytes. A write position off by even one would
    // leave a gap or overwrite the last frame.
    QVERIFY(dir.read(logName()) == kept + textFrame(QStringLiteral("d"), kTrueHex));
}

void BoxTest::writerKeepsToWhatTheReaderReads_data()
{
    QTest::addColumn<BoxValue>("value");
    QTest::addColumn<bool>("accepted");

    // Builds the same shape as nestedListsHex: the given number of one-item lists around a null.
    const auto nested = [](int levels) {
        BoxValue value;
        for (int i = 0; i < levels; ++i)
            value = BoxValue(BoxList { value });
        return value;
    };
    QTest::addRow("nesting at the depth cap") << nested(box_codec::kMaxValueDepth) << true;
    QTest::addRow("nesting past the depth cap") << nested(box_codec::kMaxValueDepth + 1) << false;
    QTest::addRow("items at the item cap") << BoxValue(BoxList(size_t(box_codec::kMaxValueItems))) << true;
    // Neither part exceeds the cap by itself, but half the cap plus half the cap and one does. The
    // cap therefore applies to the value as a whole, nested parts included.
    QTest::addRow("map entries past the item cap")
        << BoxValue(BoxList { BoxValue(BoxList(size_t(box_codec::kMaxValueItems) / 2)),
               BoxValue(BoxMap(size_t(box_codec::kMaxValueItems) / 2 + 1)) })
        << false;
    QTest::addRow("text list past the item cap")
        << BoxValue(QStringList(box_codec::kMaxValueItems + 1, QString())) << false;
    // length, key "k" (3), type and count (5), checksum: 16 bytes around the data.
    QTest::addRow("frame one byte past the size cap")
        << BoxValue(QByteArray(box_codec::kMaxFrameBytes - 15, 'x')) << false;
}

// What the writer accepts reads back after a reopen; what it refuses would
// have been skipped as unreadable, and leaves the box as it was.
void BoxTest::writerKeepsToWhatTheReaderReads()
{
    QFETCH(BoxValue, value);
    QFETCH(bool, accepted);

    TempDir dir;
    {
        BoxStore store(dir.path());
        Box &box = store.openBox(kBox);
        box.put(QStringLiteral("before"), true);
        // A refused value must leave no trace: no key in the box and no bytes in the file behind
        // the frame written earlier.
        if (!accepted) {
            QVERIFY_THROWS_EXCEPTION(BoxException, box.put(QStringLiteral("k"), value));
            QVERIFY(!box.containsKey(QStringLiteral("k")));
            QCOMPARE(dir.read(logName()), textFrame(QStringLiteral("before"), kTrueHex));
            return;
        }
        box.put(QStringLiteral("k"), value);
    }
    // Created after the first store has closed, so it catches only what the reopening says, which
    // must be nothing.
    BoxLog boxLog;
    BoxStore store(dir.path());
    QVERIFY(store.openBox(kBox).get(QStringLiteral("k")) == value);
    QCOMPARE(boxLog.take(), QStringList());
}

void BoxTest::compactionKeepsUnreadableFrames_data()
{
    QTest::addColumn<QByteArray>("log");
    // What the box is told before the compaction: "", "put b" or "remove b".
    QTest::addColumn<QString>("change");
    QTest::addColumn<QByteArray>("compacted");
    QTest::addColumn<bool>("stillSkipped");

    // a1 then a2 gives the compaction something to drop.
    const QByteArray a1 = textFrame(QStringLiteral("a"), kTrueHex);
    const QByteArray a2 = textFrame(QStringLiteral("a"), kFalseHex);
    const QByteArray unknownB = textFrame(QStringLiteral("b"), kUnknownTypeHex);
    const QByteArray otherUnknownB = textFrame(QStringLiteral("b"), "0d00");
    const QByteArray bTrue = textFrame(QStringLiteral("b"), kTrueHex);
    const QByteArray bOne = textFrame(QStringLiteral("b"), kOneHex);
    const QByteArray keyless = frameBytes(QByteArray::fromHex("020162"), QByteArray::fromHex(kTrueHex));
    // An integer key is the type byte 00 and four little-endian bytes, here 7.
    const QByteArray intKeyUnknown
        = frameBytes(QByteArray::fromHex("0007000000"), QByteArray::fromHex(kUnknownTypeHex));

    // The surviving frames keep the order they had in the log; the expected bytes of the other
    // rows follow from this too.
    QTest::addRow("kept when nothing replaces its key") << a1 + unknownB + a2 << QString() << unknownB + a2 << true;
    QTest::addRow("dropped by a later put") << a1 + unknownB + a2 << "put b" << a2 + bOne << false;
    QTest::addRow("dropped by a later remove") << a1 + unknownB + a2 << "remove b" << a2 << false;
    // The replacement need not be made through the open box: a later readable frame for the same
    // key in the file counts just as much.
    QTest::addRow("dropped by a later frame of the log")
        << a1 + unknownB + bTrue + a2 << QString() << bTrue + a2 << false;
    QTest::addRow("only the latest of its key kept")
        << a1 + unknownB + otherUnknownB + a2 << QString() << otherUnknownB + a2 << true;
    // This version reads the older value; a newer one still finds its frame last.
    QTest::addRow("kept behind an older readable value of its key")
        << bTrue + unknownB + a1 + a2 << QString() << bTrue + unknownB + a2 << true;
    // The key bytes contain the letter b, but their type is unknown, so the frame is not taken for
    // key "b" and putting "b" does not remove it.
    QTest::addRow("unreadable key kept verbatim") << a1 + keyless + a2 << "put b" << keyless + a2 + bOne << true;
    QTest::addRow("integer key kept") << intKeyUnknown + a1 + a2 << QString() << intKeyUnknown + a2 << true;
}

void BoxTest::compactionKeepsUnreadableFrames()
{
    QFETCH(QByteArray, log);
    QFETCH(QString, change);
    QFETCH(QByteArray, compacted);
    QFETCH(bool, stillSkipped);

    TempDir dir;
    dir.write(logName(), log);
    BoxLog boxLog;
    QList<std::pair<QString, BoxValue>> content;
    {
        BoxStore store(dir.path());
        Box &box = store.openBox(kBox);
        if (change == "put b")
            box.put(QStringLiteral("b"), 1);
        else if (change == "remove b")
            box.remove(QStringLiteral("b"));
        box.compact();
        // A kept unreadable frame does not count as deleted, otherwise the number could not return
        // to zero here.
        QCOMPARE(box.deletedEntryCount(), 0);
        // Kept for comparison with the reopened box, which shows that the values in memory and
        // those in the compacted file agree.
        content = contentOf(box);
        QCOMPARE(dir.read(logName()).toHex(), compacted.toHex());
        // Offsets follow the new layout.
        box.put(QStringLiteral("z"), true);
    }
    // The one line comes from opening; the change and the compaction add none.
    QCOMPARE(boxLog.take(), QStringList { kSkipLine });

    BoxStore store(dir.path());
    Box &box = store.openBox(kBox);
    QCOMPARE(dir.read(logName()).toHex(), (compacted + textFrame(QStringLiteral("z"), kTrueHex)).toHex());
    // Takes back the key added after the compaction, so that the content can equal the saved one
    // again.
    box.remove(QStringLiteral("z"));
    QVERIFY(contentOf(box) == content);
    // The skip line returns only if the compacted log still holds an unreadable frame.
    QCOMPARE(boxLog.take(), stillSkipped ? QStringList { kSkipLine } : QStringList());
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
    // Removing a key appends a second frame and leaves the first where it is.
    QCOMPARE(dir.read(logName()),
        textFrame(QStringLiteral("only"), kTrueHex) + quorvalis::test::frameBytes(quorvalis::test::textKey("only")));
    BoxStore store(dir.path());
    Box &box = store.openBox(kBox);
    QCOMPARE(box.length(), 0);
    // The number is worked out again from the log on opening. The removed key counts once,
    // although the file holds two frames for it.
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
    // Sixty replaced entries do not set off a compaction yet; the sixty-first below does.
    QCOMPARE(box.deletedEntryCount(), 60);
    const QByteArray keptFrame = textFrame(QStringLiteral("b"), QByteArray("0404000000") + QByteArray("kept").toHex());
    // 61 frames for "a", values 0 to 60, of 20 bytes each, since integers are all stored as
    // doubles of one size. With the 20 bytes for "b" that makes 1240, so nothing has been dropped.
    QCOMPARE(QFileInfo(dir.filePath(logName())).size(), 61 * textFrame("a", kFortyTwoHex).size() + keptFrame.size());

    box.put(QStringLiteral("a"), 61);
    QCOMPARE(box.deletedEntryCount(), 0);
    // "b" now comes first although "a" was written first: the live frame of "a" is the newest one
    // in the log.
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
        // This and the replacement below leave two dead entries, far from the number that compacts
        // by itself, so the explicit call does the work.
        box.remove(QStringLiteral("k3"));
        box.put(QStringLiteral("k5"), QStringLiteral("small"));
        box.compact();
        QCOMPARE(box.deletedEntryCount(), 0);
    }
    BoxStore store(dir.path());
    Box &box = store.openBox(kBox);
    // Ten keys less the removed one; the replacement does not change the number.
    QCOMPARE(box.length(), 9);
    QVERIFY(!box.containsKey(QStringLiteral("k3")));
    QCOMPARE(box.get(QStringLiteral("k5")), BoxValue("small"));
    // The ten large values differ only in their last character, so this shows that the copy ended
    // at the right place and under the right key.
    QCOMPARE(box.get(QStringLiteral("k9")).asText()->right(1), QStringLiteral("9"));
    QCOMPARE(box.deletedEntryCount(), 0);
}

void BoxTest::compactionOfAnUnreadableFrameFails()
{
    TempDir dir;
    BoxStore store(dir.path());
    Box &box = store.openBox(kBox);
    // Three frames of 13 bytes. The third replaces the first, so the count of deleted entries is
    // 1.
    box.put(QStringLiteral("a"), true);
    box.put(QStringLiteral("b"), true);
    box.put(QStringLiteral("a"), false);
    // The log loses its end behind the box's back.
    QVERIFY(QFile::resize(dir.filePath(logName()), textFrame(QStringLiteral("a"), kTrueHex).size() + 5));

    try {
        // The file was cut to 13 + 5 = 18 bytes, in the middle of the live frame of "b", so the
        // copy runs into the end of the file.
        box.compact();
        QFAIL("the compaction succeeded");
    } catch (const BoxException &e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Could not compact box: Unexpected EOF."));
    }
    // The half-written copy stays on disk. The box keeps its values and its count as before the
    // attempt.
    QVERIFY(QFile::exists(dir.filePath(logName() + "c")));
    QCOMPARE(box.get(QStringLiteral("a")), BoxValue(false));
    QCOMPARE(box.deletedEntryCount(), 1);
}

void BoxTest::leftoverCompactionFileIsDeleted()
{
    TempDir dir;
    const QByteArray log = textFrame(QStringLiteral("a"), kTrueHex);
    dir.write(logName(), log);
    // Holds a key the log does not have, so it would show in keys() if this file were read or
    // preferred. While a log exists, the log wins.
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
    // With no log beside it, the compacted file is the only copy of the data. It must be renamed
    // and not deleted as a leftover.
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
    // The length of a text key is stored in one byte, so 255 is the most it can express.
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
    // The valid entry comes first in the list. It must not be stored either, so all keys have to
    // be checked before the first one is written.
    QVERIFY_THROWS_EXCEPTION(BoxException, box.putAll({ { QStringLiteral("fine"), true }, { key, true } }));
    // Nothing of either write reached the box or its file.
    QVERIFY(!box.containsKey(key));
    QVERIFY(!box.containsKey(QStringLiteral("fine")));
    // For the two-byte row this is the longest key that would fit, 127 * 2 = 254 bytes, so a key
    // that was quietly shortened would be found here.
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
        // The entry counts towards the length, yet keys() lists text keys alone and stays empty.
        QCOMPARE(box.length(), 1);
        QVERIFY(box.keys().isEmpty());
        box.put(QStringLiteral("a"), true);
        box.put(QStringLiteral("a"), false);
        box.compact();
    }
    // The integer-keyed frame survives the compaction unchanged, while the replaced frame of "a"
    // is gone.
    QCOMPARE(dir.read(logName()), intKeyFrame + textFrame(QStringLiteral("a"), "0300"));
}

void BoxTest::openingAnOpenBoxGivesTheSameBox()
{
    TempDir dir;
    BoxStore store(dir.path());
    Box &first = store.openBox(kBox);
    // Box names are compared without regard to case, so the upper-case name finds the box that is
    // already open.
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
    // The lock works between two stores in one process as well, not just between processes.
    QVERIFY_THROWS_EXCEPTION(BoxException, other.openBox(kBox));
    // The failed opening leaves no half-open box registered in the second store.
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
    // The write position must go back to the start with the file. If it stayed behind the old
    // frames, this frame would follow a gap.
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

    // One event each for put, remove, put and clear. The put of "other" gives none, and clear()
    // reports the watched key it takes away as deleted.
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
    // The signal is ignored because by default it ends the process; ignored, it lets the write
    // fail with an error. Three bytes of the next frame still fit, so the append stops inside its
    // length field.
    limited.rlim_cur = rlim_t(logBefore.size() + 3);
    setrlimit(RLIMIT_FSIZE, &limited);
    bool threw = false;
    try {
        box.put(QStringLiteral("a"), 2);
    } catch (const BoxException &) {
        threw = true;
    }
    // Restored before the first check, because a failed QVERIFY leaves the function at once and
    // the limit would then stay in force for the rest of the program.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    QVERIFY(threw);
    QCOMPARE(box.get(QStringLiteral("a")), BoxValue(1));
    QCOMPARE(box.deletedEntryCount(), 0);
    // The three bytes that did get written must have been taken off again, or the next frame would
    // stand behind a fragment and be lost on opening.
    QCOMPARE(dir.read(logName()), logBefore);
    box.put(QStringLiteral("a"), 3);
    QCOMPARE(dir.read(logName()), logBefore + textFrame(QStringLiteral("a"), "010000000000000840"));
#else
    QSKIP("The append failure is provoked with a Linux file-size limit.");
#endif
}

// A cached document's text stays in the log and is read from it when asked
// for: one an earlier version wrote, one written now, after replacement,
// compaction and reopening; the bytes in the file are the format's own.
void BoxTest::largeTextsAreReadBackFromTheLog()
{
    // Not ASCII, so the read back decodes UTF-8.
    const QString big = QString(Box::kLogOnlyTextBytes / 2, QChar(0x00e9)) + QStringLiteral("end");
    // Half as many characters as the limit, at two bytes each, plus "end": the text is over the
    // limit only when its UTF-8 bytes are counted.
    const QByteArray utf8 = big.toUtf8();
    const QByteArray earlier
        = frameBytes(textKey(QStringLiteral("doc")), QByteArray(1, '\x04') + le32(utf8.size()) + utf8);
    TempDir dir;
    dir.write(logName(), earlier + textFrame(QStringLiteral("small"), kTrueHex));
    {
        BoxStore store(dir.path());
        Box &box = store.openBox(kBox);
        QCOMPARE(box.get(QStringLiteral("doc")), BoxValue(big));
        QCOMPARE(box.get(QStringLiteral("small")), BoxValue(true));
        box.put(QStringLiteral("doc2"), big + QStringLiteral("2"));
        QCOMPARE(box.load(QStringLiteral("doc2")), BoxValue(big + QStringLiteral("2")));
        // Both move in the file.
        box.remove(QStringLiteral("small"));
        // The old frame of "doc" and the removed "small" stood at the front of the log. Compaction
        // drops them, so the texts must then be read from new positions.
        box.put(QStringLiteral("doc"), big + QStringLiteral("1"));
        box.compact();
        QCOMPARE(box.get(QStringLiteral("doc")), BoxValue(big + QStringLiteral("1")));
        QCOMPARE(box.get(QStringLiteral("doc2")), BoxValue(big + QStringLiteral("2")));
    }
    {
        BoxStore store(dir.path());
        Box &box = store.openBox(kBox);
        // "doc2" was written before the new "doc", yet "doc" is listed first, so keys() does not
        // follow the order of the frames in the file.
        QCOMPARE(box.keys(), (QStringList { "doc", "doc2" }));
        QCOMPARE(box.get(QStringLiteral("doc")), BoxValue(big + QStringLiteral("1")));
        QCOMPARE(box.get(QStringLiteral("doc2")), BoxValue(big + QStringLiteral("2")));
    }
    QFile::remove(dir.filePath(logName()));
    {
        BoxStore store(dir.path());
        store.openBox(kBox).put(QStringLiteral("doc"), big);
    }
    // The same text written now gives exactly the bytes built by hand above, so keeping it in the
    // file needs no format of its own.
    QCOMPARE(dir.read(logName()), earlier);
}

void BoxTest::largeTextChangedInTheFileIsNotGiven()
{
    TempDir dir;
    BoxStore store(dir.path());
    Box &box = store.openBox(kBox);
    box.put(QStringLiteral("doc"), QString(Box::kLogOnlyTextBytes, QLatin1Char('x')));
    // Another program writes into the text after the box has read the log.
    QFile log(dir.filePath(logName()));
    QVERIFY(log.open(QIODevice::ReadWrite));
    // The text begins after 4 + 5 + 5 = 14 bytes of length, key, type and count. The new byte
    // replaces one within it, so the length still fits and the checksum alone gives the change
    // away.
    QVERIFY(log.seek(100));
    QCOMPARE(log.write("y"), 1);
    log.close();
    QTest::ignoreMessage(QtWarningMsg, "Cannot read doc from box test_box: the frame changed.");
    // get() logs a warning and returns the given default when the text cannot be read back, while
    // load() throws. Callers that must tell damage from absence need load().
    QCOMPARE(box.get(QStringLiteral("doc"), BoxValue("none")), BoxValue("none"));
    QVERIFY_THROWS_EXCEPTION(BoxException, box.load(QStringLiteral("doc")));
}

QTEST_GUILESS_MAIN(BoxTest)
#include "tst_box.moc"
