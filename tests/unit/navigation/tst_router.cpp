/*
 * Checks the redirect rules and the router that applies them. The table feeds fixed inputs
 * straight to redirectFor, one row per situation, without a router. The later tests drive a Router
 * whose inputs come from a changeable World, so they set flags first and then call refresh or go
 * to make the router look again. They compare location, route pattern, arguments and error text.
 * The last test swaps World for a source that keeps redirecting, to reach the router's limit.
 */
#include "core/navigation/redirect_rules.h"
#include "core/navigation/router.h"

#include <QSignalSpy>
#include <QTest>

using quorvalis::AppRoutes;
using quorvalis::RedirectInputs;
using quorvalis::Router;

// Makes the struct known to Qt's meta-type system, so that it can be a column type in the data
// table.
Q_DECLARE_METATYPE(RedirectInputs)

namespace {

// Mutable state the router's inputs are read from, as the providers would be.
struct World
{
    // A new World is signed out with nothing set up, so a router built on it stays at "/login".
    bool initializing = false;
    bool signedIn = false;
    bool consent = false;
    bool gsi = false;
    bool reconsent = false;
    bool gsiSuccess = false;

    Router::InputsSource source()
    {
        return [this](const QString &path) {
            // Consent counts only while signed in. After a sign-out the consent flag may stay
            // true, and the rules still see false.
            return RedirectInputs { initializing, signedIn, signedIn && consent, gsi, reconsent, gsiSuccess, path };
        };
    }
};

} // namespace

