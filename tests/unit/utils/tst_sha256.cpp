/*
 * Checks a SHA-256 hasher and its file helper against known digests and against each other. Each
 * input is hashed once in one call and once in uneven pieces, which must agree. The file test then
 * compares the helper with the in-memory hash and expects no value where nothing can be read.
 */
#include "core/utils/sha256.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QTest>

using namespace quorvalis;

class TestSha256 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Known digests, with the input fed in pieces that cross every boundary
    // of the 64-byte block.
    void knownDigests_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("digest");
        QTest::addRow("empty") << QByteArray()
                               << QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
        QTest::addRow("abc") << QByteArray("abc")
                             << QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
        // At 56 bytes the text fits one block, but the padding byte and 8-byte length make 65,
        // which forces a second.
        QTest::addRow("two blocks") << QByteArray("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")
                                    << QByteArray("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
        QTest::addRow("a million a") << QByteArray(1'000'000, 'a')
                                     << QByteArray("cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    }
    void knownDigests()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, digest);
        QCOMPARE(Sha256::hash(input).toHex(), digest);
        Sha256 hasher;
        // Pieces grow 1, 4, 13, 40, 121, 364, then wrap to 93; the + 1 keeps the step above zero,
        // so the loop ends.
        for (qsizetype at = 0, step = 1; at < input.size(); at += step, step = step * 3 % 1000 + 1)
            hasher.addData(QByteArrayView(input).sliced(at, std::min(step, input.size() - at)));
        QCOMPARE(hasher.result().toHex(), digest);
        // A finished hasher starts over.
        hasher.addData(QByteArrayView("abc"));
        QCOMPARE(
            hasher.result().toHex(), QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    }

    void fileOfSeveralReadBlocks()
    {
        test::TempDir temp;
        QByteArray bytes(3 * 1024 * 1024 + 7, Qt::Uninitialized);
        // The pattern repeats every 251 bytes, an odd prime, so swapped power-of-two blocks would
        // change the digest.
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 7919 % 251);
        temp.write("bundle.bin", bytes);
        QCOMPARE(sha256HexOfFile(temp.filePath("bundle.bin")),
            std::optional(QString::fromLatin1(Sha256::hash(bytes).toHex())));
        QCOMPARE(sha256HexOfFile(temp.filePath("missing.bin")), std::nullopt);
        // The folder must exist, or this would only repeat the missing-file case.
        QVERIFY(QDir().mkpath(temp.filePath("folder")));
        QCOMPARE(sha256HexOfFile(temp.filePath("folder")), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestSha256)
#include "tst_sha256.moc"
