// The diagnostics upload on real files: three 5 MiB logs and a 200 MB one.
// Prints, per file, the tail read, the redaction and the gzip beside
// "gzip -6" on the same bytes; then, for one whole upload to a loopback fake
// backend, the longest gap of the UI thread's event loop and the growth of
// the peak resident memory. Figures only; nothing here passes or fails on
// time.

#include "core/services/telemetry/secret_redactor.h"
#include "core/utils/logging.h"
#include "data/datasources/remote/diagnostics_log_bundle.h"
#include "data/datasources/remote/settings_remote_datasource.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QUrl>

#include <cstdio>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

// writeLog plants both values in the logs, the redaction receives both as known secrets, and main
// searches the stored upload for both. The "LEFT IN" check means something only while all three
// use these same constants. kToken is also the token the upload is made with.
const QString kToken = QStringLiteral("qv_live_bench_token_0123456789");
const QString kSession = QStringLiteral("bench-session-secret-abcdef");

// Lines shaped like a coach log, with a secret in one line of fifty.
void writeLog(const QString &path, qint64 bytes)
{
    // QFile creates the file but not its folders, and the coach logs lie several levels deep.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    QByteArray chunk;
    // Whole lines are added until the chunk reaches 1 MiB, so it ends on a line break, usually a
    // little over that size. Repeats of the chunk lie much farther apart than the 32 KiB window of
    // deflate, so writing it again and again does not flatter the compression ratio.
    for (int i = 0; chunk.size() < 1024 * 1024; ++i) {
        chunk += "2026-12-26 16:20:" + QByteArray::number(10 + i % 50)
            + ".123 | INFO | coach.gsi:handle:" + QByteArray::number(100 + i % 900) + " - tick " + QByteArray::number(i)
            + " hero=npc_dota_hero_crystal_maiden gold=" + QByteArray::number(i * 7 % 5000);
        if (i % 50 == 0)
            chunk += " token=" + kSession.toUtf8() + " Authorization: Bearer " + kToken.toUtf8();
        chunk += '\n';
    }
    qint64 written = 0;
    while (written < bytes) {
        // The last piece is cut so that the file has exactly the size asked for, which may end it
        // in the middle of a line.
        const qint64 take = std::min<qint64>(chunk.size(), bytes - written);
        file.write(chunk.constData(), take);
        written += take;
    }
}

// VmHWM is the highest resident size since the process began and never falls, so a difference of
// two readings shows only growth beyond the earlier peak. The result is -1 where /proc or the line
// is absent.
qint64 peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // "VmHWM:" has six characters; from "VmHWM:   51234 kB" the trim and the split leave
        // 51234.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Times each step once for one log. The name serves both as the label given to readLogTail and as
