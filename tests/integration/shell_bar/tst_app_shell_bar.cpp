// The real binary, signed in from a saved session, draws the app bar under
// its title bar; a click on the profile face opens the menu panel under it,
// Escape closes it, and the keyboard alone reaches "Log out", confirms it,
// and the session leaves the keyring.

#include "core/services/credentials/keychain_credential_store.h"
#include "core/services/storage/box.h"
#include "core/services/storage/box_store.h"
#include "integration/startup/app_process.h"
#include "integration/startup/desktop_probe.h"
#include "support/fake_backend/control_post.h"
#include "support/fake_backend/fake_backend.h"
#include "support/temp_dir.h"
#include "unit/auth/run_task.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScreen>
#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

constexpr auto kSteamId = "76561198000000042";

int xdotool(const QStringList &arguments, QString *output = nullptr)
{
    return quorvalis::test::xdotool(QStringLiteral(XDOTOOL_PROGRAM), arguments, output);
}

QString windowOf(qint64 pid)
{
    return quorvalis::test::windowOf(QStringLiteral(XDOTOOL_PROGRAM), pid);
}

QImage grab(const QString &window)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->grabWindow(window.toULongLong()).toImage().convertToFormat(QImage::Format_RGB32) : QImage();
}

// Polls grabs until the probe holds (frames may lag on a loaded machine).
bool waitForPixel(const QString &window, QPoint at, std::function<bool(QRgb)> holds, QImage *last = nullptr)
{
    for (int attempt = 0; attempt < 30; ++attempt) {
        const QImage image = grab(window);
        if (last)
            *last = image;
        if (!image.isNull() && image.rect().contains(at) && holds(image.pixel(at)))
            return true;
        QTest::qWait(200);
    }
    return false;
}

} // namespace

class AppShellBarTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void appBarAndProfileMenuFromOutside()
    {
        if (!qEnvironmentVariableIsSet("QUORVALIS_TEST_KEYRING") || qEnvironmentVariableIsEmpty("DISPLAY")
            || QString::fromLatin1(XDOTOOL_PROGRAM).isEmpty())
            QSKIP("runs under run_with_keyring.sh on an X display with xdotool");
        auto backend = FakeBackend::withAllRoles(FakeBackend::defaultFixturesDir());
        QVERIFY(backend->listen() != 0);
        const QString token = QStringLiteral("shell-bar-session-token-7");
        QVERIFY(postJson(backend->baseUrl(), QStringLiteral("/control/issue-token"),
                    R"({"token":"shell-bar-session-token-7"})")
            != 0);
        // The account's consent on record, at the current legal versions.
        QCOMPARE(postJson(backend->baseUrl(), QStringLiteral("/consent/records"),
                     R"({"telemetry_consent":false,"terms_of_use_version":"v1.0","privacy_policy_version":"v1.0",)"
                     R"("consent_method":"clickwrap_checkbox"})",
                     token.toUtf8()),
            201);
        KeychainCredentialStore keyring;
        QVERIFY(!run(keyring.write(QStringLiteral("steam_id"), QString::fromLatin1(kSteamId)))->error);
        QVERIFY(!run(keyring.write(QStringLiteral("api_key"), token))->error);

        // Consent given and the game integration set up, so the session
        // lands in the main shell.
        TempDir dir;
        const QString support = dir.path() + QStringLiteral("/support");
        const QString gsiFile = dir.path() + QStringLiteral("/gamestate_integration_quorvalis.cfg");
        {
            QFile cfg(gsiFile);
            QVERIFY(cfg.open(QIODevice::WriteOnly));
            QDir().mkpath(support);
            BoxStore seed(support);
            seed.openBox(QStringLiteral("eula_box"))
                .putAll({ { QStringLiteral("eula_accepted_") + QString::fromLatin1(kSteamId), true } });
            seed.openBox(QStringLiteral("gsi_box"))
                .putAll({ { QStringLiteral("gsi_configured"), true }, { QStringLiteral("gsi_config_path"), gsiFile } });
        }
        QFile env(dir.path() + QStringLiteral("/test.env"));
        QVERIFY(env.open(QIODevice::WriteOnly));
        env.write("MAIN_API_URL=" + backend->baseUrl().toString().toUtf8() + "\n");
        env.close();
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("QUORVALIS_ENV_FILE"), env.fileName());
        AppProcess app(support, {}, extra);
        QVERIFY2(
            app.waitForLine(QStringLiteral("[AuthFlow] Login flow completed successfully")), qPrintable(app.log()));
        const QString window = windowOf(app.pid());
        QVERIFY(!window.isEmpty());

        // At 1440 x 900 the Normal zoom is 0.9: the app bar's 64 rows start
        // under the 29-row title bar; the face's right edge is 120 logical
        // pixels in from the right of the 1600-pixel layout.
        const double zoom = 0.9;
        const int titleRows = 29;
        const int appBarTop = titleRows;
        const int faceCentreY = appBarTop + int(32 * zoom);
        const int faceRight = int((1600 - 120) * zoom);
        // Below the face and the tab bar: the panel's fill, right of its
        // "Log out" label.
        const QPoint panelProbe(faceRight - 6, appBarTop + int((32 + 16 + 8 + 64 + 1 + 4 + 40 + 20) * zoom));
        auto isPanelFill = [](QRgb p) { return p == 0xFF0A111B; };
        auto isNotPanelFill = [](QRgb p) { return p != 0xFF0A111B; };
        // The app bar is there once its player name row holds light text
        // left of the face's right edge (the chevron and the name).
        QImage image;
        QPoint ink(-1, -1);
        for (int attempt = 0; attempt < 40 && ink.x() < 0; ++attempt) {
            QTest::qWait(200);
            image = grab(window);
            if (image.width() != 1440)
                continue;
            for (int x = faceRight - int(140 * zoom); x < faceRight && ink.x() < 0; ++x)
                if (qGray(image.pixel(x, faceCentreY)) > 120)
                    ink = QPoint(x, faceCentreY);
        }
        if (ink.x() < 0 && !image.isNull())
            image.save(QDir::temp().filePath(QStringLiteral("tst_app_shell_bar.png")));
        QVERIFY2(ink.x() >= 0, qPrintable(app.log()));
        QVERIFY(isNotPanelFill(image.pixel(panelProbe)));
        xdotool({ "windowfocus", "--sync", window });

        xdotool({ "mousemove", "--window", window, "--sync", QString::number(faceRight - int(40 * zoom)),
            QString::number(faceCentreY), "click", "1" });
        QVERIFY2(waitForPixel(window, panelProbe, isPanelFill, &image), qPrintable(app.log()));
        // Its right edge lines up with the face's: the fill runs to the
        // border column just inside it.
        int right = panelProbe.x();
        while (right + 1 < image.width() && image.pixel(right + 1, panelProbe.y()) == 0xFF0A111B)
            ++right;
        QVERIFY2(qAbs((right + 1) - (faceRight - 1)) <= 2, qPrintable(QString::number(right)));

        xdotool({ "windowfocus", "--sync", window });
        xdotool({ "key", "--clearmodifiers", "Escape" });
        QVERIFY2(waitForPixel(window, panelProbe, isNotPanelFill), qPrintable(app.log()));

        // The keyboard: the face still has the focus; Enter opens the menu,
        // Down reaches "Log out", Enter opens the confirmation, which dims
        // the app bar behind it.
        const int before = qGray(grab(window).pixel(ink));
        xdotool({ "key", "--clearmodifiers", "Return" });
        QVERIFY2(waitForPixel(window, panelProbe, isPanelFill), qPrintable(app.log()));
        xdotool({ "key", "--clearmodifiers", "Down" });
        xdotool({ "key", "--clearmodifiers", "Return" });
        QVERIFY2(waitForPixel(window, panelProbe, isNotPanelFill), qPrintable(app.log()));
        QVERIFY2(
            waitForPixel(window, ink, [before](QRgb p) { return qGray(p) < before * 0.7; }), qPrintable(app.log()));

        // Tab, Tab, Space on the confirmation's "Log out": the session leaves
        // the keyring and the app bar goes with the signed-in pages.
        xdotool({ "key", "--clearmodifiers", "Tab" });
        xdotool({ "key", "--clearmodifiers", "Tab" });
        xdotool({ "key", "--clearmodifiers", "space" });
        bool removed = false;
        for (int attempt = 0; attempt < 50 && !removed; ++attempt) {
            QTest::qWait(200);
            removed = !run(keyring.read(QStringLiteral("api_key")))->value.value_or(std::nullopt).has_value();
        }
        QVERIFY2(removed, qPrintable(app.log()));
        QVERIFY(!run(keyring.read(QStringLiteral("steam_id")))->value.value_or(std::nullopt).has_value());
        QVERIFY2(waitForPixel(window, ink, [](QRgb p) { return qGray(p) < 60; }), qPrintable(app.log()));
        app.end();
        run(keyring.remove(QStringLiteral("api_key")));
        run(keyring.remove(QStringLiteral("steam_id")));
    }
};

QTEST_MAIN(AppShellBarTest)
#include "tst_app_shell_bar.moc"
