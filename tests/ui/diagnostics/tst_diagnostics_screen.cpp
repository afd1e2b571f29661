// The diagnostics route in the real window: the screen over its report,
// copy held back while collecting, the report shown and copied, and a
// 1440 x 900 screenshot for review.

#include "core/navigation/navigation_history.h"
#include "core/navigation/router.h"
#include "core/services/ui_scale/ui_scale_controller.h"
#include "core/services/window_focus/app_lifecycle.h"
#include "core/utils/clock.h"
#include "core/utils/responsive.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/qml_engine.h"
#include "presentation/screens/diagnostics/diagnostics_report.h"
#include "root/my_app.h"
#include "support/temp_dir.h"
#include "support/test_gate.h"
#include "ui/controls/sheet_probe.h"

#include <QDir>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <qcorosignal.h>

// Walks one window through the diagnostics route from collecting to copied. A DiagnosticsReport
// built on fake dependencies is handed to the QML root as a property, a session is applied and the
// router is sent to the route. The name lookup is a coroutine parked on a gate, so the test
// decides when collecting ends and checks both sides of it. The steps run on the same window and
// each relies on the one before: open the gate, tap copy, take the picture, wait for the
// confirmation to go.
Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;
using sheet_probe::findItem;

namespace {

constexpr auto kRootWindow = "qrc:/qt/qml/Quorvalis/Ui/presentation/screens/shell/RootWindow.qml";

// Holds the name lookup until the gate opens, so the test sees the collecting state.
QCoro::Task<NameLookupResult> heldLookup(test::TestGate *gate)
{
    // The flag is tested before waiting because a gate opened earlier sends no second signal, and
    // awaiting it then would hang. The gate is a bare pointer and has to outlive the coroutine.
    while (!gate->everOpened)
        co_await qCoro(gate, &test::TestGate::opened);
    co_return NameLookupResult { true, std::nullopt };
}

} // namespace

class TestDiagnosticsScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void showsTheReportOnItsRoute();
};

void TestDiagnosticsScreen::showsTheReportOnItsRoute()
{
    // These three locals are captured by reference in the lambdas below, so they are declared
    // ahead of the report and die after it.
    quorvalis::test::TempDir support;
    test::TestGate gate;
    QStringList copies;
    DiagnosticsReport::Dependencies d;
    d.snapshot = [&support] {
        DiagnosticsSnapshot s;
        s.platform = QStringLiteral("linux");
        s.osVersion = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
        s.steamId = QStringLiteral("76561198000000001");
        s.hasAuthToken = true;
        s.supportDirectory = support.path();
        s.webhookPort = 18104;
        s.matches = { { QStringLiteral("7700000001"), 1, QStringLiteral("win"), QStringLiteral("2026-12-01") } };
        return s;
    };
    d.lookup = [&gate](QString) { return heldLookup(&gate); };
    // The same name comes back for any id, which fixes the hero line looked for in the shown text.
    d.heroName = [](qint64) { return std::optional<QString>(QStringLiteral("Anti-Mage")); };
    d.copyText = [&copies](const QString &text) { copies << text; };
    DiagnosticsReport report(d);

    QQmlApplicationEngine engine;
    configureQmlEngine(engine);
    AppLifecycle lifecycle;
    AuthProvider auth;
    AppProviders providers(&auth);
    UiScaleController uiScale;
    ResponsiveUtil responsive;
    NavigationHistory history;
    MyApp::Collaborators c;
    c.providers = &providers;
    c.lifecycle = &lifecycle;
    c.clock = &Clock::system();
    c.store = { [](const QString &) { return true; }, [] { return true; } };
    MyApp app(std::move(c));
    history.attach(app.router());
    engine.load(QUrl(QString::fromLatin1(kRootWindow)));
    QVERIFY(!engine.rootObjects().isEmpty());
    // The cast gives null when the root is not a window, hence the second check. Declared after
    // the objects its properties point to, the window is also destroyed before them when a failed
    // check returns early.
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(engine.rootObjects().first()));
    QVERIFY(window);
    window->setProperty("router", QVariant::fromValue<QObject *>(app.router()));
    window->setProperty("uiScale", QVariant::fromValue<QObject *>(&uiScale));
    window->setProperty("history", QVariant::fromValue<QObject *>(&history));
    window->setProperty("responsive", QVariant::fromValue<QObject *>(&responsive));
    window->setProperty("diagnostics", QVariant::fromValue<QObject *>(&report));
    window->setProperty("contentActive", true);
    window->resize(1440, 900);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    AuthProvider::Session session;
    session.state = AuthProvider::AuthState::authenticated;
    session.steamId = QStringLiteral("76561198000000001");
    session.token = QStringLiteral("t");
    auth.applySession(session);
    app.router()->go(QStringLiteral("/diagnostics"));
    QTRY_COMPARE(app.router()->path(), QStringLiteral("/diagnostics"));

    QQuickItem *root = window->contentItem();
    QTRY_VERIFY(findItem(root, QStringLiteral("diagnostics.loader")));
    QTRY_VERIFY(report.collecting());
    // The pointer is kept across the end of collecting, so the button has to be the same item
    // before and after, changing only its enabled state.
    QQuickItem *copy = findItem(root, QStringLiteral("diagnostics.copy"));
    QVERIFY(copy);
    QVERIFY(!copy->isEnabled());
    QVERIFY(findItem(root, QStringLiteral("diagnostics.loader"))->isVisible());

    // The lookup resumes through the gate's signal and the screen follows the report, so the
    // checks after this poll instead of reading once.
    gate.open();
    QTRY_VERIFY(!report.collecting());
    QTRY_VERIFY(copy->isEnabled());
    QQuickItem *text = findItem(root, QStringLiteral("diagnostics.report"));
    QVERIFY(text);
    QTRY_VERIFY(text->isVisible());
    const QString shown = text->property("text").toString();
    QCOMPARE(shown, report.report());
    // The port set in the snapshot, 18104, has to show up twice: as the number and inside the URL.
    QVERIFY(shown.contains(QStringLiteral("Port: 18104\nExpected URL: http://localhost:18104\n")));
    QVERIFY(shown.contains(QStringLiteral("     Hero: Anti-Mage\n")));
    QVERIFY(!findItem(root, QStringLiteral("diagnostics.loader"))->isVisible());

    // Emits the button's signal directly, without a mouse event. The copy has to happen before
    // this call returns, and comparing with a one-entry list also catches a second copy.
    QMetaObject::invokeMethod(copy, "tapped");
    QCOMPARE(copies, QStringList { shown });
    QQuickItem *confirmation = findItem(root, QStringLiteral("diagnostics.copied"));
    QVERIFY(confirmation);
    QTRY_COMPARE(confirmation->opacity(), 1.0);

    // Let the header's entrance settle before the picture.
    QTest::qWait(800);
    const QString dir = qEnvironmentVariable("QUORVALIS_SCREENSHOT_DIR", QDir::currentPath() + "/screenshots");
    QDir().mkpath(dir);
    const QImage image = window->grabWindow();
    QVERIFY(!image.isNull());
    // The grab is in device pixels: at a ratio of 2 it is 2880 x 1800, which divides back to 1440
    // x 900.
    QCOMPARE(image.size() / image.devicePixelRatio(), QSize(1440, 900));
    QVERIFY(image.save(dir + QStringLiteral("/diagnostics_screen.png")));

    // The copied confirmation goes after 2 s.
    QTRY_VERIFY_WITH_TIMEOUT(!report.copied(), 4000);
    window.reset();
}

QTEST_MAIN(TestDiagnosticsScreen)
#include "tst_diagnostics_screen.moc"
