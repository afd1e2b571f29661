// The sign-in state machine against a loopback sign-in host, an in-memory
// keyring and a real key-value store in a temporary folder.

#include "core/services/credentials/keychain_credential_store.h"
#include "core/services/storage/box_signup_completion_store.h"
#include "core/services/storage/box_store.h"
#include "core/services/storage/storage_service.h"
#include "core/services/telemetry/secret_redactor.h"
#include "core/utils/logging.h"
#include "core/utils/sha256.h"
#include "core/utils/with_timeout.h"
#include "data/datasources/local/auth_local_data_source.h"
#include "data/datasources/remote/auth_remote_datasource.h"
#include "data/datasources/remote/consent_api_service.h"
#include "data/repositories/consent_service.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/performance_provider.h"
#include "support/loopback_http_server.h"
#include "support/manual_clock.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"
#include "unit/auth/fake_secure_credential_store.h"
#include "unit/auth/run_task.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using namespace quorvalis;
using namespace quorvalis::test;
using State = AuthProvider::AuthState;

namespace {

// Seventeen characters, the length that the manual sign-in demands.
const QString kSteam = QStringLiteral("76561198000000001");
const QString kToken = QStringLiteral("session-token-abcdef");

// The whole sign-in world of one test.
struct World
{
    // The order of these members matters. The storage is built from the folder and the clock, and
    // destruction runs backwards, so the provider goes before the services, the keyring and the
    // storage it was given.
    TempDir dir;
    ManualClock clock;
    LoopbackHttpServer server;
    StorageService storage { dir.path(), clock, nullptr };
    FakeSecureCredentialStore store;
    // Null unless the test asks for the system keyring. When it is set, the data source uses it
    // and the fake store above stays untouched.
    std::unique_ptr<SecureCredentialStore> realKeyring;
    // Shared by the consent service and the provider, so both work with the same stored session.
    std::shared_ptr<AuthLocalDataSource> local;
    std::unique_ptr<ConsentApiService> consentApi;
    std::unique_ptr<ConsentService> consent;
    std::unique_ptr<AuthProvider> auth;
    // Filled by the URL opener even when it answers that no browser opened, so a test can still
    // read the link.
    QList<QUrl> opened;
    bool openerAnswer = true;
    // (state, api key stored) at every notification.
    QList<QPair<State, bool>> seen;

    // Builds the sign-in in the order its parts need: box contents before the storage reads them,
    // a listening server before its address is handed out, and the provider's helpers before any
    // sign-in starts. Tests change the default answers afterwards.
    explicit World(bool useSystemKeyring = false, const QList<std::pair<QString, BoxValue>> &authBox = {})
    {
        // The seeding store lives in this block only, so it is closed before the storage is
        // initialized on the same folder.
        if (!authBox.isEmpty()) {
            BoxStore seed(dir.path());
            seed.openBox(QStringLiteral("auth_box")).putAll(authBox);
        }
        if (!server.listen())
            qFatal("no loopback port");
        runUntilDone(storage.initialize());
        if (useSystemKeyring)
            realKeyring = std::make_unique<KeychainCredentialStore>(QStringLiteral("quorvalis-test"));
        // The cast gives both branches the same base type; without it the conditional would have
        // no common reference type to bind to.
        local = std::make_shared<AuthLocalDataSource>(
            realKeyring ? *realKeyring : static_cast<SecureCredentialStore &>(store), &storage);
        consentApi = std::make_unique<ConsentApiService>(server.baseUrl(), local);
        consent = std::make_unique<ConsentService>(*consentApi);
        auth = std::make_unique<AuthProvider>(std::make_unique<AuthRemoteDatasourceImpl>(server.baseUrl()), local);
        auth->setConsentService(consent.get());
        auth->setStorage(&storage);
        auth->setSignupCompletionStore(std::make_shared<BoxSignupCompletionStore>(&storage));
        auth->setClock(&clock);
        // No browser is ever started: the link is recorded, and the test decides through
        // openerAnswer what the provider is told.
        auth->setUrlOpener([this](QUrl url, AuthProvider::LaunchMode) -> QCoro::Task<bool> {
            opened << url;
            co_return openerAnswer;
        });
        // The keyring is looked at inside the handler, at the moment of the notification. That is
        // what lets a test prove that saving came before announcing, which the final state alone
        // could not show.
        QObject::connect(auth.get(), &AuthProvider::changed,
            [this] { seen << qMakePair(auth->state(), store.entries.contains(QStringLiteral("api_key"))); });
        // Consent host: one record with the current versions.
        server.setRoute("GET", QStringLiteral("/consent/legal-versions"),
            ScriptedResponse::json(200, R"({"terms_of_use_version":"v2","privacy_policy_version":"v2"})"));
        server.setRoute("GET", QStringLiteral("/consent/records"),
            ScriptedResponse::json(200,
                R"({"records":[{"_doc_id":"d","telemetry_consent":true,"terms_of_use_version":"v2","privacy_policy_version":"v2","_is_mls_pp":true,"_is_mls_ac":true,"_is_mls_firstcoachmatch":true}]})"));
        // Requests without a route of their own get an empty success, so side requests don't
        // disturb the sign-in under test.
        server.setFallback(ScriptedResponse::json(200, "{}"));
        signupAnswers(201);
    }

