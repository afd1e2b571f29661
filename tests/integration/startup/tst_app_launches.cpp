#include "app_process.h"
#include "desktop_probe.h"
#include "support/temp_dir.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QTest>

using quorvalis::test::displayMissing;
using quorvalis::test::TempDir;
using quorvalis::test::windowOf;
using quorvalis::test::xdotool;
using quorvalis::test::xdotoolMissing;

namespace {

using App = quorvalis::test::AppProcess;
constexpr int kLimitMs = quorvalis::test::kAppLimitMs;

int xdotool(const QStringList &arguments, QString *output = nullptr)
{
    return quorvalis::test::xdotool(QStringLiteral(XDOTOOL_PROGRAM), arguments, output);
}

// Every box file with its size and modification time.
QStringList boxSnapshot(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, { QStringLiteral("*.qvbox") }, QDir::Files);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        out << QStringLiteral("%1 %2 %3")
                   .arg(info.fileName())
                   .arg(info.size())
                   .arg(info.lastModified().toMSecsSinceEpoch());
    }
    out.sort();
    return out;
}

QString windowOf(qint64 pid)
{
    return quorvalis::test::windowOf(QStringLiteral(XDOTOOL_PROGRAM), pid);
}

// The last start-up line before the root view; no consent is stored here, so
// no error reporting runs and no tag can be set.
const QString kStarted = QStringLiteral("[Sentry] patch tags not set: error reporting is off");

} // namespace

