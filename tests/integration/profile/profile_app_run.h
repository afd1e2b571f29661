#pragma once

// The real binary signed in as the sample player with its coach ready, on
// the profile tab, publishing its controls over AT-SPI for A11yDriver:
// private HOME and keyring (run_with_keyring.sh), the fake backend on
// loopback for every host, the window on a display of its own.

#include "integration/startup/app_process.h"
#include "integration/startup/desktop_probe.h"
#include "integration/startup/saved_session.h"
#include "integration/startup/signed_in_seed.h"
#include "integration/startup/window_grab.h"
#include "support/a11y_driver/a11y_driver.h"
#include "support/fake_backend/fake_backend.h"
#include "support/fake_backend/sample_player_role.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>

namespace quorvalis::test {

// The sample player, and the session key the run signs in with.
inline constexpr auto kProfileSteamId = "76561198000000042";
inline constexpr auto kProfileSessionToken = "profile-a11y-session-token-5";

// Declared in the order things start, so they end the other way round.
struct ProfileAppRun
{
    TempDir dir;
    std::unique_ptr<FakeBackend> backend;
    std::optional<KeyringSession> session;
    SignedInShell shell;
    std::unique_ptr<AtspiBus> atspi;
    std::unique_ptr<AppProcess> app;
    std::optional<A11yDriver> driver;
    QString window;
    // Added to the fake coach's scenario (e.g. "dota_detected", "patches",
    // "routes"), set before the start.
    QJsonObject coachScenario;
    // More lines for the env file (e.g. "SENTRY_DSN=..."), and the account's
    // telemetry consent, set before the start.
    QByteArray extraEnv;
    bool telemetryConsent = false;
    // The machine lacks the keyring or the accessibility bus: a case skips,
    // or fails under CI=true.
    bool unavailable = false;
};

inline QString launchProfileApp(ProfileAppRun &run, const QString &xdotoolProgram);

// Empty when the run is on the profile tab with the driver attached; else
// what failed.
inline QString startProfileApp(ProfileAppRun &run, const QString &xdotoolProgram)
{
    run.backend = backendOfferingTheFakeCoach(run.dir.path());
    const QString token = QString::fromLatin1(kProfileSessionToken);
    if (!run.backend || !seedSignedInAccount(run.backend->baseUrl(), token, run.telemetryConsent))
        return QStringLiteral("the fake backend did not start");
    run.session.emplace(QString::fromLatin1(kProfileSteamId), token);
    if (run.session->keyringMissing()) {
        run.unavailable = true;
        return QStringLiteral("the keyring daemon did not start on the private bus");
    }
    if (!run.session->saved())
        return QStringLiteral("the session was not saved in the keyring");
    const QByteArray base = run.backend->baseUrl().toString(QUrl::StripTrailingSlash).toUtf8();
    if (!prepareSignedInShell(run.shell, run.dir.path(), run.backend->baseUrl(), QString::fromLatin1(kProfileSteamId),
            "GOAL_SETTING_URL=" + base + "\nSTATIC_DATA_URL=" + base + "\nBENCHMARK_STORAGE_URL=" + base + "\n"
                + run.extraEnv,
            run.coachScenario))
        return QStringLiteral("the support folder could not be seeded");
    // The consent this machine already gave, as the account's record says.
    if (run.telemetryConsent)
        BoxStore(run.shell.support)
            .openBox(QStringLiteral("eula_box"))
            .putAll({ { QStringLiteral("telemetry_selected"), true } });
    run.atspi = std::make_unique<AtspiBus>();
    if (!run.atspi->missing().isEmpty()) {
        run.unavailable = true;
        return run.atspi->missing();
    }
    return launchProfileApp(run, xdotoolProgram);
}

// Starts the app (again) over the run's seeded folders: an earlier process
// is ended first, so a restart sees what the last one stored. Empty when the
// app is on its first tab with the driver attached; else what failed.
inline QString launchProfileApp(ProfileAppRun &run, const QString &xdotoolProgram)
{
    run.driver.reset();
    if (run.app)
        run.app->end();
    run.app.reset();
    QProcessEnvironment extra = run.shell.extra;
    const QProcessEnvironment a11y = A11yDriver::appEnvironment();
    for (const QString &key : a11y.keys())
        extra.insert(key, a11y.value(key));
    run.app = std::make_unique<AppProcess>(run.shell.support, QStringList {}, extra);
    if (!run.app->waitForLine(QStringLiteral("[Quorvalis] ✅ Backend ready for settings"), kCoachReadyLimitMs))
        return QStringLiteral("the app did not get its coach ready: ") + run.app->log().right(4000);
    run.window = windowOf(xdotoolProgram, run.app->pid());
    if (run.window.isEmpty())
        return QStringLiteral("the app showed no window");
    xdotool(xdotoolProgram, { "windowfocus", "--sync", run.window });
    run.driver.emplace(*run.atspi, run.app->pid(), xdotoolProgram);
    if (!run.driver->attach(kAppLimitMs))
        return run.driver->lastFailure();
    return {};
}

// The paths (with their queries) of the profile requests the fake served.
inline QStringList profileRequests(FakeBackend &backend)
{
    QStringList paths;
    for (const SamplePlayerRole::Request &request : backend.role<SamplePlayerRole>()->requests()) {
        if (request.route == SamplePlayerRole::Route::profile)
            paths << QString::fromUtf8(request.pathWithQuery);
    }
    return paths;
}

// Where a suite's window grabs go.
inline QString profileShotPath(const QString &name)
{
    QDir().mkpath(QStringLiteral(QUORVALIS_SCREENSHOT_DIR));
    return QStringLiteral(QUORVALIS_SCREENSHOT_DIR "/") + name + QStringLiteral(".png");
}

// Saves the window grab and the app's log of a failed step under `name` in
// the temporary folder, where a message is cut short.
inline bool checkRun(ProfileAppRun &run, bool held, const QString &name, const char *what)
{
    if (!held) {
        grabWindow(run.window).save(QDir::temp().filePath(name + QStringLiteral(".png")));
        QFile log(QDir::temp().filePath(name + QStringLiteral(".log")));
        if (log.open(QIODevice::WriteOnly))
            log.write(run.app ? run.app->log().toUtf8() : QByteArray());
        qWarning("%s (%s): see %s.png and .log in the temporary folder", what,
            run.driver ? qPrintable(run.driver->lastFailure()) : "", qPrintable(name));
    }
    return held;
}

} // namespace quorvalis::test
