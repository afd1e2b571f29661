/*
 * Tests the small decisions around the application window: its first size, its border colour,
 * whether semantics are excluded, where the web view keeps its profile, and which layout
 * breakpoint a width falls in. Pure functions are fed values directly, two of them from data
 * tables, while the border gets fake callbacks and the folder tests run on real temporary
 * directories. The coroutine results are read straight after the call, so these tests rely on the
 * tasks finishing without suspending. One test also changes process-wide environment variables and
 * unsets them at its end.
 */
#include "core/services/window_frame/first_window_size.h"
#include "core/services/window_frame/semantics_guard.h"
#include "core/services/window_frame/webview_user_data_folder.h"
#include "core/services/window_frame/window_border.h"
#include "core/utils/responsive.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QTest>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace quorvalis;
using Breakpoint = ResponsiveUtil::ResponsiveBreakpoint;

// Qt Test runs the private slots as test functions, and a slot ending in _data supplies the rows
// for the slot of the same name without that suffix.
class TestWindowFrame : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstWindowSize_data()
    {
        QTest::addColumn<QSizeF>("workArea");
        QTest::addColumn<QSize>("expected"); // invalid: nothing
        QTest::addRow("1920x1040 raised to the design") << QSizeF(1920, 1040) << QSize(1440, 900);
        // The larger rows fit 78% of the height at 16:10: 1400 * 0.78 = 1092, and 1092 * 1.6 =
        // 1747.2, rounded to 1747.
        QTest::addRow("2560x1400") << QSizeF(2560, 1400) << QSize(1747, 1092);
        QTest::addRow("1280x680 keeps the minimum") << QSizeF(1280, 680) << QSize(1280, 800);
        // The width of 1400 is under the design's 1440, so the result drops to the 1280x800
        // minimum although the height would hold 900.
        QTest::addRow("1400x1000 one side below design") << QSizeF(1400, 1000) << QSize(1280, 800);
        QTest::addRow("3840x2100 wide 4k") << QSizeF(3840, 2100) << QSize(2621, 1638);
        QTest::addRow("zero width") << QSizeF(0, 1000) << QSize();
        QTest::addRow("negative height") << QSizeF(1920, -1) << QSize();
    }

    void firstWindowSize()
    {
        QFETCH(QSizeF, workArea);
        QFETCH(QSize, expected);
        const std::optional<QSize> size = firstWindowSizeFor(workArea);
        // A default QSize is -1x-1, which no real result can equal, so it stands in for an empty
        // optional.
        QCOMPARE(size.value_or(QSize()), expected);
    }

    void borderColour() { QCOMPARE(WindowBorder::borderColorRef(), 0x00211B18u); }

    void borderAppliesOnceAHandleExists()
    {
        std::uintptr_t handle = 0;
        QList<std::uint32_t> attributes;
        WindowBorder border(
            [&attributes](std::uintptr_t, std::uint32_t attribute, std::uint32_t) {
                attributes << attribute;
                return 0L;
            },
            [&handle]() -> QCoro::Task<std::uintptr_t> { co_return handle; });
        // Starts true so that the check below proves apply() wrote false.
        bool applied = true;
        // The wrapper lambda takes references as parameters instead of capturing them: the closure
        // is a temporary that dies at the end of this statement, and a coroutine resumed later
        // would read dead captures.
        [](WindowBorder &b, bool &out) -> QCoro::Task<> { out = co_await b.apply(); }(border, applied);
        QVERIFY(!applied); // no window yet: retried at the next event
        handle = 0x1234;
        [](WindowBorder &b, bool &out) -> QCoro::Task<> { out = co_await b.apply(); }(border, applied);
        QVERIFY(applied);
        // A single entry shows that the attempt with handle 0 never reached the setter and the
        // second one called it once.
        QCOMPARE(attributes, QList<std::uint32_t>({ 34u }));

        WindowBorder linux(
            WindowBorder::platformSetter(), []() -> QCoro::Task<std::uintptr_t> { co_return std::uintptr_t { 7 }; });
        [](WindowBorder &b, bool &out) -> QCoro::Task<> { out = co_await b.apply(); }(linux, applied);
        // The handle is non-zero here, so false comes from the platform's setter and not from a
        // missing window.
        QVERIFY(!applied);
    }

    void semanticsGuard()
    {
        QVERIFY(shouldExcludeSemantics(std::nullopt));
        // Only a value that is 1 after trimming keeps semantics; unset, "true" and "0" all exclude
        // them.
        QVERIFY(!shouldExcludeSemantics(QStringLiteral(" 1 ")));
        QVERIFY(shouldExcludeSemantics(QStringLiteral("true")));
        QVERIFY(shouldExcludeSemantics(QStringLiteral("0")));
    }

    void webViewFolderProbesCandidatesInOrder()
    {
        test::TempDir local;
        test::TempDir temp;
        QString folder;
        auto resolve = [&folder](QString a, QString b) {
            // The paths are taken by value so that the coroutine frame owns its copies; only the
            // result goes out by reference.
            [](QString a, QString b, QString &out) -> QCoro::Task<> {
                out = co_await resolveWebViewUserDataFolder(a, b);
            }(a, b, folder);
        };
        resolve(local.path(), temp.path());
        QCOMPARE(folder, QDir::toNativeSeparators(local.filePath("Quorvalis/WebView2")));
        // The probe file that tests for write access must be gone once the folder has been chosen.
        QVERIFY(!QFile::exists(local.filePath("Quorvalis/WebView2/.quorvalis-writable")));

        resolve(QString(), temp.path()); // no local application data
        QCOMPARE(folder, QDir::toNativeSeparators(temp.filePath("Quorvalis/WebView2")));

        // An unwritable candidate (a file where the folder should be).
        test::TempDir blocked;
        // A plain file blocks creation of the folder even for root, whom permission bits would not
        // stop.
        blocked.write("Quorvalis", "not a folder");
        resolve(blocked.path(), temp.path());
        QCOMPARE(folder, QDir::toNativeSeparators(temp.filePath("Quorvalis/WebView2")));
        resolve(blocked.path(), blocked.path());
#ifdef Q_OS_WIN
        // Nothing writable: the temporary folder's, unprobed.
        QCOMPARE(folder, QDir::toNativeSeparators(blocked.filePath("Quorvalis/WebView2")));
#else
        QCOMPARE(folder, QString()); // nothing usable: no folder, the viewer cannot open
#endif
    }

