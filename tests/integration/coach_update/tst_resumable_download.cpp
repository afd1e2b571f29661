// The bundle download against a misbehaving loopback server. After every
// refusal the file on disk is either gone or a true prefix of the object, and
// a later call completes exactly the object's bytes.

#include "core/services/coach/delivery/resumable_download.h"
#include "support/loopback_http_server.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;
using namespace std::chrono_literals;

namespace {

// The size is a multiple of 4, which makeObject needs, and 307200 is spelled out in the messages
// that refusals and incompleteBodyKeepsThePartial expect, so a change here must be made there too.
constexpr qint64 kSize = 300 * 1024;

// The same seed gives the same bytes on every run, and the pseudo-random content means that a body
// spliced at the wrong offset will not compare equal to the object.
QByteArray makeObject(quint32 seed)
{
    // The buffer may start uninitialised because fillRange writes 76800 words of 4 bytes, exactly
    // the 307200 bytes allocated. A size not divisible by 4 would leave the tail undefined.
    QByteArray bytes(kSize, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), kSize / 4);
    return bytes;
}

// The last chunk holds the remainder: 307200 bytes at 16384 each give 18 full chunks and one of
// 12288. Empty input gives an empty list, which is a response without a body.
QList<QByteArray> chunksOf(const QByteArray &bytes, qint64 size = 16 * 1024)
{
    QList<QByteArray> chunks;
    for (qint64 i = 0; i < bytes.size(); i += size)
        chunks << bytes.mid(i, size);
    return chunks;
}

// A negative result means that the request has no usable Range, and the responders branch on that.
// For "bytes=1000-" the dash is at index 10, so mid(6, 4) yields 1000. The end of the range is
// ignored.
qint64 rangeStart(const RecordedRequest &request)
{
    const QByteArray range = request.header("Range");
    if (!range.startsWith("bytes="))
        return -1;
    return range.mid(6, range.indexOf('-') - 6).toLongLong();
}

// A well-behaved host: strong ETag, Range honoured while If-Range matches.
ScriptedResponse honest(const RecordedRequest &request, const QByteArray &object, const QByteArray &etag)
{
    const qint64 start = rangeStart(request);
    const QByteArray ifRange = request.header("If-Range");
    // A Range without If-Range is still honoured, which the weak-ETag resume depends on. When
    // If-Range names another tag, the whole object goes out with 200, so the client cannot join
    // parts of two versions.
    if (start < 0 || (!ifRange.isEmpty() && ifRange != etag)) {
        ScriptedResponse full;
        full.status = 200;
        full.chunks = chunksOf(object);
        return full.withHeader("ETag", etag);
    }
    // A start equal to the size is already out of range, since the last valid offset is size - 1.
    if (start >= object.size())
        return ScriptedResponse::text(416, "");
    ScriptedResponse part;
    part.status = 206;
    part.chunks = chunksOf(object.mid(start));
    part.withHeader("ETag", etag);
    // The end offset is inclusive: a start of 1000 gives "bytes 1000-307199/307200".
    return part.withHeader("Content-Range",
        "bytes " + QByteArray::number(start) + '-' + QByteArray::number(object.size() - 1) + '/'
            + QByteArray::number(object.size()));
}

// One scripted origin with a single route. Object, tag and responder are read anew for each
// request, so a test can change them between downloads without registering the route again. The
// route captures this, so a Host must stay where it was constructed.
struct Host
{
    LoopbackHttpServer server;
    QByteArray object = makeObject(7);
    QByteArray etag = "\"e1\"";
    LoopbackHttpServer::Responder misbehave; // answers instead while set

    Host()
    {
        server.listen();
        server.setRoute("GET", "/bundle.zip", [this](const RecordedRequest &request) {
            return misbehave ? misbehave(request) : honest(request, object, etag);
        });
    }
    QString url() const { return server.url("/bundle.zip").toString(); }
};

// One download destination with its own network manager. File, side file and recorded progress
// persist between calls on the same Client, which is how a test interrupts one download and lets
// the next one resume it.
struct Client
{
    TempDir temp;
    // Members are initialised in declaration order, so temp has to stay above file.
    QString file = temp.filePath("dl/coach_staging.enc");
    QNetworkAccessManager network;
    // The limits are short so that the timeout tests finish quickly. The interruption test expects
    // the 400 ms back, both as the exception's duration and in its text, so the two must change
    // together.
    DownloadLimits limits { 60s, 2s, 400ms, 1s };
    // Pairs of received and total bytes, appended by each callback and not cleared between calls.
    // first() therefore belongs to the first download of this Client and last() to the latest.
    QList<QPair<qint64, qint64>> progress;