// the name of the scratch file.
void fileFigures(const QString &name, const QString &path, const QStringList &secrets, const QString &scratch)
{
    QElapsedTimer timer;
    timer.start();
    const QByteArray tail = readLogTail(path, name);
    const double readMs = timer.nsecsElapsed() / 1e6;

    timer.restart();
    // The redacted bytes are kept because they are also the input of the gzip tool and the base of
    // both ratios.
    const QByteArray redacted = SecretRedactor::redact(QString::fromUtf8(tail), secrets).toUtf8();
    const double redactMs = timer.nsecsElapsed() / 1e6;

    timer.restart();
    // This call redacts again before it compresses, so the gzip time is found by subtraction: 65
    // ms here after 40 ms of redaction alone is printed as 25 ms. Any difference between the two
    // redaction runs ends up in that figure.
    const QByteArray gzipped = redactAndGzipLogBytes(tail, secrets);
    const double bothMs = timer.nsecsElapsed() / 1e6;

    const QString plain = scratch + u'/' + name + QStringLiteral(".redacted");
    QFile out(plain);
    out.open(QIODevice::WriteOnly);
    out.write(redacted);
    out.close();
    QProcess gzip;
    // The tool's time includes starting the process and piping its output back, not compression
    // alone. waitForFinished collects that output as it comes, so a full pipe cannot stall the
    // tool.
    timer.restart();
    gzip.start(QStringLiteral("gzip"), { QStringLiteral("-6"), QStringLiteral("-c"), plain });
    gzip.waitForFinished(120000);
    const double gzipToolMs = timer.nsecsElapsed() / 1e6;
    const qint64 toolBytes = gzip.readAllStandardOutput().size();

    std::printf("%-22s file %10lld B  tail %8lld B  read %7.2f ms  redact %8.2f ms  gzip %8.2f ms  "
                "-> %8lld B (%.3f)  | gzip -6 %8.2f ms -> %8lld B (%.3f)\n",
        qPrintable(name), static_cast<long long>(QFileInfo(path).size()), static_cast<long long>(tail.size()), readMs,
        redactMs, bothMs - redactMs, static_cast<long long>(gzipped.size()),
        double(gzipped.size()) / double(redacted.size()), gzipToolMs, static_cast<long long>(toolBytes),
        double(toolBytes) / double(redacted.size()));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    logging::install();
    logging::setStderrEnabled(false);
    TempDir dir;
    const QString support = dir.path() + QStringLiteral("/support");
    const QString supervisor = support + QStringLiteral("/quorvalis_backend.log");
    // The datasource is given only the folder above this one, so the layout below it must match
    // what the upload looks for. The spare log lies outside the support folder and appears in the
    // per-file figures alone.
    const QString coach = support + QStringLiteral("/quorvalis_backend/quorvalis-coach-windows/Quorvalis Coach");
    const QString mainLog = coach + QStringLiteral("/_internal/logs/main.log");
    const QString gsiLog = coach + QStringLiteral("/_internal/logs/gsi_all_data.jsonl");
    const QString extra = dir.path() + QStringLiteral("/spare.log");
    constexpr qint64 kFiveMiB = 5 * 1024 * 1024;
    writeLog(supervisor, kFiveMiB);
    writeLog(mainLog, kFiveMiB);
    writeLog(extra, kFiveMiB);
    writeLog(gsiLog, 200LL * 1000 * 1000);
    const QStringList secrets { kToken, kSession };

    // The fake backend in a process of its own, so that its parsing and
    // unpacking count neither in the UI-thread gap nor in the memory figure.
    const QString uploads = dir.path() + QStringLiteral("/uploads");
    QProcess fake;
    fake.start(QStringLiteral(QUORVALIS_FAKE_BACKEND_PROGRAM), { QStringLiteral("--uploads"), uploads });
    QUrl base;
    QElapsedTimer waiting;
    waiting.start();
    // The wait ends on the address, after 15 seconds, or as soon as the process has exited. An
    // empty read simply fails the prefix test and the loop goes on.
    while (base.isEmpty() && waiting.elapsed() < 15000 && fake.state() != QProcess::NotRunning) {
        fake.waitForReadyRead(200);
        const QByteArray line = fake.readLine().trimmed();
        // The prefix is 26 characters long, so mid(26) leaves the bare address; change the two
        // together.
        if (line.startsWith("fake_backend listening on "))
            base = QUrl(QString::fromUtf8(line.mid(26)));
    }
    if (base.isEmpty())
        qFatal("the fake backend did not start");

    SettingsRemoteDatasourceImpl::Dependencies d;
    // A path with a leading slash replaces the path of the base and keeps its scheme, host and
    // port.
    d.uploadUrl = base.resolved(QUrl(QStringLiteral("/diagnostics/upload")));
    d.supervisorLog = supervisor;
    d.coachFolder = support + QStringLiteral("/quorvalis_backend");
    d.appVersion = [] { return QStringLiteral("2.4.1"); };
    // The list is captured by value, so the callback does not depend on the local variable.
    d.knownSecrets = [secrets] { return secrets; };
    d.reportError = [](const QString &, const QString &) {};
    SettingsRemoteDatasourceImpl datasource(d);

    // The UI thread's longest stretch without turning its event loop.
    QElapsedTimer sinceTick;
    qint64 longestGapNs = 0;
    QTimer ticker;
    // With a tick due every millisecond, a gap of about 1 ms is the floor. If the thread is held
    // for 40 ms the next tick comes late and records about 40.
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGapNs = std::max(longestGapNs, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });
    // Read after the logs are written and the backend is up, so that their cost is already in the
    // peak and not in the growth.
    const qint64 peakBefore = peakResidentKiB();
    QElapsedTimer total;
    total.start();
    // Started before the ticker and the task, so the first gap also covers the work
    // uploadDiagnostics does before it first gives way to the event loop.
    sinceTick.start();
    ticker.start();
    auto outcome = startTask(datasource.uploadDiagnostics(kToken));
    // This loop is the event loop of the measurement: without it neither the ticker nor the
    // upload's own events would be delivered. It does not sleep when nothing is pending.
    while (!outcome->done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ticker.stop();
    const double uploadMs = total.nsecsElapsed() / 1e6;
    const qint64 peakAfter = peakResidentKiB();

    std::printf("\nwhole upload (three files, the 200 MB one as the game-state log): %.1f ms, %s\n", uploadMs,
        outcome->error ? "failed" : "ticket received");
    // Looks at what the backend stored rather than at what was sent; either secret found in a file
    // is enough for "LEFT IN".
    QDirIterator files(uploads, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile part(files.next());
        part.open(QIODevice::ReadOnly);
        const QByteArray content = part.readAll();
        std::printf("  %-60s %10lld B, secrets %s\n", qPrintable(QDir(uploads).relativeFilePath(part.fileName())),
            static_cast<long long>(content.size()),
            content.contains(kToken.toUtf8()) || content.contains(kSession.toUtf8()) ? "LEFT IN" : "removed");
    }
    std::printf("longest UI-thread gap: %.2f ms\n", longestGapNs / 1e6);
    std::printf("peak resident memory: %lld KiB before, %lld KiB after, growth %lld KiB (one tail is %lld KiB)\n",
        static_cast<long long>(peakBefore), static_cast<long long>(peakAfter),
        static_cast<long long>(peakAfter - peakBefore), static_cast<long long>(kFiveMiB / 1024));
    // Stopped before the per-file runs so that it takes no CPU time from them.
    fake.kill();
    fake.waitForFinished(5000);

    std::printf("per file (one run each):\n");
    // These runs must stay after the memory figures: their buffers would raise the peak, which
    // never falls, and hide the growth of the upload.
    fileFigures(QStringLiteral("quorvalis_backend_log"), supervisor, secrets, dir.path());
    fileFigures(QStringLiteral("main_log"), mainLog, secrets, dir.path());
    fileFigures(QStringLiteral("spare_5MiB"), extra, secrets, dir.path());
    fileFigures(QStringLiteral("gsi_all_data_200MB"), gsiLog, secrets, dir.path());

    // The exit code follows the upload's outcome alone.
    return outcome->error ? 1 : 0;
}
