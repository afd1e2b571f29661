// The whole browser sign-in with real processes: the running application on
// an X display, in a temporary HOME with its own XDG folders and an unlocked
// GNOME Keyring on a private bus (run_with_keyring.sh). "Sign in with Steam"
// opens the fake Steam page through the real xdg-open and the fake browser,
// which runs the registered desktop entry's Exec line: a second quorvalis
// hands the callback to the first. The player accepts the terms and lands on
// "/gsi-setup"; a restart restores the session from the keyring, and no file
// under HOME or the support folder holds the token.

#include "integration/startup/desktop_probe.h"
#include "support/fake_backend/fake_backend.h"
#include "support/fake_backend/sign_in_roles.h"
#include "support/temp_dir.h"

#include <QTest>

using namespace quorvalis::test;

namespace {

const QString kSample = QStringLiteral("76561198000000042");

int xdotool(const QStringList &arguments, QString *output = nullptr)
{
    return quorvalis::test::xdotool(QStringLiteral(XDOTOOL_PROGRAM), arguments, output);
}

void keys(const QString &window, const QStringList &names)
{
    xdotool({ "windowfocus", "--sync", window });
    for (const QString &name : names) {
        xdotool({ "key", "--clearmodifiers", name });
        QTest::qWait(120);
    }
}

bool waitFor(const std::function<bool()> &done, int limitMs = kAppLimitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QTest::qWait(100);
    }
    return true;
}

} // namespace

class SignInEndToEndTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void browserSignInConsentAndRestore()
    {
        QUORVALIS_REQUIRE_ENVIRONMENT(
            keyringMissing(), displayMissing(), xdotoolMissing(QStringLiteral(XDOTOOL_PROGRAM)));
        auto host = std::make_shared<SignInHostState>();
        auto backend = FakeBackend::withAllRoles(FakeBackend::defaultFixturesDir(), host);
        QVERIFY(backend->listen() != 0);
        const QByteArray url = backend->baseUrl().toString(QUrl::StripTrailingSlash).toUtf8();

        TempDir dir;
        QFile env(dir.path() + QStringLiteral("/hosts.env"));
        QVERIFY(env.open(QIODevice::WriteOnly));
        for (const char *name :
            { "MAIN_API_URL", "PRODUCT_API_URL", "CLOUD_FUNCTIONS_URL", "GOAL_SETTING_URL", "SESSION_SUMMARY_URL",
                "BENCHMARK_STORAGE_URL", "STATIC_DATA_URL", "RELEASE_HOST_URL", "POSTHOG_HOST" })
            env.write(QByteArray(name) + '=' + url + '\n');
        env.close();
        const QString browserLog = dir.path() + QStringLiteral("/browser.log");
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("QUORVALIS_ENV_FILE"), env.fileName());
        extra.insert(QStringLiteral("BROWSER"), QStringLiteral(QUORVALIS_FAKE_BROWSER_BINARY));
        extra.insert(QStringLiteral("QUORVALIS_FAKE_BROWSER_LOG"), browserLog);
        // No desktop environment: xdg-open takes BROWSER.
        extra.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QString());
        extra.insert(QStringLiteral("DESKTOP_SESSION"), QString());
        const QString support = dir.path() + QStringLiteral("/support");

        QByteArray token;
        {
            AppProcess app(support, {}, extra);
            QVERIFY2(
                app.waitForLine(QStringLiteral("[main] quorvalis:// link scheme registered")), qPrintable(app.log()));
            QVERIFY2(app.waitForLine(QStringLiteral("[AuthFlow] restoreManualSession() no saved credentials")),
                qPrintable(app.log()));
            const QString window = windowOf(QStringLiteral(XDOTOOL_PROGRAM), app.pid());
            QVERIFY(!window.isEmpty());

            // The Steam button has the keyboard; a key that arrives before the
            // window takes input is pressed again.
            const auto pageLoaded
                = [&] { return backend->requestLog().contains(QStringLiteral("GET /auth/steam/login")); };
            for (int attempt = 0; attempt < 10 && !pageLoaded(); ++attempt) {
                keys(window, { QStringLiteral("space") });
                waitFor(pageLoaded, 2000);
            }
            QVERIFY2(pageLoaded(), qPrintable(app.log()));
            QVERIFY2(app.waitForLine(QStringLiteral("[AuthFlow] handleAuthCallback() started")), qPrintable(app.log()));
            QVERIFY2(app.waitForLine(QStringLiteral("[AuthFlow] Callback parsed steam_id/token successfully")),
                qPrintable(app.log()));
            QVERIFY2(app.waitForLine(QStringLiteral("[Router] location: /end-user-license-agreement")),
                qPrintable(app.log()));
            QFile log(browserLog);
            QVERIFY(log.open(QIODevice::ReadOnly));
            const QByteArray browserLines = log.readAll();
            // The entry runs the app through env, with the profile it runs on.
            QVERIFY2(
                browserLines.contains("handing the quorvalis:// link to /usr/bin/env (quorvalis-callback.desktop)"),
                browserLines.constData());
            QVERIFY2(browserLines.contains("the handler exited with 0"), browserLines.constData());
            QCOMPARE(host->issuedTokens.size(), 1);
            token = host->issuedTokens.values().first().toUtf8();

            // The consent form: tick the terms and the privacy policy (each
            // box is followed by its link's stop), leave telemetry, Continue.
            const auto recorded
                = [&] { return backend->requestLog().contains(QStringLiteral("POST /consent/records")); };
            for (int attempt = 0; attempt < 5 && !recorded(); ++attempt) {
                QTest::qWait(800);
                keys(window, { "space", "Tab", "Tab", "space", "Tab", "Tab", "Tab", "space" });
                waitFor(recorded, 3000);
            }
            QVERIFY2(recorded(), qPrintable(app.log() + backend->requestLog().join(u'\n')));
            QVERIFY2(app.waitForLine(QStringLiteral("[Router] location: /gsi-setup")), qPrintable(app.log()));
            QVERIFY(!app.log().toUtf8().contains(token));
            app.end();
        }

        // A restart restores the session from the keyring.
        {
            AppProcess again(support, {}, extra);
            QVERIFY2(again.waitForLine(QStringLiteral("[AuthFlow] Restored session: steam_id=") + kSample),
                qPrintable(again.log()));
            QVERIFY2(again.waitForLine(QStringLiteral("[Router] location: /gsi-setup")), qPrintable(again.log()));
            QVERIFY(!again.log().toUtf8().contains(token));
            again.end();
        }
        QVERIFY(!anyFileHolds(dir.path(), token));
        // The keyring's own file is encrypted; nothing else under HOME holds it.
        QVERIFY(!anyFileHolds(qEnvironmentVariable("HOME"), token));
    }
};

QTEST_MAIN(SignInEndToEndTest)
#include "tst_sign_in_end_to_end.moc"
