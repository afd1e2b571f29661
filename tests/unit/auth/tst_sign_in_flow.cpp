// The rules and per-screen state behind the sign-in and consent screens:
// the manual form's checks, the route after a sign-in, the toast gate, the
// buttons over a real auth provider (loopback sign-in host, in-memory
// keyring), and the consent flow over scripted consent and store seams.

#include "core/navigation/router.h"
#include "core/services/storage/storage_service.h"
#include "data/datasources/local/auth_local_data_source.h"
#include "data/datasources/remote/auth_remote_datasource.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/sign_in_consent_flow.h"
#include "presentation/providers/sign_in_flow.h"
#include "presentation/providers/sign_in_rules.h"
#include "presentation/providers/sign_in_services.h"
#include "support/loopback_http_server.h"
#include "support/manual_clock.h"
#include "support/temp_dir.h"
#include "unit/auth/fake_secure_credential_store.h"
#include "unit/auth/run_task.h"

#include <QSignalSpy>
#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;
using State = AuthProvider::AuthState;

namespace {

// Seventeen digits, the length the form's check demands. The sessions applied in these tests carry
// this id, and the acceptance seam in World says yes to no other.
const QString kSteam = QStringLiteral("76561198000000001");

// One screen's world: the provider on a loopback host, a router that
// never redirects, and recording seams for everything else.
struct World
{
    // Member order matters here. Storage is built from the directory and the clock, so both come
    // first. Destruction runs in reverse, so services goes before the router and provider it
    // points to, and the provider goes before the keyring, storage and server it was set up with.
    TempDir dir;
    ManualClock clock;
    LoopbackHttpServer server;
    StorageService storage { dir.path(), clock, nullptr };
    FakeSecureCredentialStore keyring;
    std::unique_ptr<AuthProvider> auth;
    Router router { [](const QString &path) {
        RedirectInputs in;
        in.path = path;
        in.authInitializing = true; // keeps every location as asked
        return in;
    } };
    std::unique_ptr<SignInServices> services;
    QStringList events;
    QStringList clipboard;
    QList<QUrl> external;
    // Read each time the provider asks for a browser, so a test can flip it between two sign-in
    // attempts on the same World.
    bool browserOpens = true;
    // These two flags steer the route after a sign-in. Both start false, so a plain World leads to
    // the licence screen.
    bool consent = false;
    bool gsi = false;

    // Consent seams.
    ConsentSnapshot snapshot;
    // Checked after the record call's wait, so its value when the clock advances decides the
    // outcome, not its value when Continue is clicked.
    bool recordFails = false;
    QStringList calls;

