// Start-up of the real binary against an empty Qt Quick window built in this
// tree: the time from starting the process to its first frame, the peak
// memory (VmHWM) at that frame, and where the application's time goes
// between its start-up marks. Three programs, started in turn in every
// round: the empty window, the app on its sign-in screen (no saved
// session), and the app restoring a saved session into its shell. Offscreen
// and on an X display (Xvfb); medians over the rounds.
//
//   bench_startup          (BENCH_RUNS=<n>, default 9;
//                           BENCH_APP_BINARY=<path> measures another build)
//
// It needs an X display and a Secret Service it may write to: without them
// it runs itself again on a display of its own (tests/support/
// run_on_own_display.sh) under tests/integration/auth/run_with_keyring.sh.
// The sample backend serves every host on loopback.

#include "core/services/credentials/keychain_credential_store.h"
#include "integration/startup/loopback_hosts.h"
#include "integration/startup/signed_in_seed.h"
#include "support/fake_backend/fake_backend.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

const QString kSteamId = QStringLiteral("76561198000000042");
const QString kToken = QStringLiteral("bench-startup-session-token");
constexpr int kLaunchLimitMs = 60000;
// The application's marks in their order; the empty window has the first
// and the last.
const QStringList kMarks = { QStringLiteral("main_start"), QStringLiteral("storage_ready"),
    QStringLiteral("sentry_ready"), QStringLiteral("services_ready"), QStringLiteral("auth_restored"),
    QStringLiteral("run_app"), QStringLiteral("first_frame") };

enum class Program { BareWindow, SignIn, Shell };

struct Launch
{
    double firstFrameMs = -1;
    // VmHWM read as the first-frame mark arrived.
    double peakMiB = -1;
    // Milliseconds from the start of the process to each mark.
    std::map<QString, double> marks;
    QString log;
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double peakMemoryMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// Starts `program` and reads its standard error line by line as it comes
// (serving this thread's events meanwhile),
// timing each "mark <name>" line, until the first frame (then a moment more
// for the lines that tell which screen it reached); ends it by its handle.
Launch launch(const QString &program, const QProcessEnvironment &env)
{
    Launch result;
    QProcess process;
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setReadChannel(QProcess::StandardError);
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    QByteArray pending;
    double settleUntil = -1;
    while (process.state() != QProcess::NotRunning && timer.elapsed() < kLaunchLimitMs) {
        if (settleUntil >= 0 && timer.elapsed() > settleUntil)
            break;
        // The sample backend answers from this thread.
        QCoreApplication::processEvents();
        process.waitForReadyRead(1);
        const double now = double(timer.nsecsElapsed()) / 1e6;
        pending += process.readAllStandardError();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            result.log += line + u'\n';
            if (!line.startsWith(QStringLiteral("mark ")))
                continue;
            const QString name = line.mid(5).trimmed();
            result.marks.emplace(name, now);
            if (name == QStringLiteral("first_frame") && result.firstFrameMs < 0) {
                result.firstFrameMs = now;
                result.peakMiB = peakMemoryMiB(process.processId());
                settleUntil = timer.elapsed() + 1500;
            }
        }
    }
    result.log += QString::fromUtf8(pending + process.readAllStandardError());
    process.kill();
    process.waitForFinished(10000);
    return result;
}

// Which screen the application reached, from its log; empty when it is
// the one `program` should have shown.
QString wrongScreen(Program program, const Launch &run)
{
    const bool signIn = run.log.contains(QStringLiteral("[Router] location: /login"));
    const bool restored = run.log.contains(QStringLiteral("[AuthFlow] Restored session: steam_id=") + kSteamId);
    if (program == Program::SignIn && (!signIn || restored))
        return QStringLiteral("expected the sign-in screen");
    if (program == Program::Shell && (signIn || !restored))
        return QStringLiteral("expected the restored session's shell");
    return {};
}

struct Row
{
    QString title;
    Program program;
    std::vector<Launch> runs;
};