    // Replaces the answer for the sign-up request, so a test calls it before the sign-in it is
    // meant for. The retry-after header is sent only when a value is given.
    void signupAnswers(int status, QByteArray body = "{}", QByteArray retryAfter = {})
    {
        ScriptedResponse response = ScriptedResponse::json(status, body);
        if (!retryAfter.isEmpty())
            response.withHeader("retry-after", retryAfter);
        server.setRoute("POST", QStringLiteral("/signup"), response);
    }

    // Starts a browser sign-in and gives the nonce it sent.
    QString startBrowserSignIn()
    {
        // The sign-in has handed its link to the opener by the time run returns, so the last
        // opened link belongs to this call. The nonce is fully decoded, since it may hold
        // characters that are escaped in the link.
        run(auth->loginWithSteam());
        return QUrlQuery(opened.last()).queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    }

    QUrl callback(const QList<QPair<QString, QString>> &items)
    {
        QUrl url(QStringLiteral("quorvalis://auth/callback"));
        QUrlQuery query;
        // Values are escaped before they enter the query, so that characters such as & or % inside
        // them aren't taken for syntax. "Steam said no" is passed as "Steam%20said%20no".
        for (const auto &[name, value] : items)
            query.addQueryItem(name, QString::fromLatin1(QUrl::toPercentEncoding(value)));
        url.setQuery(query);
        return url;
    }

    // Searches the whole history, so a short "authenticated" that was withdrawn later is found as
    // well.
    bool everAuthenticated() const
    {
        for (const auto &entry : seen)
            if (entry.first == State::authenticated)
                return true;
        return false;
    }
};

} // namespace

class AuthProviderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qRegisterMetaType<State>(); }

    // S and T stand for the Steam id and the token; they and the nonce are filled in by the test,
    // as the nonce exists only once a sign-in has started. The rows that must fail on the callback
    // itself use 201, a successful sign-up, so their error can't come from the host.
    void callbackTable_data()
    {
        QTest::addColumn<QString>("params"); // "&"-joined, NONCE stands for the nonce
        QTest::addColumn<int>("signup");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("stored");
        QTest::addRow("no state") << QStringLiteral("steam_id=S&token=T") << 201 << int(State::error)
                                  << QStringLiteral("Authentication could not be verified. Please try again.") << false;
        QTest::addRow("wrong state") << QStringLiteral("state=x&steam_id=S&token=T") << 201 << int(State::error)
                                     << QStringLiteral("Authentication could not be verified. Please try again.")
                                     << false;
        QTest::addRow("error without message") << QStringLiteral("state=NONCE&error=denied") << 201 << int(State::error)
                                               << QStringLiteral("Authentication failed") << false;
        QTest::addRow("error with message") << QStringLiteral("state=NONCE&error=x&message=Steam said no") << 201
                                            << int(State::error) << QStringLiteral("Steam said no") << false;
        QTest::addRow("token missing") << QStringLiteral("state=NONCE&steam_id=S") << 201 << int(State::error)
                                       << QStringLiteral("Exception: Invalid auth callback") << false;
        QTest::addRow("new account") << QStringLiteral("state=NONCE&steam_id=S&token=T") << 201
                                     << int(State::authenticated) << QString() << true;
        // 409 means that the account already exists, which counts as a sign-in like 201. The empty
        // account token in the link must be taken as absent and not cause an error.
        QTest::addRow("known account") << QStringLiteral("state=NONCE&steam_id=S&token=T&firebase_token=") << 409
                                       << int(State::authenticated) << QString() << true;
        // The refusal has a state of its own and no error text, unlike the failures below, which
        // end in the error state with a message.
        QTest::addRow("restricted") << QStringLiteral("state=NONCE&steam_id=S&token=T") << 400 << int(State::restricted)
                                    << QString() << false;
        QTest::addRow("busy") << QStringLiteral("state=NONCE&steam_id=S&token=T") << 503 << int(State::error)
                              << QStringLiteral("Our servers are temporarily busy. Please try again in a moment.")
                              << false;
        QTest::addRow("steam down") << QStringLiteral("state=NONCE&steam_id=S&token=T") << 502 << int(State::error)
                                    << QStringLiteral("Steam is temporarily unreachable. Please try again in a moment.")
                                    << false;
        QTest::addRow("server error is busy")
            << QStringLiteral("state=NONCE&steam_id=S&token=T") << 500 << int(State::error)
            << QStringLiteral("Our servers are temporarily busy. Please try again in a moment.") << false;
        // A status without a rule of its own is named in the message, here 404.
        QTest::addRow("unexpected status")
            << QStringLiteral("state=NONCE&steam_id=S&token=T") << 404 << int(State::error)
            << QStringLiteral("Unexpected server response (404)") << false;
    }
    void callbackTable()
    {
        QFETCH(QString, params);
        QFETCH(int, signup);
        QFETCH(int, state);
        QFETCH(QString, message);
        QFETCH(bool, stored);
        World w;
        w.signupAnswers(signup);
        const QString nonce = w.startBrowserSignIn();
        QCOMPARE(nonce.size(), 24);
        // The encoded form of the link is searched, because a character such as + in the nonce
        // could arrive changed if it were sent unescaped.
        QVERIFY(w.opened.last()
                    .toString(QUrl::FullyEncoded)
                    .contains(QStringLiteral("state=") + QString::fromLatin1(QUrl::toPercentEncoding(nonce))));
        QCOMPARE(w.auth->state(), State::authenticating);

        QList<QPair<QString, QString>> items;
        for (const QString &pair : params.split(u'&')) {
            // Splits at the first equals sign. "firebase_token=" therefore gives an empty value,
            // and only a value that is exactly NONCE, S or T is replaced.
            const qsizetype eq = pair.indexOf(u'=');
            QString value = pair.mid(eq + 1);
            if (value == u"NONCE")
                value = nonce;
            else if (value == u"S")
                value = kSteam;
            else if (value == u"T")
                value = kToken;
            items << qMakePair(pair.left(eq), value);
        }
        run(w.auth->handleAuthCallback(w.callback(items)));
        QCOMPARE(int(w.auth->state()), state);
        QCOMPARE(w.auth->errorMessageText(), message);
        // Whatever the outcome, the callback ends the attempt: loading is over and no nonce is
        // pending.
        QCOMPARE(w.auth->isLoading(), false);
        QCOMPARE(w.auth->pendingLoginState(), std::nullopt);
        // Compares two truth values: whether the keyring holds exactly this token, and whether the
        // row expects it to.
        QCOMPARE(w.store.entries.value(QStringLiteral("api_key")) == kToken, stored);
        if (signup == 400) {
            // Refused: nothing stored, yet the callback's values stay in memory.
            QCOMPARE(w.auth->steamId(), std::optional(kSteam));
            QCOMPARE(w.auth->token(), std::optional(kToken));
        }
        // The nonce is gone: a second, correct callback is ignored.
        const int notifications = int(w.seen.size());
        run(w.auth->handleAuthCallback(w.callback(
            { { "state", nonce }, { "steam_id", kSteam }, { "token", QStringLiteral("other-token-123") } })));
        // An equal count means that no notification was sent at all, which is stricter than
        // finding the same state again.
        QCOMPARE(int(w.seen.size()), notifications);
        QCOMPARE(int(w.auth->state()), state);
        // Cancelling after the callback changes nothing either.
        w.auth->cancelSteamLogin();
        QCOMPARE(int(w.auth->state()), state);
    }

    // Starting again replaces the pending nonce. The first link then fails as a wrong one would,
    // although its Steam id and token are good, and nothing is stored.
    void secondSignInRejectsTheFirstLink()
    {
        World w;
        const QString first = w.startBrowserSignIn();
        const QString second = w.startBrowserSignIn();
        QVERIFY(first != second);
        run(w.auth->handleAuthCallback(
            w.callback({ { "state", first }, { "steam_id", kSteam }, { "token", kToken } })));
        QCOMPARE(w.auth->state(), State::error);
        QCOMPARE(w.auth->errorMessageText(), QStringLiteral("Authentication could not be verified. Please try again."));
        QVERIFY(w.store.entries.isEmpty());
    }

    void callbackWithoutPendingSignInIsIgnored()
    {
        World w;
        run(w.auth->handleAuthCallback(w.callback({ { "state", "x" }, { "steam_id", kSteam }, { "token", kToken } })));
        // With no sign-in pending, the callback is dropped in silence. This differs from a wrong
        // nonce during a sign-in, which ends in the error state.
        QVERIFY(w.seen.isEmpty());
        QCOMPARE(w.auth->state(), State::unauthenticated);
    }

    // The browser did not open: the copied link still completes the sign-in.
    void copiedLinkCompletesWhenTheBrowserDidNotOpen()
    {
        World w;
        w.openerAnswer = false;
        const QString nonce = w.startBrowserSignIn();
        QCOMPARE(w.auth->state(), State::error);
        QCOMPARE(w.auth->errorMessageText(),
            QStringLiteral("Couldn't open your browser for Steam sign-in. Copy the sign-in link and open it manually "
                           "to continue."));
        // The link offered for copying must be the very one given to the opener, because it
        // carries the nonce that is still pending.
        QCOMPARE(w.auth->manualLoginUrl(), std::optional(w.opened.last().toString()));
        // The state is already "error", yet loading stays true: the attempt is still open and
        // waits for the copied link's callback.
        QVERIFY(w.auth->isLoading());
        QVERIFY(w.auth->isAwaitingCopiedLink());
        run(w.auth->handleAuthCallback(
            w.callback({ { "state", nonce }, { "steam_id", kSteam }, { "token", kToken } })));
        QCOMPARE(w.auth->state(), State::authenticated);
        QVERIFY(!w.auth->isAwaitingCopiedLink());
    }

    // The credentials are in the keyring before anyone hears "authenticated";
    // a refused write ends the sign-in at once, with nothing left behind.
    void credentialsAreSavedBeforeAuthenticated_data()
    {
        QTest::addColumn<bool>("manual");
        QTest::addColumn<bool>("keyringRefuses");
        QTest::addColumn<bool>("systemKeyring");
        QTest::addRow("browser, saved") << false << false << false;
        QTest::addRow("manual, saved") << true << false << false;
        QTest::addRow("browser, keyring refuses") << false << true << false;
        QTest::addRow("manual, keyring refuses") << true << true << false;
        QTest::addRow("manual, no keyring on this machine") << true << true << true;
    }
    void credentialsAreSavedBeforeAuthenticated()
    {
        QFETCH(bool, manual);
        QFETCH(bool, keyringRefuses);
        QFETCH(bool, systemKeyring);
        // Goes on only when the bus address names /nonexistent; an unset variable leads to the
        // skip too.
        if (systemKeyring && !qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").contains(QStringLiteral("/nonexistent")))
            QSKIP("needs a machine without a reachable keyring");
        World w(systemKeyring);
        // Only the api key is refused. Values written for other keys must then be removed again,
        // which the check for an empty keyring below covers.
        w.store.failWriteOf = keyringRefuses ? QStringLiteral("api_key") : QString();
        AppProviders providers(w.auth.get());
        PerformanceProvider *performance = providers.performanceProvider();
        QStringList tokensSeen;
        // Qt calls slots in the order they were connected, so this stands after the providers are
        // built: the token read here is the one held once they have heard the same notification.
        QObject::connect(w.auth.get(), &AuthProvider::changed, [&] { tokensSeen << performance->token(); });
        if (manual) {
            run(w.auth->loginManually(kToken, kSteam));
        } else {
            const QString nonce = w.startBrowserSignIn();
            run(w.auth->handleAuthCallback(
                w.callback({ { "state", nonce }, { "steam_id", kSteam }, { "token", kToken } })));
        }
        if (keyringRefuses) {
            // Asks the history and not just the final state, since a listener acting on a brief
            // "authenticated" would already have used the token.
            QVERIFY(!w.everAuthenticated());
            QCOMPARE(w.auth->state(), State::error);
            QCOMPARE(w.auth->errorMessageText(), SecureStorageUnavailableException::text());
            QCOMPARE(w.auth->token(), std::nullopt);
            QVERIFY(w.store.entries.isEmpty());
            // The refused sign-in must leave no trace beyond the keyring either: no Steam id in
            // the box, no token seen by a provider and none in the consent service.
            QCOMPARE(w.storage.getAuthSteamId(), std::nullopt);
            QVERIFY(!tokensSeen.contains(kToken));
            QCOMPARE(w.consentApi->token(), std::nullopt);
            return;
        }
        QCOMPARE(w.auth->state(), State::authenticated);
        for (const auto &[state, stored] : w.seen)
            if (state == State::authenticated)
                QVERIFY2(stored, "announced before the credentials were saved");
        QCOMPARE(performance->token(), kToken);
        // Only the authenticated notifications handed the token on.
        for (int i = 0; i < w.seen.size(); ++i)
            QCOMPARE(tokensSeen[i] == kToken, w.seen[i].first == State::authenticated);
    }

    // Both statuses refuse the account but needn't end in the same state, so the test only demands
    // that it isn't "authenticated".
    void refusedAccountsGiveProvidersNoToken_data()
    {
        QTest::addColumn<int>("status");
        QTest::addRow("400") << 400;
        QTest::addRow("429") << 429;
    }
    void refusedAccountsGiveProvidersNoToken()
    {
        QFETCH(int, status);
        World w;
        w.signupAnswers(status);
        AppProviders providers(w.auth.get());
        PerformanceProvider *performance = providers.performanceProvider();
        QStringList tokensSeen;
        QObject::connect(w.auth.get(), &AuthProvider::changed, [&] { tokensSeen << performance->token(); });
        run(w.auth->loginManually(kToken, kSteam));
        QVERIFY(w.auth->state() != State::authenticated);
        QCOMPARE(w.auth->token(), std::optional(kToken)); // kept in memory, never handed on
        QVERIFY(!tokensSeen.contains(kToken));
    }

    // The Steam id is checked by length alone: 16 and 18 characters fail, while 17 letters pass.
    // An empty expected message marks input that is accepted.
    void manualInputChecks_data()
    {
        QTest::addColumn<QString>("steamId");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("message");
        QTest::addRow("16 characters") << QStringLiteral("7656119800000000") << kToken
                                       << QStringLiteral("Exception: Invalid Steam ID");
        QTest::addRow("18 characters") << QStringLiteral("765611980000000001") << kToken
                                       << QStringLiteral("Exception: Invalid Steam ID");
        QTest::addRow("empty token") << kSteam << QString() << QStringLiteral("Exception: Invalid API token");
        QTest::addRow("17 letters pass") << QStringLiteral("abcdefghijklmnopq") << kToken << QString();
    }
    void manualInputChecks()
    {
        QFETCH(QString, steamId);
        QFETCH(QString, token);
        QFETCH(QString, message);
        World w;
        run(w.auth->loginManually(token, steamId));
        QCOMPARE(w.auth->errorMessageText(), message);
        // Rejected input must stop before the network, so the host sees no sign-up request;
        // accepted input causes exactly one.
        QCOMPARE(w.server.requestsTo(QStringLiteral("/signup")).size(), message.isEmpty() ? 1 : 0);
    }

    // Start-up stops waiting for the restore after 45 s; a sign-in started
    // then owns the state, and the late restore leaves it alone.
    void lateRestoreYieldsToANewerSignIn()
    {
        World w;
        w.store.entries.insert(QStringLiteral("steam_id"), QStringLiteral("76561198000000999"));
        w.store.entries.insert(QStringLiteral("api_key"), QStringLiteral("old-session-token"));
        // The gate makes the restore hang in its first keyring read, which stands for a keyring
        // that is slow to answer.
        w.store.holdReads = true;
        // startTask doesn't wait for the end, so the test can act while the restore hangs. The
        // time limit runs on the manual clock.
        auto restore = startTask(withTimeout(w.auth->restoreManualSession(), std::chrono::seconds(45), w.clock));
        QVERIFY(w.auth->isLoading());
        // Moves the clock to the limit at once, so no real 45 seconds pass. The caller then gets
        // false, while the restore itself is still waiting inside its read.
        w.clock.advance(std::chrono::seconds(45));
        QTRY_VERIFY(restore->done);
        QCOMPARE(*restore->value, false);

        // Clears the flag without calling release(). New reads go through, as the sign-in needs,
        // but the restore's read stays suspended until the signal is sent further down.
        w.store.holdReads = false;
        w.signupAnswers(409);
        run(w.auth->loginManually(kToken, kSteam));
        QCOMPARE(w.auth->state(), State::authenticated);
        QVERIFY(!w.auth->isLoading());

        // Only now does the old restore wake up, with a newer sign-in already complete.
        w.store.release();
        // The expected result is that nothing happens, and there is no signal for that, so the
        // late restore gets some real time to do harm.
        QTest::qWait(200);
        QCOMPARE(w.auth->state(), State::authenticated);
        QCOMPARE(w.auth->token(), std::optional(kToken));
        QCOMPARE(w.auth->steamId(), std::optional(kSteam));
        QVERIFY(!w.auth->isLoading());
        QCOMPARE(w.store.entries.value(QStringLiteral("api_key")), kToken);
        // The one request belongs to the manual sign-in; the late restore must not send another.
        QCOMPARE(w.server.requestsTo(QStringLiteral("/signup")).size(), 1);
    }

    void restore_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("completionMark");
        QTest::addColumn<int>("signup");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("keptStored");
        QTest::addColumn<int>("signupRequests");
        QTest::addRow("nothing stored") << false << false << 201 << int(State::unauthenticated) << false << 0;
        // The host would answer 500, so reaching "authenticated" shows that a marked account is
        // restored without asking it.
        QTest::addRow("registered, no request") << true << true << 500 << int(State::authenticated) << true << 0;
        QTest::addRow("known account marks it") << true << false << 409 << int(State::authenticated) << true << 1;
        // A restore answered with 400 ends signed out with the credentials removed, whereas a
        // fresh sign-in with the same answer ends as "restricted".
        QTest::addRow("restricted clears") << true << false << 400 << int(State::unauthenticated) << false << 1;
        // A used-up quota says nothing against the credentials, so they stay stored for a later
        // try although this restore ends in an error.
        QTest::addRow("quota keeps the session") << true << false << 429 << int(State::error) << true << 1;
    }
    void restore()
    {
        QFETCH(bool, stored);
        QFETCH(bool, completionMark);
        QFETCH(int, signup);
        QFETCH(int, state);
        QFETCH(bool, keptStored);
        QFETCH(int, signupRequests);
        // Older versions kept the Steam id in the box only.
        World w(false,
            stored ? QList<std::pair<QString, BoxValue>> { { QStringLiteral("steam_id"), kSteam } }
                   : QList<std::pair<QString, BoxValue>> {});
        // The session's two halves now lie in different places, the Steam id in the box and the
        // key in the keyring, and the restore has to join them.
        if (stored)
            w.store.entries.insert(QStringLiteral("api_key"), kToken);
        if (completionMark)
            run(w.storage.markSignupCompleteForSteamId(kSteam));
        w.signupAnswers(signup);
        run(w.auth->restoreManualSession());
        QCOMPARE(int(w.auth->state()), state);
        QVERIFY(!w.auth->isLoading());
        QCOMPARE(w.auth->restoreStep(), std::nullopt);
        QCOMPARE(w.store.entries.contains(QStringLiteral("api_key")), keptStored);
        QCOMPARE(int(w.server.requestsTo(QStringLiteral("/signup")).size()), signupRequests);
        // The mark is written on 409 as well, so that the next start can skip the request as the
        // "registered" row does.
        if (signup == 409)
            QVERIFY(w.storage.isSignupCompleteForSteamId(kSteam));
        if (signup == 429) {
            QVERIFY(w.auth->signupQuotaRefused());
            // Unlike a manual sign-in refused with the same status, which keeps its token in
            // memory, a refused restore leaves none there.
            QCOMPARE(w.auth->token(), std::nullopt);
            // The answer carries no retry-after header, so the text can name no time.
            QCOMPARE(w.auth->errorMessageText(),
                QStringLiteral("Too many sign-in attempts today. Please try again later today."));
        }
        // An account already known to be registered must not be reported as newly created.
        if (completionMark)
            QVERIFY(!w.auth->accountCreated());
    }

    // The restore's log line says which credentials were stored, never what
    // they are, after the redactor that every log line passes.
    void restoreLogShowsOnlyWhetherCredentialsWereStored_data()
    {
        QTest::addColumn<bool>("apiKey");
        QTest::addColumn<bool>("accountToken");
        QTest::addColumn<QString>("masks");
        QTest::addRow("steam id only") << false << false << QStringLiteral("apiKey=null, firebaseToken=null");
        QTest::addRow("api key") << true << false << QStringLiteral("apiKey=***, firebaseToken=null");
        QTest::addRow("api key and account token") << true << true << QStringLiteral("apiKey=***, firebaseToken=***");
    }
    void restoreLogShowsOnlyWhetherCredentialsWereStored()
    {
        QFETCH(bool, apiKey);
        QFETCH(bool, accountToken);
        QFETCH(QString, masks);
        // Built from three parts with dots between them, the middle one being base64url JSON
        // without padding, so that a uid can be read from it as from a real account token.
        const QString token = QStringLiteral("eyJhbGciOiJub25lIn0.")
            + QString::fromLatin1(QByteArray(R"({"uid":"uid-of-the-account"})")
                                      .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
            + QStringLiteral(".c2lnbmF0dXJlLW9mLWl0");
        World w(false, { { QStringLiteral("steam_id"), kSteam } });
        if (apiKey)
            w.store.entries.insert(QStringLiteral("api_key"), kToken);
        if (accountToken)
            w.store.entries.insert(QStringLiteral("firebase_token"), token);
        w.signupAnswers(409);
        logging::install();
        SecretRedactor::installAsLogFilter();
        QStringList lines;
        // The sink collects the lines of the restore only: it is added just before the restore and
        // removed right after it.
        const auto sink = logging::addSink([&lines](QtMsgType, const QString &line) { lines << line; });
        run(w.auth->restoreManualSession());
        // Sink, filter and known secrets belong to the whole process, and the sink refers to a
        // local list. All are undone before the checks, because a failing check returns at once
        // and would skip the clean-up.
        logging::removeSink(sink);
        logging::setLineFilter({});
        SecretRedactor::clearSecrets();
        // The complete line is expected. The Steam id stands in it as plain text, while a
        // credential shows as *** when stored and null when not.
        QVERIFY2(lines.contains(
                     QStringLiteral("[AuthFlow] Restored session: steam_id=") + kSteam + QStringLiteral(", ") + masks),
            qPrintable(lines.join(u'\n')));
        for (const QString &line : std::as_const(lines)) {
            QVERIFY2(!line.contains(kToken), qPrintable(line));
            // The middle part is searched for by itself too, because a line with a shortened or
            // split token could still give away the uid inside it.
            QVERIFY2(!line.contains(token.section(u'.', 1, 1)), qPrintable(line));
        }
    }

    void retiredSharedUidIsReplaced()
    {
        const QString shared = QStringLiteral("shared-uid-of-old-builds");
        World w(false, { { QStringLiteral("steam_id"), kSteam }, { QStringLiteral("firebase_uid"), shared } });
        // The provider is given only the digest of the retired uid, so it has to hash the stored
        // uid in order to recognise it.
        w.auth->setRetiredUidSha256(QString::fromLatin1(Sha256::hash(shared.toUtf8()).toHex()));
        w.store.entries.insert(QStringLiteral("api_key"), kToken);
        w.signupAnswers(409);
        run(w.auth->restoreManualSession());
        QCOMPARE(w.auth->state(), State::authenticated);
        const QString uid = w.auth->firebaseUid().value_or(QString());
        // The replacement is "anon_", five characters, followed by fourteen more, which makes 19.
        QVERIFY2(uid.startsWith(u"anon_") && uid.size() == 19, qPrintable(uid));
        // The new uid must also replace the old one in the box, or the next start would find the
        // retired uid again.
        QCOMPARE(w.storage.getAuthFirebaseUid(), std::optional(uid));
    }

    void uidFromAccountToken_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<std::optional<QString>>("uid");
        auto part = [](const QByteArray &json) {
            return QString::fromLatin1(json.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        };
        QTest::addRow("uid") << QStringLiteral("h.") + part(R"({"uid":"abc"})") + QStringLiteral(".s")
                             << std::optional(QStringLiteral("abc"));
        // A uid given as a JSON number is accepted and returned as text: 42 becomes "42".
        QTest::addRow("numeric uid") << QStringLiteral("h.") + part(R"({"uid":42})") + QStringLiteral(".s")
                                     << std::optional(QStringLiteral("42"));
        QTest::addRow("no uid") << QStringLiteral("h.") + part(R"({"sub":"x"})") + QStringLiteral(".s")
                                << std::optional<QString>();
        // Exactly three parts are required, so one too few and one too many both give no uid.
        QTest::addRow("two parts") << QStringLiteral("a.b") << std::optional<QString>();
        QTest::addRow("four parts") << QStringLiteral("a.b.c.d") << std::optional<QString>();
        QTest::addRow("not base64") << QStringLiteral("h.!!!.s") << std::optional<QString>();
        // Two thousand opening brackets are valid base64 content but deeply nested, unfinished
        // JSON. They must end as "no uid" and not exhaust the parser.
        QTest::addRow("deep JSON") << QStringLiteral("h.") + part(QByteArray(2000, '[')) + QStringLiteral(".s")
                                   << std::optional<QString>();
    }
    void uidFromAccountToken()
    {
        QFETCH(QString, token);
        QFETCH(std::optional<QString>, uid);
        QCOMPARE(AuthProvider::extractUidFromCustomToken(token), uid);
    }

    void quotaText_data()
    {
        QTest::addColumn<int>("daysAhead");
        QTest::addColumn<QString>("suffix");
        QTest::addRow("later today") << 0 << QString();
        QTest::addRow("tomorrow") << 1 << QStringLiteral(" tomorrow");
        // DATE is filled in by the test from the computed retry day, so the table holds no fixed
        // date.
        QTest::addRow("in two days") << 2 << QStringLiteral(" on DATE");
    }
    void quotaText()
    {
        QFETCH(int, daysAhead);
        QFETCH(QString, suffix);
        // Both times are set in local time but passed in UTC, so the function must convert back to
        // show 07:05. The days are calendar days: the "tomorrow" row lies 25 hours and 5 minutes
        // ahead.
        const QDateTime now(QDate(2026, 3, 10), QTime(6, 0), Qt::LocalTime);
        const QDateTime retry(now.date().addDays(daysAhead), QTime(7, 5), Qt::LocalTime);
        suffix.replace(QStringLiteral("DATE"), retry.date().toString(QStringLiteral("yyyy-MM-dd")));
        // With two days ahead, the retry falls on 12 March and the text ends in "after 07:05 on
        // 2026-03-12."
        QCOMPARE(AuthProvider::quotaRefusalMessage(retry.toUTC(), now.toUTC()),
            QStringLiteral("Too many sign-in attempts today. Please try again after 07:05") + suffix
                + QStringLiteral("."));
        // Without a retry time the text falls back to a general wording, the same one that the
        // restore test expects.
        QCOMPARE(AuthProvider::quotaRefusalMessage(std::nullopt, now),
            QStringLiteral("Too many sign-in attempts today. Please try again later today."));
    }

    // Sign-out forgets the sign-in's secrets only; a coach's per-launch
    // token registered meanwhile stays masked.
    void signOutForgetsOnlyTheSignInSecrets()
    {
        // The list of secrets is shared by the whole process, so it is emptied before the test and
        // again at its end to keep tests independent.
        SecretRedactor::clearSecrets();
        World w;
        run(w.auth->loginManually(kToken, kSteam));
        QCOMPARE(w.auth->state(), State::authenticated);
        const QString coachToken = QStringLiteral("coach-per-launch-token");
        SecretRedactor::registerSecret(coachToken);
        // The test never registered this token: the sign-in did so itself, and sign-out therefore
        // has to take it back.
        QVERIFY(SecretRedactor::knownSecrets().contains(kToken));
        run(w.auth->logout());
        QCOMPARE(w.auth->state(), State::unauthenticated);
        QVERIFY(w.store.entries.isEmpty());
        QVERIFY(!SecretRedactor::knownSecrets().contains(kToken));
        QVERIFY(SecretRedactor::knownSecrets().contains(coachToken));
        QCOMPARE(w.consentApi->token(), std::nullopt);
        // A mark left behind would let a later restore skip the sign-up request, so none may
        // remain after sign-out.
        QVERIFY(!w.storage.isSignupCompleteForSteamId(kSteam));
        SecretRedactor::clearSecrets();
    }

    void accountDeletion()
    {
        World w;
        run(w.auth->loginManually(kToken, kSteam));
        // Set by hand, so that its presence or absence below shows whether a deletion took effect.
        run(w.storage.markSignupCompleteForSteamId(kSteam));
        // Neither lower case nor a double space inside the phrase is accepted. The submit is
        // called anyway, to show that it checks the text itself and doesn't rely on
        // canSubmitDeleteMyAccount.
        for (const QString &typed : { QStringLiteral("delete my account"), QStringLiteral("DELETE  MY ACCOUNT") }) {
            w.auth->updateDeleteConfirmationInput(typed);
            QVERIFY(!w.auth->canSubmitDeleteMyAccount());
            QCOMPARE(*run(w.auth->submitDeleteMyAccount())->value, false);
            QCOMPARE(w.auth->deleteAccountError(),
                std::optional(QStringLiteral("Please type DELETE MY ACCOUNT to confirm.")));
        }
        w.server.setRoute("POST", QStringLiteral("/account/delete"), ScriptedResponse::text(404, ""));
        // Spaces around the phrase are ignored, unlike those inside it, so this input passes and
        // the request really reaches the host.
        w.auth->updateDeleteConfirmationInput(QStringLiteral("  DELETE MY ACCOUNT "));
        QVERIFY(w.auth->canSubmitDeleteMyAccount());
        QCOMPARE(*run(w.auth->submitDeleteMyAccount())->value, false);
        QCOMPARE(
            w.auth->deleteAccountError(), std::optional(QStringLiteral("Failed to submit delete account request.")));
        // A deletion that the host didn't accept must leave the local account data as it was.
        QVERIFY(w.storage.isSignupCompleteForSteamId(kSteam));

        w.server.setRoute("POST", QStringLiteral("/account/delete"), ScriptedResponse::text(202, ""));
        w.auth->updateDeleteConfirmationInput(QStringLiteral("DELETE MY ACCOUNT"));
        // Started without waiting, so its request is still open when the second submit comes.
        auto first = startTask(w.auth->submitDeleteMyAccount());
        // A second submit while the first runs is refused at once.
        QCOMPARE(*run(w.auth->submitDeleteMyAccount())->value, false);
        QTRY_VERIFY(first->done);
        QCOMPARE(*first->value, true);
        // Once the host has accepted with 202, the mark is gone, and the flag that blocked the
        // second submit is free again.
        QVERIFY(!w.storage.isSignupCompleteForSteamId(kSteam));
        QVERIFY(!w.auth->isDeletingAccount());
    }
};

QTEST_GUILESS_MAIN(AuthProviderTest)
#include "tst_auth_provider.moc"
