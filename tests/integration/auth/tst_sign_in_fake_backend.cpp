// A browser sign-in end to end at the protocol level: the sign-in page of the
// fake backend redirects to the quorvalis:// callback with a fresh token, the
// provider checks it with the fake's sign-up and consent routes, and the
// session comes back at the next start from the keyring alone.

#include "core/services/storage/box_signup_completion_store.h"
#include "core/services/storage/storage_service.h"
#include "core/utils/detached_task.h"
#include "data/datasources/local/auth_local_data_source.h"
#include "data/datasources/remote/auth_remote_datasource.h"
#include "data/datasources/remote/consent_api_service.h"
#include "data/repositories/consent_service.h"
#include "integration/auth/browse_sign_in_page.h"
#include "presentation/providers/auth_provider.h"
#include "support/fake_backend/fake_backend.h"
#include "support/manual_clock.h"
#include "support/temp_dir.h"
#include "unit/auth/fake_secure_credential_store.h"
#include "unit/auth/run_task.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <qcoronetworkreply.h>

using namespace quorvalis;
using namespace quorvalis::test;
using State = AuthProvider::AuthState;

namespace {

// One simulated player: the folder, clock, backend and keyring live as long as the struct, while
// start() replaces the storage, the services and the provider. What a later start finds therefore
// comes from the folder, the keyring or the backend. Members are destroyed in reverse order, so
// the provider goes before the services it points to.
struct Session
{
    TempDir dir;
    ManualClock clock;
    std::unique_ptr<FakeBackend> backend = FakeBackend::withAllRoles(FakeBackend::defaultFixturesDir());
    FakeSecureCredentialStore keyring;
    std::unique_ptr<StorageService> storage;
    std::shared_ptr<AuthLocalDataSource> local;
    std::unique_ptr<ConsentApiService> consentApi;
    std::unique_ptr<ConsentService> consent;
    std::unique_ptr<AuthProvider> auth;
    bool browsed = false;

    // The backend listens before start() runs, because start() hands baseUrl() to each service it
    // builds.
    Session() { backend->listen(); }

    // One run of the application: a fresh provider over the same keyring and folder.
    void start()
    {
        // The old provider goes first: it was given raw pointers to the consent service and the
        // storage, which the next lines replace.
        auth.reset();
        storage = std::make_unique<StorageService>(dir.path(), clock, nullptr);
        runUntilDone(storage->initialize());
        local = std::make_shared<AuthLocalDataSource>(keyring, storage.get());
        consentApi = std::make_unique<ConsentApiService>(backend->baseUrl(), local);
        consent = std::make_unique<ConsentService>(*consentApi);
        auth = std::make_unique<AuthProvider>(std::make_unique<AuthRemoteDatasourceImpl>(backend->baseUrl()), local);
        auth->setConsentService(consent.get());
        auth->setStorage(storage.get());
        auth->setSignupCompletionStore(std::make_shared<BoxSignupCompletionStore>(storage.get()));
        auth->setClock(&clock);
        AuthProvider *provider = auth.get();
        bool *seen = &browsed;
        // The opener stands in for the desktop's browser. It captures plain pointers by value,
        // since the locals are gone when the provider calls it later.
        auth->setUrlOpener([provider, seen](QUrl page, AuthProvider::LaunchMode) -> QCoro::Task<bool> {
            *seen = true;
            // The page is browsed detached, so the opener returns without waiting for it and the
            // callback reaches the provider separately.
            runDetached(browseSignInPage(page, provider), QStringLiteral("fake browser"));
            co_return true;
        });
    }

