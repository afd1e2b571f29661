// Coach delivery benchmark: a 200 MB bundle served from loopback. Prints the
// download rate beside curl fetching the same file, the SHA-256 rate beside
// `openssl dgst -sha256` hashing the same file, the extraction rate, the time
// of the swap over installed bundles of 20,000 files, and the longest gap
// between two iterations of the UI thread's event loop while the download,
// hash, extraction and swap ran.
//
//   bench_coach_delivery [size-in-MB] [files-per-installed-bundle]

#include "core/services/coach/delivery/coach_bundle_swap.h"
#include "core/services/coach/delivery/resumable_download.h"
#include "core/services/coach/delivery/safe_zip_extractor.h"
#include "support/wait_for.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <zip.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

using namespace quorvalis;

namespace {

// Binary megabytes, 1,048,576 bytes: sizes and rates printed as MB are counted in this unit, the
// curl and openssl figures included, so the ratios compare like with like.
constexpr qint64 kMiB = 1024 * 1024;

// Bytes that compress about as well as program files do: random runs mixed
// with repeated text.
QByteArray bundlePart(quint32 seed, qint64 size)
{
    // The bytes start uninitialized because the generator fills them all, in words of four: `size`
    // has to be a multiple of 4, or the last one to three bytes keep whatever was in memory.
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    // The first half of each 8 KiB block becomes one repeated letter and the second half stays
    // random. A 4 MiB part has 512 such blocks; block 0 gets 'A', block 25 'Z' and block 26 'A'
    // again. The seed decides the random halves, so the same seed gives the same part.
    for (qint64 i = 0; i + 4096 <= size; i += 8192)
        memset(bytes.data() + i, 'A' + int(i / 8192 % 26), 4096);
    return bytes;
}

qint64 writeBundle(const QString &path, qint64 targetBytes)
{
    int error = 0;
    zip_t *archive = zip_open(path.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // libzip reads the buffers only when the archive is closed, so every part has to stay alive
    // until then. Growing the vector moves the QByteArray handles but not the bytes they point to,
    // so the pointers already given to libzip stay valid. The whole expanded bundle is therefore
    // in memory at once: for a 200 MB target, 100 parts of 4 MiB.
    std::vector<QByteArray> parts;
    qint64 expanded = 0;
    // These parts deflate to about half, so twice the target gives a bundle of the target size.
    for (int i = 0; expanded < targetBytes * 2; ++i) {
        parts.push_back(bundlePart(quint32(i), 4 * kMiB));
        // The final 0 tells libzip not to free the buffer, which `parts` owns.
        zip_source_t *source
            = zip_source_buffer(archive, parts.back().constData(), zip_uint64_t(parts.back().size()), 0);
        const QByteArray name = "Quorvalis Coach/_internal/lib" + QByteArray::number(i) + ".bin";
        const zip_int64_t index = zip_file_add(archive, name.constData(), source, 0);
        // Level 1 is deflate's fastest setting, which keeps the set-up short.
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
        expanded += parts.back().size();
    }
    // The compression and the writing happen here, while `parts` is still in scope.
    zip_close(archive);
    return expanded;
}

// An installed bundle of many small files, as the coach's runtime has.
void writeInstalledBundle(const QString &root, int files)
{
    const QByteArray body(300, 'p');
    QString folder;
    for (int i = 0; i < files; ++i) {
        // A new folder starts every 500 files, so 20,000 files fill pkg0 to pkg39. The file number
        // runs on across folders: pkg1 begins with module500.py.
        if (i % 500 == 0) {
            folder = root + QStringLiteral("/Quorvalis Coach/_internal/pkg%1").arg(i / 500);
            QDir().mkpath(folder);
        }
        QFile file(folder + QStringLiteral("/module%1.py").arg(i));
        if (file.open(QIODevice::WriteOnly))
            file.write(body);
    }
}

// Seconds and digest of `openssl dgst -sha256` over `path`, or none.
std::optional<std::pair<double, QString>> opensslDigest(const QString &path)
{
    QProcess openssl;
    QElapsedTimer timer;
    timer.start();
    // With -r the digest comes first on the output line, before a space and the file name, so the
    // first field is the digest alone. The time taken includes starting the process.
    openssl.start("openssl", { "dgst", "-sha256", "-r", path });
    if (!openssl.waitForFinished(120'000) || openssl.exitCode() != 0)
        return std::nullopt;
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    return std::pair(seconds, QString::fromLatin1(openssl.readAllStandardOutput().split(' ').value(0)));
}

// Streams one file to every GET, in its own thread, with back-pressure.
class FileServer : public QObject
{
public:
    explicit FileServer(QString path) : m_path(std::move(path)) { }
    quint16 start()
    {
        // Created here rather than in the constructor so that the listener belongs to the thread
        // that calls start(), which has to be the one this object was moved to. Port 0 lets the
        // system choose a free port, which is returned.
        m_server = new QTcpServer(this);
        m_server->listen(QHostAddress::LocalHost, 0);
        connect(m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server->nextPendingConnection())
                serve(socket);
        });
        return m_server->serverPort();
    }

private:
    void serve(QTcpSocket *socket)
    {
        // Shared by the lambdas connected below, so the request text and the open file last as
        // long as the connection's handlers.
        auto request = std::make_shared<QByteArray>();
        auto file = std::make_shared<QFile>(m_path);
        connect(socket, &QTcpSocket::readyRead, socket, [socket, request, file] {
            *request += socket->readAll();
            // The headers may arrive in several pieces, so nothing is sent before the blank line
            // that ends them. The open file also marks the request as answered: later bytes do not
            // start a second response.
            if (!request->contains("\r\n\r\n") || file->isOpen())
                return;
            file->open(QIODevice::ReadOnly);
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nETag: \"bench\"\r\nContent-Length: "
                + QByteArray::number(file->size()) + "\r\nConnection: close\r\n\r\n");
            // Tops up the socket's queue in 1 MiB reads while it holds less than 4 MiB, so it
            // peaks below 5 MiB however slow the client is. Each bytesWritten signal runs it
            // again; the direct call below starts the cycle. The connection closes only once the
            // file is read to its end and the queue has drained.
            auto pump = [socket, file] {
                while (socket->bytesToWrite() < 4 * kMiB && !file->atEnd())
                    socket->write(file->read(kMiB));
                if (file->atEnd() && socket->bytesToWrite() == 0)
                    socket->disconnectFromHost();
            };
            connect(socket, &QTcpSocket::bytesWritten, socket, pump);
            pump();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    QString m_path;
    QTcpServer *m_server = nullptr;
};

// The longest wait between two turns of this thread's event loop.
class GapMonitor : public QObject
{
public:
    GapMonitor()
    {
        // A zero-interval timer fires once per turn of the event loop, so the time between two
        // timeouts is how long that turn took. It keeps the loop spinning while it runs.
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this] { sample(); });
    }
    void start()
    {
        m_clock.start();
        // -1 means there is no earlier mark, so the next sample only sets one and records no gap.
        m_last = -1;
        m_timer.start();
    }
    // The longest gap since the last call, for one phase of the run.
    double phaseMs()
    {
        // A phase that blocked the thread to its end has its gap still open.
        sample();
        const double phase = double(m_longest) / 1e6;
        m_overall = std::max(m_overall, m_longest);
        m_longest = 0;
        return phase;
    }
    // Forgets what happened since the last call: set-up work of the bench
    // itself, which blocks this thread on purpose.
    void discardPhase()
    {
        m_longest = 0;
        // Dropping the mark as well keeps the blocked time from being counted by the next sample.
        // The overall maximum keeps the phases already closed.
        m_last = -1;
    }
    double overallMs() const { return double(std::max(m_overall, m_longest)) / 1e6; }

private:
    void sample()
    {
        const qint64 now = m_clock.nsecsElapsed();
        if (m_last >= 0)
            m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = -1;
    qint64 m_longest = 0;
    qint64 m_overall = 0;
};

double rate(qint64 bytes, qint64 ms)
{
    // Bytes over milliseconds as MiB per second: 209,715,200 bytes in 500 ms give 400. A time that
    // rounds to 0 ms gives 0 instead of a division by zero.
    return ms > 0 ? double(bytes) / double(kMiB) / (double(ms) / 1000.0) : 0.0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 targetMiB = argc > 1 ? QByteArray(argv[1]).toLongLong() : 200;
    const int installedFiles = argc > 2 ? QByteArray(argv[2]).toInt() : 20'000;
    QTemporaryDir temp;
    const QString served = temp.filePath("served/coach-bench.zip");
    QDir().mkpath(QFileInfo(served).path());

    std::printf("building a %lld MB bundle...\n", targetMiB);
    const qint64 expanded = writeBundle(served, targetMiB * kMiB);
    const qint64 size = QFileInfo(served).size();
    std::printf("bundle: %.1f MB compressed, %.1f MB expanded\n", double(size) / kMiB, double(expanded) / kMiB);

    QThread serverThread;
    auto *server = new FileServer(served);
    // The server works off this thread, so it can answer while this one is blocked waiting for
    // curl, and its work does not show up in the measured gaps.
    server->moveToThread(&serverThread);
    serverThread.start();
    quint16 port = 0;
    // Blocks until start() has returned on the server's thread, so `port` is set before the URL is
    // built and the captured reference stays valid.
    QMetaObject::invokeMethod(
        server, [&] { port = server->start(); }, Qt::BlockingQueuedConnection);
    const QString url = QStringLiteral("http://127.0.0.1:%1/coach-bench.zip").arg(port);

    double curlRate = 0;
    QProcess curl;
    // Runs before the gap monitor exists, since waitForFinished blocks this thread. curl reports
    // its speed in bytes per second.
    curl.start("curl", { "-s", "-o", "/dev/null", "-w", "%{speed_download}", url });
    if (curl.waitForFinished(120'000) && curl.exitCode() == 0)
        curlRate = curl.readAllStandardOutput().toDouble() / double(kMiB);
    else
        std::printf("curl unavailable: %s\n", qPrintable(curl.errorString()));

    GapMonitor gaps;
    gaps.start();
    QNetworkAccessManager network;
    ResumableDownloader downloader(network);
    const QString target = temp.filePath("client/coach_staging.enc");
    QElapsedTimer timer;
    timer.start();
    const qint64 downloaded = test::waitFor(downloader.downloadToFile(target, size, {}, url, true));
    const qint64 downloadMs = timer.elapsed();
    // Read straight after the phase it belongs to: each call closes one phase and opens the next,
    // so work slipped in between would be charged to the wrong one.
    const double downloadGap = gaps.phaseMs();

    timer.restart();
    const auto digest = test::waitFor(sha256OfFile(target));
    const qint64 hashMs = timer.elapsed();
    const double hashGap = gaps.phaseMs();
    const auto reference = opensslDigest(target);
    // Waiting for openssl blocked this thread, which is not the app's doing.
    gaps.discardPhase();

    std::printf("writing installed and previous bundles of %d files each...\n", installedFiles);
    // Both the current and the previous bundle are filled, so the swap meets existing trees in
    // both places. The extraction below has to come first, as it fills the staging folder that the
    // swap moves in.
    const CoachSwapPaths paths = CoachSwapPaths::forPlatform(temp.filePath("client/root"));
    writeInstalledBundle(paths.current, installedFiles);
    writeInstalledBundle(paths.previous, installedFiles);
    gaps.discardPhase();

    timer.restart();
    const auto extracted = test::waitFor(extractZipInIsolate(paths.staging, target));
    const qint64 extractMs = timer.elapsed();
    const double extractGap = gaps.phaseMs();

    timer.restart();
    const SwapResult swapped = test::waitFor(swapStagingIntoCurrent(paths));
    const qint64 swapMs = timer.elapsed();
    const double swapGap = gaps.phaseMs();

    // The server is deleted on its own thread, where its listener and sockets live. This has to
    // precede quit(), because the blocking call needs that thread's event loop still running.
    QMetaObject::invokeMethod(
        server, [server] { delete server; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();

    const double ours = rate(downloaded, downloadMs);
    std::printf("download:   %8.1f MB/s (%lld bytes in %lld ms)\n", ours, downloaded, downloadMs);
    if (curlRate > 0)
        std::printf("curl:       %8.1f MB/s  -> ratio ours/curl %.2f\n", curlRate, ours / curlRate);
    const double hashRate = rate(downloaded, hashMs);
    std::printf("sha-256:    %8.1f MB/s (%s)\n", hashRate, qPrintable(digest.value_or("failed").left(12)));
    if (reference) {
        const double opensslRate = double(downloaded) / double(kMiB) / reference->first;
        std::printf("openssl:    %8.1f MB/s (openssl dgst -sha256, %s) -> ratio ours/openssl %.2f\n", opensslRate,
            reference->second == digest.value_or(QString()) ? "same digest" : "DIGEST DIFFERS", hashRate / opensslRate);
    } else {
        std::printf("openssl unavailable\n");
    }
    // Measured against the expanded size, the bytes written out, not the compressed size used for
    // the download and hash rates.
    std::printf("extraction: %8.1f MB/s of expanded bytes (%lld ms, executable %s)\n", rate(expanded, extractMs),
        extractMs, extracted.exePath ? "found" : "absent");
    std::printf("swap:       %lld ms over bundles of %d files (%s)\n", swapMs, installedFiles,
        swapped.ok ? "ok" : qPrintable(swapped.error.value_or("failed")));
    std::printf("longest UI-thread event-loop gap: %.1f ms (download %.1f, sha-256 %.1f, extraction %.1f, swap %.1f)\n",
        gaps.overallMs(), downloadGap, hashGap, extractGap, swapGap);
    return 0;
}
