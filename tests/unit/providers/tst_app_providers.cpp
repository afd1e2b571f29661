/*
 * Checks the tree that AppProviders assembles: the order of its entries, when each one is created,
 * which are process-wide services, and how a session applied to AuthProvider travels on to the
 * providers that depend on it. A typical test hands its own AuthProvider to AppProviders, reads
 * the getters it needs, calls applySession and then looks at what the providers hold. A first read
 * creates a provider, so the moment of that read decides whether a session arrives at creation or
 * as a later update. Fake sources go in through setSources before the provider that uses them is
 * read.
 */
#include "core/navigation/router.h"
#include "core/services/app_update/binary_update_service.h"
#include "core/services/app_update/update_service.h"
#include "core/services/coach/delivery/coach_patch_service.h"
#include "core/services/coach/delivery/coach_updater_service.h"
#include "data/repositories/game_analysis_repository.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/coach_callouts_provider.h"
#include "presentation/providers/game_analysis_provider.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/providers/gsi_setup_provider.h"
#include "presentation/providers/lessons_provider.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/pga_detail_provider.h"
#include "presentation/providers/profile_provider.h"
#include "presentation/providers/settings_provider.h"
#include "presentation/providers/tour_provider.h"
#include "presentation/router_config.h"
#include "unit/profile/fake_public_check.h"

#include <QTest>

using namespace quorvalis;

// Qt Test runs the private slots one by one, each building its own objects on the stack, so no
// session carries over between them. signedIn() stays outside the slots section because it is a
// helper and must not run as a test.
class TestAppProviders : public QObject
{
    Q_OBJECT

    static AuthProvider::Session signedIn()
    {
        // A complete session. Tests of an unfinished sign-in copy it and change the state alone,
        // so a different outcome can only come from the state.
        AuthProvider::Session s;
        s.state = AuthProvider::AuthState::authenticated;
        s.steamId = QStringLiteral("76561198000000001");
        s.token = QStringLiteral("tok-1");
        s.accountCreated = true;
        return s;
    }

private Q_SLOTS:
    void fifteenEntriesInOrder()
    {
        // Positions 0 to 3 come before AuthProvider at 4, and entriesAreCreatedOnFirstRead skips
        // just these four with mid(4). An entry added in front of AuthProvider changes both
        // places.
        const QStringList names = AppProviders::entryNames();
        QCOMPARE(names.size(), 15);
        QCOMPARE(names.first(), QStringLiteral("CoachUpdaterService"));
        QCOMPARE(names.indexOf("AuthProvider"), 4);
        QCOMPARE(names.indexOf("GoalSettingProvider"), 9);
        QCOMPARE(names.last(), QStringLiteral("TourProvider"));
    }

    void entriesAreCreatedOnFirstRead()
    {
        AppProviders providers;
        // With 15 entries, mid(4) leaves 11 names from AuthProvider to TourProvider, and none of
        // them may exist right after construction.
        for (const QString &name : AppProviders::entryNames().mid(4))
            QVERIFY2(!providers.isCreated(name), qPrintable(name));

        // The root view's reads create the goal setting's dependencies too.
        providers.authProvider();
        providers.goalSettingProvider();
        providers.gsiSetupProvider();
        QVERIFY(providers.isCreated("PerformanceProvider"));
        QVERIFY(providers.isCreated("GameAnalysisProvider"));
        // Nothing read so far needs these two. The profile uses the performance provider, but not
        // the other way round, so creating the latter must not bring the profile along.
        QVERIFY(!providers.isCreated("TourProvider"));
        QVERIFY(!providers.isCreated("ProfileProvider"));

        TourProvider *tour = providers.tourProvider();
        // A second read hands back the object made by the first. The pointer comparisons after it
        // show the same for dependencies: a dependent wired to a private copy would miss the state
        // held by the provider that everyone else reads.
        QCOMPARE(providers.tourProvider(), tour);
        QCOMPARE(providers.goalSettingProvider()->performanceProvider(), providers.performanceProvider());
        QCOMPARE(providers.goalSettingProvider()->gameAnalysisProvider(), providers.gameAnalysisProvider());
        QCOMPARE(providers.profileProvider()->performanceProvider(), providers.performanceProvider());
    }

    void serviceEntriesAreTheProcessInstances()
    {
        AppProviders providers;
        // Addresses are compared, as an equal but separate service object would not be good enough
        // here.
        QCOMPARE(&providers.coachUpdaterService(), &CoachUpdaterService::instance());
        QCOMPARE(&providers.updateService(), &UpdateService::instance());
        QCOMPARE(&providers.binaryUpdateService(), &binaryUpdateService());
        QCOMPARE(&providers.coachPatchService(), &CoachPatchService::instance());
    }