    void control(const QString &path, const QByteArray &body)
    {
        QNetworkAccessManager manager;
        QNetworkRequest request(backend->baseUrl().resolved(QUrl(path)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        // Declared after its manager, the reply is destroyed first; in the other order the manager
        // would delete the reply as its child and the pointer would delete it again.
        std::unique_ptr<QNetworkReply> reply(manager.post(request, body));
        QTRY_VERIFY(reply->isFinished());
    }

    void signInWithBrowser()
    {
        // The login task may finish before the callback has been handled, so the two waits below
        // follow the state: first out of authenticating (or no longer loading), then out of the
        // eligibility check, with up to 10 s for each.
        runUntilDone(auth->loginWithSteam());
        QTRY_VERIFY_WITH_TIMEOUT(auth->state() != State::authenticating || !auth->isLoading(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(auth->state() != State::checkingEligibility, 10000);
    }
};

} // namespace

class SignInFakeBackendTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void signInThenRestoreThenDelete()
    {
        Session s;
        s.start();
        s.signInWithBrowser();
        QVERIFY(s.browsed);
        QCOMPARE(s.auth->state(), State::authenticated);
        QCOMPARE(s.auth->steamId(), std::optional(QStringLiteral("76561198000000042")));
        const QString token = s.auth->token().value_or(QString());
        QVERIFY(token.startsWith(u"fake-"));
        // The token is kept in the keyring under "api_key"; the restore below has to find it
        // there.
        QCOMPARE(s.keyring.entries.value(QStringLiteral("api_key")), token);

        // The next start restores from the keyring; the account is known now.
        s.start();
        runUntilDone(s.auth->restoreManualSession());
        QCOMPARE(s.auth->state(), State::authenticated);
        // The same token as before the restart shows that the session was restored and not signed
        // in anew.
        QCOMPARE(s.auth->token(), std::optional(token));

        s.auth->updateDeleteConfirmationInput(QStringLiteral("DELETE MY ACCOUNT"));
        QCOMPARE(*run(s.auth->submitDeleteMyAccount())->value, true);
        run(s.auth->logout());
        QVERIFY(s.keyring.entries.isEmpty());
        s.start();
        runUntilDone(s.auth->restoreManualSession());
        // With the keyring emptied, a restore ends as plain signed out and not as an error.
        QCOMPARE(s.auth->state(), State::unauthenticated);
    }

    // Each row scripts one answer of the fake and names the state and message it must lead to. The
    // state travels as an int, which a test column takes without registering the enum.
    void scriptedCallbacksAndRefusals_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("message");
        QTest::addRow("error") << QStringLiteral("/control/next-callback") << QByteArray(R"({"mode":"error"})")
                               << int(State::error) << QStringLiteral("Steam sign-in was refused");
        QTest::addRow("token missing") << QStringLiteral("/control/next-callback")
                                       << QByteArray(R"({"mode":"missing"})") << int(State::error)
                                       << QStringLiteral("Exception: Invalid auth callback");
        QTest::addRow("wrong state") << QStringLiteral("/control/next-callback")
                                     << QByteArray(R"({"mode":"wrong-state"})") << int(State::error)
                                     << QStringLiteral("Authentication could not be verified. Please try again.");
        QTest::addRow("not eligible") << QStringLiteral("/control/signup")
                                      << QByteArray(R"({"steam_id":"76561198000000042","status":400,"body":"{}"})")
                                      << int(State::restricted) << QString();
        // A negative retry-after must not leak into the text: the message speaks of later today
        // and gives no waiting time.
        QTest::addRow("quota")
            << QStringLiteral("/control/signup")
            << QByteArray(R"({"steam_id":"76561198000000042","status":429,"body":"{}","headers":{"retry-after":"-5"}})")
            << int(State::error) << QStringLiteral("Too many sign-in attempts today. Please try again later today.");
    }
    void scriptedCallbacksAndRefusals()
    {
        QFETCH(QString, control);
        QFETCH(QByteArray, body);
        QFETCH(int, state);
        QFETCH(QString, message);
        Session s;
        s.start();
        // The script has to be in place before the sign-in starts, or the fake would answer in its
        // usual way.
        s.control(control, body);
        s.signInWithBrowser();
        QTRY_COMPARE_WITH_TIMEOUT(int(s.auth->state()), state, 10000);
        QCOMPARE(s.auth->errorMessageText(), message);
        // No refusal may leave a credential behind, not even in the sign-up rows, where only the
        // step after the callback is scripted.
        QVERIFY(s.keyring.entries.isEmpty());
    }
};

QTEST_GUILESS_MAIN(SignInFakeBackendTest)
#include "tst_sign_in_fake_backend.moc"
