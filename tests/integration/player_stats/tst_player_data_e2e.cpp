// The real binary, signed in to the main shell, loads the player's data from
// outside: the profile tab asks for the profile (20 matches) and the mini
// goals with the session's key, and the app bar fetches the profile's photo;
// the game analysis tab asks for the first page of the match history; an
// account whose public check finds no data is sent to the no-data page,
// which draws its card's button below the app bar; and
// after a kill, a profile the backend refuses with 503 is answered from the
// stored copy, so the photo still comes. Runs under run_with_keyring.sh
// (private HOME and keyring) on its own X display.

#include "integration/startup/app_process.h"
#include "integration/startup/desktop_probe.h"
#include "integration/startup/saved_session.h"
#include "integration/startup/signed_in_seed.h"
#include "integration/startup/window_grab.h"
#include "support/fake_backend/fake_backend.h"
#include "support/fake_backend/public_check_role.h"
#include "support/fake_backend/sample_player_role.h"
#include "support/required_environment.h"
#include "support/temp_dir.h"

#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

const QString kSteamId = QStringLiteral("76561198000000042");
// The sample's account whose public check answers status 0.
const QString kNoDataSteamId = QStringLiteral("76561198000000043");
const QByteArray kPhoto = "GET /avatars/player.png";

using Route = SamplePlayerRole::Route;

QProcessEnvironment appEnvironment(const SignedInShell &shell, const QString &location = {})
{
    QProcessEnvironment extra = shell.extra;
    if (!location.isEmpty())
        extra.insert(QStringLiteral("QUORVALIS_OPEN_LOCATION_FOR_TESTING"), location);
    return extra;
}

// The requests to `route` asked with the session's key, by path and query.
QList<QByteArray> askedWithKey(const SamplePlayerRole &player, Route route, const QString &token)
{
    QList<QByteArray> paths;
    for (const SamplePlayerRole::Request &request : player.requests()) {
        if (request.route == route && request.apiKey == token.toUtf8())
            paths << request.pathWithQuery;
    }
    return paths;
}

int checksWithKey(const PublicCheckRole &check, const QString &steamId, const QString &token)
{
    int count = 0;
    for (const PublicCheckRole::Request &request : check.requests())
        count += request.steamId == steamId && request.apiKey == token.toUtf8();
    return count;
}

int photoFetches(const FakeBackend &backend)
{
    return int(backend.requestLog().count(QString::fromLatin1(kPhoto)));
}

bool queryHas(const QByteArray &pathWithQuery, const QByteArray &item)
{
    const qsizetype query = pathWithQuery.indexOf('?');
    return query >= 0 && pathWithQuery.mid(query + 1).split('&').contains(item);
}

} // namespace

