#include "presentation/screens/storage_locked/storage_locked_texts.h"
#include "presentation/widgets/motion/motion_environment.h"
#include "presentation/widgets/sweep/select_sweep.h"
#include "shell_fixture.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cmath>

Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

constexpr QRgb kBar = 0xFF02050A;
constexpr QRgb kSignInPage = 0xFF04080E;

// The physical rows and columns of one colour in a column, from the top.
int rowsOf(const QImage &image, int x, QRgb colour, int fromY = 0)
{
    int y = fromY;
    while (y < image.height() && image.pixel(x, y) == colour)
        ++y;
    return y - fromY;
}

QRect physicalRect(QQuickItem *item, const QImage &image, QQuickWindow *window)
{
    const qreal dpr = image.width() / qreal(window->width());
    const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return QRect(QPoint(int(std::lround(r.left() * dpr)), int(std::lround(r.top() * dpr))),
        QPoint(int(std::lround(r.right() * dpr)) - 1, int(std::lround(r.bottom() * dpr)) - 1));
}

// Inked rows of an icon: how many, and how many of them not fully inked
// in the middle of the stroke's run.
struct Ink
{
    int rows = 0;
    int halfTone = 0;
};

Ink inkedRows(const QImage &image, const QRect &icon, QRgb background, QRgb ink)
{
    Ink result;
    const int from = icon.left() + icon.width() / 4, to = icon.right() - icon.width() / 4;
    for (int y = icon.top(); y <= icon.bottom(); ++y) {
        bool any = false, partial = false;
        for (int x = from; x <= to; ++x) {
            const QRgb p = image.pixel(x, y);
            any = any || p != background;
            partial = partial || (p != background && p != ink);
        }
        result.rows += any ? 1 : 0;
        result.halfTone += partial ? 1 : 0;
    }
    return result;
}

// Every object the window's accessibility tree publishes, walked from the
// window down (bounded).
QSet<QObject *> publishedObjects(QQuickWindow *window)
{
    QSet<QObject *> seen;
    QList<QAccessibleInterface *> pending { QAccessible::queryAccessibleInterface(window) };
    while (!pending.isEmpty() && seen.size() < 5000) {
        QAccessibleInterface *node = pending.takeLast();
        if (!node || seen.contains(node->object()))
            continue;
        seen.insert(node->object());
        for (int i = 0; i < node->childCount(); ++i)
            pending << node->child(i);
    }
    return seen;
}

bool insideOf(QObject *object, QQuickItem *ancestor)
{
    for (auto *item = qobject_cast<QQuickItem *>(object); item; item = item->parentItem()) {
        if (item == ancestor)
            return true;
    }
    return false;
}

} // namespace

class TestShellScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Without QUORVALIS_SEMANTICS the window publishes itself and none of
    // its content, not even an item asked for directly; with it (start-up
    // then creates the window with excludeSemantics false) the content is
    // there.
    void semanticsStayOutUnlessAsked()
    {
        for (const bool excluded : { true, false }) {
            Shell shell;
            QVERIFY(shell.window);
            if (!excluded)
                shell.window->setProperty("excludeSemantics", false);
            QVERIFY(QTest::qWaitForWindowExposed(shell.window));
            QTRY_VERIFY(shell.item("titleBar"));
            QQuickItem *content = shell.item("windowChrome");
            QVERIFY(content);
            const QSet<QObject *> published = publishedObjects(shell.window);
            const bool anyContent = std::any_of(
                published.begin(), published.end(), [content](QObject *o) { return insideOf(o, content); });
            QCOMPARE(anyContent, !excluded);
            QAccessibleInterface *window = QAccessible::queryAccessibleInterface(shell.window);
            QVERIFY(window);
            QCOMPARE(window->role(), QAccessible::Window);
            QCOMPARE(window->text(QAccessible::Name), shell.window->title());
            if (excluded) {
                QCOMPARE(window->childCount(), 0);
                QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(shell.item("titleBar"));
                QVERIFY(!bar || (bar->childCount() == 0 && bar->text(QAccessible::Name).isEmpty()));
            }
        }
    }

    // The bar is a whole number of physical rows at every interface size,
    // and the window glyphs' snapped strokes are whole rows of ink.
    void titleBarOnWholePixels_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("step");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("stroke");
        QTest::newRow("1440x900 Small") << QSize(1440, 900) << 0.9 << 0.81 << 26 << 1;
        QTest::newRow("1440x900 Normal") << QSize(1440, 900) << 1.0 << 0.9 << 29 << 1;
        QTest::newRow("1440x900 Largest") << QSize(1440, 900) << 1.5 << 1.35 << 43 << 2;
        QTest::newRow("1280x800 Small") << QSize(1280, 800) << 0.9 << 0.81 << 26 << 1;
        QTest::newRow("1280x800 Normal") << QSize(1280, 800) << 1.0 << 0.9 << 29 << 1;
        // The zoom is capped so the layout stays 960 x 600: 4 / 3.
        QTest::newRow("1280x800 Largest") << QSize(1280, 800) << 1.5 << 4.0 / 3 << 43 << 2;
    }
    void titleBarOnWholePixels()
    {
        QFETCH(QSize, size);
        QFETCH(double, step);
        QFETCH(double, zoom);
        QFETCH(int, rows);
        QFETCH(int, stroke);
        Shell shell(size);
        QVERIFY(QTest::qWaitForWindowExposed(shell.window));
        shell.uiScale.choose(step);
        QQuickItem *logical = shell.item("logicalRoot");
        QTRY_VERIFY(logical && qAbs(logical->scale() - zoom) < 1e-6);
        QQuickItem *bar = shell.item("titleBar");
        QVERIFY(bar);
        QTRY_VERIFY(qAbs(bar->height() * zoom - rows) < 1e-6);
        QTRY_COMPARE(shell.window->size(), size);
        QTest::qWait(100);

        QImage image = shell.window->grabWindow();
        QCOMPARE(image.size(), size);
        // Every row of the bar is the bar's colour, across the drag area.
        QQuickItem *drag = shell.item("titleBar.dragRegion");
        const QRect dragRect = physicalRect(drag, image, shell.window);
        for (int x : { dragRect.left() + 4, dragRect.left() + dragRect.width() / 4 })
            QCOMPARE(rowsOf(image, x, kBar) >= rows, true);

        // The snapped strokes: P rows of the rest colour, no half-tone row.
        for (const char *name : { "titleBar.minimize.icon", "titleBar.maximize.icon" }) {
            QQuickItem *icon = shell.item(name);
            QVERIFY2(icon, name);
            const QRect r = physicalRect(icon, image, shell.window);
            QCOMPARE(r.width(), int(std::lround(icon->width() * zoom)));
            if (QByteArray(name).contains("minimize")) {
                const Ink ink = inkedRows(image, r, kBar, 0xFF7088A8);
                QCOMPARE(ink.rows, stroke);
                QCOMPARE(ink.halfTone, 0);
            } else {
                // The top edge of the box: its upper half holds one stroke.
                const Ink ink = inkedRows(image, r.adjusted(0, 0, 0, -r.height() / 2), kBar, 0xFF7088A8);
                QCOMPARE(ink.rows, stroke);
                QCOMPARE(ink.halfTone, 0);
            }
        }

        // The close button's hover fill covers exactly the bar's rows and
        // round(46 x zoom) columns.
        QQuickItem *close = shell.item("titleBar.close");
        const QRect closeRect = physicalRect(close, image, shell.window);
        QTest::mouseMove(shell.window, QPoint(shell.window->width() - 3 - int(closeRect.width() / 2), rows / 2 + 8));
        QTRY_VERIFY(close->property("hovered").toBool());
        // On a loaded machine the hovered frame can be a few frames late.
        const int probeX = closeRect.left() + 2;
        QTRY_VERIFY_WITH_TIMEOUT(rowsOf(image = shell.window->grabWindow(), probeX, 0xFFFF4D4D) > 0, 3000);
        QCOMPARE(rowsOf(image, probeX, 0xFFFF4D4D), rows);
        int columns = 0;
        for (int x = closeRect.left(); x < image.width() && image.pixel(x, 2) == 0xFFFF4D4D; ++x)
            ++columns;
        QCOMPARE(columns, int(std::lround(46 * zoom)));
        // No line between the bar and the page: the first row below it is
        // the sign-in screen's own background.
        QCOMPARE(image.pixel(probeX, rows), kSignInPage);
        saveScreenshot(
            shell.window, QStringLiteral("title_bar_%1x%2_%3.png").arg(size.width()).arg(size.height()).arg(step));
    }

    // Three equal cut-corner tabs 40 high with 8-pixel gaps, the selected
    // one filled with the accent; a tap routes; a jump over a tab carries
    // the highlight across it; the fill enters from the side the selection
    // came from; a shell page that is no tab fills none.
    void mainTabBar()
    {
        MotionEnvironment::instance().setForeground(true);
        MotionEnvironment::instance().setReduced(false);
        Shell shell;
        QVERIFY(QTest::qWaitForWindowExposed(shell.window));
        shell.signIn();
        QQuickItem *tabs = shell.item("mainTabBar.tabs");
        QTRY_VERIFY(tabs && tabs->isVisible());
        QQuickItem *tab[3] = { shell.item("mainTab0"), shell.item("mainTab1"), shell.item("mainTab2") };
        for (QQuickItem *t : tab)
            QVERIFY(t);
        QVERIFY(tabs->x() > 100);
        QCOMPARE(tabs->height(), 40.0);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(tab[i]->height(), 40.0);
            QVERIFY(qAbs(tab[i]->width() - (tabs->width() - 16) / 3) < 1e-6);
            // The shell is built at the sign-in, so its row places the
            // tabs at the frame after.
            if (i > 0)
                QTRY_VERIFY(qAbs(tab[i]->x() - tab[i - 1]->x() - tab[i - 1]->width() - 8) < 1e-6);
        }
        QCOMPARE(findItem(tab[0], "mainTab.label")->property("text").toString(), QStringLiteral("PERFORMANCE PROFILE"));
        QVERIFY(tab[0]->property("selected").toBool());

        // Pixels: inside tab 0 (off its label) the accent fill; inside tab 1
        // the tab's own dark fill.
        auto pixelIn = [&](QQuickItem *t, qreal fx) {
            const QImage image = shell.window->grabWindow();
            const QPointF p = t->mapToScene(QPointF(t->width() * fx, t->height() / 2));
            const qreal dpr = image.width() / qreal(shell.window->width());
            return image.pixel(int(p.x() * dpr), int(p.y() * dpr));
        };
        QTRY_COMPARE(pixelIn(tab[0], 0.03), 0xFF3D8BFF);
        QTRY_COMPARE(pixelIn(tab[0], 0.97), 0xFF3D8BFF); // the sweep has reached the far edge
        QCOMPARE(pixelIn(tab[1], 0.03), 0xFF0A111B);
        QTest::qWait(250); // the sweep's 180 ms at rest
        saveScreenshot(shell.window, "main_tabs_1440x900.png");

        // A tap on "Goal Setting": 0 to 2 jumps over "Game Analysis".
        const QPointF centre = tab[2]->mapToScene(QPointF(tab[2]->width() * 0.1, 20));
        QTest::mouseClick(shell.window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        QTRY_COMPARE(shell.app->router()->location(), QStringLiteral("/goals"));
        auto *relay = qvariant_cast<SweepRelay *>(tabs->property("relay"));
        QVERIFY(relay);
        QVERIFY(relay->travelling());
        relay->seek(0.5);
        QTest::mouseMove(shell.window, QPoint(5, shell.window->height() - 20));
        QTRY_VERIFY(tab[1]->property("lit").toBool());
        QVERIFY(tab[2]->property("arriving").toBool());
        QVERIFY(!tab[2]->property("glowing").toBool());
        relay->seek(1);
        QTRY_VERIFY(!tab[1]->property("lit").toBool());
        QVERIFY(!tab[2]->property("arriving").toBool());
        QVERIFY(tab[2]->property("glowing").toBool());
        QTRY_COMPARE(pixelIn(tab[2], 0.03), 0xFF3D8BFF);
        QVERIFY(shell.item("mainLayout.page2")->isVisible());

        // 2 to 1: the new fill enters from the right edge.
        shell.app->router()->go("/game-analysis");
        QTRY_VERIFY(tab[1]->property("selected").toBool());
        QCOMPARE(tab[1]->property("edge").toInt(), int(SweepDirection::right));
        QVERIFY(!relay->travelling());

        // A shell page that is not a tab: nothing filled, nothing glows.
        shell.app->router()->go("/settings");
        QTRY_VERIFY(!tab[1]->property("selected").toBool());
        for (QQuickItem *t : tab)
            QVERIFY(!t->property("glowing").toBool());
        QTRY_COMPARE(pixelIn(tab[1], 0.03), 0xFF0A111B);
    }

    void backFollowsTheHistory()
    {
        Shell shell;
        QVERIFY(QTest::qWaitForWindowExposed(shell.window));
        QQuickItem *back = shell.item("titleBar.back");
        QQuickItem *forward = shell.item("titleBar.forward");
        QVERIFY(back && forward);
        QVERIFY(!back->isEnabled());
        QVERIFY(!forward->isEnabled());
        QCOMPARE(back->property("tooltip").toString(), QStringLiteral("Back"));
        shell.signIn();
        shell.app->router()->go("/goals");
        QTRY_VERIFY(back->isEnabled());
        const QPointF centre = back->mapToScene(QPointF(back->width() / 2, back->height() / 2));
        QTest::mouseClick(shell.window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        QTRY_COMPARE(shell.app->router()->location(), QStringLiteral("/performance-profile"));
        QTRY_VERIFY(forward->isEnabled());
        QQuickItem *maximize = shell.item("titleBar.maximize");
        QCOMPARE(maximize->property("tooltip").toString(), QStringLiteral("Maximize"));
    }

    // A double click on the drag area maximises and restores, and the
    // button follows with its tooltip and glyph.
    void doubleClickOnTheDragAreaToggles()
    {
        Shell shell;
        QVERIFY(QTest::qWaitForWindowExposed(shell.window));
        QQuickItem *drag = shell.item("titleBar.dragRegion");
        QQuickItem *maximize = shell.item("titleBar.maximize");
        QQuickItem *icon = shell.item("titleBar.maximize.icon");
        QVERIFY(drag && maximize && icon);
        QCOMPARE(icon->property("glyph").toInt(), 3); // maximize
        const QPoint at = drag->mapToScene(QPointF(40, drag->height() / 2)).toPoint();
        QTest::mouseDClick(shell.window, Qt::LeftButton, Qt::NoModifier, at);
        QTRY_VERIFY(shell.window->windowStates() & Qt::WindowMaximized);
        QTRY_COMPARE(maximize->property("tooltip").toString(), QStringLiteral("Restore Down"));
        QCOMPARE(icon->property("glyph").toInt(), 4); // restore
        QTest::mouseDClick(
            shell.window, Qt::LeftButton, Qt::NoModifier, drag->mapToScene(QPointF(40, drag->height() / 2)).toPoint());
        QTRY_VERIFY(!(shell.window->windowStates() & Qt::WindowMaximized));
        QTRY_COMPARE(maximize->property("tooltip").toString(), QStringLiteral("Maximize"));
        QCOMPARE(icon->property("glyph").toInt(), 3);
    }

    void loginScreenAndScaledLayout()
    {
        Shell shell;
        QVERIFY(shell.window);
        QVERIFY(QTest::qWaitForWindowExposed(shell.window));
        QCOMPARE(shell.app->router()->location(), QStringLiteral("/login"));
        QQuickItem *page = shell.item("topLevelPage");
        QVERIFY(page && page->isVisible());
        QTRY_VERIFY(shell.item("loginScreen") && shell.item("loginScreen")->isVisible());

        // "Normal" at 1440 x 900 lays out 1600 logical pixels wide.
        QQuickItem *logical = shell.item("logicalRoot");
        QVERIFY(logical);
        QTRY_COMPARE(logical->width(), 1600.0);
        QCOMPARE(shell.responsive.breakpoint(), ResponsiveUtil::ResponsiveBreakpoint::largeDesktop);
        saveScreenshot(shell.window, "shell_login_1440x900.png");
    }

    void tabsStayAliveAndScaleApplies()
    {
        Shell shell;
        QVERIFY(QTest::qWaitForWindowExposed(shell.window));
        shell.signIn();
        QCOMPARE(shell.app->router()->location(), QStringLiteral("/performance-profile"));
        QQuickItem *mainShell = shell.item("mainShell");
        QTRY_VERIFY(mainShell && mainShell->isVisible());

        QQuickItem *branch0 = shell.item("mainLayout.page0");
        QQuickItem *branch2 = shell.item("mainLayout.page2");
        QVERIFY(branch0 && branch2);
        shell.app->router()->go("/goals");
        QTRY_VERIFY(branch2->isVisible());
        QVERIFY(!branch0->isVisible());
        QCOMPARE(shell.item("mainLayout.page0"), branch0); // the first branch was kept, not rebuilt

        shell.app->router()->go("/settings");
        QQuickItem *shellPage = shell.item("mainLayout.innerPage");
        QTRY_VERIFY(shellPage->isVisible());
        QTRY_VERIFY(findItem(shellPage, QStringLiteral("settingsScreen")));
        QVERIFY(shell.item("mainTabBar")->isVisible());
        shell.history.goBack();
        QCOMPARE(shell.app->router()->location(), QStringLiteral("/goals"));

        shell.app->router()->go("/performance-profile");
        shell.uiScale.choose(1.3);
        QQuickItem *logical = shell.item("logicalRoot");
        QTRY_VERIFY(qAbs(logical->width() - 1440.0 / (1.3 * 0.9)) < 0.5);
        QCOMPARE(logical->scale(), 1.3 * 0.9);
        QTest::qWait(50);
        saveScreenshot(shell.window, "shell_profile_scale_1.3.png");
    }

    void closeClickRunsTheQuitPathOnce()
    {
        Shell shell;
        QVERIFY(QTest::qWaitForWindowExposed(shell.window));
        QSignalSpy closing(shell.app.get(), &MyApp::closingChanged);
        shell.window->close();
        shell.window->close();
        QCOMPARE(closing.count(), 1);
        QVERIFY(shell.window->isVisible()); // the close itself never closes the window
    }

    void storageLockedScreen()
    {
        QQmlApplicationEngine engine;
        configureQmlEngine(engine);
        const StorageLockedTexts texts = StorageLockedTexts::forPlatform(StorageLockedTexts::Platform::Linux);
        engine.setInitialProperties({ { "lockFileName", "quorvalis.lock" },
            { "texts",
                QVariantMap { { "headline", texts.headline }, { "explanation", texts.explanation },
                    { "whatToTry", texts.whatToTry }, { "steps", texts.steps },
                    { "boxLabel", StorageLockedTexts::boxLabel("quorvalis.lock") } } } });
        engine.load(QUrl(QString::fromLatin1(kModule) + "storage_locked/QuorvalisStorageLockedApp.qml"));
        QVERIFY(!engine.rootObjects().isEmpty());
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(textOf(window, "storageLockedBox"), QStringLiteral("(box: quorvalis.lock)"));
        QCOMPARE(textOf(window, "storageLockedHeadline"), QStringLiteral("Quorvalis is already running"));
        QVERIFY(textOf(window, "storageLockedStep0").contains("window list"));
        QVERIFY(!textOf(window, "storageLockedStep1").contains("Cmd"));
        saveScreenshot(window, "storage_locked.png");

        QSignalSpy exits(&engine, &QQmlEngine::exit);
        QQuickItem *quit = findItem(window->contentItem(), QStringLiteral("storageLockedQuit"));
        QVERIFY(quit);
        const QPointF centre = quit->mapToScene(QPointF(quit->width() / 2, quit->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        QTRY_COMPARE(exits.count(), 1);
        QCOMPARE(exits.first().first().toInt(), 0);
    }

    void storageLockedAdviceNamesThePlatform()
    {
        const StorageLockedTexts windows = StorageLockedTexts::forPlatform(StorageLockedTexts::Platform::Windows);
        QVERIFY(windows.explanation.contains("this PC"));
        QVERIFY(windows.steps[0].contains("taskbar"));
        QVERIFY(windows.steps[1].contains("Alt+F4"));
        const StorageLockedTexts linux = StorageLockedTexts::forPlatform(StorageLockedTexts::Platform::Linux);
        QVERIFY(linux.steps[0].contains("window list"));
        for (const StorageLockedTexts &t : { windows, linux }) {
            QVERIFY(!t.explanation.contains("Mac"));
            QVERIFY(!t.steps.join(' ').contains("Mission Control"));
            QCOMPARE(t.steps.size(), 3);
            QCOMPARE(t.steps[2], QStringLiteral("3. Then try opening Quorvalis again."));
        }
    }
};

QTEST_MAIN(TestShellScreens)
#include "tst_shell_screens.moc"
