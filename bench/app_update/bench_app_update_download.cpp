// The application installer's way in: a large artifact over loopback TLS
// from the fake release host running as its own program, fetched by the
// app's BinaryDownloader and by curl from the same server, then hashed by
// verifyArtifactFile. Prints download MB/s of both (and their ratio),
// SHA-256 MB/s, and the worst gap of a 1 ms timer on this (the UI) thread
// while the download and while the verification ran.
//   BENCH_MB (200, at most 500) sizes the artifact; BENCH_RUNS (3, at most 10)
//   repeats each download and keeps the best and the median.

#include "core/services/app_update/binary_downloader.h"
#include "core/services/app_update/release_host_network.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

using namespace quorvalis;
using namespace quorvalis::test;
using namespace std::chrono_literals;

namespace {

const QByteArray kKey = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
const QString kTlsDir = QStringLiteral(QUORVALIS_TLS_DIR);
// Limits both the wait for the server's address and the wait for a killed process to end.
constexpr int kProcessWaitMs = 15000;

// For BENCH_MB, an unset variable, "abc", 0 or -5 gives the fallback 200, and 900 is cut to the
// maximum 500.
int boundedEnv(const char *name, int fallback, int max)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? std::min(value, max) : fallback;
}

// Random bytes written in blocks (so the artifact never sits in this
// process's memory whole), with their SHA-256.
std::optional<QString> writeArtifact(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The fixed seed makes the artifact's bytes the same on each start with the same size.
    QRandomGenerator generator(20);
    QByteArray block(8 << 20, Qt::Uninitialized);
    // A 20 MB artifact goes out as blocks of 8, 8 and 4 MB. The whole block is refilled each time,
    // but just the first n bytes are written and hashed, so the digest matches the file.
    for (qint64 left = size; left > 0;) {
        const qint64 n = std::min<qint64>(left, block.size());
        generator.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
        if (file.write(block.constData(), n) != n)
            return std::nullopt;
        hash.addData(QByteArrayView(block.constData(), n));
        left -= n;
    }
    return QString::fromLatin1(hash.result().toHex());
}

// The worst interval between ticks of a 1 ms timer on this thread.
class GapProbe
{
public:
    GapProbe()
    {
        m_timer.setInterval(1);
        m_timer.setTimerType(Qt::PreciseTimer);
        // No receiver is needed: the timer is a member, so the connection cannot outlive the probe
        // that the closure points to.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_worst = std::max(m_worst, m_since.nsecsElapsed());
            m_since.restart();
        });
    }
    // Resets the worst gap, so one probe can serve run after run.
    void start()
    {
        m_worst = 0;
        m_since.start();
        m_timer.start();
    }
    double stopMs()
    {
        m_timer.stop();
        // The stretch since the last tick counts too, or a thread blocked right up to the stop
        // would go unseen. With the last tick at 2 ms and a stop at 40 ms, this adds a gap of 38
        // ms. A free thread reads about 1 ms, the timer's own interval, not 0.
        m_worst = std::max(m_worst, m_since.nsecsElapsed());
        return double(m_worst) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_worst = 0;
};

// Runs a program to its end on a local loop (the probe keeps ticking), at
// most `limitMs`; a program still running then is killed by its handle.
bool runToEnd(QProcess &process, int limitMs)
{
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // A program that cannot be started emits no finished signal, so the error must end the loop as
    // well.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    process.start();
    // If the start failed at once, the quit came before the loop ran and would be lost; entering
    // the loop then would wait out the whole limit.
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(kProcessWaitMs);
        return false;
    }
    // A crash and a non-zero exit code both count as failure.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The fake release host as a child process. `base` is valid once start() has returned true, and
// the destructor ends the process, also on main's early returns.
struct Server
{
    QProcess process;
    QUrl base;

    bool start()
    {
        process.setProgram(QStringLiteral(QUORVALIS_FAKE_BACKEND));
        process.setArguments({ QStringLiteral("--release-key"), QString::fromLatin1(kKey), QStringLiteral("--tls-cert"),
            kTlsDir + "/release_host.pem", QStringLiteral("--tls-key"), kTlsDir + "/release_host.key" });
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start();
        QElapsedTimer waited;
        waited.start();
        // Output is gathered across reads, because one read may end in the middle of the line.
        QByteArray out;
        while (waited.elapsed() < kProcessWaitMs && process.state() != QProcess::NotRunning) {
            process.waitForReadyRead(200);
            out += process.readAllStandardOutput();
            const qsizetype at = out.indexOf("listening on ");
            const qsizetype end = out.indexOf('\n', at);
            // The newline must have arrived, or a cut-off address could be taken. "listening on "
            // is 13 characters long, so with `at` 0 and `end` 40 the 27 characters from index 13
            // become the URL.
            if (at >= 0 && end > at) {
                base = QUrl(QString::fromLatin1(out.mid(at + 13, end - at - 13).trimmed()));
                return base.isValid() && base.scheme() == QLatin1String("https");
            }
        }
        return false;
    }
    ~Server()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(kProcessWaitMs);
        }
    }
};

