// The sign-in, manual sign-in and consent screens over a real auth provider
// (loopback sign-in host, in-memory keyring): each state at 1440 x 900 and
// 1280 x 800, the manual form on both sides of its 1200 px breakpoint, and
// pixel probes where a colour or a width is what the screen promises.
// Screenshots go to build/screenshots for review.

#include "core/navigation/router.h"
#include "core/services/storage/storage_service.h"
#include "core/theme/font_registry.h"
#include "data/datasources/local/auth_local_data_source.h"
#include "data/datasources/remote/auth_remote_datasource.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/sign_in_services.h"
#include "presentation/qml_engine.h"
#include "presentation/widgets/motion/motion_environment.h"
#include "support/loopback_http_server.h"
#include "support/manual_clock.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"
#include "ui/controls/keyboard_pass.h"
#include "ui/controls/sheet_probe.h"
#include "unit/auth/fake_secure_credential_store.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Registers the statically linked QML module, which the sheet needs before it can load a screen.
Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;
using namespace quorvalis::test;
using State = AuthProvider::AuthState;

namespace {

// 17 digits, the length that the manual form insists on.
const QString kSteam = QStringLiteral("76561198000000001");
// fromRgba() reads alpha first, so the leading FF makes these colours opaque.
const QColor kPage = QColor::fromRgba(0xFF04080E);
const QColor kPanel = QColor::fromRgba(0xFF070D16);
const QColor kRed = QColor::fromRgba(0xFFFF4D4D);
const QColor kTicked = QColor::fromRgba(0xFF3D8BFF);

// Pixels of `colour` (within the probe's tolerance) inside an item.
int pixelsOf(const QImage &image, QQuickItem *item, const QColor &colour)
{
    return sheet_probe::pixelsNear(image, sheet_probe::sceneRect(item), colour, 24);
}

} // namespace

// init() builds a new provider, router and services before each data row, but no view: a test
// first puts the session, route and switches in place and then calls open(), because a screen
// reads them as it starts.
class TestSignInScreensUi : public QObject
{
    Q_OBJECT

private:
    // An object is declared after those it was built on: storage after the directory and clock,
    // the provider after the server, keyring and storage, the services after the provider and
    // router. Destruction runs the other way, so keep this order when adding one.
    std::unique_ptr<TempDir> m_dir;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<LoopbackHttpServer> m_server;
    std::unique_ptr<StorageService> m_storage;
    std::unique_ptr<FakeSecureCredentialStore> m_keyring;
    std::unique_ptr<AuthProvider> m_auth;
    std::unique_ptr<Router> m_router;
    std::unique_ptr<SignInServices> m_services;
    std::unique_ptr<QQuickView> m_view;
    QImage m_image;
    // This switch and the three below script the fakes. They are read at the moment of the call,
    // so a test can flip one without rebuilding the services; init() puts them back.
    bool m_browserOpens = true;
    ConsentLookup m_lookup = ConsentLookup::noConsent;
    bool m_recordFails = false;
    bool m_holdLookup = false;

    // The hour passes on the manual clock, which no test here advances, so a held lookup costs no
    // real time. m_lookup is read only when the answer is made.
    QCoro::Task<ConsentSnapshot> snapshot(QString)
    {
        // A held lookup never answers: the screen stays on its loader.
        if (m_holdLookup)
            co_await m_clock->sleep(std::chrono::hours(1));
        ConsentSnapshot s;
        s.lookup = m_lookup;
        co_return s;
    }
    QCoro::Task<> record(QString, bool)
    {
        // The exception is kept in the task and comes out where the task is awaited, as it would
        // for a failed request.
        if (m_recordFails)
            throw std::runtime_error("consent host unreachable");
        co_return;
    }
    // An already finished task, for collaborators whose outcome no test here looks at.
    static QCoro::Task<> nothing() { co_return; }

    void open(const char *screen, QSize size)
    {
        // Another open() in the same test replaces the view, so the screen is created anew and
        // goes through its start again. consentStates() depends on this.
        m_view = std::make_unique<QQuickView>();
        configureQmlEngine(*m_view->engine());
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(size);
        m_view->setSource(QUrl::fromLocalFile(QStringLiteral(QUORVALIS_SIGN_IN_QML_DIR "/SignInSheet.qml")));
        QVERIFY2(m_view->status() == QQuickView::Ready,
            qPrintable(m_view->errors().isEmpty() ? QString() : m_view->errors().first().toString()));
        // Set only after the sheet has loaded, so that an error in the sheet itself is reported
        // above with its own text.
        m_view->rootObject()->setProperty("screen", QString::fromLatin1(screen));
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        // The window system may deliver the size late, and positions measured before that would be
        // wrong.
        QTRY_COMPARE(m_view->rootObject()->width(), qreal(size.width()));
        QTest::qWait(100);
    }

