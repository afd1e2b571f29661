/*
 * Runs the signed-in application with real storage, authentication and title bar code, while the
 * keyring, the player statistics and the state of the coach are scripted. The constructor prepares
 * the storage first, then the providers and controllers, and finally loads the window and gives it
 * those objects. After that a test calls signIn and, if it needs a player, setProfile, changes the
 * public input structs and reads the recorded lists. The consent service is a process-wide
 * instance that the constructor sets and the destructor clears, so keep only one shell alive at a
 * time.
 */
#pragma once

// The signed-in application in its real root window as start-up composes
// it, with the title bar's status icons and the app bar, over an in-memory
// keyring and a key-value store in a temporary folder. The log-out's three
// steps are recorded in `resets`.

#include "core/navigation/navigation_history.h"
#include "core/navigation/router.h"
#include "core/services/coach/delivery/coach_updater_service.h"
#include "core/services/coach/supervision/coach_health.h"
#include "core/services/storage/box_signup_completion_store.h"
#include "core/services/storage/storage_service.h"
#include "core/services/ui_scale/ui_scale_controller.h"
#include "core/services/window_focus/app_lifecycle.h"
#include "core/utils/clock.h"
#include "core/utils/detached_task.h"
#include "core/utils/icon_helpers.h"
#include "core/utils/responsive.h"
#include "data/datasources/local/auth_local_data_source.h"
#include "data/datasources/remote/auth_remote_datasource.h"
#include "data/datasources/remote/consent_api_service.h"
#include "data/repositories/consent_service.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/profile_provider.h"
#include "presentation/qml_engine.h"
#include "presentation/screens/main_layout/main_layout_controller.h"
#include "presentation/widgets/chrome/app_bar/app_bar_controller.h"
#include "presentation/widgets/chrome/app_bar/coached_session_cue.h"
#include "presentation/widgets/chrome/title_bar/title_bar_status.h"
#include "root/my_app.h"
#include "support/fake_player_stats_repository.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"
#include "ui/controls/sheet_probe.h"
#include "unit/auth/fake_secure_credential_store.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

namespace quorvalis::test {

// Consent records nobody can reach without a key: the profile milestone a
// load starts fails at once instead of going to the sign-in host.
inline ConsentService &keylessConsentRecords()
{
    // The service is built on api, so api must come first. As function statics both are made once
    // and shared by each shell, and they outlive any shell that is a local variable of a test.
    static ConsentApiService api(QUrl(QStringLiteral("http://127.0.0.1:9")), nullptr);
    static ConsentService service(api);
    return service;
}

// Members are destroyed in reverse order. The folder comes first, so it outlasts the storage
// inside it, and the controllers come after the objects they point to.
struct SignedInShell
{
    TempDir dir;
    StorageService storage { dir.path(), Clock::system(), nullptr };
    FakeSecureCredentialStore keyring;
    // Shared with the auth provider, so a test can look at the same local data the provider works
    // on.
    std::shared_ptr<AuthLocalDataSource> local;
    std::unique_ptr<AuthProvider> auth;
    std::unique_ptr<AppProviders> providers;
    // What the performance provider loads; setProfile scripts it.
    std::shared_ptr<FakePlayerStatsRepository> playerStats = std::make_shared<FakePlayerStatsRepository>();
    QQmlApplicationEngine engine;
    AppLifecycle lifecycle;
    UiScaleController uiScale;
    ResponsiveUtil responsive;
    NavigationHistory history;
    CoachedSessionCue cue;
    std::unique_ptr<MyApp> app;
    // Plain values that the status reads through callbacks. A test changes them in place, and the
    // change counts from the next read on.
    title_bar::CoachInputs coach;
    title_bar::UpdaterInputs updater;
    title_bar::AppUpdateInputs appUpdate;
    std::unique_ptr<TitleBarStatus> status;
    // What the app bar's coach health chip follows, and its retry offer.
    CoachLifecycleNotifier coachLifecycle;
    // The answer to whether a retry is offered; coachRetries counts how often the retry was asked
    // for.
    bool coachCanRetry = false;
    int coachRetries = 0;
    std::unique_ptr<AppBarController> appBar;
    CoachUpdaterService coachUpdater;
    std::unique_ptr<MainLayoutController> layout;
    // What the log-out ran, in order.
    QStringList resets;
    // The coach updater's install calls.
    QStringList installs;
    QQuickWindow *window = nullptr;