// Sends the host the artifact's path, not its bytes, and takes status 204 alone as success; a
// reply still open after 60 seconds counts as failure.
bool publish(QNetworkAccessManager &network, const QUrl &base, const QString &artifactPath)
{
    QNetworkRequest request(base.resolved(QUrl(QStringLiteral("/control/app-release"))));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const QJsonObject body { { "version", "2.0.0" }, { "artifact_path", artifactPath }, { "platform", "linux" },
        { "file_name", "bench.deb" } };
    std::unique_ptr<QNetworkReply> reply(network.post(request, QJsonDocument(body).toJson()));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(60s, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    return reply->isFinished() && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 204;
}

// MB here means 1024 * 1024 bytes: 209715200 bytes in 500000000 ns give 400. An interval of zero
// gives 0 instead of a division by zero.
double mbPerSecond(qint64 bytes, qint64 nsecs)
{
    return nsecs > 0 ? double(bytes) / (1024.0 * 1024.0) / (double(nsecs) / 1e9) : 0.0;
}

// Collects one rate per run; with no runs both summaries read 0.
struct Figures
{
    std::vector<double> rates;

    void add(double rate) { rates.push_back(rate); }
    double best() const { return rates.empty() ? 0.0 : *std::max_element(rates.begin(), rates.end()); }
    double median() const
    {
        if (rates.empty())
            return 0.0;
        // Sorts a copy, which keeps the method const and the rates in run order.
        std::vector<double> sorted = rates;
        std::sort(sorted.begin(), sorted.end());
        // Three rates give the middle one, index 1; four give index 2, the upper of the two middle
        // ones, with no averaging.
        return sorted[sorted.size() / 2];
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int megabytes = boundedEnv("BENCH_MB", 200, 500);
    const int runs = boundedEnv("BENCH_RUNS", 3, 10);
    const qint64 size = qint64(megabytes) << 20;

    TempDir temp;
    const QString source = temp.filePath(QStringLiteral("bench.deb"));
    const std::optional<QString> sha = writeArtifact(source, size);
    if (!temp.isValid() || !sha) {
        std::fprintf(stderr, "bench_app_update_download: cannot write the %d MB artifact\n", megabytes);
        return 1;
    }
    Server server;
    ReleaseHostNetwork network(kTlsDir + "/test_ca.pem");
    // The order matters: publish needs the address that start() fills in, and is skipped when the
    // start fails.
    if (!server.start() || !publish(network, server.base, source)) {
        std::fprintf(stderr, "bench_app_update_download: the fake release host did not start or take the file\n");
        return 1;
    }
    // The host has its own copy now; the file is needed only for hashing.
    AppPlatformArtifact artifact;
    // The path's last part and the version below must match the file name and version that publish
    // announced.
    artifact.url = server.base.resolved(QUrl(QStringLiteral("/app/artifacts/bench.deb")));
    artifact.sha256 = *sha;
    artifact.size = size;
    const AppVersion version { 2, 0, 0 };
    const QString folder = temp.filePath(QStringLiteral("download"));

    std::printf("artifact: %d MB over https://%s:%d (loopback TLS), %d runs each\n", megabytes,
        qPrintable(server.base.host()), server.base.port(), runs);

    GapProbe probe;
    Figures transfer;
    Figures whole;
    double worstDownloadGap = 0;
    for (int run = 0; run < runs; ++run) {
        // Removes the previous run's file, so each run has to fetch the artifact again.
        QFile::remove(QDir(folder).filePath(artifactFileName(version, artifact)));
        BinaryDownloader downloader(network);
        QElapsedTimer clock;
        // Stays -1 if the downloader does not reach its verify callback.
        qint64 verifyingAt = -1;
        probe.start();
        clock.start();
        // The last callback stamps the moment when the transfer is over and verification begins,
        // which lets one download yield two figures.
        const DownloadResult result = test::waitFor(downloader.download(
            artifact, folder, [](qint64, qint64) {}, [&] { verifyingAt = clock.nsecsElapsed(); }, version));
        // Read before the probe is stopped, so the probe's own work stays out of the time.
        const qint64 elapsed = clock.nsecsElapsed();
        worstDownloadGap = std::max(worstDownloadGap, probe.stopMs());
        if (!result.file) {
            std::fprintf(stderr, "bench_app_update_download: download failed: %s %s\n",
                qPrintable(result.failure ? downloadFailureName(*result.failure) : QString()),
                qPrintable(result.message.value_or(QString())));
            return 1;
        }
        // With 200 MB, verification starting at 0.5 s and the end at 0.75 s, the transfer rate is
        // 400 MB/s and the whole rate about 267 MB/s. Without a stamp the full time serves for
        // both.
        transfer.add(mbPerSecond(size, verifyingAt > 0 ? verifyingAt : elapsed));
        whole.add(mbPerSecond(size, elapsed));
    }
    QFile::remove(QDir(folder).filePath(artifactFileName(version, artifact)));

    std::printf(
        "BinaryDownloader transfer:        best %8.1f MB/s, median %8.1f MB/s\n", transfer.best(), transfer.median());
    std::printf("BinaryDownloader with its verify: best %8.1f MB/s, median %8.1f MB/s\n", whole.best(), whole.median());

    // Curl is optional: without it the comparison is left out and the hashing part still runs.
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty()) {
        std::printf("curl: not found, no ratio\n");
    } else {
        Figures curlRates;
        const QString out = temp.filePath(QStringLiteral("curl.out"));
        for (int run = 0; run < runs; ++run) {
            QProcess process;
            process.setProgram(curl);
            // With --fail an HTTP error becomes a non-zero exit instead of a saved error page; -sS
            // hides the progress meter but keeps the error messages printed below.
            process.setArguments({ QStringLiteral("-sS"), QStringLiteral("--fail"), QStringLiteral("--cacert"),
                kTlsDir + "/test_ca.pem", QStringLiteral("-o"), out, artifact.url.toString() });
            process.setStandardOutputFile(QProcess::nullDevice());
            QElapsedTimer clock;
            clock.start();
            // The limit is 300000 ms, five minutes. The time measured includes starting the curl
            // process, which the downloader's figure has no counterpart for.
            const bool ok = runToEnd(process, 300000);
            const qint64 elapsed = clock.nsecsElapsed();
            // The size is checked as well as the exit code, so a short file cannot pass as a fast
            // run.
            if (!ok || QFileInfo(out).size() != size) {
                std::fprintf(
                    stderr, "bench_app_update_download: curl failed: %s\n", process.readAllStandardError().constData());
                return 1;
            }
            curlRates.add(mbPerSecond(size, elapsed));
            QFile::remove(out);
        }
        std::printf("curl:                             best %8.1f MB/s, median %8.1f MB/s\n", curlRates.best(),
            curlRates.median());
        // Compares the transfer figure, without verification, because curl does not hash. Above 1
        // the app's downloader is faster: 300 against 400 MB/s gives 0.75.
        std::printf("ratio BinaryDownloader transfer / curl: best %.2f, median %.2f\n",
            curlRates.best() > 0 ? transfer.best() / curlRates.best() : 0.0,
            curlRates.median() > 0 ? transfer.median() / curlRates.median() : 0.0);
    }

    Figures hashing;
    double worstVerifyGap = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        probe.start();
        clock.start();
        // Hashes the file written at the start, not a download, against the digest computed while
        // writing it.
        const bool verified = test::waitFor(verifyArtifactFile(source, artifact));
        const qint64 elapsed = clock.nsecsElapsed();
        // Gaps keep the worst of all runs, where the rates are summed up as best and median.
        worstVerifyGap = std::max(worstVerifyGap, probe.stopMs());
        if (!verified) {
            std::fprintf(stderr, "bench_app_update_download: verifyArtifactFile rejected the artifact\n");
            return 1;
        }
        hashing.add(mbPerSecond(size, elapsed));
    }
    std::printf(
        "verifyArtifactFile SHA-256:       best %8.1f MB/s, median %8.1f MB/s\n", hashing.best(), hashing.median());
    std::printf("worst UI-thread gap (1 ms timer): during download %.1f ms, during verify %.1f ms\n", worstDownloadGap,
        worstVerifyGap);
    return 0;
}
