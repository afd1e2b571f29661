// The real binary, signed in from a saved session, passes the main layout's
// gate once the coach it installed is ready and the public-profile check
// says public; it draws the app bar under its title bar; a click on the
// profile face opens the menu panel under it, Escape closes it, and the
// keyboard alone reaches "Log out", confirms it: the session leaves the
// keyring (as secret-tool sees it) and the app ends on the sign-in screen.

#include "integration/startup/app_process.h"
#include "integration/startup/desktop_probe.h"
#include "integration/startup/saved_session.h"
#include "integration/startup/signed_in_seed.h"
#include "integration/startup/window_grab.h"
#include "support/fake_backend/control_post.h"
#include "support/fake_backend/fake_backend.h"
#include "support/fake_coach_bundle.h"
#include "support/secret_tool.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTest>

#include <csignal>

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

// Polls grabs until the probe holds (frames may lag on a loaded machine).
bool waitForPixel(const QString &window, QPoint at, std::function<bool(QRgb)> holds, QImage *last = nullptr)
{
    for (int attempt = 0; attempt < 30; ++attempt) {
        const QImage image = grabWindow(window);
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
    // With the check failing first, the gate shows its full-window error;
    // its "Try Again" runs the check again and, now public, opens it.
    void appBarAndProfileMenuFromOutside_data()
    {
        QTest::addColumn<bool>("checkFailsFirst");
        QTest::addRow("public") << false;
        QTest::addRow("check fails, then retried") << true;
    }
    void appBarAndProfileMenuFromOutside()
    {
        QFETCH(bool, checkFailsFirst);
        QUORVALIS_REQUIRE_ENVIRONMENT(
            keyringMissing(), displayMissing(), xdotoolMissing(QStringLiteral(XDOTOOL_PROGRAM)));
        TempDir dir;
        const std::unique_ptr<FakeBackend> backend = backendOfferingTheFakeCoach(dir.path());
        QVERIFY(backend);
        const QString token = QStringLiteral("shell-bar-session-token-7");
        QVERIFY(seedSignedInAccount(backend->baseUrl(), token));
        if (checkFailsFirst)
            QCOMPARE(postJson(backend->baseUrl(), QStringLiteral("/control/public-check"), R"({"mode":"error"})"), 200);
        const KeyringSession session(QString::fromLatin1(kSteamId), token);
        if (session.keyringMissing())
            QUORVALIS_SKIP_UNAVAILABLE("the keyring daemon did not start on the private bus");
        QVERIFY(session.saved());
        QCOMPARE(secretToolLookup(QStringLiteral("api_key")), token);

        // Consent given and the game integration set up, so the session
        // lands in the main shell.
        SignedInShell shell;
        QVERIFY(prepareSignedInShell(shell, dir.path(), backend->baseUrl(), QString::fromLatin1(kSteamId)));
        AppProcess app(shell.support, {}, shell.extra);
        QVERIFY2(
            app.waitForLine(QStringLiteral("[AuthFlow] Login flow completed successfully")), qPrintable(app.log()));
        // The gate: the installed coach ready, and the public-profile check.
        QVERIFY2(app.waitForLine(QStringLiteral("[Quorvalis] ✅ Backend ready for settings"), kCoachReadyLimitMs),
            qPrintable(app.log()));
        QVERIFY2(QTest::qWaitFor([&] { return backend->requestLog().contains(u"GET /public-check-dev"); }, 20000),
            qPrintable(backend->requestLog().join(u'\n')));
        const QString window = windowOf(app.pid());
        QVERIFY(!window.isEmpty());

        // At 1440 x 900 the Normal zoom is 0.9: the face's right edge is 120
        // logical pixels in from the right of the 1600-pixel layout. The face
        // row is where the avatar, the name and the chevron hold the most
        // light ink under the 29-row title bar.
        const double zoom = 0.9;
        const int titleRows = 29;
        const int faceRight = int((1600 - 120) * zoom);
        const int faceLeft = faceRight - int(110 * zoom);
        auto isPanelFill = [](QRgb p) { return p == 0xFF0A111B; };
        auto isNotPanelFill = [](QRgb p) { return p != 0xFF0A111B; };
        QImage image;
        QPoint ink(-1, -1);
        const auto findFace = [&](int attempts) {
            ink = QPoint(-1, -1);
            for (int attempt = 0; attempt < attempts && ink.x() < 0; ++attempt) {
                QTest::qWait(200);
                image = grabWindow(window);
                if (image.width() != 1440)
                    continue;
                int best = 0;
                for (int y = titleRows; y < titleRows + 100; ++y) {
                    int count = 0, first = -1;
                    for (int x = faceLeft; x < faceRight; ++x)
                        if (qGray(image.pixel(x, y)) > 120) {
                            ++count;
                            if (first < 0)
                                first = x;
                        }
                    if (count > best && count >= 12) {
                        best = count;
                        ink = QPoint(first, y);
                    }
                }
            }
        };
        if (checkFailsFirst) {
            // The 500 is answered at once; the loading screen gives way.
            QTest::qWait(1000);
            findFace(5);
            QVERIFY2(ink.x() < 0, "the app bar showed although the check failed");
            // "Try Again" is the lowest white text of the error view centred
            // in the window.
            int retryY = -1;
            for (int y = 300; y < 800; ++y)
                for (int x = 620; x < 820 && retryY < y; ++x)
                    if (qGray(image.pixel(x, y)) > 200)
                        retryY = y;
            QVERIFY2(retryY > 0, "no error view");
            QCOMPARE(
                postJson(backend->baseUrl(), QStringLiteral("/control/public-check"), R"({"mode":"public"})"), 200);
            xdotool({ "mousemove", "--window", window, "--sync", "720", QString::number(retryY - 4), "click", "1" });
            QVERIFY2(QTest::qWaitFor([&] { return backend->requestLog().count(u"GET /public-check-dev") >= 2; }, 10000),
                qPrintable(backend->requestLog().join(u'\n')));
        }
        findFace(40);
        if (ink.x() < 0 && !image.isNull())
            image.save(QDir::temp().filePath(QStringLiteral("tst_app_shell_bar.png")));
        QVERIFY2(ink.x() >= 0, qPrintable(app.log()));
        const int faceCentreY = ink.y();
        // The menu panel hangs under the face: the top of a run of its fill
        // in a column just inside its right edge, close under the face (the
        // profile tab's panels further down share the fill).
        const int column = faceRight - 12;
        auto panelTop = [&](const QImage &shot) {
            for (int y = faceCentreY + 12; y < faceCentreY + 80 && y + 40 < shot.height(); ++y) {
                bool run = true;
                for (int dy = 0; dy < 40 && run; dy += 4)
                    run = isPanelFill(shot.pixel(column, y + dy));
                if (run)
                    return y;
            }
            return -1;
        };
        QCOMPARE(panelTop(image), -1);
        xdotool({ "windowfocus", "--sync", window });

        xdotool({ "mousemove", "--window", window, "--sync", QString::number(ink.x() + 20),
            QString::number(faceCentreY), "click", "1" });
        int top = -1;
        for (int attempt = 0; attempt < 30 && top < 0; ++attempt) {
            QTest::qWait(200);
            image = grabWindow(window);
            top = panelTop(image);
        }
        QVERIFY2(top > faceCentreY, qPrintable(app.log()));
        const QPoint panelProbe(column, top + 20);
        // Its right edge lines up with the face's: the fill runs to the
        // border column just inside it.
        int right = panelProbe.x();
        while (right + 1 < image.width() && isPanelFill(image.pixel(right + 1, panelProbe.y())))
            ++right;
        QVERIFY2(qAbs((right + 1) - (faceRight - 1)) <= 6, qPrintable(QString::number(right)));

        xdotool({ "windowfocus", "--sync", window });
        xdotool({ "key", "--clearmodifiers", "Escape" });
        QVERIFY2(waitForPixel(window, panelProbe, isNotPanelFill), qPrintable(app.log()));

        // The keyboard: the face still has the focus; Enter opens the menu,
        // Down reaches "Log out", Enter opens the confirmation, which dims
        // the app bar behind it.
        const int before = qGray(grabWindow(window).pixel(ink));
        xdotool({ "key", "--clearmodifiers", "Return" });
        QVERIFY2(waitForPixel(window, panelProbe, isPanelFill), qPrintable(app.log()));
        xdotool({ "key", "--clearmodifiers", "Down" });
        xdotool({ "key", "--clearmodifiers", "Return" });
        QVERIFY2(waitForPixel(window, panelProbe, isNotPanelFill), qPrintable(app.log()));
        QVERIFY2(
            waitForPixel(window, ink, [before](QRgb p) { return qGray(p) < before * 0.7; }), qPrintable(app.log()));

        // Tab, Tab, Space on the confirmation's "Log out": the session leaves
        // the keyring and the app bar goes with the signed-in pages.
        const qsizetype logBeforeLogout = app.log().size();
        xdotool({ "key", "--clearmodifiers", "Tab" });
        xdotool({ "key", "--clearmodifiers", "Tab" });
        xdotool({ "key", "--clearmodifiers", "space" });
        // The sign-out deletes its keys one after another: each is waited for.
        for (const QString &key :
            { QStringLiteral("api_key"), QStringLiteral("steam_id"), QStringLiteral("firebase_token") }) {
            QVERIFY2(QTest::qWaitFor([&key] { return secretToolLookup(key).isEmpty(); }, 10000),
                qPrintable(key + u'\n' + app.log()));
        }
        QVERIFY2(QTest::qWaitFor(
                     [&] { return app.log().mid(logBeforeLogout).contains(u"[Router] location: /login"); }, 10000),
            qPrintable(app.log()));
        QVERIFY2(waitForPixel(window, ink, [](QRgb p) { return qGray(p) < 60; }), qPrintable(app.log()));
        app.end();
    }
};

QTEST_MAIN(AppShellBarTest)
#include "tst_app_shell_bar.moc"
