// Start to first frame of the real binary with a saved session (restored
// from the keyring and checked against the sample backend before the first
// frame) against none, as medians and their ratio.
//
//   bench_sign_in_start            (BENCH_RUNS=<n>, default 5 of each)
//
// It needs a Secret Service it may write to: outside a private keyring it
// runs itself again under tests/integration/auth/run_with_keyring.sh (a
// private bus, an unlocked temporary GNOME Keyring and a temporary HOME).
// Without an X display the app draws offscreen.

#include "core/services/credentials/keychain_credential_store.h"
#include "integration/startup/app_process.h"
#include "support/fake_backend/fake_backend.h"
#include "support/fake_backend/sign_in_roles.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

const QString kSteamId = QStringLiteral("76561198000000042");
const QString kToken = QStringLiteral("bench-saved-session-token");

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Milliseconds from the start of the process to its first frame; -1 when
// it never drew one.
double startToFirstFrame(const QString &folder, const QProcessEnvironment &extra, QString *log)
{
    QElapsedTimer timer;
    timer.start();
    AppProcess app(folder, {}, extra);
    const bool drawn = app.waitForLine(QStringLiteral("mark first_frame"), 60000);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    *log = app.log();
    app.end();
    return drawn ? ms : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!qEnvironmentVariableIsSet("QUORVALIS_TEST_KEYRING")) {
        const int code = QProcess::execute(QStringLiteral(QUORVALIS_RUN_WITH_KEYRING), { app.applicationFilePath() });
        if (code != 0)
            std::fprintf(stderr, "bench_sign_in_start: needs dbus-run-session, gnome-keyring and secret-tool\n");
        return code;
    }
    const int runs
        = qMax(1, qEnvironmentVariableIntValue("BENCH_RUNS") ? qEnvironmentVariableIntValue("BENCH_RUNS") : 5);

    auto host = std::make_shared<SignInHostState>();
    host->issuedTokens.insert(kToken);
    host->registered.insert(kSteamId);
    auto backend = FakeBackend::withAllRoles(FakeBackend::defaultFixturesDir(), host);
    if (backend->listen() == 0) {
        std::fprintf(stderr, "bench_sign_in_start: no loopback port\n");
        return 2;
    }
    TempDir dir;
    QFile env(dir.path() + QStringLiteral("/hosts.env"));
    if (!env.open(QIODevice::WriteOnly))
        return 2;
    const QByteArray url = backend->baseUrl().toString(QUrl::StripTrailingSlash).toUtf8();
    for (const char *name : { "MAIN_API_URL", "PRODUCT_API_URL", "CLOUD_FUNCTIONS_URL", "GOAL_SETTING_URL",
             "SESSION_SUMMARY_URL", "BENCHMARK_STORAGE_URL", "STATIC_DATA_URL", "RELEASE_HOST_URL", "POSTHOG_HOST" })
        env.write(QByteArray(name) + '=' + url + '\n');
    env.close();
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("QUORVALIS_ENV_FILE"), env.fileName());
    // The first-frame mark is a debug line: keep it whatever the caller's rules.
    const QString rules = qEnvironmentVariable("QT_LOGGING_RULES");
    extra.insert(QStringLiteral("QT_LOGGING_RULES"),
        (rules.isEmpty() ? QString() : rules + u';') + QStringLiteral("quorvalis.perf.debug=true"));
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        extra.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    KeychainCredentialStore keyring;
    std::vector<double> saved;
    std::vector<double> none;
    for (int i = 0; i < runs; ++i) {
        for (const bool withSession : { false, true }) {
            if (withSession) {
                runUntilDone(keyring.write(QStringLiteral("steam_id"), kSteamId));
                runUntilDone(keyring.write(QStringLiteral("api_key"), kToken));
            } else {
                runUntilDone(keyring.remove(QStringLiteral("api_key")));
                runUntilDone(keyring.remove(QStringLiteral("steam_id")));
            }
            // A fresh support folder each time: only the keyring differs.
            const QString folder = dir.path() + QStringLiteral("/run-%1-%2").arg(i).arg(withSession);
            QString log;
            const double ms = startToFirstFrame(folder, extra, &log);
            const bool restored = log.contains(QStringLiteral("[AuthFlow] Restored session: steam_id=") + kSteamId);
            if (ms < 0 || restored != withSession) {
                std::fprintf(stderr, "bench_sign_in_start: run %d (%s) went wrong:\n%s\n", i,
                    withSession ? "saved session" : "no session", qPrintable(log));
                return 1;
            }
            (withSession ? saved : none).push_back(ms);
        }
    }
    runUntilDone(keyring.remove(QStringLiteral("api_key")));
    runUntilDone(keyring.remove(QStringLiteral("steam_id")));

    const double savedMs = median(saved);
    const double noneMs = median(none);
    std::printf("start to first frame, %d runs each (%s)\n", runs,
        qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "X display");
    std::printf("  no saved session:     median %8.1f ms  (min %.1f, max %.1f)\n", noneMs,
        *std::min_element(none.begin(), none.end()), *std::max_element(none.begin(), none.end()));
    std::printf("  saved session:        median %8.1f ms  (min %.1f, max %.1f)\n", savedMs,
        *std::min_element(saved.begin(), saved.end()), *std::max_element(saved.begin(), saved.end()));
    std::printf("  ratio saved / none:   %.2f\n", noneMs > 0 ? savedMs / noneMs : 0.0);
    return 0;
}