    QQuickItem *item(const char *name) const
    {
        return sheet_probe::findItem(m_view->rootObject(), QString::fromLatin1(name));
    }
    // isVisible() is also false under a hidden parent. A null here means missing or hidden, so a
    // negated check passes for both.
    QQuickItem *visibleItem(const char *name) const
    {
        QQuickItem *found = item(name);
        return found && found->isVisible() ? found : nullptr;
    }

    // The picture stays in m_image, and the pixel checks that follow read it rather than the live
    // window. After a change of state, shoot again before probing.
    void shoot(const QString &name)
    {
        QTest::qWait(80);
        m_image = m_view->grabWindow();
        QVERIFY(m_image.save(QStringLiteral(QUORVALIS_SCREENSHOT_DIR "/") + name + QStringLiteral(".png")));
    }

    // Puts a session straight into the provider, with no exchange with the server. Despite the
    // name, the state may also be restricted or checkingEligibility.
    void signedIn(State state)
    {
        AuthProvider::Session session;
        session.state = state;
        session.steamId = kSteam;
        session.token = QStringLiteral("tok");
        m_auth->applySession(session);
    }

    // Sends a real mouse event to the centre of the item, so something lying on top of it would
    // take the click instead.
    void click(QQuickItem *target)
    {
        QVERIFY(target);
        QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier,
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    }