#ifndef Q_OS_WIN
    // The data home unusable and the fallback a folder another account made
    // (or a link it planted): the profile never goes there; a usable runtime
    // folder gets it, for this user alone.
    void webViewFolderNeverUsesAFolderOfAnotherAccount()
    {
        test::TempDir dataHome;
        dataHome.write("Quorvalis", "not a folder");
        // A non-empty start value, so that an empty result later must have been written by
        // resolve().
        QString folder = QStringLiteral("unset");
        auto resolve = [&folder](QString a, QString b) {
            [](QString a, QString b, QString &out) -> QCoro::Task<> {
                out = co_await resolveWebViewUserDataFolder(a, b);
            }(a, b, folder);
        };
        const auto mode = [](const QString &path) {
            struct stat info = {};
            // lstat reports on a link itself and not its target; -1 can match no expected mode, so
            // a missing path fails the comparison.
            return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
        };

        test::TempDir sharedTemp;
        const QString planted = sharedTemp.plantForeignFolder("Quorvalis/WebView2");
        QVERIFY(!planted.isEmpty());
        // Handing a folder to another account normally takes root, so an ordinary run skips these
        // checks.
        if (::geteuid() == 0) {
            resolve(dataHome.path(), sharedTemp.path());
            QCOMPARE(folder, QString());
            // Hidden entries are listed as well because the probe file's name starts with a dot.
            QVERIFY(QDir(planted).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
            QCOMPARE(mode(planted), 0777); // another account's folder keeps its mode
        }

        test::TempDir linked;
        test::TempDir target;
        // The link replaces the parent folder, not the last one, so checking WebView2 alone would
        // not be enough to refuse it.
        QVERIFY(QFile::link(target.path(), linked.filePath("Quorvalis")));
        resolve(dataHome.path(), linked.path());
        QCOMPARE(folder, QString());
        // Creating the path through the link would have left a WebView2 folder here.
        QVERIFY(QDir(target.path()).isEmpty());

        test::TempDir runtime;
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        QCOMPARE(webViewFallbackFolder(), runtime.path());
        resolve(dataHome.path(), webViewFallbackFolder());
        QCOMPARE(folder, runtime.filePath("Quorvalis/WebView2"));
        QCOMPARE(mode(runtime.filePath("Quorvalis")), 0700);
        QCOMPARE(mode(folder), 0700);

        // A folder of ours that others may write is closed before use.
        test::TempDir open;
        QVERIFY(QDir().mkpath(open.filePath("Quorvalis/WebView2")));
        // Set explicitly because the umask usually strips write bits from what mkpath creates.
        QVERIFY(::chmod(QFile::encodeName(open.filePath("Quorvalis/WebView2")).constData(), 0777) == 0);
        // With the second candidate empty, the result can only come from the first.
        resolve(open.path(), QString());
        QCOMPARE(folder, open.filePath("Quorvalis/WebView2"));
        QCOMPARE(mode(folder), 0700);

        // Without a runtime folder: the cache home, never the temporary folder.
        test::TempDir cache;
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
        QCOMPARE(webViewFallbackFolder(), cache.path());
        qunsetenv("XDG_CACHE_HOME");
    }
#endif

    void breakpoints_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<Breakpoint>("expected");
        QTest::addRow("599.9") << 599.9 << Breakpoint::mobile;
        // Each ordered comparison with NaN is false, so it has to end in the smallest class.
        QTest::addRow("nan") << std::nan("") << Breakpoint::mobile;
        // Lower bounds are inclusive: 599.9 is still mobile, while 600 is already tablet.
        QTest::addRow("600") << 600.0 << Breakpoint::tablet;
        QTest::addRow("1066.7 (Largest at 1440)") << 1066.7 << Breakpoint::tablet;
        QTest::addRow("1200") << 1200.0 << Breakpoint::desktop;
        QTest::addRow("1440") << 1440.0 << Breakpoint::desktop;
        QTest::addRow("1600 (Normal at 1440)") << 1600.0 << Breakpoint::largeDesktop;
        QTest::addRow("3840") << 3840.0 << Breakpoint::fourK;
    }

    void breakpoints()
    {
        QFETCH(double, width);
        QFETCH(Breakpoint, expected);
        QCOMPARE(ResponsiveUtil::breakpointFor(width), expected);
    }

    void responsiveUtilRemembersTheLastSize()
    {
        ResponsiveUtil util;
        QVERIFY(util.isDesktop()); // 1440 before any layout
        QVERIFY(!util.isLargeDesktop());
        QCOMPARE(util.value(3, 1, 2), 3);
        util.init(800, 600);
        QVERIFY(util.isTablet());
        // The arguments run desktop, mobile, tablet, so a width of 800 picks the third, 2, and 320
        // below picks the second, 1.
        QCOMPARE(util.value(3, 1, 2), 2);
        util.init(320, 600);
        QCOMPARE(util.value(3, 1, 2), 1);
    }
};

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestWindowFrame)
#include "tst_window_frame.moc"
