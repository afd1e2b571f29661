// The browser sign-in of the running binary where the desktop gets in the
// way. With no opener on PATH, or one that finds nothing to open the page
// with, the sign-in screen offers "Copy link" at once, and the copied link,
// opened by hand, completes the sign-in. A link opened from the desktop, which
// runs the registered entry's Exec line with nothing of the application's
// environment, reaches the running copy of the same profile (its own support
// folder and environment file) and starts no second one. Runs under
// run_with_keyring.sh on an X display; the test is the browser and the
// desktop, and nothing here runs a real one.

#include "integration/startup/desktop_probe.h"
#include "integration/startup/loopback_hosts.h"
#include "integration/startup/window_grab.h"
#include "support/fake_backend/fake_backend.h"
#include "support/fake_backend/sign_in_roles.h"
#include "support/fake_browser/desktop_exec.h"
#include "support/temp_dir.h"

#include <QClipboard>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <memory>

using namespace quorvalis::test;

namespace {

const QString kCouldNotOpen = QStringLiteral("[AuthFlow] Steam login could not open a browser: ");

int xdotool(const QStringList &arguments, QString *output = nullptr)
{
    return quorvalis::test::xdotool(QStringLiteral(XDOTOOL_PROGRAM), arguments, output);
}

bool writeFile(const QString &path, const QByteArray &text, QFile::Permissions permissions = {})
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return false;
    file.close();
    return permissions == QFile::Permissions() || file.setPermissions(permissions);
}

constexpr auto kExecutable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// A sign-in host and a profile that points every host at it: the support
// folder and the environment file of one private run.
struct SignInSetup
{
    std::shared_ptr<SignInHostState> host = std::make_shared<SignInHostState>();
    std::unique_ptr<FakeBackend> backend = FakeBackend::withAllRoles(FakeBackend::defaultFixturesDir(), host);
    TempDir dir;

    bool prepare()
    {
        if (backend->listen() == 0 || !QDir().mkpath(binFolder()) || !QDir().mkpath(homeFolder()))
            return false;
        return writeLoopbackHostsEnv(envFile(), backend->baseUrl());
    }
    // A folder name a desktop entry has to quote with care.
    QString support() const { return dir.path() + QStringLiteral("/sup port $HOME %u \"q\""); }
    QString envFile() const { return dir.path() + QStringLiteral("/hosts.env"); }
    QString binFolder() const { return dir.path() + QStringLiteral("/bin"); }
    QString homeFolder() const { return dir.path() + QStringLiteral("/home"); }
    QString entryPath() const
    {
        return support() + QStringLiteral("/xdg-data/applications/quorvalis-callback.desktop");
    }
    QProcessEnvironment environment(const QString &path) const
    {
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("QUORVALIS_ENV_FILE"), envFile());
        extra.insert(QStringLiteral("PATH"), path);
        return extra;
    }
};

// What a browser does with the sign-in page: the quorvalis:// link its
// redirect names.
QString callbackOf(const QUrl &page)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(page);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(kAppLimitMs);
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    return QString::fromUtf8(reply->rawHeader("Location"));
}