    static QString sizeTag(QSize size) { return QStringLiteral("%1x%2").arg(size.width()).arg(size.height()); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FontRegistry::registerAppFonts());
        // QImage::save() does not create folders, so the directory must exist before the first
        // shoot().
        QDir().mkpath(QStringLiteral(QUORVALIS_SCREENSHOT_DIR));
    }

    void init()
    {
        // At rest: entrances show their end, loops stand still.
        MotionEnvironment::instance().setForeground(false);
        MotionEnvironment::instance().setTickersEnabled(true);
        m_dir = std::make_unique<TempDir>();
        m_clock = std::make_unique<ManualClock>();
        m_server = std::make_unique<LoopbackHttpServer>();
        // The server must be listening before baseUrl() is read below, as that address is handed
        // to the remote data source.
        QVERIFY(m_server->listen());
        // The answer for requests that no script covers: status 200 with an empty object.
        m_server->setFallback(ScriptedResponse::json(200, "{}"));
        m_storage = std::make_unique<StorageService>(m_dir->path(), *m_clock, nullptr);
        // Storage is run to the end of its initialisation before the provider gets hold of it.
        runUntilDone(m_storage->initialize());
        m_keyring = std::make_unique<FakeSecureCredentialStore>();
        // The keyring and storage are passed without ownership, so both have to outlive the
        // provider.
        m_auth = std::make_unique<AuthProvider>(std::make_unique<AuthRemoteDatasourceImpl>(m_server->baseUrl()),
            std::make_shared<AuthLocalDataSource>(*m_keyring, m_storage.get()));
        m_auth->setStorage(m_storage.get());
        m_auth->setClock(m_clock.get());
        m_browserOpens = true;
        // No browser is started. The flag alone decides whether the launch counts as a success,
        // and it is read at launch time.
        m_auth->setUrlOpener([this](QUrl, AuthProvider::LaunchMode) -> QCoro::Task<bool> { co_return m_browserOpens; });
        // The path is passed on and auth reads as still initialising, whatever session a test
        // applies, so the redirect inputs do not change with the sign-in state.
        m_router = std::make_unique<Router>([](const QString &path) {
            RedirectInputs in;
            in.path = path;
            in.authInitializing = true;
            return in;
        });
        m_lookup = ConsentLookup::noConsent;
        m_recordFails = false;
        m_holdLookup = false;
        // Only the provider, the router and the two consent hooks have behaviour that the tests
        // steer. The others answer no or do nothing, which keeps the browser, clipboard and
        // telemetry choice of the machine out of the run.
        SignInServices::Collaborators c;
        c.auth = m_auth.get();
        c.router = m_router.get();
        c.isEulaAcceptedForSteamId = [](const QString &) { return false; };
        c.isGsiConfigured = [] { return false; };
        c.logEvent = [](const QString &) {};
        c.openExternal = [](const QUrl &) {};
        c.setClipboardText = [](const QString &) {};
        c.consentSnapshot = [this](QString id) { return snapshot(id); };
        c.recordConsent = [this](QString id, bool t) { return record(id, t); };
        c.storeTelemetryChoice = [](bool) { return nothing(); };
        c.clearTelemetryChoice = [] { return nothing(); };
        c.setTelemetryEnabled = [](bool) {};
        c.acceptEula = [](QString) { return nothing(); };
        m_services = std::make_unique<SignInServices>(std::move(c));
        // A global pointer without ownership: set before a screen is opened, and taken back in
        // cleanup() before the services go.
        SignInServices::setInstance(m_services.get());
    }

    // The order matters. The screens go first because they use the services, then the global
    // pointer is cleared, and the services go before the provider they point to.
    void cleanup()
    {
        m_view.reset();
        SignInServices::setInstance(nullptr);
        m_services.reset();
        m_auth.reset();
    }

    // The manual and consent state tests share these rows, so a size added here runs in all three.
    void loginStates_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addRow("1440x900") << QSize(1440, 900);
        QTest::addRow("1280x800") << QSize(1280, 800);
    }
    // One view is led through the states in turn, and a step starts from what the last one left:
    // the second sign-in begins with the cancelled message still on the screen.
    void loginStates()
    {
        QFETCH(QSize, size);
        open("auth/LoginScreen.qml", size);
        const QString tag = sizeTag(size);

        // Idle: the panel is centred, at most 440 wide, on the page colour.
        QQuickItem *panel = visibleItem("sign-in-panel");
        QVERIFY(panel);
        QCOMPARE(panel->width(), 440.0);
        const QRectF box = sheet_probe::sceneRect(panel);
        QVERIFY(qAbs(box.center().x() - size.width() / 2.0) <= 1);
        QVERIFY(visibleItem("sign-in-steam-logo"));
        QVERIFY(!visibleItem("sign-in-cancel"));
        QVERIFY(visibleItem("signInWordmark"));
        shoot(QStringLiteral("sign_in_idle_") + tag);
        // At 1440 wide the panel starts near x = 500, so the probes read about x = 504, inside the
        // panel, and x = 492, on the page.
        QVERIFY(sheet_probe::near(sheet_probe::at(m_image, box.topLeft() + QPointF(4, 4)), kPanel));
        QVERIFY(sheet_probe::near(sheet_probe::at(m_image, box.topLeft() - QPointF(8, 8)), kPage));

        // Authenticating: no logo, "Signing in…", Cancel below.
        runUntilDone(m_auth->loginWithSteam());
        QTRY_VERIFY(visibleItem("sign-in-cancel"));
        QVERIFY(!visibleItem("sign-in-steam-logo"));
        QCOMPARE(item("sign-in-steam-label")->property("text").toString(), QStringLiteral("Signing in…"));
        shoot(QStringLiteral("sign_in_authenticating_") + tag);

        // Cancelled: the reason in red under the buttons.
        m_auth->cancelSteamLogin(QStringLiteral("Sign in was cancelled. Select Sign in with Steam to try again."));
        QTRY_VERIFY(visibleItem("steam-sign-in-error"));
        QQuickItem *error = item("steam-sign-in-error");
        QCOMPARE(error->property("text").toString(),
            QStringLiteral("Sign in was cancelled. Select Sign in with Steam to try again."));
        QVERIFY(!visibleItem("sign-in-copy-link"));
        shoot(QStringLiteral("sign_in_cancelled_") + tag);
        // Glyph edges blend into the panel, so the check counts pixels close to the red instead of
        // trusting a single point.
        QVERIFY2(pixelsOf(m_image, error, kRed) > 20, "the error text is drawn in red");
        QVERIFY(sheet_probe::sceneRect(error).top() >= sheet_probe::sceneRect(item("sign-in-steam-button")).bottom());

        // The browser does not open: the message offers the link; copying it
        // shows the note for the rest of the screen's life.
        m_browserOpens = false;
        runUntilDone(m_auth->loginWithSteam());
        QTRY_VERIFY(visibleItem("sign-in-copy-link"));
        QVERIFY(item("steam-sign-in-error")->property("text").toString().startsWith("Couldn't open your browser"));
        QVERIFY(!visibleItem("sign-in-link-copied"));
        // The inner button's name is shared with other buttons, such as Continue on the consent
        // screen, so the search starts from this one control.
        click(sheet_probe::findItem(item("sign-in-copy-link"), QStringLiteral("customButton.button")));
        QTRY_VERIFY(visibleItem("sign-in-link-copied"));
        shoot(QStringLiteral("sign_in_copy_link_") + tag);

        // Restricted: the standard empty state in place of the panel.
        signedIn(State::restricted);
        QTRY_VERIFY(visibleItem("login.restricted"));
        QVERIFY(!visibleItem("login.panel"));
        shoot(QStringLiteral("sign_in_restricted_") + tag);
    }

    void manualFormAtTheBreakpoint_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<qreal>("container");
        QTest::addColumn<qreal>("content");
        // The two widths are meant for a window 1440 wide and are scaled down in the test. 1200
        // itself still belongs to the wide layout.
        QTest::addRow("1200") << 1200 << 600.0 << 305.0;
        QTest::addRow("1199") << 1199 << 750.0 << 400.0;
    }
    void manualFormAtTheBreakpoint()
    {
        QFETCH(int, width);
        QFETCH(qreal, container);
        QFETCH(qreal, content);
        open("auth/ManualAuthScreen.qml", QSize(width, 800));
        const qreal widthFactor = width / 1440.0;
        QQuickItem *border = visibleItem("manualAuth.border");
        QVERIFY(border);
        // At 1200 the border is 600 * 1200 / 1440 = 500 wide; at 1199 it grows to 750 * 1199 /
        // 1440, about 624.48. The tight tolerance also catches a width rounded to whole pixels.
        QVERIFY(qAbs(border->width() - container * widthFactor) < 0.01);
        QVERIFY(qAbs(item("manualAuth.fields")->width() - content * widthFactor) < 0.01);
        shoot(QStringLiteral("manual_auth_form_%1").arg(width));
        // The form's glass lies over the darker background picture.
        const QRectF box = sheet_probe::sceneRect(item("manualAuth.container"));
        // A picture lies behind the glass, so there is no fixed colour to expect and only the
        // brightness is compared.
        const QColor glass = sheet_probe::at(m_image, box.topLeft() + QPointF(8, 8));
        const QColor outside = sheet_probe::at(m_image, QPointF(2, 2));
        QVERIFY2(sheet_probe::brightness(glass) >= sheet_probe::brightness(outside), qPrintable(glass.name()));
    }

    void manualStates_data() { loginStates_data(); }
    void manualStates()
    {
        QFETCH(QSize, size);
        open("auth/ManualAuthScreen.qml", size);
        const QString tag = sizeTag(size);

        // A 16-digit id and an empty token show both checks after a submit.
        QQuickItem *steamId = item("manualAuth.steamId");
        steamId->setProperty("text", QStringLiteral("7656119800000000"));
        // The screen is the loader's item. Calling its submit() by name runs the checks without a
        // click.
        QMetaObject::invokeMethod(item("screenLoader")->property("item").value<QQuickItem *>(), "submit");
        QTRY_VERIFY(visibleItem("manualAuth.steamId.error"));
        QCOMPARE(item("manualAuth.steamId.error")->property("text").toString(),
            QStringLiteral("Steam ID should be exactly 17 digits"));
        QCOMPARE(item("manualAuth.token.error")->property("text").toString(), QStringLiteral("Please enter API token"));
        // Input that fails the checks must not start a sign-in, so the provider is still in its
        // first state.
        QCOMPARE(m_auth->state(), State::unauthenticated);
        shoot(QStringLiteral("manual_auth_invalid_") + tag);
        QVERIFY(pixelsOf(m_image, item("manualAuth.steamId.error"), kRed) > 10);

        // A failed sign-in is toasted once.
        runUntilDone(m_auth->loginWithSteam());
        m_auth->cancelSteamLogin(QStringLiteral("Our servers are temporarily busy. Please try again in a moment."));
        // Waits for full opacity, since a shot taken during the fade would hold blended colours
        // and could miss the white counted below.
        QTRY_COMPARE(item("manualAuth.toast")->opacity(), 1.0);
        QCOMPARE(item("manualAuth.toastText")->property("text").toString(),
            QStringLiteral("Our servers are temporarily busy. Please try again in a moment."));
        shoot(QStringLiteral("manual_auth_toast_") + tag);
        QVERIFY(pixelsOf(m_image, item("manualAuth.toast"), Qt::white) > 100);

        // The sign-up check runs: the loading view fills the page.
        signedIn(State::checkingEligibility);
        QTRY_VERIFY(visibleItem("manualAuth.loading"));
        QVERIFY(!visibleItem("manualAuth.form"));
        shoot(QStringLiteral("manual_auth_checking_") + tag);

        // The check ends in a refusal: the restricted view takes over and the form must not come
        // back.
        signedIn(State::restricted);
        QTRY_VERIFY(visibleItem("manualAuth.restricted"));
        QVERIFY(!visibleItem("manualAuth.fields"));
        shoot(QStringLiteral("manual_auth_restricted_") + tag);
    }

    // Keys only: each screen opens with the keyboard on its first stop, every
    // stop draws its focus, Tab goes round in this order, and Space on a
    // focused control acts on that control.
    void keyboardStops_data()
    {
        // The order names the first stop again at its end, which is how a row shows that Tab wraps
        // round.
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QStringList>("order");
        QTest::addRow("sign-in") << QStringLiteral("/login") << QStringLiteral("auth/LoginScreen.qml")
                                 << QStringList { "sign-in-steam-button", "sign-in-create-steam-account",
                                        "sign-in-manual-auth-link", "sign-in-steam-button" };
        QTest::addRow("manual sign-in") << QStringLiteral("/manual-auth") << QStringLiteral("auth/ManualAuthScreen.qml")
                                        << QStringList { "manualAuth.steamId", "manualAuth.token", "manualAuth.signIn",
                                               "manual-auth-steam-link", "manualAuth.steamId" };
        // Continue takes no focus until both required boxes are ticked.
        QTest::addRow("consent") << QStringLiteral("/end-user-license-agreement")
                                 << QStringLiteral("end_user_license_agreement/EndUserLicenseAgreementScreen.qml")
                                 << QStringList { "eula.terms.box", "eula.terms.link", "eula.privacy.box",
                                        "eula.privacy.link", "eula.telemetry.box", "eula.terms.box" };
    }

    void keyboardStops()
    {
        QFETCH(QString, route);
        QFETCH(QString, screen);
        QFETCH(QStringList, order);
        // Consent is looked up for a Steam id, so this row needs a session before the screen
        // opens.
        if (route == QLatin1String("/end-user-license-agreement"))
            signedIn(State::authenticated);
        m_router->go(route);
        open(qPrintable(screen), QSize(1280, 800));
        // An exposed window may still be inactive, and until it is active no item in it has the
        // active focus.
        m_view->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        QTRY_COMPARE(keyboard_pass::stopName(m_view.get()), order.first());
        // The row "manual sign-in" gives the prefix keys_manual_sign-in, with no spaces in it.
        const QString prefix = QStringLiteral("keys_") + QString(QTest::currentDataTag()).replace(u' ', u'_');
        // Joined into single strings so that a mismatch prints both orders and not just the first
        // stop that differs.
        QCOMPARE(keyboard_pass::walk(m_view.get(), int(order.size()), prefix).join(u' '), order.join(u' '));
    }

    // Space ticks the focused box and nothing else; once both required boxes
    // are ticked, Continue is the next stop after the last box and Space on
    // it records the consent.
    void consentByKeysOnly()
    {
        signedIn(State::authenticated);
        m_router->go(QStringLiteral("/end-user-license-agreement"));
        open("end_user_license_agreement/EndUserLicenseAgreementScreen.qml", QSize(1280, 800));
        m_view->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        QTRY_COMPARE(keyboard_pass::stopName(m_view.get()), QStringLiteral("eula.terms.box"));
        QTest::keyClick(m_view.get(), Qt::Key_Space);
        QTRY_VERIFY(item("eula.terms.box")->property("checked").toBool());
        QVERIFY(!item("eula.privacy.box")->property("checked").toBool());
        // Two steps, because the link to the terms sits between the two boxes.
        QTest::keyClick(m_view.get(), Qt::Key_Tab);
        QTest::keyClick(m_view.get(), Qt::Key_Tab);
        QCOMPARE(keyboard_pass::stopName(m_view.get()), QStringLiteral("eula.privacy.box"));
        QTest::keyClick(m_view.get(), Qt::Key_Space);
        // Must hold before the next Tab: Continue takes no focus until then, and the walk would
        // pass it by.
        QTRY_VERIFY(item("eula.continue")->property("actionable").toBool());
        // Three steps: the privacy link, the telemetry box, then Continue.
        QTest::keyClick(m_view.get(), Qt::Key_Tab);
        QTest::keyClick(m_view.get(), Qt::Key_Tab);
        QTest::keyClick(m_view.get(), Qt::Key_Tab);
        QCOMPARE(keyboard_pass::stopName(m_view.get()), QStringLiteral("eula.continue"));
        QVERIFY(keyboard_pass::focusShown(item("eula.continue")));
        keyboard_pass::shoot(m_view.get(), QStringLiteral("keys_consent_continue"));
        // The failure is wanted: the error line is the visible proof that Space on Continue
        // reached the record call.
        m_recordFails = true;
        QTest::keyClick(m_view.get(), Qt::Key_Space);
        QTRY_VERIFY(visibleItem("eula-record-error"));
    }

    void consentStates_data() { loginStates_data(); }
    void consentStates()
    {
        QFETCH(QSize, size);
        const QString tag = sizeTag(size);
        signedIn(State::authenticated);
        m_router->go(QStringLiteral("/end-user-license-agreement"));

        // While the lookup runs: only the mark loader, centred.
        m_holdLookup = true;
        // The hold is set before opening because the screen asks for the lookup as it starts.
        open("end_user_license_agreement/EndUserLicenseAgreementScreen.qml", size);
        QTRY_VERIFY(visibleItem("eula.checking"));
        QVERIFY(!visibleItem("eula.form"));
        const QPointF loaderCentre = sheet_probe::sceneRect(item("eula.checking")).center();
        // The centre must be within a pixel of the middle in both directions: 640 and 400 for the
        // 1280x800 row.
        QVERIFY(qAbs(loaderCentre.x() - size.width() / 2.0) <= 1 && qAbs(loaderCentre.y() - size.height() / 2.0) <= 1);
        shoot(QStringLiteral("consent_checking_") + tag);
        QVERIFY(sheet_probe::near(sheet_probe::at(m_image, QPointF(8, 8)), kPage));

        m_holdLookup = false;
        // The held lookup stays held, so a new view is opened to ask again and get the noConsent
        // answer.
        open("end_user_license_agreement/EndUserLicenseAgreementScreen.qml", size);
        QTRY_VERIFY(visibleItem("eula.form"));
        QCOMPARE(item("header-band-headline")->property("text").toString(), QStringLiteral("Before we get started"));
        QQuickItem *terms = item("eula.terms.box");
        QQuickItem *privacy = item("eula.privacy.box");
        QVERIFY(terms && privacy);
        click(terms);
        // One required box is not enough to make Continue usable.
        QVERIFY(!item("eula.continue")->property("actionable").toBool());
        click(privacy);
        // Telemetry was left unticked, so this also shows that the third box is optional.
        QTRY_VERIFY(item("eula.continue")->property("actionable").toBool());
        shoot(QStringLiteral("consent_form_") + tag);
        QVERIFY(pixelsOf(m_image, terms, kTicked) > 100);

        // A record that fails: the red line, Continue again.
        m_recordFails = true;
        click(sheet_probe::findItem(item("eula.continue"), QStringLiteral("customButton.button")));
        QTRY_VERIFY(visibleItem("eula-record-error"));
        QCOMPARE(item("eula.continue")->property("text").toString(), QStringLiteral("Continue"));
        shoot(QStringLiteral("consent_failed_") + tag);
        QVERIFY(pixelsOf(m_image, item("eula-record-error"), kRed) > 20);
        // The failure area has to hold the error line plus 12 px. Measured in the scene, a gap of
        // 11 is enough, which leaves one pixel for rounding.
        QVERIFY(sheet_probe::sceneRect(item("eula-record-error")).top()
            >= sheet_probe::sceneRect(item("eula.continue")).bottom() + 11);
        QVERIFY(item("eula.failureArea")->height() >= item("eula-record-error")->height() + 12);

        // Re-consent from the route: the lookup is skipped, the updated texts show.
        m_router->go(QStringLiteral("/end-user-license-agreement"), { { QStringLiteral("isReconsent"), true } });
        // An answer that would contradict the form: if the form still shows, the route's flag
        // decided and not the lookup.
        m_lookup = ConsentLookup::hasConsent;
        open("end_user_license_agreement/EndUserLicenseAgreementScreen.qml", size);
        QTRY_VERIFY(visibleItem("eula.form"));
        QCOMPARE(item("header-band-headline")->property("text").toString(), QStringLiteral("We've updated our terms"));
        shoot(QStringLiteral("consent_reconsent_") + tag);
    }
};

QTEST_MAIN(TestSignInScreensUi)
#include "tst_sign_in_screens_ui.moc"