class PlayerDataE2eTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { QUORVALIS_REQUIRE_ENVIRONMENT(keyringMissing(), displayMissing()); }

    void profileMiniGoalsPhotoAndHistoryAreFetchedAndTheCopyOutlivesAKill()
    {
        TempDir dir;
        const std::unique_ptr<FakeBackend> backend = backendOfferingTheFakeCoach(dir.path());
        QVERIFY(backend);
        const QString token = QStringLiteral("player-e2e-session-token-1");
        QVERIFY(seedSignedInAccount(backend->baseUrl(), token));
        const KeyringSession session(kSteamId, token);
        if (!session.saved())
            QUORVALIS_SKIP_UNAVAILABLE("the keyring daemon did not start on the private bus");
        SamplePlayerRole *player = backend->role<SamplePlayerRole>();
        PublicCheckRole *check = backend->role<PublicCheckRole>();
        QVERIFY(player && check);

        SignedInShell shell;
        QVERIFY(prepareSignedInShell(shell, dir.path(), backend->baseUrl(), kSteamId));
        const QByteArray profilePath = "/stats-api-dev/player/" + kSteamId.toUtf8();
        {
            // The first tab: profile, mini goals, and the photo in the app bar.
            AppProcess app(shell.support, {}, appEnvironment(shell));
            QTRY_VERIFY2_WITH_TIMEOUT(!askedWithKey(*player, Route::profile, token).isEmpty()
                    && !askedWithKey(*player, Route::miniGoals, token).isEmpty(),
                qPrintable(app.log()), kCoachReadyLimitMs);
            QVERIFY(checksWithKey(*check, kSteamId, token) >= 1);
            const QByteArray profile = askedWithKey(*player, Route::profile, token).constFirst();
            QVERIFY2(profile.startsWith(profilePath + '?') && queryHas(profile, "match_limit=20"), profile.constData());
            QCOMPARE(askedWithKey(*player, Route::miniGoals, token).constFirst(), profilePath + "/minigoals");
            QTRY_VERIFY2_WITH_TIMEOUT(photoFetches(*backend) >= 1, qPrintable(app.log()), kAppLimitMs);
            QVERIFY(!app.log().contains(token));
            app.end(); // SIGKILL: nothing is flushed on the way out
        }
        {
            // The profile refused from now on: the stored copy still names
            // the photo.
            player->setAnswers(Route::profile, { { SamplePlayerRole::Answer::Kind::status, 503 } }, true);
            const int photos = photoFetches(*backend);
            const qsizetype asked = askedWithKey(*player, Route::profile, token).size();
            AppProcess again(shell.support, {}, appEnvironment(shell));
            QTRY_VERIFY2_WITH_TIMEOUT(askedWithKey(*player, Route::profile, token).size() > asked,
                qPrintable(again.log()), kCoachReadyLimitMs);
            QTRY_VERIFY2_WITH_TIMEOUT(photoFetches(*backend) > photos, qPrintable(again.log()), kAppLimitMs);
            again.end();
        }
        {
            // The game analysis tab: the first page of the history.
            AppProcess tab(shell.support, {}, appEnvironment(shell, QStringLiteral("/game-analysis")));
            QTRY_VERIFY2_WITH_TIMEOUT(
                !askedWithKey(*player, Route::history, token).isEmpty(), qPrintable(tab.log()), kCoachReadyLimitMs);
            const QByteArray history = askedWithKey(*player, Route::history, token).constFirst();
            QVERIFY2(
                history.startsWith(profilePath + "/history?") && queryHas(history, "offset=0"), history.constData());
            tab.end();
        }
    }

    void anAccountWithNoDataIsSentToTheNoDataPage()
    {
        QUORVALIS_REQUIRE_ENVIRONMENT(xdotoolMissing(QStringLiteral(XDOTOOL_PROGRAM)));
        TempDir dir;
        const std::unique_ptr<FakeBackend> backend = backendOfferingTheFakeCoach(dir.path());
        QVERIFY(backend);
        const QString token = QStringLiteral("player-e2e-session-token-2");
        QVERIFY(seedSignedInAccount(backend->baseUrl(), token));
        const KeyringSession session(kNoDataSteamId, token);
        if (!session.saved())
            QUORVALIS_SKIP_UNAVAILABLE("the keyring daemon did not start on the private bus");
        SignedInShell shell;
        QVERIFY(prepareSignedInShell(shell, dir.path(), backend->baseUrl(), kNoDataSteamId));
        AppProcess app(shell.support, {}, appEnvironment(shell));
        QVERIFY2(app.waitForLine(QStringLiteral("[Router] location: /performance-profile-no-data"), kCoachReadyLimitMs),
            qPrintable(app.log()));
        QVERIFY(checksWithKey(*backend->role<PublicCheckRole>(), kNoDataSteamId, token) >= 1);
        // The page, not a placeholder: the card's filled "Start Your First
        // Match" stands in the lower part of the window, where only the
        // page draws.
        const QString window = windowOf(QStringLiteral(XDOTOOL_PROGRAM), app.pid());
        QVERIFY(!window.isEmpty());
        QImage last;
        const QRect button = waitForFilledBox(window, 0xFFC5DCFF, 450, 900, &last, 60, 16);
        if (button.isNull())
            last.save(QStringLiteral(QUORVALIS_SCREENSHOT_DIR "/player_data_no_data_page.png"));
        QVERIFY2(!button.isNull(), "the no-data page's button was not drawn");
        app.end();
    }
};

QTEST_MAIN(PlayerDataE2eTest)
#include "tst_player_data_e2e.moc"