class TestAppLaunches : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondCopyShowsTheStorageLockedScreen()
    {
        QUORVALIS_REQUIRE_ENVIRONMENT(xdotoolMissing(QStringLiteral(XDOTOOL_PROGRAM)), displayMissing());
        TempDir dir;
        App first(dir.path());
        QVERIFY2(first.waitForLine(kStarted), qPrintable(first.log()));
        const QStringList boxes = boxSnapshot(dir.path());

        App second(dir.path());
        QVERIFY2(second.waitForLine(QStringLiteral(
                     "[main] StorageLockException — StorageLockException(box=quorvalis.lock, attempts=1, errno=11)")),
            qPrintable(second.log()));
        const QString window = windowOf(second.pid());
        QVERIFY(!window.isEmpty());
        // The Quit button has the focus: Space presses it. A key that arrives
        // before the window takes input is pressed again.
        bool finished = false;
        for (int attempt = 0; attempt < 10 && !finished; ++attempt) {
            // The window may already be going away after an earlier press,
            // so a failed xdotool call here is not an error.
            xdotool({ "windowfocus", "--sync", window });
            xdotool({ "key", "--clearmodifiers", "space" });
            finished = second.process().waitForFinished(2000);
        }
        if (!finished)
            finished = second.process().waitForFinished(kLimitMs);
        QVERIFY2(finished, qPrintable(second.log()));
        QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
        QVERIFY2(second.process().exitCode() == 0, qPrintable(second.log()));

        QCOMPARE(first.process().state(), QProcess::Running);
        QCOMPARE(boxSnapshot(dir.path()), boxes); // the second copy opened no box
    }

    void closeButtonRunsTheQuitPathAndExitsWithZero()
    {
        QUORVALIS_REQUIRE_ENVIRONMENT(xdotoolMissing(QStringLiteral(XDOTOOL_PROGRAM)), displayMissing());
        TempDir dir;
        App app(dir.path());
        QVERIFY2(app.waitForLine(kStarted), qPrintable(app.log()));
        const QString window = windowOf(app.pid());
        QVERIFY(!window.isEmpty());
        QString geometry;
        QCOMPARE(xdotool({ "getwindowgeometry", "--shell", window }, &geometry), 0);
        QHash<QString, int> g;
        for (const QString &line : geometry.split(u'\n')) {
            const QStringList kv = line.split(u'=');
            if (kv.size() == 2)
                g.insert(kv[0], kv[1].toInt());
        }
        // The close button is the title bar's last 40 x 40 design pixels,
        // drawn at the window's zoom (0.9 at 1440 x 900).
        // A loaded machine may take a while to draw the first frames and take
        // input, so a click that lands too early is repeated; the quit path
        // runs once however often it is asked.
        const int x = g["X"] + g["WIDTH"] - 12;
        const int y = g["Y"] + 12;
        bool finished = false;
        for (int attempt = 0; attempt < 10 && !finished; ++attempt) {
            QTest::qWait(500);
            xdotool({ "mousemove", "--sync", QString::number(x), QString::number(y), "click", "1" });
            finished = app.process().waitForFinished(3000);
        }
        if (!finished)
            finished = app.process().waitForFinished(kLimitMs);
        QVERIFY2(finished, qPrintable(app.log()));
        QCOMPARE(app.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.process().exitCode(), 0);
        QVERIFY(app.log().contains("[WindowClose] quit sequence started"));
        QVERIFY(app.log().contains("[Quorvalis] Stopping backend..."));
        // The native quit sequence ran its steps and ended the process.
        QVERIFY(app.log().contains("[WindowClose] quit sequence start (relaunch: none)"));
        QVERIFY(app.log().contains("[WindowClose] quit sequence done, ending process"));
        QVERIFY(!app.log().contains("window_close"));
        // The quit steps reached the coach lifecycle log before the exit.
        QFile errorLog(dir.path() + QStringLiteral("/app_errors.log"));
        QVERIFY(errorLog.open(QIODevice::ReadOnly));
        QVERIFY(errorLog.readAll().contains("] [quit] [WindowClose] quit sequence start (relaunch: none)\n"));
    }

    // The running application draws its own title bar: 29 rows at the
    // first window's "Normal" zoom of 0.9, and the close button fills red
    // under the pointer across all of them.
    void theWindowShowsItsTitleBar()
    {
        QUORVALIS_REQUIRE_ENVIRONMENT(xdotoolMissing(QStringLiteral(XDOTOOL_PROGRAM)), displayMissing());
        TempDir dir;
        App app(dir.path());
        QVERIFY2(app.waitForLine(kStarted), qPrintable(app.log()));
        const QString window = windowOf(app.pid());
        QVERIFY(!window.isEmpty());
        QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        const WId id = window.toULongLong();
        auto redRows = [](const QImage &image, int x) {
            int rows = 0;
            while (rows < image.height() && image.pixel(x, rows) == 0xFFFF4D4D)
                ++rows;
            return rows;
        };
        auto barRows = [](const QImage &image, int x) {
            int rows = 0;
            while (rows < image.height() && image.pixel(x, rows) == 0xFF02050A)
                ++rows;
            return rows;
        };
        // The first frames may still be fading in on a loaded machine: grab
        // until the hover shows and the bar has settled, then judge that frame.
        QImage image;
        bool hovered = false;
        for (int attempt = 0; attempt < 20 && !(hovered && barRows(image, 300) >= 29); ++attempt) {
            QTest::qWait(300);
            xdotool({ "mousemove", "--window", window, "--sync", "200", "15" });
            xdotool({ "mousemove", "--window", window, "--sync", QString::number(1440 - 20), "15" });
            QTest::qWait(200);
            image = screen->grabWindow(id).toImage().convertToFormat(QImage::Format_RGB32);
            hovered = !image.isNull() && image.width() == 1440 && redRows(image, 1440 - 38) > 0;
        }
        QVERIFY2(hovered, qPrintable(app.log()));
        // The bar, in the drag area, is the bar's colour on every row.
        for (int y = 0; y < 29; ++y)
            QCOMPARE(image.pixel(300, y), 0xFF02050A);
        // 29 rows and round(46 x 0.9) = 41 columns of the hover fill.
        QCOMPARE(redRows(image, 1440 - 38), 29); // beside the white cross
        int columns = 0;
        for (int x = 1439; x >= 0 && image.pixel(x, 3) == 0xFFFF4D4D; --x)
            ++columns;
        QCOMPARE(columns, 41);
    }

    void callbackLinkIsHandedToTheRunningCopy()
    {
        TempDir dir;
        App first(dir.path());
        QVERIFY2(first.waitForLine(kStarted), qPrintable(first.log()));

        const QString link = QStringLiteral("quorvalis://auth/callback?steam_id=7&token=s3cr3t&state=n0nce");
        App browser(dir.path(), { link });
        QVERIFY(browser.process().waitForFinished(kLimitMs));
        QVERIFY2(browser.process().exitCode() == 0, qPrintable(browser.log()));
        QVERIFY(!browser.log().contains("StorageLockException"));

        QVERIFY2(first.waitForLine(QStringLiteral("args = quorvalis://auth/callback?steam_id=7&token=")),
            qPrintable(first.log()));
        // Masked by the handler, then the whole line passes the redactor.
        QVERIFY(first.waitForLine(QStringLiteral("&state=n0nce")));
        QVERIFY(!first.log().contains("s3cr3t"));
        QCOMPARE(first.process().state(), QProcess::Running);

        App plain(dir.path(), { QStringLiteral("https://example.invalid/not-a-callback") });
        QVERIFY(plain.waitForLine(QStringLiteral("[main] StorageLockException")));
    }

    void threeQuickDeathsAreDetectedAsALoop()
    {
        TempDir dir;
        for (int launch = 1; launch <= 3; ++launch) {
            App app(dir.path());
            QVERIFY2(app.waitForLine(kStarted), qPrintable(app.log()));
            const bool detected = app.log().contains(
                "[RestartLoopGuard] Loop detected — patch=null. Running bundled code until app stabilises.");
            QCOMPARE(detected, launch == 3);
            // Dies before its boot-stable mark: the next launch is unclean.
            app.end();
        }
    }
};

QTEST_MAIN(TestAppLaunches)
#include "tst_app_launches.moc"