class TestRouter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Beyond single cases, the rows fix which rule wins: initialization comes before everything,
    // then being signed out, then a pending reconsent, then the missing set-up steps.
    void redirectTable_data()
    {
        QTest::addColumn<RedirectInputs>("inputs");
        QTest::addColumn<QString>("expected"); // empty: stay

        // The flags with defaults come last to keep the common rows short. The order differs from
        // the struct's: initializing is last here and first there.
        auto in = [](const char *path, bool signedIn, bool consent, bool gsi, bool reconsent = false,
                      bool gsiSuccess = false, bool initializing = false) {
            return RedirectInputs { initializing, signedIn, consent, gsi, reconsent, gsiSuccess,
                QString::fromLatin1(path) };
        };
        // With the last flag off, these same inputs would lead to "/login". Nothing is decided
        // until initialization is over.
        QTest::addRow("initializing anywhere stays") << in("/goals", false, false, false, false, false, true) << "";
        QTest::addRow("signed out on login stays") << in("/login", false, false, false) << "";
        QTest::addRow("signed out on manual auth stays") << in("/manual-auth", false, false, false) << "";
        QTest::addRow("signed out in shell goes to login") << in("/settings", false, false, false) << "/login";
        QTest::addRow("signed out on consent goes to login")
            << in("/end-user-license-agreement", false, false, false) << "/login";
        QTest::addRow("reconsent off consent screen")
            << in("/goals", true, true, true, true) << "/end-user-license-agreement";
        QTest::addRow("reconsent beats sign-in screen")
            << in("/login", true, true, true, true) << "/end-user-license-agreement";
        // The reconsent flag makes the difference: with the same path and the other flags equal,
        // but no reconsent pending, the player is sent on to "/gsi-setup", as a row below shows.
        QTest::addRow("reconsent on consent screen stays even without gsi")
            << in("/end-user-license-agreement", true, true, false, true) << "";
        QTest::addRow("signed in on login without consent")
            << in("/login", true, false, false) << "/end-user-license-agreement";
        QTest::addRow("signed in on login without gsi") << in("/login", true, true, false) << "/gsi-setup";
        QTest::addRow("signed in on login all done") << in("/login", true, true, true) << "/performance-profile";
        QTest::addRow("signed in on manual auth all done")
            << in("/manual-auth", true, true, true) << "/performance-profile";
        QTest::addRow("signed in without consent in shell")
            << in("/goals", true, false, true) << "/end-user-license-agreement";
        QTest::addRow("signed in without consent on consent stays")
            << in("/end-user-license-agreement", true, false, false) << "";
        QTest::addRow("consent given on consent with gsi")
            << in("/end-user-license-agreement", true, true, true) << "/performance-profile";
        QTest::addRow("consent given on consent without gsi")
            << in("/end-user-license-agreement", true, true, false) << "/gsi-setup";
        QTest::addRow("consent without gsi in shell") << in("/profile", true, true, false) << "/gsi-setup";
        QTest::addRow("consent without gsi on gsi setup stays") << in("/gsi-setup", true, true, false) << "";
        QTest::addRow("gsi done on gsi setup leaves") << in("/gsi-setup", true, true, true) << "/performance-profile";
        // Differs from the row above in the success flag alone, which keeps the player on the
        // set-up page although GSI is configured.
        QTest::addRow("gsi done on gsi setup after success stays")
            << in("/gsi-setup", true, true, true, false, true) << "";
        QTest::addRow("all done in shell stays") << in("/game-analysis", true, true, true) << "";
        QTest::addRow("all done on top-level page stays") << in("/diagnostics", true, true, true) << "";
    }

    // Runs once for each row of the data function above.
    void redirectTable()
    {
        QFETCH(RedirectInputs, inputs);
        QFETCH(QString, expected);
        const std::optional<QString> target = quorvalis::redirectFor(inputs);
        // No target means stay. Turning it into an empty string lets it match the empty
        // expectation in the table.
        QCOMPARE(target.value_or(QString()), expected);
    }

    // Follows a new player through each step, with a refresh after each flag, because the router
    // does not notice changes in World by itself.
    void startsAtLoginAndFollowsTheSignInRoad()
    {
        World world;
        Router router(world.source());
        QCOMPARE(router.location(), QStringLiteral("/login"));
        QVERIFY(!router.inShell());

        // Created after the router, so the start at "/login" is not counted.
        QSignalSpy spy(&router, &Router::locationChanged);
        world.signedIn = true;
        router.refresh();
        QCOMPARE(router.location(), QStringLiteral("/end-user-license-agreement"));
        world.consent = true;
        router.refresh();
        QCOMPARE(router.location(), QStringLiteral("/gsi-setup"));
        world.gsi = true;
        router.refresh();
        QCOMPARE(router.location(), QStringLiteral("/performance-profile"));
        QVERIFY(router.inShell());
        QCOMPARE(router.branchIndex(), 0);
        // One notification for each of the three moves: consent screen, GSI set-up and profile
        // tab.
        QCOMPARE(spy.count(), 3);

        router.refresh(); // nothing changed: no notification
        QCOMPARE(spy.count(), 3);

        router.go(QStringLiteral("/goals"));
        // "/goals" belongs to the shell branch with index 2; the profile tab had index 0.
        QCOMPARE(router.branchIndex(), 2);
        world.signedIn = false; // sign-out anywhere in the shell
        router.refresh();
        QCOMPARE(router.location(), QStringLiteral("/login"));
    }

    // The constructor already applies the redirects, so a player with everything done reaches the
    // profile tab without a refresh.
    void restoredSessionStartsOnProfile()
    {
        World world;
        world.signedIn = world.consent = world.gsi = true;
        Router router(world.source());
        QCOMPARE(router.location(), QStringLiteral("/performance-profile"));
    }

    // "/" is mapped to the initial location, where a signed-out player then stays.
    void rootMeansInitialLocation()
    {
        World world;
        Router router(world.source());
        router.go(QStringLiteral("/"));
        QCOMPARE(router.location(), QStringLiteral("/login"));
    }

    void argumentsAndParameters()
    {
        World world;
        world.signedIn = world.consent = world.gsi = true;
        Router router(world.source());

        // The query remains part of the location, but it belongs neither to the pattern nor to the
        // matchId taken from the path.
        router.go(QStringLiteral("/postgame-game-analysis/7712345?tab=debrief"));
        QCOMPARE(router.pattern(), QStringLiteral("/postgame-game-analysis/:matchId"));
        QCOMPARE(router.arguments().value("matchId").toString(), QStringLiteral("7712345"));
        QCOMPARE(router.location(), QStringLiteral("/postgame-game-analysis/7712345?tab=debrief"));

        router.go(QStringLiteral("/performance-profile-no-data"));
        QCOMPARE(router.arguments().value("isNoData").toBool(), true);
        // The route supplies isNoData as true when the caller passes nothing, and a passed value
        // takes precedence over that.
        router.go(QStringLiteral("/performance-profile-no-data"), { { "isNoData", false } });
        QCOMPARE(router.arguments().value("isNoData").toBool(), false);

        router.go(QStringLiteral("/lesson/42"));
        // An argument that was not passed reads as an empty string, while the path still supplies
        // matchId.
        QCOMPARE(router.arguments().value("viewerUrl").toString(), QString());
        QCOMPARE(router.arguments().value("matchId").toString(), QStringLiteral("42"));
        router.go(QStringLiteral("/lesson/42"), { { "viewerUrl", "https://lessons.example/42" } });
        QCOMPARE(router.arguments().value("viewerUrl").toString(), QStringLiteral("https://lessons.example/42"));
    }

    // Signed in without consent, the router starts on the license page by itself, and the flag
    // defaults to false there.
    void eulaReconsentArgument()
    {
        World world;
        world.signedIn = true;
        Router router(world.source());
        QCOMPARE(router.arguments().value("isReconsent").toBool(), false);
        // The location stays the same, yet the arguments have to be replaced. Skipping navigations
        // to the current location altogether would lose the new flag.
        router.go(QStringLiteral("/end-user-license-agreement"), { { "isReconsent", true } });
        QCOMPARE(router.arguments().value("isReconsent").toBool(), true);
        // Only a real boolean counts. QVariant would convert the text "yes" to true, so the
        // value's type has to be checked before it is used.
        router.go(QStringLiteral("/end-user-license-agreement"), { { "isReconsent", "yes" } });
        QCOMPARE(router.arguments().value("isReconsent").toBool(), false);
    }

    void unknownLocationShowsErrorPage()
    {
        World world;
        world.signedIn = world.consent = world.gsi = true;
        Router router(world.source());
        router.go(QStringLiteral("/no-such-page"));
        // The error names the location that matched no route, and the pattern is empty meanwhile.
        // The next valid navigation clears the error.
        QVERIFY(router.error().contains("/no-such-page"));
        QCOMPARE(router.pattern(), QString());
        router.go(QStringLiteral("/goals"));
        QVERIFY(router.error().isEmpty());
        // A path parameter must not be empty, so "/lesson/" without an id matches no route.
        QVERIFY(!AppRoutes::match(QStringLiteral("/lesson/")));
    }

    void redirectChainIsCappedAtFive()
    {
        // A redirect source that never settles: every path sends elsewhere.
        int calls = 0;
        // From "/login" the made-up inputs lead to "/gsi-setup", from there to
        // "/performance-profile", and from there to "/gsi-setup" again. The constructor alone runs
        // into the limit, without a call to go.
        Router router([&calls](const QString &path) {
            ++calls;
            RedirectInputs in;
            in.signedIn = true;
            in.consentGiven = true;
            // Flip between the two consent-dependent targets.
            in.gsiConfigured = path == QLatin1String("/gsi-setup");
            in.path = path == QLatin1String("/gsi-setup") ? QStringLiteral("/gsi-setup")
                                                          : QStringLiteral("/end-user-license-agreement");
            return in;
        });
        QVERIFY(router.error().contains("Too many redirects"));
        // One look at the inputs for the start location and one after each permitted redirect:
        // with a limit of five, the source is asked six times.
        QCOMPARE(calls, Router::kRedirectLimit + 1);
    }
};

// Routing needs no GUI, so the tests run on a core application object.
QTEST_GUILESS_MAIN(TestRouter)
#include "tst_router.moc"