    // Builds from the bottom up: server, storage, local data source, provider, then the services.
    // baseUrl() is read while the provider is being built, so the server has to be listening by
    // then.
    World()
    {
        if (!server.listen())
            qFatal("no loopback port");
        // A request without a scripted answer gets 200 and an empty JSON object. A test that needs
        // a slow reply replaces this fallback before it submits.
        server.setFallback(ScriptedResponse::json(200, "{}"));
        // Waits for storage to finish initializing before the data source and the provider are
        // handed a pointer to it.
        runUntilDone(storage.initialize());
        auto local = std::make_shared<AuthLocalDataSource>(keyring, &storage);
        auth = std::make_unique<AuthProvider>(std::make_unique<AuthRemoteDatasourceImpl>(server.baseUrl()), local);
        auth->setStorage(&storage);
        auth->setClock(&clock);
        auth->setUrlOpener([this](QUrl, AuthProvider::LaunchMode) -> QCoro::Task<bool> { co_return browserOpens; });
        SignInServices::Collaborators c;
        c.auth = auth.get();
        c.router = &router;
        // Both halves must hold: with consent set to true, an id other than kSteam still counts as
        // not accepted.
        c.isEulaAcceptedForSteamId = [this](const QString &id) { return consent && id == kSteam; };
        c.isGsiConfigured = [this] { return gsi; };
        c.logEvent = [this](const QString &name) { events << name; };
        c.openExternal = [this](const QUrl &url) { external << url; };
        c.setClipboardText = [this](const QString &text) { clipboard << text; };
        // The lambda is no coroutine itself. It passes on the task of a member coroutine, whose
        // frame keeps its own copy of the id and the World pointer, so nothing in the closure is
        // needed once the call has suspended.
        c.consentSnapshot = [this](QString id) { return lookup(id); };
        c.recordConsent = [this](QString id, bool telemetry) { return record(id, telemetry); };
        // The bool is formatted as 1 or 0, so a declined choice is logged as "store 0". The
        // expected call lists rely on this form.
        c.storeTelemetryChoice = [this](bool choice) { return step(QStringLiteral("store %1").arg(choice)); };
        c.clearTelemetryChoice = [this] { return step(QStringLiteral("clear")); };
        c.setTelemetryEnabled = [this](bool on) { calls << QStringLiteral("telemetry %1").arg(on); };
        c.acceptEula = [this](QString id) { return step(QStringLiteral("accept ") + id); };
        c.termsOfUseUrl = QUrl(QStringLiteral("https://legal.example/terms"));
        c.privacyPolicyUrl = QUrl(QStringLiteral("https://legal.example/privacy"));
        c.steamJoinUrl = QUrl(QStringLiteral("https://store.example/join/"));
        services = std::make_unique<SignInServices>(std::move(c));
    }

    // Logs before it waits, so the call is visible even when the screen closes before the answer.
    // The snapshot is read after the 10 ms on the manual clock, which one 20 ms step of settle()
    // covers.
    QCoro::Task<ConsentSnapshot> lookup(QString id)
    {
        calls << QStringLiteral("lookup ") + id;
        co_await clock.sleep(std::chrono::milliseconds(10));
        co_return snapshot;
    }
    // The attempt is logged before the outcome is known, so a failed record still appears in
    // calls. The failure comes as an exception after the wait, as a late network error would.
    QCoro::Task<> record(QString id, bool telemetry)
    {
        calls << QStringLiteral("record %1 %2").arg(id).arg(telemetry);
        co_await clock.sleep(std::chrono::milliseconds(10));
        if (recordFails)
            throw std::runtime_error("consent host unreachable");
    }
    // Shared body of the local store, clear and accept seams. It logs its text and finishes
    // without waiting, so the log shows the order in which the flow called them.
    QCoro::Task<> step(QString what)
    {
        calls << what;
        co_return;
    }

    // Puts a session straight into the provider, with no browser or server exchange. Flows that
    // should react to the change must exist before this call; consent tests call it first so the
    // flow starts with an id.
    void signedIn(State state = State::authenticated)
    {
        AuthProvider::Session session;
        session.state = state;
        session.steamId = kSteam;
        session.token = QStringLiteral("tok");
        auth->applySession(session);
    }
    // Starts a Steam sign-in before cancelling it with the message. That takes the provider out of
    // any earlier error first, so the same text given twice counts as two separate errors.
    void inError(const QString &message)
    {
        run(auth->loginWithSteam());
        auth->cancelSteamLogin(message);
    }
    // Lets queued (after-the-frame) work and the manual clock run.
    void settle()
    {
        // Five rounds of 20 ms give 100 ms of manual time. Several rounds are needed because work
        // resumed by the clock can queue events, and those events can start another wait that
        // needs a later advance.
        for (int i = 0; i < 5; ++i) {
            clock.advance(std::chrono::milliseconds(20));
            QCoreApplication::processEvents();
        }
    }
};

} // namespace

class SignInFlowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows also fix the order of the checks: empty first, then digits only, then length.
    void steamIdChecks_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addRow("empty") << ""
                               << "Please enter your Steam ID";
        QTest::addRow("16 digits") << "7656119800000000"
                                   << "Steam ID should be exactly 17 digits";
        QTest::addRow("18 digits") << "765611980000000011"
                                   << "Steam ID should be exactly 17 digits";
        QTest::addRow("letter among 17") << "7656119800000000a"
                                         << "Steam ID should contain only digits";
        // Eighteen characters, so the length is wrong too, yet the digit message is expected. This
        // shows that the digit check runs before the length check, and that the id is not trimmed.
        QTest::addRow("leading blank") << " 76561198000000001"
                                       << "Steam ID should contain only digits";
        QTest::addRow("trailing blank") << "76561198000000001 "
                                        << "Steam ID should contain only digits";
        // Unicode counts these as decimal digits, so a check built on QChar::isDigit() would let
        // them through. The rule accepts ASCII 0 to 9.
        QTest::addRow("arabic-indic digits")
            << QString::fromUtf8("٧٦٥٦١١٩٨٠٠٠٠٠٠٠١") << "Steam ID should contain only digits";
        // An empty message means the id is accepted.
        QTest::addRow("17 digits") << "76561198000000001"
                                   << "";
    }
    void steamIdChecks()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QCOMPARE(signin::steamIdError(typed), message);
    }

    void tokenCheckAndRoute()
    {
        QCOMPARE(signin::apiTokenError(QString()), QStringLiteral("Please enter API token"));
        // Blanks around a token are no error here; submitManual strips them later. The Steam id
        // gets no such leniency.
        QCOMPARE(signin::apiTokenError(QStringLiteral("  t  ")), QString());
        // The first argument is consent, the second GSI. Missing consent wins whatever the GSI
        // state is, which is why both GSI values are tried with it.
        QCOMPARE(signin::afterSignInRoute(false, true), QStringLiteral("/end-user-license-agreement"));
        QCOMPARE(signin::afterSignInRoute(false, false), QStringLiteral("/end-user-license-agreement"));
        QCOMPARE(signin::afterSignInRoute(true, false), QStringLiteral("/gsi-setup"));
        QCOMPARE(signin::afterSignInRoute(true, true), QStringLiteral("/performance-profile"));
    }

    void toastGateShowsEachTextOnceInARow()
    {
        signin::ToastGate gate;
        // Seeds the gate with the error that is present when the screen opens, so that text counts
        // as already shown.
        gate.opened(true, QStringLiteral("cancelled"));
        QCOMPARE(gate.next(true, QStringLiteral("cancelled")), std::nullopt); // already on screen at open
        QCOMPARE(gate.next(true, QStringLiteral("busy")), std::optional<QString>(QStringLiteral("busy")));
        QCOMPARE(gate.next(true, QStringLiteral("busy")), std::nullopt);
        // Leaving the error state makes the gate forget its last text, so the same "busy" is shown
        // again on the next line.
        QCOMPARE(gate.next(false, std::nullopt), std::nullopt);
        QCOMPARE(gate.next(true, QStringLiteral("busy")), std::optional<QString>(QStringLiteral("busy")));
        QCOMPARE(gate.next(true, std::nullopt), std::optional<QString>(signin::kFallbackError));
        QCOMPARE(gate.next(true, QString()), std::nullopt); // an empty message is the same fallback
    }

    void navigatesAfterSignIn_data()
    {
        QTest::addColumn<bool>("consent");
        QTest::addColumn<bool>("gsi");
        QTest::addColumn<QString>("location");
        // GSI is already configured in this row, yet the licence screen still comes first.
        QTest::addRow("no consent") << false << true << "/end-user-license-agreement";
        QTest::addRow("consent, no GSI") << true << false << "/gsi-setup";
        QTest::addRow("both") << true << true << "/performance-profile";
    }
    void navigatesAfterSignIn()
    {
        QFETCH(bool, consent);
        QFETCH(bool, gsi);
        QFETCH(QString, location);
        World w;
        w.consent = consent;
        w.gsi = gsi;
        w.router.go(QStringLiteral("/manual-auth"));
        // Created before the sign-in so that it hears the provider's change.
        SignInFlow flow(w.services.get());
        w.signedIn();
        // After the frame, not inside the provider's notification.
        QCOMPARE(w.router.location(), QStringLiteral("/manual-auth"));
        w.settle();
        QCOMPARE(w.router.location(), location);
    }

    void closedScreenDoesNotNavigate()
    {
        World w;
        w.router.go(QStringLiteral("/login"));
        auto flow = std::make_unique<SignInFlow>(w.services.get());
        w.signedIn();
        // Destroyed after the sign-in but before any queued event has run. The pending navigation
        // has to die with the flow, or a closed screen would move the user.
        flow.reset();
        w.settle();
        QCOMPARE(w.router.location(), QStringLiteral("/login"));
    }

    void steamButtonCancelAndCopiedLink()
    {
        World w;
        SignInFlow flow(w.services.get());
        flow.signInWithSteam();
        QCOMPARE(w.events, QStringList { QStringLiteral("b_signin") });
        QVERIFY(flow.authenticating());
        flow.signInWithSteam(); // the disabled button does nothing
        // Still one event: the second press ended before it logged anything, so the count of
        // sign-ins is not inflated.
        QCOMPARE(w.events.size(), 1);
        flow.cancelSignIn();
        QVERIFY(flow.inError());
        QCOMPARE(flow.errorText(), signin::kCancelReason);

        // The browser does not open: the message offers the link.
        w.browserOpens = false;
        // A new attempt starts straight from the error state; the cancelled one needs no reset
        // first.
        flow.signInWithSteam();
        w.settle();
        QVERIFY(flow.inError());
        QVERIFY(flow.errorText().startsWith(QStringLiteral("Couldn't open your browser")));
        QVERIFY(flow.hasLink());
        QVERIFY(!flow.linkCopied());
        flow.copyLink();
        // The clipboard must hold exactly the link the provider offers, not one put together by
        // the screen.
        QCOMPARE(w.clipboard, QStringList { w.auth->manualLoginUrlText() });
        QVERIFY(w.clipboard.first().contains(QStringLiteral("/auth/steam/login")));
        QVERIFY(flow.linkCopied());
        // The flag stays for the screen's life, whatever the provider does.
        w.auth->cancelSteamLogin(signin::kCancelReason);
        QVERIFY(flow.linkCopied());

        flow.createSteamAccount();
        QCOMPARE(w.external, QList<QUrl> { QUrl(QStringLiteral("https://store.example/join/")) });
    }

    void manualLinkCancelsTheWaitingSignIn()
    {
        World w;
        w.router.go(QStringLiteral("/login"));
        SignInFlow login(w.services.get());
        login.signInWithSteam();
        // Two effects are expected before any event runs: the waiting sign-in is cancelled,
        // leaving the provider in error, and the route changes.
        login.openManualAuth();
        QCOMPARE(w.router.location(), QStringLiteral("/manual-auth"));
        QCOMPARE(w.auth->state(), State::error);
        QVERIFY(!w.auth->isLoading());
        // The manual screen opens on that error and does not toast it.
        SignInFlow manual(w.services.get());
        QSignalSpy toasts(&manual, &SignInFlow::toastRequested);
        QVERIFY(!manual.waiting());
        // The same reason again, followed by a bare change signal. Neither is news to a gate
        // seeded with this text at opening, so no toast may follow.
        w.auth->cancelSteamLogin(signin::kCancelReason);
        Q_EMIT w.auth->changed();
        w.settle();
        QCOMPARE(toasts.count(), 0);
    }

    void manualSubmitChecksAndTrims_data()
    {
        QTest::addColumn<QString>("steamId");
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("submitted");
        QTest::addRow("valid, token with blanks") << kSteam << "  tok-en \t" << true;
        QTest::addRow("16 digits") << "7656119800000000"
                                   << "tok" << false;
        // The blank makes the id 18 characters long. It is refused rather than trimmed, unlike the
        // token in the first row.
        QTest::addRow("steam id with blank") << kSteam + u' ' << "tok" << false;
        QTest::addRow("empty token") << kSteam << "" << false;
    }
    void manualSubmitChecksAndTrims()
    {
        QFETCH(QString, steamId);
        QFETCH(QString, token);
        QFETCH(bool, submitted);
        World w;
        SignInFlow flow(w.services.get());
        // The return value reports the form checks alone and is there at once, before the server
        // has answered.
        QCOMPARE(flow.submitManual(steamId, token), submitted);
        if (!submitted) {
            // A refused form leaves the provider untouched, with no half-set token and no error
            // state.
            QCOMPARE(w.auth->state(), State::unauthenticated);
            QVERIFY(!w.auth->token());
            return;
        }
        // No settle() comes before this, so the id and the trimmed token are in the provider as
        // soon as submitManual returns. "  tok-en \t" becomes "tok-en".
        QCOMPARE(w.auth->token(), std::optional<QString>(QStringLiteral("tok-en")));
        QCOMPARE(w.auth->steamId(), std::optional<QString>(kSteam));
    }

    // The check's reply arrives after the provider is gone (sign-out, quit):
    // the sign-in must end quietly rather than write into a deleted provider.
    void providerDeletedDuringTheManualCheck()
    {
        World w;
        auto slow = ScriptedResponse::json(200, "{}");
        // The delay is real time on the server side, so advancing the manual clock does not
        // shorten it.
        slow.headerDelay = std::chrono::milliseconds(100);
        w.server.setFallback(slow);
        {
            SignInFlow flow(w.services.get());
            QVERIFY(flow.submitManual(kSteam, QStringLiteral("tok")));
        }
        // Makes sure the request has reached the server, so the provider is deleted while the
        // check is under way and not before it began.
        QVERIFY(w.server.waitForRequests(1));
        // The services hold a raw pointer to the provider, so they go first.
        w.services.reset();
        w.auth.reset();
        // 300 ms of real time outlasts the 100 ms header delay, so the reply is due while no
        // provider exists. There is nothing to compare afterwards; the test passes by getting
        // through this without a crash.
        QTest::qWait(300);
        w.settle();
    }

    void manualToastsEachErrorOnceAfterTheFrame()
    {
        World w;
        SignInFlow flow(w.services.get());
        QSignalSpy toasts(&flow, &SignInFlow::toastRequested);
        w.inError(QStringLiteral("Our servers are temporarily busy. Please try again in a moment."));
        // Nothing yet: the toast is queued for after the frame, not emitted inside the provider's
        // notification.
        QCOMPARE(toasts.count(), 0);
        w.settle();
        QCOMPARE(toasts.count(), 1);
        QCOMPARE(toasts.first().first().toString(),
            QStringLiteral("Our servers are temporarily busy. Please try again in a moment."));
        Q_EMIT w.auth->changed(); // a rebuild with the same text
        w.settle();
        QCOMPARE(toasts.count(), 1);
        w.inError(QStringLiteral("Our servers are temporarily busy. Please try again in a moment."));
        w.settle();
        QCOMPARE(toasts.count(), 2); // it left error (authenticating) in between
    }

    void restrictedAndBackToSignIn()
    {
        World w;
        SignInFlow flow(w.services.get());
        w.signedIn(State::restricted);
        QVERIFY(flow.restricted());
        flow.backToSignIn();
        // Signing out takes queued work to finish, so the state is compared after settling.
        w.settle();
        QCOMPARE(w.auth->state(), State::unauthenticated);
        QVERIFY(!flow.restricted());
    }

    void consentContinueNeedsBothRequiredTicks()
    {
        World w;
        ConsentFlow flow(w.services.get());
        QVERIFY(!flow.canContinue());
        flow.setTermsTicked(true);
        QVERIFY(!flow.canContinue());
        // Telemetry is the optional tick. It cannot stand in for the missing privacy tick here,
        // and removing it below does not disable Continue.
        flow.setTelemetryTicked(true);
        QVERIFY(!flow.canContinue());
        flow.setPrivacyTicked(true);
        QVERIFY(flow.canContinue());
        flow.setTelemetryTicked(false);
        QVERIFY(flow.canContinue());
    }

    void consentContinueRecordsThenStores()
    {
        World w;
        w.signedIn();
        w.router.go(QStringLiteral("/end-user-license-agreement"));
        // With no consent on record the lookup ends at the form instead of passing through.
        w.snapshot.lookup = ConsentLookup::noConsent;
        ConsentFlow flow(w.services.get());
        flow.start();
        w.settle();
        QVERIFY(!flow.checking());
        flow.setTermsTicked(true);
        flow.setPrivacyTicked(true);
        // Drops the lookup entry, so the comparison below sees just what Continue caused.
        w.calls.clear();
        flow.continueClicked();
        QVERIFY(flow.saving());
        // Continue is disabled while saving, so a second click cannot post the record twice.
        QVERIFY(!flow.canContinue());
        w.settle();
        // The remote record comes first and the local steps follow it, so a failure leaves no
        // local trace. The zeros are the telemetry box, which was left unticked.
        QCOMPARE(w.calls, (QStringList { "record " + kSteam + " 0", "store 0", "telemetry 0", "accept " + kSteam }));
        // World's consent flag is still false, since the accept seam merely logs. The flow
        // therefore goes on by GSI state alone and does not ask again whether the licence was
        // accepted.
        QCOMPARE(w.router.location(), QStringLiteral("/gsi-setup"));
        // Saving stays on after success, which keeps the buttons disabled while the screen is
        // being left.
        QVERIFY(flow.saving());
    }

    void consentFailedRecordStoresNothing()
    {
        World w;
        w.signedIn();
        w.recordFails = true;
        w.router.go(QStringLiteral("/end-user-license-agreement"));
        ConsentFlow flow(w.services.get());
        // Re-consent mode skips the lookup, so the form can be filled in right after start() and
        // calls holds nothing but the record.
        flow.setIsReconsent(true);
        flow.start();
        flow.setTermsTicked(true);
        flow.setPrivacyTicked(true);
        flow.setTelemetryTicked(true);
        flow.continueClicked();
        w.settle();
        QCOMPARE(w.calls, (QStringList { "record " + kSteam + " 1" }));
        QVERIFY(flow.recordFailed());
        QVERIFY(!flow.saving());
        // The ticks survive the failure, so the user can retry without filling in the form again.
        QVERIFY(flow.canContinue());
        QCOMPARE(w.router.location(), QStringLiteral("/end-user-license-agreement"));
        // A second Continue posts another record and clears the failure line.
        w.recordFails = false;
        flow.continueClicked();
        // Cleared at the click itself, before the second record has been answered.
        QVERIFY(!flow.recordFailed());
        w.settle();
        QCOMPARE(w.calls.count(QStringLiteral("record ") + kSteam + QStringLiteral(" 1")), 2);
        QCOMPARE(w.router.location(), QStringLiteral("/gsi-setup"));
    }

    void consentLookupOutcomes_data()
    {
        QTest::addColumn<int>("lookup");
        QTest::addColumn<int>("telemetry"); // -1 none
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("passesThrough");
        const QString lookup = QStringLiteral("lookup ") + kSteam;
        const QString accept = QStringLiteral("accept ") + kSteam;
        QTest::addRow("record with telemetry")
            << int(ConsentLookup::hasConsent) << 1 << QStringList { lookup, "store 1", "telemetry 1", accept } << true;
        // A record that holds no telemetry choice wipes the stored one and switches telemetry off,
        // rather than leaving an older local choice in force.
        QTest::addRow("record without a choice")
            << int(ConsentLookup::hasConsent) << -1 << QStringList { lookup, "clear", "telemetry 0", accept } << true;
        QTest::addRow("no record") << int(ConsentLookup::noConsent) << -1 << QStringList { lookup } << false;
        // The snapshot carries a telemetry value on purpose. With the lookup unavailable it must
        // be ignored, so nothing is stored and the form is shown.
        QTest::addRow("unavailable") << int(ConsentLookup::unavailable) << 1 << QStringList { lookup } << false;
    }
    void consentLookupOutcomes()
    {
        QFETCH(int, lookup);
        QFETCH(int, telemetry);
        QFETCH(QStringList, calls);
        QFETCH(bool, passesThrough);
        World w;
        w.signedIn();
        w.snapshot.lookup = ConsentLookup(lookup);
        // For -1 the optional is left unset, which is different from a stored "no".
        if (telemetry >= 0)
            w.snapshot.telemetryConsent = telemetry == 1;
        w.router.go(QStringLiteral("/end-user-license-agreement"));
        ConsentFlow flow(w.services.get());
        // Already checking before start(), so the form does not flash up ahead of the loader.
        QVERIFY(flow.checking());
        flow.start();
        w.settle();
        QCOMPARE(w.calls, calls);
        QCOMPARE(flow.checking(), passesThrough); // only the loader while passing through
        QCOMPARE(w.router.location(),
            passesThrough ? QStringLiteral("/gsi-setup") : QStringLiteral("/end-user-license-agreement"));
    }

    void reconsentSkipsTheLookup()
    {
        World w;
        AuthProvider::Session session;
        session.state = State::authenticated;
        session.steamId = kSteam;
        session.isReconsentRequired = true;
        w.auth->applySession(session);
        // Would pass the user straight through if it were looked up. The empty call list below
        // shows that it was not.
        w.snapshot.lookup = ConsentLookup::hasConsent;
        ConsentFlow flow(w.services.get());
        QVERIFY(flow.reconsentMode());
        flow.start();
        w.settle();
        QVERIFY(w.calls.isEmpty());
        QVERIFY(!flow.checking());
        flow.setTermsTicked(true);
        flow.setPrivacyTicked(true);
        flow.continueClicked();
        w.settle();
        // A completed re-consent also clears the provider's flag, so the session no longer asks
        // for it.
        QVERIFY(!w.auth->isReconsentRequired());
    }

    void reconsentFromTheRouteExtra()
    {
        World w;
        w.signedIn();
        w.router.go(QStringLiteral("/end-user-license-agreement"), { { QStringLiteral("isReconsent"), true } });
        ConsentFlow flow(w.services.get());
        QVERIFY(flow.reconsentMode());
        flow.start();
        w.settle();
        QVERIFY(w.calls.isEmpty());
        // Same location, but the extra is now a string. Just a real bool true switches the mode
        // on, so "yes" leaves it off.
        w.router.go(QStringLiteral("/end-user-license-agreement"), { { QStringLiteral("isReconsent"), "yes" } });
        // A fresh flow is needed because the flow above was built while the earlier extra was in
        // place.
        QVERIFY(!ConsentFlow(w.services.get()).reconsentMode());
    }

    void closedConsentScreenLeavesTheRouteAlone()
    {
        World w;
        w.signedIn();
        w.snapshot.lookup = ConsentLookup::hasConsent;
        w.snapshot.telemetryConsent = false;
        w.router.go(QStringLiteral("/end-user-license-agreement"));
        auto flow = std::make_unique<ConsentFlow>(w.services.get());
        flow->start();
        // The lookup has been logged and is waiting on the manual clock when the screen closes.
        // settle() then lets it answer for a flow that no longer exists.
        flow.reset();
        w.settle();
        // The answer was a full record with a telemetry choice, yet no store, telemetry or accept
        // call follows it.
        QCOMPARE(w.calls, QStringList { QStringLiteral("lookup ") + kSteam });
        QCOMPARE(w.router.location(), QStringLiteral("/end-user-license-agreement"));
    }
};

QTEST_MAIN(SignInFlowTest)
#include "tst_sign_in_flow.moc"