void printPlatform(const QString &platform, const std::vector<Row> &rows)
{
    std::vector<double> bareFrame;
    std::vector<double> bareMemory;
    for (const Launch &run : rows.front().runs) {
        bareFrame.push_back(run.firstFrameMs);
        bareMemory.push_back(run.peakMiB);
    }
    const double frameBase = median(bareFrame);
    const double memoryBase = median(bareMemory);
    std::printf("\n%s\n", qPrintable(platform));
    std::printf("  %-28s %12s %7s %16s %7s\n", "", "first frame", "ratio", "VmHWM at frame", "ratio");
    for (const Row &row : rows) {
        std::vector<double> frame;
        std::vector<double> memory;
        for (const Launch &run : row.runs) {
            frame.push_back(run.firstFrameMs);
            memory.push_back(run.peakMiB);
        }
        const double ms = median(frame);
        const double mib = median(memory);
        std::printf("  %-28s %9.1f ms %6.2fx %12.1f MiB %6.2fx\n", qPrintable(row.title), ms,
            frameBase > 0 ? ms / frameBase : 0.0, mib, memoryBase > 0 ? mib / memoryBase : 0.0);
    }
    std::printf("  phases, median ms (process start to main_start, then each mark from the one before):\n");
    for (const Row &row : rows) {
        if (row.program == Program::BareWindow)
            continue;
        std::printf("    %-26s", qPrintable(row.title));
        QString previous;
        for (const QString &mark : kMarks) {
            std::vector<double> spans;
            for (const Launch &run : row.runs) {
                const auto at = run.marks.find(mark);
                const auto before = previous.isEmpty() ? run.marks.end() : run.marks.find(previous);
                if (at != run.marks.end())
                    spans.push_back(at->second - (before != run.marks.end() ? before->second : 0.0));
            }
            std::printf(" %s %.1f", qPrintable(mark), median(spans));
            previous = mark;
        }
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A display of its own and a private keyring, once each.
    if (!qEnvironmentVariableIsSet("BENCH_STARTUP_ON_DISPLAY")) {
        qputenv("BENCH_STARTUP_ON_DISPLAY", "1");
        return QProcess::execute(QStringLiteral(QUORVALIS_OWN_DISPLAY), { app.applicationFilePath() });
    }
    if (!qEnvironmentVariableIsSet("BENCH_STARTUP_KEYRING")) {
        qputenv("BENCH_STARTUP_KEYRING", "1");
        return QProcess::execute(QStringLiteral(QUORVALIS_RUN_WITH_KEYRING), { app.applicationFilePath() });
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsSet("QUORVALIS_TEST_KEYRING")) {
        std::fprintf(stderr, "bench_startup: needs Xvfb, dbus-run-session, gnome-keyring and secret-tool\n");
        return 2;
    }
    const int runs = qEnvironmentVariableIntValue("BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("BENCH_RUNS") : 9;
    const QString appBinary = qEnvironmentVariableIsEmpty("BENCH_APP_BINARY")
        ? QStringLiteral(QUORVALIS_APP_BINARY)
        : qEnvironmentVariable("BENCH_APP_BINARY");

    auto backend = FakeBackend::withAllRoles(FakeBackend::defaultFixturesDir());
    if (backend->listen() == 0 || !seedSignedInAccount(backend->baseUrl(), kToken)) {
        std::fprintf(stderr, "bench_startup: the sample backend did not start\n");
        return 2;
    }
    TempDir dir;
    const QString hosts = dir.path() + QStringLiteral("/hosts.env");
    if (!writeLoopbackHostsEnv(hosts, backend->baseUrl())) {
        std::fprintf(stderr, "bench_startup: cannot write %s\n", qPrintable(hosts));
        return 2;
    }
    KeychainCredentialStore keyring;

    std::printf("start-up to first frame, median of %d interleaved runs\n  app: %s\n", runs, qPrintable(appBinary));
    std::printf("goals: first frame at most 2x the empty window, memory at most 1.5x\n");
    for (const QString &platform : { QStringLiteral("offscreen"), QStringLiteral("xcb") }) {
        std::vector<Row> rows = { { QStringLiteral("empty Qt Quick window"), Program::BareWindow, {} },
            { QStringLiteral("app, sign-in screen"), Program::SignIn, {} },
            { QStringLiteral("app, restored session shell"), Program::Shell, {} } };
        for (int i = 0; i < runs; ++i) {
            for (Row &row : rows) {
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
                QString program = QStringLiteral(QUORVALIS_BARE_WINDOW_BINARY);
                if (row.program != Program::BareWindow) {
                    program = appBinary;
                    const bool session = row.program == Program::Shell;
                    if (session) {
                        runUntilDone(keyring.write(QStringLiteral("steam_id"), kSteamId));
                        runUntilDone(keyring.write(QStringLiteral("api_key"), kToken));
                    } else {
                        runUntilDone(keyring.remove(QStringLiteral("api_key")));
                        runUntilDone(keyring.remove(QStringLiteral("steam_id")));
                    }
                    // A fresh folder each time, as a first start after an
                    // earlier run of the same player.
                    const QString run
                        = dir.path() + QStringLiteral("/%1-%2-%3").arg(platform).arg(i).arg(int(row.program));
                    const QString support = run + QStringLiteral("/support");
                    if (!QDir().mkpath(run)
                        || (session && !seedSignedInSupport(support, kSteamId, run + QStringLiteral("/gsi.cfg")))) {
                        std::fprintf(stderr, "bench_startup: cannot prepare %s\n", qPrintable(run));
                        return 2;
                    }
                    env.insert(QStringLiteral("QUORVALIS_APP_SUPPORT_DIR"), support);
                    env.insert(QStringLiteral("XDG_DATA_HOME"), run + QStringLiteral("/xdg-data"));
                    env.insert(QStringLiteral("XDG_CONFIG_HOME"), run + QStringLiteral("/xdg-config"));
                    env.insert(QStringLiteral("QUORVALIS_ENV_FILE"), hosts);
                    // The marks are debug lines: keep them whatever the caller's rules.
                    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("quorvalis.perf.debug=true"));
                }
                Launch result = launch(program, env);
                const QString wrong
                    = result.firstFrameMs < 0 ? QStringLiteral("no first frame") : wrongScreen(row.program, result);
                if (!wrong.isEmpty()) {
                    std::fprintf(stderr, "bench_startup: %s, run %d (%s): %s\n%s\n", qPrintable(row.title), i,
                        qPrintable(platform), qPrintable(wrong), qPrintable(result.log));
                    return 1;
                }
                row.runs.push_back(std::move(result));
            }
        }
        printPlatform(platform == QStringLiteral("xcb") ? QStringLiteral("X display (Xvfb)") : platform, rows);
    }
    runUntilDone(keyring.remove(QStringLiteral("api_key")));
    runUntilDone(keyring.remove(QStringLiteral("steam_id")));
    return 0;
}