    explicit SignedInShell(QSize size = QSize(1440, 900))
    {
        // Blocks until the storage is open, because the local data source and the sign-up store
        // below are built on it.
        runUntilDone(storage.initialize());
        local = std::make_shared<AuthLocalDataSource>(keyring, &storage);
        auth = std::make_unique<AuthProvider>(
            std::make_unique<AuthRemoteDatasourceImpl>(QUrl(QStringLiteral("http://127.0.0.1:9"))), local);
        auth->setStorage(&storage);
        auth->setSignupCompletionStore(std::make_shared<BoxSignupCompletionStore>(&storage));
        providers = std::make_unique<AppProviders>(auth.get());
        AppProviders::Sources data;
        // Hands out the same fake for any argument. The lambda holds its own shared pointer, so
        // the fake stays alive as long as the provider may ask for it.
        data.playerStatsRepository = [repository = playerStats](const QString &) { return repository; };
        providers->setSources(std::move(data));
        // Has to be in place before a profile is loaded, since that load starts a milestone that
        // goes to this instance.
        ConsentService::setInstance(&keylessConsentRecords());
        // Finished before the QML loads, so the rank icons are known from the first frame.
        runUntilDone(RankIconHelper::initialize());
        configureQmlEngine(engine);
        MyApp::Collaborators c;
        c.providers = providers.get();
        c.lifecycle = &lifecycle;
        c.clock = &Clock::system();
        c.store = { [](const QString &) { return true; }, [] { return true; } };
        app = std::make_unique<MyApp>(std::move(c));
        history.attach(app->router());

        TitleBarStatus::Sources sources;
        // Captures the shell and not the value, so each call returns a copy of the struct as it is
        // at that moment.
        sources.coach = [this] { return coach; };
        sources.updater = [this] { return updater; };
        sources.appUpdate = [this] { return appUpdate; };
        // Only records the request: "force" or "normal" here and "defer" below, in the order of
        // the calls. Nothing is installed.
        sources.tryAutoInstall = [this](bool force) { installs << (force ? "force" : "normal"); };
        sources.deferToNextLaunch = [this] { installs << QStringLiteral("defer"); };
        status = std::make_unique<TitleBarStatus>(std::move(sources), Clock::system());

        AppBarController::Collaborators b;
        b.router = app->router();
        b.history = &history;
        b.performance = providers->performanceProvider();
        b.profile = providers->profileProvider();
        b.auth = auth.get();
        b.cue = &cue;
        b.coachHealth = new CoachHealthIndicatorModel(
            coachLifecycle, [this] { return coachCanRetry; }, [this] { ++coachRetries; }, false);
        // The entry is written before the log-out starts, so "logout" comes ahead of the entries
        // its effects add. The task runs detached, so a test has to wait for those.
        b.logout = [this] {
            resets << QStringLiteral("logout");
            runDetached(auth->logout(), QStringLiteral("log out"));
        };
        appBar = std::make_unique<AppBarController>(std::move(b));
        // The provider also signals changes while loading, so only the initial state without
        // statistics counts as a reset. With appBar as the context, the connection ends when the
        // app bar is destroyed.
        QObject::connect(providers->performanceProvider(), &PerformanceProvider::changed, appBar.get(), [this] {
            const PerformanceProvider *performance = providers->performanceProvider();
            if (performance->state() == PlayerStatsState::initial && !performance->playerStats())
                resets << QStringLiteral("performance");
        });
        // The steam id is also empty before anyone has signed in. Asking for an earlier entry in
        // resets keeps such changes out, so "profile" cannot be the first entry.
        QObject::connect(providers->profileProvider(), &ProfileProvider::changed, appBar.get(), [this] {
            if (providers->profileProvider()->steamId().isEmpty() && !resets.isEmpty())
                resets << QStringLiteral("profile");
        });

        // Unlike the sources above, the main layout gets no refresh callbacks here, so its screen
        // refreshes are not recorded.
        MainLayoutController::Collaborators l;
        l.router = app->router();
        l.goalSetting = providers->goalSettingProvider();
        l.profile = providers->profileProvider();
        l.updater = &coachUpdater;
        l.clock = &Clock::system();
        layout = std::make_unique<MainLayoutController>(std::move(l));

        engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Quorvalis/Ui/presentation/screens/shell/RootWindow.qml")));
        window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        // After a failed load window is null and the constructor stops here. A test has to check
        // window before it calls item().
        if (!window)
            return;
        window->setProperty("router", QVariant::fromValue<QObject *>(app->router()));
        window->setProperty("uiScale", QVariant::fromValue<QObject *>(&uiScale));
        window->setProperty("history", QVariant::fromValue<QObject *>(&history));
        window->setProperty("responsive", QVariant::fromValue<QObject *>(&responsive));
        window->setProperty("mainLayout", QVariant::fromValue<QObject *>(layout.get()));
        window->setProperty("titleBarStatus", QVariant::fromValue<QObject *>(status.get()));
        window->setProperty("appBar", QVariant::fromValue<QObject *>(appBar.get()));
        // Comes after the objects are handed over, so the content is not started with some of them
        // still unset.
        window->setProperty("contentActive", true);
        window->resize(size);
        window->show();
    }

    void signIn()
    {
        // The keyring gets the same key and steam id as the session below, so code that reads the
        // stored credentials agrees with the provider's state.
        keyring.entries.insert(QStringLiteral("api_key"), QStringLiteral("t"));
        keyring.entries.insert(QStringLiteral("steam_id"), QStringLiteral("76561198000000001"));
        AuthProvider::Session s;
        s.state = AuthProvider::AuthState::authenticated;
        s.steamId = QStringLiteral("76561198000000001");
        s.token = QStringLiteral("t");
        // Signs in without a request to the server; the two calls after it open the main layout's
        // gate.
        auth->applySession(s);
        // The coach answered ready and the public-profile check unlocked:
        // the main layout's gate opens on the shell.
        providers->goalSettingProvider()->setBackendReady(true);
        providers->profileProvider()->setCheckResult(true, false, 1);
    }

    // Loads the profile of "Nyx Main" (Legend 1) with that photo.
    void setProfile(const QString &photoUrl)
    {
        // Replaces the scripted answers, so a second call loads the new profile and nothing left
        // over from the first.
        playerStats->answers = { FakePlayerStatsRepository::found(
            FakePlayerStatsRepository::profile(QStringLiteral("Nyx Main"), photoUrl, 51)) };
        // Returns only when the load is done, so a test can read the provider at once. The steam
        // id is the one signIn uses.
        runUntilDone(providers->performanceProvider()->loadPlayerStats(QStringLiteral("76561198000000001")));
    }

    QQuickItem *item(const char *name) const
    {
        return sheet_probe::findItem(window->contentItem(), QString::fromLatin1(name));
    }

    ~SignedInShell()
    {
        // The window goes before the objects its bindings read.
        delete window;
        // Clears the global instance once the window is gone, so that later code in the process
        // does not pick up the keyless records.
        ConsentService::setInstance(nullptr);
    }
};

} // namespace quorvalis::test