    void prebuiltAuthIsOfferedAndNotOwned()
    {
        // Declared outside the inner block so that it outlives the tree. If AppProviders deleted
        // it, the call after the block would reach a destroyed object.
        AuthProvider auth;
        {
            AppProviders providers(&auth);
            QCOMPARE(providers.authProvider(), &auth);
        }
        auth.applySession(signedIn()); // still alive after the tree went away
        QCOMPARE(auth.state(), AuthProvider::AuthState::authenticated);
    }

    void updateAuthRunsInTheListsOrder()
    {
        AuthProvider auth;
        AppProviders providers(&auth);
        // Applied before any dependent provider is read. The token and account checks further down
        // therefore show that a provider created late starts with the current session.
        auth.applySession(signedIn());

        QStringList order;
        // Connecting to a member signal needs a pointer of the class that declares it.
        // FunctionPointer's Object names that class, so one lambda serves eight provider types,
        // provided each call passes a provider together with its own signal.
        auto record = [&order](QObject *provider, auto signal, const char *name) {
            connect(static_cast<typename QtPrivate::FunctionPointer<decltype(signal)>::Object *>(provider), signal,
                provider, [&order, name] { order << QString::fromLatin1(name); });
        };
        // Created out of the list's order on purpose.
        record(providers.lessonsProvider(), &LessonsProvider::authUpdated, "LessonsProvider");
        record(providers.settingsProvider(), &SettingsProvider::authUpdated, "SettingsProvider");
        record(providers.profileProvider(), &ProfileProvider::authUpdated, "ProfileProvider");
        record(providers.pgaDetailProvider(), &PGADetailProvider::authUpdated, "PGADetailProvider");
        record(providers.goalSettingProvider(), &GoalSettingProvider::authUpdated, "GoalSettingProvider");
        record(providers.coachCalloutsProvider(), &CoachCalloutsProvider::authUpdated, "CoachCalloutsProvider");
        record(providers.gameAnalysisProvider(), &GameAnalysisProvider::authUpdated, "GameAnalysisProvider");
        record(providers.performanceProvider(), &PerformanceProvider::authUpdated, "PerformanceProvider");

        // None of these providers has seen an applySession call since it was created, so the
        // values come from its creation.
        QCOMPARE(providers.lessonsProvider()->token(), QStringLiteral("tok-1"));
        QCOMPARE(providers.performanceProvider()->accountCreated(), true);
        QCOMPARE(providers.profileProvider()->isSignedIn(), true);

        auth.applySession({}); // sign-out
        // LessonsProvider was read first and still comes last, so the order of creation plays no
        // part. The exact list also shows that each of the eight announces the sign-out once.
        QCOMPARE(order,
            QStringList({ "PerformanceProvider", "ProfileProvider", "GameAnalysisProvider", "GoalSettingProvider",
                "SettingsProvider", "CoachCalloutsProvider", "PGADetailProvider", "LessonsProvider" }));
        QCOMPARE(providers.profileProvider()->isSignedIn(), false);
        QCOMPARE(providers.profileProvider()->steamId(), QString());
        QCOMPARE(providers.goalSettingProvider()->token(), QString());
        QCOMPARE(providers.pgaDetailProvider()->steamId(), QString());
        QCOMPARE(providers.settingsProvider()->token(), QString());
    }

    void profileSeesNoAccountUnlessSignedIn()
    {
        AuthProvider auth;
        AppProviders providers(&auth);
        // Steam id and token are the same as in a full sign-in, so only the state can hold them
        // back.
        AuthProvider::Session checking = signedIn();
        checking.state = AuthProvider::AuthState::checkingEligibility;
        auth.applySession(checking);
        // A token that has not passed the sign-up check reaches no provider.
        QCOMPARE(providers.profileProvider()->token(), QString());
        QCOMPARE(providers.gameAnalysisProvider()->token(), QString());
        QCOMPARE(providers.goalSettingProvider()->token(), QString());
        auth.applySession(signedIn());
        // The provider was already created by the read above, so the token has to reach it as an
        // update.
        QCOMPARE(providers.gameAnalysisProvider()->token(), QStringLiteral("tok-1"));
    }

