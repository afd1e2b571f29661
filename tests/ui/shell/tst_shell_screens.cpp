#include "core/navigation/navigation_history.h"
#include "core/navigation/router.h"
#include "core/services/ui_scale/ui_scale_controller.h"
#include "core/services/window_focus/app_lifecycle.h"
#include "core/utils/clock.h"
#include "core/utils/responsive.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/qml_engine.h"
#include "presentation/screens/storage_locked/storage_locked_texts.h"
#include "root/my_app.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;

namespace {

constexpr auto kModule = "qrc:/qt/qml/Quorvalis/Ui/presentation/screens/";

void saveScreenshot(QQuickWindow *window, const QString &name)
{
    const QString dir = qEnvironmentVariable("QUORVALIS_SCREENSHOT_DIR", QDir::currentPath() + "/screenshots");
    QDir().mkpath(dir);
    const QImage image = window->grabWindow();
    QVERIFY(!image.isNull());
    QVERIFY(image.save(dir + u'/' + name));
}

// Items made by loaders and repeaters are found through the visual tree.
QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

QString textOf(QQuickWindow *window, const char *name)
{
    QQuickItem *item = findItem(window->contentItem(), QString::fromLatin1(name));
    return item ? item->property("text").toString() : QString();
}

struct Shell
{
    QQmlApplicationEngine engine;
    AppLifecycle lifecycle;
    AuthProvider auth;
    AppProviders providers { &auth };
    UiScaleController uiScale;
    ResponsiveUtil responsive;
    NavigationHistory history;
    std::unique_ptr<MyApp> app;
    QQuickWindow *window = nullptr;

    Shell()
    {
        configureQmlEngine(engine);
        MyApp::Collaborators c;
        c.providers = &providers;
        c.lifecycle = &lifecycle;
        c.clock = &Clock::system();
        c.store = { [](const QString &) { return true; }, [] { return true; } };
        app = std::make_unique<MyApp>(std::move(c));
        history.attach(app->router());
        engine.load(QUrl(QString::fromLatin1(kModule) + "shell/RootWindow.qml"));
        window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        if (!window)
            return;
        QObject::connect(window, SIGNAL(windowCloseRequested()), app.get(), SLOT(onWindowClose()));
        window->setProperty("router", QVariant::fromValue<QObject *>(app->router()));
        window->setProperty("uiScale", QVariant::fromValue<QObject *>(&uiScale));
        window->setProperty("history", QVariant::fromValue<QObject *>(&history));
        window->setProperty("responsive", QVariant::fromValue<QObject *>(&responsive));
        window->setProperty("contentActive", true);
        window->resize(1440, 900);
        window->show();
    }

    void signIn()
    {
        AuthProvider::Session s;
        s.state = AuthProvider::AuthState::authenticated;
        s.steamId = QStringLiteral("76561198000000001");
        s.token = QStringLiteral("t");
        auth.applySession(s);
    }

    QQuickItem *item(const char *name) const { return findItem(window->contentItem(), QString::fromLatin1(name)); }

    ~Shell()
    {
        // The window goes before the objects its bindings read.
        delete window;
    }
};

} // namespace

class TestShellScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loginPlaceholderAndScaledLayout()
    {
        Shell shell;
        QVERIFY(shell.window);
        QVERIFY(QTest::qWaitForWindowExposed(shell.window));
        QCOMPARE(shell.app->router()->location(), QStringLiteral("/login"));
        QQuickItem *page = shell.item("topLevelPage");
        QVERIFY(page && page->isVisible());
        QCOMPARE(page->property("location").toString(), QStringLiteral("/login"));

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

        QQuickItem *branch0 = shell.item("branch0");
        QQuickItem *branch2 = shell.item("branch2");
        QVERIFY(branch0 && branch2);
        shell.app->router()->go("/goals");
        QTRY_VERIFY(branch2->isVisible());
        QVERIFY(!branch0->isVisible());
        QCOMPARE(shell.item("branch0"), branch0); // the first branch was kept, not rebuilt

        shell.app->router()->go("/settings");
        QQuickItem *shellPage = shell.item("shellPage");
        QTRY_VERIFY(shellPage->isVisible());
        QCOMPARE(shellPage->property("location").toString(), QStringLiteral("/settings"));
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