    qint64 download(const Host &host, std::optional<qint64> expected = kSize, bool resume = true,
        std::optional<QString> sha256 = std::nullopt)
    {
        return downloadFrom(host.url(), expected, resume, sha256);
    }
    // Each call builds a new downloader, so a resume can draw only on the partial file and its
    // ETag side file, not on state kept in the object. It also means that changes to limits take
    // effect on the next call.
    qint64 downloadFrom(const QString &url, std::optional<qint64> expected = kSize, bool resume = true,
        std::optional<QString> sha256 = std::nullopt)
    {
        ResumableDownloader downloader(network, Clock::system(), limits);
        return test::waitFor(downloader.downloadToFile(
            file, expected,
            [this](qint64 received, qint64 total) {
                progress.append({ received, total });
            },
            url, resume, sha256));
    }
    // A missing file and an empty one both read as an empty array. Since every array starts with
    // an empty one, the startsWith checks in the tests accept a deleted file as well as a true
    // prefix.
    QByteArray onDisk() const
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QByteArray storedEtag() const
    {
        QFile f(ResumableDownloader::etagFileFor(file));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Recreates what an interrupted earlier run leaves behind. An empty tag writes no side file,
    // so the partial then has no stored ETag.
    void plantPartial(const QByteArray &bytes, const QByteArray &etag)
    {
        temp.write("dl/coach_staging.enc", bytes);
        if (!etag.isEmpty())
            temp.write("dl/coach_staging.enc.etag", etag);
    }
};

// Returns the message of the expected exception, or an empty string when the call went through. An
// exception of another type is not caught here and fails the test, so the template argument is
// part of what is checked.
template<typename Error>
QString failureOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const Error &e) {
        return QString::fromStdString(e.what());
    }
    return QString();
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data, one run per row. The tests that download build their own Host and Client, so no
// file, tag or request log carries over from one row to the next.
class TestResumableDownload : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void contentRange_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<qint64>("total"); // -2: no value, -1: "*"
        QTest::addRow("blanks around") << "  bytes 0-9/10 " << 0ll << 9ll << 10ll;
        QTest::addRow("unknown total") << "bytes 100-199/*" << 100ll << 199ll << -1ll;
        QTest::addRow("end below start") << "bytes 5-4/10" << 0ll << 0ll << -2ll;
        // The end offset is inclusive, so a total of 10 allows 9 at most.
        QTest::addRow("total not past end") << "bytes 0-10/10" << 0ll << 0ll << -2ll;
        QTest::addRow("capital unit") << "Bytes 0-9/10" << 0ll << 0ll << -2ll;
        QTest::addRow("equals sign") << "bytes=0-9/10" << 0ll << 0ll << -2ll;
        // The numbers exceed the largest qint64, 9223372036854775807. The header has to be
        // rejected as a whole, not wrapped or clamped into a plausible range.
        QTest::addRow("beyond 64 bits") << "bytes 0-99999999999999999999/99999999999999999999" << 0ll << 0ll << -2ll;
        QTest::addRow("trailing newline") << "bytes 0-9/10\n" << 0ll << 9ll << 10ll;
    }
    void contentRange()
    {
        QFETCH(QString, header);
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        QFETCH(qint64, total);
        const auto range = ContentRange::parse(header);
        // The sentinel -2 stands for a header that must be rejected, so start and end are not
        // compared in those rows. An unknown total is a valid result and is mapped to -1 below.
        QCOMPARE(range.has_value(), total != -2);
        if (range) {
            QCOMPARE(range->start, start);
            QCOMPARE(range->end, end);
            QCOMPARE(range->total.value_or(-1), total);
        }
        QVERIFY(!ContentRange::parse(std::nullopt));
    }

    // Blanks before the tag are skipped, but the W is case-sensitive: a lower-case w/ does not
    // count as weak.
    void weakEtag()
    {
        QVERIFY(isWeakEtag("W/\"e1\""));
        QVERIFY(isWeakEtag("  W/\"e1\""));
        QVERIFY(!isWeakEtag("w/\"e1\""));
        QVERIFY(!isWeakEtag("\"e1\""));
    }

    void freshDownloadAndSideFile()
    {
        Host host;
        Client client;
        QCOMPARE(client.download(host), kSize);
        QCOMPARE(client.onDisk(), host.object);
        QCOMPARE(client.storedEtag(), host.etag);
        QCOMPARE(client.progress.last(), qMakePair(kSize, kSize));
        const auto request = host.server.requests().first();
        QVERIFY(!request.hasHeader("Range"));
        // Offsets and sizes refer to the object's own bytes. A compressed body would make the byte
        // count, the resume offset and the expected size disagree.
        QCOMPARE(request.header("Accept-Encoding"), QByteArray("identity"));
        // Resume off: no side file at all.
        Client plain;
        plain.download(host, kSize, false);
        QVERIFY(!QFileInfo::exists(ResumableDownloader::etagFileFor(plain.file)));
    }

    // HTTP does not allow a weak tag in If-Range, because it does not promise identical bytes. The
    // weak row therefore expects the Range to be sent on its own.
    void resumeSendsRangeAndIfRange_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QByteArray>("ifRange");
        QTest::addRow("strong") << QByteArray("\"e1\"") << QByteArray("\"e1\"");
        QTest::addRow("weak") << QByteArray(" W/\"e1\"") << QByteArray();
    }
    void resumeSendsRangeAndIfRange()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, ifRange);
        Host host;
        // The host must answer with the same tag that the side file holds, otherwise the row would
        // test a changed object. The stored value keeps its leading blank, so the client also has
        // to recognise an untrimmed weak tag.
        if (stored.contains("W/"))
            host.etag = stored.trimmed();
        Client client;
        client.plantPartial(host.object.left(1000), stored);
        QCOMPARE(client.download(host), kSize);
        QCOMPARE(client.onDisk(), host.object);
        const auto request = host.server.requests().first();
        QCOMPARE(request.header("Range"), QByteArray("bytes=1000-"));
        QCOMPARE(request.header("If-Range"), ifRange);
        // Received counts the resumed offset; total is the whole object.
        QVERIFY(client.progress.first().first > 1000);
        QCOMPARE(client.progress.first().second, kSize);
    }

    void completePartialIsFetchedAgain()
    {
        Host host;
        Client client;
        // The planted file has the full length and a matching tag but wrong content. Nothing is
        // left to ask for, as a range from 307200 would only draw a 416, and length alone proves
        // nothing, so the client must start over without Range.
        client.plantPartial(QByteArray(kSize, 'x'), host.etag);
        QCOMPARE(client.download(host), kSize);
        QVERIFY(!host.server.requests().first().hasHeader("Range"));
        QCOMPARE(client.onDisk(), host.object);
    }

    // Each misbehaviour, met after partials of several lengths, then an
    // honest server: no corrupted file is a success; the resume is exact.
    void misbehaviour_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("partial");
        for (const char *kind : { "ignores-range", "starts-early", "wrong-total", "no-total", "short-range",
                 "length-disagrees", "etag-changed-206", "etag-changed-200", "416", "unrequested-206" }) {
            // The partials are 1, 153600 and 307199 bytes long: the shortest that can resume, one
            // in the middle, and one that lacks a single byte.
            for (qint64 partial : { qint64(1), qint64(kSize / 2), kSize - 1 })
                QTest::addRow("%s@%lld", kind, partial) << QString::fromLatin1(kind) << partial;
        }
    }
    // The planted partial makes the first request carry a Range, and that request draws the
    // misbehaviour. Later requests get an honest answer under the new tag "e2", except in the
    // unrequested-206 rows. Whatever is left must then be completed by a last, fully honest
    // download.
    void misbehaviour()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, partial);
        Host host;
        Client client;
        client.plantPartial(host.object.left(partial), host.etag);
        const QByteArray object = host.object;
        // Takes the body offset and the Content-Range text separately, so a case can let header
        // and body disagree.
        auto partialAnswer = [object](qint64 start, QByteArray contentRange) {
            ScriptedResponse r;
            r.status = 206;
            r.chunks = chunksOf(object.mid(start));
            return r.withHeader("ETag", "\"e1\"").withHeader("Content-Range", contentRange);
        };
        const QByteArray total = QByteArray::number(kSize);
        const QByteArray last = QByteArray::number(kSize - 1);
        int answered = 0;
        host.misbehave = [&](const RecordedRequest &request) -> ScriptedResponse {
            // Reached by a second request or by one without Range. The tag "e2" differs from the
            // planted "e1", so the side file later shows which answer it came from.
            if (answered++ > 0 || rangeStart(request) < 0) {
                if (kind == u"unrequested-206")
                    return partialAnswer(0, "bytes 0-" + last + '/' + total);
                return honest(request, object, "\"e2\"");
            }
            const qint64 start = rangeStart(request);
            const QByteArray from = QByteArray::number(start);
            // An empty request has no Range, so honest sends the whole object with status 200,
            // under the tag that the client already holds.
            if (kind == u"ignores-range")
                return honest(RecordedRequest {}, object, "\"e1\"");
            if (kind == u"starts-early")
                return partialAnswer(start - 1, QByteArray::number(start - 1) + '-' + last + '/' + total);
            if (kind == u"wrong-total")
                return partialAnswer(start, from + '-' + last + '/' + QByteArray::number(kSize + 1));
            if (kind == u"no-total")
                return partialAnswer(start, from + '-' + last + "/*");
            if (kind == u"short-range")
                return partialAnswer(start, from + '-' + QByteArray::number(kSize - 2) + '/' + total);
            if (kind == u"length-disagrees")
                return partialAnswer(start, from + '-' + last + '/' + total)
                    .withHeader("Content-Length", QByteArray::number(kSize - start + 5));
            if (kind == u"etag-changed-206")
                return partialAnswer(start, from + '-' + last + '/' + total).withHeader("ETag", "\"e9\"");
            // The same full answer under a new tag, as a host replies when If-Range no longer
            // matches.
            if (kind == u"etag-changed-200")
                return honest(RecordedRequest {}, object, "\"e2\"");
            if (kind == u"416")
                return ScriptedResponse::text(416, "");
            // This leaves unrequested-206: bytes from 0 although the request asked for a later
            // start. The retry without Range is answered with a 206 as well, so this kind cannot
            // end in success.
            return partialAnswer(0, "bytes 0-" + last + '/' + total);
        };
        bool succeeded = false;
        QString error;
        try {
            // A call that returns another count without throwing also leaves succeeded false. The
            // error is then empty and the checks below fail, so a wrong count cannot pass
            // unnoticed.
            succeeded = client.download(host) == kSize;
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        if (succeeded) {
            QCOMPARE(client.onDisk(), host.object);
        } else {
            // Only the request without Range can draw an "unrequested 206".
            QCOMPARE(kind, QStringLiteral("unrequested-206"));
            QVERIFY2(error.contains(QStringLiteral("unrequested 206")), qPrintable(error));
            QVERIFY(client.onDisk().isEmpty() || host.object.startsWith(client.onDisk()));
        }
        // The two kinds that answer 200 deliver the whole object at once and need no second
        // request, and unrequested-206 ends without a usable answer. The other kinds must take
        // exactly two requests.
        if (kind != u"ignores-range" && kind != u"etag-changed-200" && kind != u"unrequested-206") {
            // A refused partial: the second request starts from byte 0.
            QCOMPARE(host.server.requestCount(), 2);
            QVERIFY(!host.server.requests().last().hasHeader("Range"));
            // ...and its ETag is kept for the next resume.
            QCOMPARE(client.storedEtag(), QByteArray("\"e2\""));
        }
        // The host is honest again, under "e1". After a success the file has its full length, so
        // it is fetched afresh, as in completePartialIsFetchedAgain; after a failure the download
        // works from whatever was left on disk.
        host.misbehave = {};
        QCOMPARE(client.download(host), kSize);
        QCOMPARE(client.onDisk(), host.object);
    }

    // Interruptions keep a true prefix, and the next call resumes it exactly.
    void interruption_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("at");
        for (const char *kind : { "stall", "early-close" }) {
            // The cuts fall after 0, 1, 102400 and 307199 bytes: no body at all, a single byte, a
            // third of the object, and all but the last byte.
            for (qint64 at : { qint64(0), qint64(1), qint64(kSize / 3), kSize - 1 })
                QTest::addRow("%s@%lld", kind, at) << QString::fromLatin1(kind) << at;
        }
    }
    void interruption()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, at);
        Host host;
        Client client;
        const QByteArray object = host.object;
        const QByteArray etag = host.etag;
        // Both kinds start as a correct answer and differ only in how it breaks off, so the bytes
        // that arrive before the cut are real object data.
        host.misbehave = [&](const RecordedRequest &request) {
            ScriptedResponse r = honest(request, object, etag);
            if (kind == u"stall")
                r.stallAfterBytes = at;
            else
                r.closeAfterBytes = at;
            return r;
        };
        QString error;
        try {
            client.download(host);
        } catch (const DownloadTimeoutException &e) {
            error = "timeout: " + QString::fromUtf8(e.what());
            QCOMPARE(e.duration(), 400ms);
        } catch (const std::exception &e) {
            error = "other: " + QString::fromUtf8(e.what());
        }
        // A stall must surface as the timeout type with its exact text, while an early close must
        // surface as some other exception. If nothing is thrown, error stays empty and both checks
        // fail.
        if (kind == u"stall")
            QCOMPARE(error, QStringLiteral("timeout: download stalled: no data for 400 ms"));
        else
            QVERIFY2(error.startsWith(QStringLiteral("other: ")), qPrintable(error));
        QVERIFY(host.object.startsWith(client.onDisk()));
        // The client may have written less than was sent, but not more. With a cut at 0 the file
        // must be empty or absent.
        QVERIFY(client.onDisk().size() <= at);
        host.misbehave = {};
        QCOMPARE(client.download(host), kSize);
        QCOMPARE(client.onDisk(), host.object);
        // Cuts at 102400 and 307199 must lead to a request with Range. After a single byte either
        // a resume or a fresh start is accepted, and a cut at 0 leaves nothing to resume.
        if (client.onDisk().size() > 0 && at > 0)
            QVERIFY(host.server.requests().last().hasHeader("Range") || at < 16 * 1024);
    }

    void excessBytesAreCutOff()
    {
        Host host;
        Client client;
        const QByteArray object = host.object;
        host.misbehave = [object](const RecordedRequest &) {
            ScriptedResponse r;
            r.status = 200;
            // The body is 347200 bytes, 40000 over the expected size. As no Content-Length is
            // sent, the excess shows only while the bytes are being counted.
            r.chunks = chunksOf(object + QByteArray(40'000, 'X'));
            r.sendContentLength = false;
            return r.withHeader("ETag", "\"e1\"");
        };
        const QString error = failureOf<HttpException>([&] { client.download(host); });
        // The URL occurs twice, once in the message and once in the uri suffix, and a single arg
        // call replaces both %2 markers.
        QCOMPARE(error,
            QStringLiteral("HttpException: server sent more than %1 bytes for %2, uri = %2")
                .arg(kSize)
                .arg(host.url()));
        // Unlike after a short body, nothing is kept: file and side file both go, so the next call
        // starts from byte 0.
        QVERIFY(!QFileInfo::exists(client.file));
        QVERIFY(!QFileInfo::exists(ResumableDownloader::etagFileFor(client.file)));
        // Progress must not run past the total, even though more bytes arrived.
        QVERIFY(client.progress.last().first <= kSize);
        host.misbehave = {};
        QCOMPARE(client.download(host), kSize);
        QCOMPARE(client.onDisk(), host.object);
    }

    void refusals_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentLength");
        QTest::addColumn<QString>("message");
        QTest::addRow("404") << 404 << QByteArray() << "download HTTP 404 for %1";
        // Without a planted partial the request has no Range, so this 416 is a final error. In the
        // misbehaviour test the same status answers a resume and leads to a fresh download.
        QTest::addRow("416 without range") << 416 << QByteArray() << "download HTTP 416 for %1";
        // The two 200 rows lie on either side of the expected 307200: 1234 bytes is far too short
        // and 307300 is 100 too many. Both are refused on the announced length.
        QTest::addRow("200 of another size")
            << 200 << QByteArray("1234") << "server sends 1234 bytes, expected 307200 for %1";
        QTest::addRow("200 cut short") << 200 << QByteArray("307300")
                                       << "server sends 307300 bytes, expected 307200 for %1";
    }
    void refusals()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentLength);
        QFETCH(QString, message);
        Host host;
        Client client;
        host.misbehave = [&](const RecordedRequest &) {
            ScriptedResponse r = ScriptedResponse::text(status, "nope");
            if (!contentLength.isEmpty()) {
                // The body is given the tested length, so the announced size and the bytes sent
                // agree with each other and differ only from what the client expects.
                r.chunks = { QByteArray(contentLength.toLongLong(), 'a') };
            }
            return r;
        };
        const QString error = failureOf<HttpException>([&] { client.download(host); });
        QCOMPARE(error, QStringLiteral("HttpException: ") + message.arg(host.url()) + ", uri = " + host.url());
    }

    void incompleteBodyKeepsThePartial()
    {
        Host host;
        Client client;
        const QByteArray object = host.object;
        host.misbehave = [object](const RecordedRequest &) {
            ScriptedResponse r;
            r.status = 200;
            r.chunks = chunksOf(object.left(1000));
            // Without a Content-Length the body just ends, with nothing to mark it as short. Only
            // the comparison with the expected size shows that 1000 of 307200 bytes arrived.
            r.sendContentLength = false;
            return r.withHeader("ETag", "\"e1\"");
        };
        const QString error = failureOf<HttpException>([&] { client.download(host); });
        QVERIFY2(error.contains(QStringLiteral("incomplete download: 1000 of 307200 bytes")), qPrintable(error));
        QCOMPARE(client.onDisk(), host.object.left(1000));
        host.misbehave = {};
        QCOMPARE(client.download(host), kSize);
        // The prefix and its tag both survived the failure, so the next request continues at
        // offset 1000.
        QCOMPARE(host.server.requests().last().header("Range"), QByteArray("bytes=1000-"));
        QCOMPARE(client.onDisk(), host.object);
    }

    // Without a size the byte guard and the length check cannot apply, so
    // the hash must vouch for the file; with neither, nothing is fetched.
    void withoutSizeTheHashDecides()
    {
        Host host;
        Client client;
        host.misbehave = [](const RecordedRequest &) {
            ScriptedResponse r;
            r.status = 200;
            r.chunks = { "abc", "def" };
            r.sendContentLength = false;
            return r;
        };
        const QString abcdef = QStringLiteral("bef57ec7f53a6d40beb640a780a639c83bc29ac8a9816f1fc6c5c6dcd93c4721");
        // The hash is passed in upper case, so the comparison must ignore case. The result is the
        // number of bytes received, "abc" plus "def".
        QCOMPARE(client.download(host, std::nullopt, true, abcdef.toUpper()), 6);
        // With no expected size the progress callback reports a total of 0, so a consumer must not
        // divide by it.
        QCOMPARE(client.progress.last(), qMakePair(qint64(6), qint64(0)));

        const QString wrong = QString(64, u'0');
        const QString mismatch = failureOf<HttpException>([&] { client.download(host, std::nullopt, true, wrong); });
        QVERIFY2(mismatch.contains(QStringLiteral("SHA-256 mismatch")), qPrintable(mismatch));
        // A mismatch does not say which bytes are wrong, so no prefix is worth keeping and the
        // side file goes as well.
        QVERIFY(!QFileInfo::exists(client.file));
        QVERIFY(!QFileInfo::exists(ResumableDownloader::etagFileFor(client.file)));

        // The log is emptied so that a count of 0 below proves that the call was refused before
        // anything was sent.
        host.server.clearRequests();
        const QString refused = failureOf<HttpException>([&] { client.download(host, std::nullopt); });
        QVERIFY2(
            refused.contains(QStringLiteral("neither an expected size nor an expected hash")), qPrintable(refused));
        QCOMPARE(host.server.requestCount(), 0);
    }

    // Framing that Qt does not refuse by itself: repeated Content-Length
    // values that disagree, and a chunked body cut at a malformed size line
    // (which ends without an error).
    void hostileFraming_data()
    {
        QTest::addColumn<QString>("kind");
        // A part of the expected message. An empty text is contained in any message, so the last
        // row requires only that the download fails.
        QTest::addColumn<QString>("failure");
        QTest::addRow("two Content-Length values") << "two-lengths"
                                                   << "conflicting Content-Length";
        QTest::addRow("length list") << "length-list"
                                     << "conflicting Content-Length";
        QTest::addRow("length not a number") << "length-word"
                                             << "malformed Content-Length";
        QTest::addRow("chunk size garbage, size known") << "bad-chunk"
                                                        << "incomplete download";
        QTest::addRow("chunk size garbage, hash only") << "bad-chunk-hash"
                                                       << "SHA-256 mismatch";
        // Qt reports the early close itself, as a connection error.
        QTest::addRow("lying length, then close") << "short-body"
                                                  << "";
    }
    void hostileFraming()
    {
        QFETCH(QString, kind);
        QFETCH(QString, failure);
        Host host;
        Client client;
        const QByteArray object = host.object;
        host.misbehave = [&](const RecordedRequest &) {
            ScriptedResponse r;
            r.status = 200;
            r.withHeader("ETag", "\"e1\"");
            const QByteArray size = QByteArray::number(kSize);
            if (kind == u"two-lengths" || kind == u"length-list" || kind == u"length-word") {
                r.chunks = chunksOf(object);
                // The correct length goes in first. The two-lengths row adds a second header with
                // 307100, while the other two overwrite this entry through headers.last(), which
                // works because it was appended last.
                r.withHeader("Content-Length", size);
                if (kind == u"two-lengths")
                    r.withHeader("Content-Length", QByteArray::number(kSize - 100));
                else
                    r.headers.last().second = kind == u"length-list" ? size + ", 5" : "lots";
            } else if (kind.startsWith(u"bad-chunk")) {
                // The chunked framing is written by hand: a size line of 3e8, the hexadecimal form
                // of 1000, then 1000 object bytes, then the invalid size line "zz". The decoded
                // body thus ends after 1000 bytes, which is short of the known size and cannot
                // match the given hash.
                r.sendContentLength = false;
                r.withHeader("Transfer-Encoding", "chunked");
                r.chunks = { QByteArray::number(1000, 16) + "\r\n" + object.left(1000) + "\r\n", "zz\r\n",
                    object.mid(1000, 4000) };
            } else {
                // Announces 307200 bytes but sends 153600. The server's own length header is
                // switched off so that it does not replace this one.
                r.withHeader("Content-Length", size);
                r.chunks = chunksOf(object.left(kSize / 2));
                r.sendContentLength = false;
            }
            return r;
        };
        const bool hashOnly = kind.endsWith(u"-hash");
        // The base type is caught because the rows fail in different ways, some through the
        // client's own checks and one through a connection error.
        const QString error = failureOf<std::runtime_error>([&] {
            client.download(host, hashOnly ? std::nullopt : std::optional(kSize), true,
                hashOnly ? std::optional(QString(64, u'a')) : std::nullopt);
        });
        QVERIFY(!error.isEmpty());
        QVERIFY2(error.contains(failure), qPrintable(error));
        // Whatever stayed is a true prefix, and an honest host completes it.
        QVERIFY(object.startsWith(client.onDisk()));
        host.misbehave = {};
        QCOMPARE(client.download(host), kSize);
        QCOMPARE(client.onDisk(), object);
    }

    // A bundle host that sends the client on to another host (a CDN): the
    // download follows and succeeds, a resume's Range goes along, and
    // refused redirects fail with the redirect's status.
    void redirects()
    {
        Host cdn;
        LoopbackHttpServer front;
        // The front server gets a loopback address of its own, so that the redirect to the other
        // server crosses hosts and does not merely change the path.
        QVERIFY(front.listen(QHostAddress(QStringLiteral("127.0.0.2"))));
        front.setRoute(
            "GET", "/bundle.zip", ScriptedResponse::text(302, "").withHeader("Location", cdn.url().toUtf8()));
        front.setRoute("GET", "/loop-a", ScriptedResponse::text(302, "").withHeader("Location", "/loop-b"));
        front.setRoute("GET", "/loop-b", ScriptedResponse::text(307, "").withHeader("Location", "/loop-a"));
        front.setRoute("GET", "/to-file", ScriptedResponse::text(302, "").withHeader("Location", "file:///etc/passwd"));
        // Builds two chains of redirects, each step pointing to the next number. /hop4 is
        // registered again after the loop to leave its chain for the other host, so that call must
        // stay below the loop. The /long chain goes on past the limit.
        for (int i = 0; i < 8; ++i) {
            front.setRoute("GET", QStringLiteral("/hop%1").arg(i),
                ScriptedResponse::text(301, "").withHeader("Location", "/hop" + QByteArray::number(i + 1)));
            front.setRoute("GET", QStringLiteral("/long%1").arg(i),
                ScriptedResponse::text(301, "").withHeader("Location", "/long" + QByteArray::number(i + 1)));
        }
        // Five hops in all, the last to the other host: still followed.
        front.setRoute("GET", "/hop4",
            ScriptedResponse::text(302, "").withHeader("Location", cdn.server.url("/bundle.zip").toEncoded()));

        Client client;
        QCOMPARE(client.downloadFrom(front.url("/bundle.zip").toString()), kSize);
        QCOMPARE(client.onDisk(), cdn.object);
        QCOMPARE(client.storedEtag(), cdn.etag);

        Client resuming;
        resuming.plantPartial(cdn.object.left(5000), cdn.etag);
        // Drops the requests of the first download, so that first() below is the resumed one.
        cdn.server.clearRequests();
        QCOMPARE(resuming.downloadFrom(front.url("/bundle.zip").toString()), kSize);
        QCOMPARE(resuming.onDisk(), cdn.object);
        QCOMPARE(cdn.server.requests().first().header("Range"), QByteArray("bytes=5000-"));
        QCOMPARE(cdn.server.requests().first().header("If-Range"), cdn.etag);

        Client chained;
        // The redirects are hop0 to hop1, hop2, hop3 and hop4, and from there to the bundle, which
        // makes five. That is the longest chain shown to be followed.
        QCOMPARE(chained.downloadFrom(front.url("/hop0").toString()), kSize);

        for (const char *path : { "/loop-a", "/to-file", "/long0" }) {
            Client refused;
            const QString url = front.url(QString::fromLatin1(path)).toString();
            const QString error = failureOf<HttpException>([&] { refused.downloadFrom(url); });
            // The refused redirects answer with 301, 302 or 307, so only the common start of the
            // status is compared.
            QVERIFY2(error.contains(QStringLiteral("download HTTP 30")), qPrintable(error));
        }
        // Five redirects lead from /long0 to /long5. The answer of /long5 would be the sixth, so
        // it is reported as the error and /long6 is not requested.
        QCOMPARE(front.requestsTo("/long5").size(), 1);
        QCOMPARE(front.requestsTo("/long6").size(), 0);
    }

    // After a refused partial, the fresh download stores its ETag, so the
    // next call resumes instead of starting over.
    void freshAttemptAfterRefusedPartialKeepsItsEtag()
    {
        Host host;
        Client client;
        client.plantPartial(host.object.left(1000), host.etag);
        // Numbers the answers: the first refuses the range with a 416, the second breaks off after
        // 102400 bytes, and later ones are complete. All but the first carry "e2", so the resume's
        // If-Range matches and draws a 206.
        int answered = 0;
        const QByteArray object = host.object;
        host.misbehave = [&](const RecordedRequest &request) {
            ++answered;
            if (answered == 1)
                return ScriptedResponse::text(416, "");
            ScriptedResponse r = honest(request, object, "\"e2\"");
            if (answered == 2)
                r.closeAfterBytes = kSize / 3; // the fresh download breaks off
            return r;
        };
        QVERIFY(!failureOf<std::runtime_error>([&] { client.download(host); }).isEmpty());
        QCOMPARE(client.storedEtag(), QByteArray("\"e2\""));
        QCOMPARE(client.onDisk(), object.left(kSize / 3));

        QCOMPARE(client.download(host), kSize);
        QCOMPARE(client.onDisk(), object);
        // The refused range, the fresh download and one resume. The network
        // layer may send the broken-off GET once more on a new connection and
        // drop the answer, so one more fresh request may come at any time.
        QList<RecordedRequest> requests = host.server.requests();
        // The first request is the refused range. Taking it out leaves the fresh requests and the
        // resume, which are told apart by the presence of a Range header.
        QCOMPARE(requests.takeFirst().header("Range"), QByteArray("bytes=1000-"));
        const auto isFresh = [](const RecordedRequest &request) { return !request.hasHeader("Range"); };
        const auto fresh = std::count_if(requests.begin(), requests.end(), isFresh);
        QVERIFY2(fresh == 1 || fresh == 2, qPrintable(QString::number(fresh)));
        // The fresh requests have to be counted before they are removed. What remains must be the
        // one resume.
        requests.removeIf(isFresh);
        QCOMPARE(requests.size(), 1);
        const RecordedRequest resumed = requests.first();
        // The offset is 102400, the length of what the broken-off download left on disk, and the
        // tag is the one from that download rather than the planted "e1".
        QCOMPARE(resumed.header("Range"), "bytes=" + QByteArray::number(kSize / 3) + '-');
        QCOMPARE(resumed.header("If-Range"), QByteArray("\"e2\""));
    }

    void limits()
    {
        Host host;
        Client client;
        host.misbehave = [](const RecordedRequest &) {
            ScriptedResponse r;
            // No headers are sent at all, so the wait for headers must end the call, with a
            // TimeoutError and not the DownloadTimeoutException of a stalled body.
            r.hang = true;
            return r;
        };
        const QString headers = failureOf<TimeoutError>([&] { client.download(host); });
        QVERIFY2(headers.contains(QStringLiteral("no response headers")), qPrintable(headers));

        // A steady trickle never stalls but meets the whole-call budget.
        const QByteArray object = host.object;
        host.misbehave = [object](const RecordedRequest &) {
            ScriptedResponse r;
            r.status = 200;
            r.chunks = chunksOf(object, 1024);
            // One delay per chunk: 300 chunks of 1024 bytes at 100 ms each take about 30 seconds,
            // far beyond the 1500 ms budget set below. The gaps stay well under the 1 second stall
            // limit, so only the budget can end the download.
            for (int i = 0; i < r.chunks.size(); ++i)
                r.chunkDelays << 100ms;
            return r;
        };
        client.limits.budget = 1500ms;
        client.limits.stall = 1s;
        const QString budget = failureOf<DownloadTimeoutException>([&] { client.download(host); });
        QVERIFY2(budget.startsWith(QStringLiteral("download did not finish within ")), qPrintable(budget));
        QVERIFY(host.object.startsWith(client.onDisk()));
    }

    void checksAroundTheBundle()
    {
        TempDir temp;
        QStringList problems;
        auto note = [&](const QString &p) { problems << p; };
        // 1024 bytes is the smallest size accepted, as the next check with 1023 shows. A binary
        // that passes adds no note, so the list compared below holds just the two failures.
        QVERIFY(smokeCheckBinary(temp.write("ok.exe", QByteArray(1024, 'M')), note));
        QVERIFY(!smokeCheckBinary(temp.write("small.exe", QByteArray(1023, 'M')), note));
        QVERIFY(!smokeCheckBinary(temp.filePath("none.exe"), note));
        QCOMPARE(problems,
            QStringList(
                { "binary suspiciously small (1023 bytes)", "binary does not exist at " + temp.filePath("none.exe") }));
        using Free = std::optional<qint64>;
        // Replaces the system queries with scripted ones, so the outcome does not depend on the
        // machine's disk.
        auto ask = [&](qint64 required, FreeSpaceQuery query, DriveFreeQuery drive = {}) {
            return test::waitFor(hasEnoughFreeSpace(temp.filePath("x"), required, query, drive));
        };
        // These two use the real volume. One byte is taken to be available, and 2 to the power of
        // 62, about 4.6 million terabytes, is not.
        QVERIFY(test::waitFor(hasEnoughFreeSpace(temp.filePath("x"), 1)));
        QVERIFY(!test::waitFor(hasEnoughFreeSpace(temp.filePath("x"), qint64(1) << 62)));
        // The bound is inclusive: 9 free bytes do not cover 10, and exactly 10 do.
        QVERIFY(!ask(10, [](const QString &) { return Free(9); }));
        QVERIFY(ask(10, [](const QString &) { return Free(10); }));
        // The volume cannot be asked: the drive query decides, and its failure lets the download proceed.
        QString asked;
        const auto unknown = [](const QString &) { return Free(); };
        // Output that cannot be read as a number counts as too little space, even for a single
        // byte. This differs from a query that throws, which lets the download go ahead.
        QVERIFY(!ask(1, unknown, [&](const QString &drive) {
            asked = drive;
            return QStringLiteral("not a number");
        }));
        QCOMPARE(asked, QDir::toNativeSeparators(temp.path()).split(QDir::separator()).value(0).remove(u':'));
        // The blank and the line ending around the number must be trimmed before it is parsed, as
        // command output usually ends with a newline.
        QVERIFY(ask(100, unknown, [](const QString &) { return QStringLiteral(" 100\r\n"); }));
        QVERIFY(ask(100, unknown, [](const QString &) -> QString { throw std::runtime_error("no powershell"); }));
        // A volume query that throws does not block the download either.
        QVERIFY(ask(10, [](const QString &) -> Free { throw std::runtime_error("query failed"); }));
        temp.write("h.bin", "abc");
        // The digest comes back as lower-case hexadecimal, and a file that cannot be read gives no
        // value instead of an exception.
        QCOMPARE(test::waitFor(sha256OfFile(temp.filePath("h.bin"))),
            std::optional<QString>("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
        QVERIFY(!test::waitFor(sha256OfFile(temp.filePath("missing"))));
    }
};

// The network classes need an event loop, which this macro provides through a core application
// without a GUI. The moc file is included below because a class with Q_OBJECT is defined in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TestResumableDownload)
#include "tst_resumable_download.moc"