    // The public-profile check is built and run for a session that passed
    // the sign-up check only, with its token; a sign-out drops the verdict.
    void publicCheckRunsForACheckedSessionOnly()
    {
        AuthProvider auth;
        AppProviders providers(&auth);
        auto repository = std::make_shared<quorvalis::test::FakePublicCheckRepository>();
        QStringList tokens;
        AppProviders::Sources sources;
        // Each call notes the token it was given, so the list tells both how often a check was
        // built and for whom. The one shared repository lets the test read the calls made through
        // it.
        sources.publicCheckRepository = [&tokens, repository](const QString &token) {
            tokens << token;
            return repository;
        };
        sources.publicCheckUnlockStore = std::make_shared<quorvalis::test::MemoryUnlockStore>();
        // Set before the profile provider is read for the first time, since that read creates it.
        providers.setSources(std::move(sources));
        ProfileProvider *profile = providers.profileProvider();
        AuthProvider::Session checking = signedIn();
        checking.state = AuthProvider::AuthState::checkingEligibility;
        auth.applySession(checking);
        QVERIFY(repository->calls.isEmpty());
        QVERIFY(!profile->hasChecked());

        auth.applySession(signedIn());
        // One token and one call: the session still being checked has built nothing, and the
        // finished one builds a single check.
        QCOMPARE(tokens, QStringList({ "tok-1" }));
        QCOMPARE(repository->calls.size(), 1);
        QCOMPARE(repository->calls[0].steamId, QStringLiteral("76561198000000001"));
        QVERIFY(profile->hasChecked());
        QCOMPARE(profile->status(), 1);

        auth.applySession({});
        QVERIFY(!profile->hasChecked());
        QVERIFY(!profile->status());
        // The count stays at 1, so signing out drops the verdict without asking again.
        QCOMPARE(repository->calls.size(), 1);
    }

    // The match history is built for a session that passed the sign-up
    // check, with its token.
    void gameAnalysisGetsARepositoryPerSessionToken()
    {
        AuthProvider auth;
        AppProviders providers(&auth);
        QStringList tokens;
        AppProviders::Sources sources;
        // A null repository is enough, because the test looks only at the tokens the factory
        // receives.
        sources.gameAnalysisRepository = [&tokens](const QString &token) {
            tokens << token;
            return std::shared_ptr<GameAnalysisRepository>();
        };
        providers.setSources(std::move(sources));
        // Creates the provider while nobody is signed in; the factory must not be called with an
        // empty token.
        providers.gameAnalysisProvider();
        QVERIFY(tokens.isEmpty());
        auth.applySession(signedIn());
        QCOMPARE(tokens, QStringList({ "tok-1" }));
    }

    void routerFollowsTheProviders()
    {
        AuthProvider auth;
        AppProviders providers(&auth);
        QSet<QString> consented;
        bool gsi = false;
        // Both closures read local variables by reference, so the test can change the answers
        // later and keep the same router.
        auto router = RouterConfig::router(&auth, providers.goalSettingProvider(), [] { return false; },
            { [&consented](const QString &id) { return consented.contains(id); }, [&gsi] { return gsi; } });
        QCOMPARE(router->location(), QStringLiteral("/login"));

        // Consent is in place before the session is applied, because the router decides on the new
        // location during applySession.
        consented.insert(QStringLiteral("76561198000000001"));
        auth.applySession(signedIn());
        QCOMPARE(router->location(), QStringLiteral("/gsi-setup"));
        // A plain variable announces nothing, so it is set first and the provider's change after
        // it makes the router read it again.
        gsi = true;
        providers.goalSettingProvider()->clearPendingNavigation(); // a goal-setting change refreshes too
        QCOMPARE(router->location(), QStringLiteral("/performance-profile"));
        // Moves to a page for signed-in players, so that the sign-out has somewhere to send the
        // player back from.
        router->go("/settings");
        auth.applySession({});
        QCOMPARE(router->location(), QStringLiteral("/login"));

        AuthProvider::Session initializing;
        initializing.state = AuthProvider::AuthState::initializing;
        router->go("/diagnostics");
        auth.applySession(initializing);
        QCOMPARE(router->location(), QStringLiteral("/login")); // "/diagnostics" was refused before
    }

    void cancelSteamLoginActsOnlyWhileLoading()
    {
        // No login is running on a fresh provider, so cancelling must leave both the state and the
        // error text untouched.
        AuthProvider auth;
        auth.cancelSteamLogin();
        QCOMPARE(auth.state(), AuthProvider::AuthState::unauthenticated);
        QVERIFY(auth.errorMessageText().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestAppProviders)
#include "tst_app_providers.moc"
