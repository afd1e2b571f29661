/*
 * Builds the root window with real controllers and lets a test move it through sign-in and
 * readiness. The Shell constructor wires the providers, the router and the main layout together,
 * loads the QML, hands the objects over as window properties and shows the window. Tests then call
 * signIn or setReady, find items by name and read the refresh counters. If the QML does not load,
 * window stays null, so check it before using the helpers that read it.
 */
#pragma once

// The application's window as start-up composes it, over test collaborators:
// the root view, its router and history, the provider list and the main
// layout's controller.

#include "core/navigation/navigation_history.h"
#include "core/navigation/router.h"
#include "core/services/coach/delivery/coach_updater_service.h"
#include "core/services/ui_scale/ui_scale_controller.h"
#include "core/services/window_focus/app_lifecycle.h"
#include "core/utils/clock.h"
#include "core/utils/responsive.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/providers/profile_provider.h"
#include "presentation/providers/tour_provider.h"
#include "presentation/qml_engine.h"
#include "presentation/screens/main_layout/main_layout_controller.h"
#include "presentation/screens/shell/semantics_exclusion.h"
#include "presentation/widgets/chrome/app_bar/app_bar_controller.h"
#include "root/my_app.h"
#include "ui/controls/sheet_probe.h"

#include <QDir>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>
#include <optional>

namespace quorvalis::test {

constexpr auto kModule = "qrc:/qt/qml/Quorvalis/Ui/presentation/screens/";

// The checks return from this function only, so a failed grab or save marks the test as failed
// without stopping it.
inline void saveScreenshot(QQuickWindow *window, const QString &name)
{
    // The environment variable chooses the folder; when it is not set, pictures go to
    // "screenshots" below the current directory.
    const QString dir = qEnvironmentVariable("QUORVALIS_SCREENSHOT_DIR", QDir::currentPath() + "/screenshots");
    QDir().mkpath(dir);
    const QImage image = window->grabWindow();
    QVERIFY(!image.isNull());
    QVERIFY(image.save(dir + u'/' + name));
}

// Items made by loaders and repeaters are found through the visual tree.
using sheet_probe::findItem;

// A missing item and an item with an empty text both give an empty string, so comparing with an
// empty string does not prove that the item exists.
inline QString textOf(QQuickWindow *window, const char *name)
{
    QQuickItem *item = findItem(window->contentItem(), QString::fromLatin1(name));
    return item ? item->property("text").toString() : QString();
}

// The order of the members matters. The controllers keep pointers to the objects declared above
// them, and as members are destroyed in reverse order, the controllers go first.
struct Shell
{
    QQmlApplicationEngine engine;
    AppLifecycle lifecycle;
    AuthProvider auth;
    // Takes the address of auth, which therefore has to be declared before it.
    AppProviders providers { &auth };
    UiScaleController uiScale;
    CoachUpdaterService updater;
    ResponsiveUtil responsive;
    NavigationHistory history;
    std::unique_ptr<MyApp> app;
    std::unique_ptr<MainLayoutController> layout;
    // Made with a tour, so its Start Coached Session can answer the tour.
    std::unique_ptr<AppBarController> appBar;
    QQuickWindow *window = nullptr;
    // Raised by the main layout's refresh callbacks, so a test can count the refreshes without
    // real screens.
    int performanceRefreshes = 0;
    int gameAnalysisRefreshes = 0;

    // With `tour`, the main layout starts it and its overlay draws it.
    explicit Shell(QSize size = QSize(1440, 900), TourProvider *tour = nullptr)
    {
        configureQmlEngine(engine);
        MyApp::Collaborators c;
        c.providers = &providers;
        c.lifecycle = &lifecycle;
        c.clock = &Clock::system();
        // Both store callbacks simply report success, so nothing is written.
        c.store = { [](const QString &) { return true; }, [] { return true; } };
        app = std::make_unique<MyApp>(std::move(c));
        // The router belongs to app, so the history can be attached only once app exists.
        history.attach(app->router());
        MainLayoutController::Collaborators l;
        l.router = app->router();
        l.goalSetting = providers.goalSettingProvider();
        l.profile = providers.profileProvider();
        l.updater = &updater;
        l.clock = &Clock::system();
        l.refreshPerformanceScreen = [this] { ++performanceRefreshes; };
        l.refreshGameAnalysisScreen = [this] { ++gameAnalysisRefreshes; };
        // Without a tour neither the callback nor the app bar is set up, and the window's appBar
        // property keeps its own default.
        if (tour) {
            l.tour = tour;
            l.maybeStartTour = [tour] { return tour->maybeStart(); };
        }
        layout = std::make_unique<MainLayoutController>(std::move(l));
        engine.load(QUrl(QString::fromLatin1(kModule) + "shell/RootWindow.qml"));
        // A failed load leaves the list of root objects empty. The constructor then returns early,
        // with window null and nothing shown.
        window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        if (!window)
            return;
        installSemanticsExclusion(); // as start-up does
        // Connected by signature text, because the window is known here only as a QQuickWindow,
        // which has no such signal in C++.
        QObject::connect(window, SIGNAL(windowCloseRequested()), app.get(), SLOT(onWindowClose()));
        // The properties are set after the load, so the window's bindings are first evaluated
        // without these objects and again as each one arrives.
        window->setProperty("router", QVariant::fromValue<QObject *>(app->router()));
        window->setProperty("uiScale", QVariant::fromValue<QObject *>(&uiScale));
        window->setProperty("history", QVariant::fromValue<QObject *>(&history));
        window->setProperty("responsive", QVariant::fromValue<QObject *>(&responsive));
        window->setProperty("mainLayout", QVariant::fromValue<QObject *>(layout.get()));
        if (tour) {
            AppBarController::Collaborators a;
            a.router = app->router();
            a.tour = tour;
            a.logEvent = [](const QString &) {};
            a.logScreenView = [](const QString &) {};
            appBar = std::make_unique<AppBarController>(std::move(a));
            window->setProperty("appBar", QVariant::fromValue<QObject *>(appBar.get()));
        }
        // Set after the objects above, so the content starts with all of them in place.
        window->setProperty("contentActive", true);
        window->resize(size);
        window->show();
    }

    // Signed in; `ready` also opens the main layout's gate with status 1.
    void signIn(bool ready = true)
    {
        // A session applied directly, without any request. With ready false the user is signed in
        // but the main layout's gate is left alone, so a test can open it later through setReady.
        AuthProvider::Session s;
        s.state = AuthProvider::AuthState::authenticated;
        s.steamId = QStringLiteral("76561198000000001");
        s.token = QStringLiteral("t");
        auth.applySession(s);
        if (ready)
            setReady(1);
    }

    // The coach answered ready and the public-profile check ended.
    void setReady(std::optional<int> status, bool hasError = false)
    {
        // The gate needs both answers. An empty status or hasError set to true lets a test play a
        // profile check that ended in another way.
        providers.goalSettingProvider()->setBackendReady(true);
        providers.profileProvider()->setCheckResult(true, hasError, status);
    }

    QQuickItem *item(const char *name) const { return findItem(window->contentItem(), QString::fromLatin1(name)); }

    ~Shell()
    {
        // The window goes before the objects its bindings read.
        delete window;
    }
};

} // namespace quorvalis::test