// What a desktop does with a quorvalis:// link: runs the entry's Exec line
// with only HOME and DISPLAY set. The exit code, or -1 when the program is
// still running after the limit (it is then ended by its handle).
int openFromDesktop(const QString &entryPath, const QString &link, const QString &home)
{
    QFile entry(entryPath);
    if (!entry.open(QIODevice::ReadOnly))
        return -2;
    const std::optional<QString> exec = desktopEntryExec(entry.readAll());
    const std::optional<QStringList> command = exec ? execArguments(*exec, link) : std::nullopt;
    if (!command)
        return -2;
    QProcessEnvironment desktop;
    desktop.insert(QStringLiteral("HOME"), home);
    desktop.insert(QStringLiteral("DISPLAY"), qEnvironmentVariable("DISPLAY"));
    QProcess process;
    process.setProcessEnvironment(desktop);
    process.setProgram(command->first());
    process.setArguments(command->mid(1));
    process.start();
    if (!process.waitForFinished(kAppLimitMs)) {
        process.kill();
        process.waitForFinished(kAppLimitMs);
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Presses the focused Steam button until `done`; a key that arrives before
// the window takes input is pressed again.
bool pressSteamUntil(const QString &window, const std::function<bool()> &done)
{
    for (int attempt = 0; attempt < 10 && !done(); ++attempt) {
        xdotool({ "windowfocus", "--sync", window });
        xdotool({ "key", "--clearmodifiers", "space" });
        QTest::qWaitFor(done, 2000);
    }
    return done();
}

// Where "Copy link" is drawn: the accent-coloured text right under the red
// message. Null when either is missing.
QPoint copyLinkIn(const QImage &image)
{
    const auto near = [](QRgb pixel, int r, int g, int b) {
        return std::abs(qRed(pixel) - r) < 40 && std::abs(qGreen(pixel) - g) < 40 && std::abs(qBlue(pixel) - b) < 40;
    };
    QRect message;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (near(image.pixel(x, y), 0xFF, 0x4D, 0x4D))
                message |= QRect(x, y, 1, 1);
    if (message.isNull())
        return {};
    QRect link;
    for (int y = message.bottom() + 1; y < std::min(image.height(), message.bottom() + 48); ++y)
        for (int x = message.left(); x <= message.right(); ++x)
            if (near(image.pixel(x, y), 0x3D, 0x8B, 0xFF))
                link |= QRect(x, y, 1, 1);
    return link.isNull() ? QPoint() : link.center();
}

} // namespace

class AppSignInLinkTest : public QObject
{
    Q_OBJECT

    // The sign-in page's callback, opened from the desktop: the copy the
    // desktop starts hands it to `app` and ends, and `app` completes the
    // sign-in. Nothing is set up in the desktop's home, so no second copy
    // ran there.
    void signInThroughTheDesktop(AppProcess &app, const SignInSetup &setup, const QUrl &page)
    {
        const QString link = callbackOf(page);
        QVERIFY2(link.startsWith(QStringLiteral("quorvalis://")), qPrintable(link));
        QCOMPARE(openFromDesktop(setup.entryPath(), link, setup.homeFolder()), 0);
        QVERIFY2(app.waitForLine(QStringLiteral("[AuthFlow] Callback parsed steam_id/token successfully")),
            qPrintable(app.log()));
        QVERIFY2(
            app.waitForLine(QStringLiteral("[Router] location: /end-user-license-agreement")), qPrintable(app.log()));
        QVERIFY(!app.log().contains(QStringLiteral("Steam login failed or was cancelled")));
        QVERIFY(!QFileInfo::exists(setup.homeFolder() + QStringLiteral("/.local/share/Quorvalis")));
    }

private Q_SLOTS:
    void browserThatDoesNotOpenOffersTheLink_data()
    {
        QTest::addColumn<bool>("failingOpener");
        QTest::newRow("no opener on PATH") << false;
        QTest::newRow("an opener with nothing to open the page") << true;
    }

    void browserThatDoesNotOpenOffersTheLink()
    {
        QUORVALIS_REQUIRE_ENVIRONMENT(
            keyringMissing(), displayMissing(), xdotoolMissing(QStringLiteral(XDOTOOL_PROGRAM)));
        QFETCH(bool, failingOpener);
        SignInSetup setup;
        QVERIFY(setup.prepare());
        QString path = setup.binFolder();
        if (failingOpener) {
            // What xdg-open answers when no browser is configured.
            QVERIFY(writeFile(setup.binFolder() + QStringLiteral("/xdg-open"), "#!/bin/sh\nexit 3\n", kExecutable));
            path += QStringLiteral(":/usr/bin:/bin");
        }

        AppProcess app(setup.support(), {}, setup.environment(path));
        // An earlier case's session, if any, is refused by this backend.
        QVERIFY2(app.waitForLine(QStringLiteral("[Router] location: /login")), qPrintable(app.log()));
        const QString window = windowOf(QStringLiteral(XDOTOOL_PROGRAM), app.pid());
        QVERIFY(!window.isEmpty());
        QVERIFY2(pressSteamUntil(window, [&] { return app.log().contains(kCouldNotOpen); }), qPrintable(app.log()));

        // The message and "Copy link" are on screen; the link goes to the
        // clipboard, and the callback of that page completes this sign-in.
        QPoint copyLink;
        QVERIFY2(QTest::qWaitFor([&] { return !(copyLink = copyLinkIn(grabWindow(window))).isNull(); }, 2000),
            "no \"Copy link\" under the red message");
        QClipboard *clipboard = QGuiApplication::clipboard();
        QVERIFY(clipboard);
        QString copied;
        for (int attempt = 0; attempt < 5 && !copied.contains(QStringLiteral("/auth/steam/login")); ++attempt) {
            // No --sync: it waits for a motion that never comes when the
            // pointer is already there.
            xdotool({ "mousemove", "--window", window, QString::number(copyLink.x()), QString::number(copyLink.y()) });
            QTest::qWait(100);
            xdotool({ "click", "1" });
            QTest::qWaitFor(
                [&] { return (copied = clipboard->text()).contains(QStringLiteral("/auth/steam/login")); }, 2000);
        }
        QVERIFY2(copied.startsWith(setup.backend->baseUrl().toString(QUrl::StripTrailingSlash)), qPrintable(copied));
        signInThroughTheDesktop(app, setup, QUrl(copied));
        app.end();
    }

    void linkFromTheDesktopReachesTheRunningCopyOfItsProfile()
    {
        QUORVALIS_REQUIRE_ENVIRONMENT(
            keyringMissing(), displayMissing(), xdotoolMissing(QStringLiteral(XDOTOOL_PROGRAM)));
        SignInSetup setup;
        QVERIFY(setup.prepare());
        // An opener that only notes the page, as a browser that opened it
        // in a window of its own would.
        const QString opened = setup.dir.path() + QStringLiteral("/opened.url");
        QVERIFY(writeFile(setup.binFolder() + QStringLiteral("/xdg-open"),
            "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened.toUtf8() + "'\n", kExecutable));

        AppProcess app(setup.support(), {}, setup.environment(setup.binFolder() + QStringLiteral(":/usr/bin:/bin")));
        QVERIFY2(app.waitForLine(QStringLiteral("[main] quorvalis:// link scheme registered")), qPrintable(app.log()));
        // An earlier case's session, if any, is refused by this backend.
        QVERIFY2(app.waitForLine(QStringLiteral("[Router] location: /login")), qPrintable(app.log()));
        const QString window = windowOf(QStringLiteral(XDOTOOL_PROGRAM), app.pid());
        QVERIFY(!window.isEmpty());
        QVERIFY2(pressSteamUntil(window, [&] { return QFileInfo(opened).size() > 0; }), qPrintable(app.log()));
        QFile page(opened);
        QVERIFY(page.open(QIODevice::ReadOnly));
        signInThroughTheDesktop(app, setup, QUrl(QString::fromUtf8(page.readAll())));
        QCOMPARE(app.process().state(), QProcess::Running);
        app.end();
    }
};

QTEST_MAIN(AppSignInLinkTest)
#include "tst_app_sign_in_link.moc"
