// The role hotkeys on a real X server (the test's Xvfb display), pressed
// through XTEST with xdotool as a game player would press them: every
// position arrives as its role, with the lock keys on too; a combination
// another program holds fails alone; nothing arrives after unregistering;
// quick presses reach the coach in order and end on the latest.

#include "core/services/hotkeys/hotkey_manager_service.h"
#include "native/global_hotkeys.h"
#include "support/required_environment.h"
#include "support/wait_for.h"

#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <qcorotimer.h>

#include <xcb/xcb.h>

using namespace quorvalis;

namespace {

// One xdotool run, ended by its own handle.
bool press(const QStringList &keys)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"),
        QStringList { QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30") } + keys);
    if (!xdotool.waitForFinished(10000)) {
        xdotool.kill();
        xdotool.waitForFinished(2000);
        return false;
    }
    return xdotool.exitCode() == 0;
}

struct Sent
{
    QList<QString> roles;
};

QCoro::Task<bool> recordRole(Sent *sent, QString role, int delayMs)
{
    sent->roles << role;
    if (delayMs > 0) {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(delayMs);
        co_await timer;
    }
    co_return true;
}

} // namespace

class TestGlobalHotkeys : public QObject
{
    Q_OBJECT

    std::unique_ptr<HotkeyManagerService> makeService(Sent &sent, int delayMs = 0)
    {
        auto service = std::make_unique<HotkeyManagerService>(HotkeyManagerService::createPlatformBackend());
        service->setRoleOverride([&sent, delayMs](QString role) { return recordRole(&sent, role, delayMs); });
        service->setReporter(
            [this](const QString &error, const QString &reason) { m_reports << reason + ": " + error; });
        return service;
    }

    QStringList m_reports;

private Q_SLOTS:
    void initTestCase()
    {
        QUORVALIS_REQUIRE_ENVIRONMENT(
            QGuiApplication::platformName() == QLatin1String("xcb") ? QString() : QStringLiteral("needs an X display"),
            test::xdotoolMissing(QStandardPaths::findExecutable(QStringLiteral("xdotool"))));
    }
    void init() { m_reports.clear(); }

    void everyPositionArrivesAsItsRole()
    {
        Sent sent;
        auto service = makeService(sent);
        QCOMPARE(test::waitFor(service->registerAll(HotkeyBindingModel::defaultBindings())), 5);
        QVERIFY(service->isActive());
        QVERIFY(press({ "ctrl+shift+1", "ctrl+shift+2", "ctrl+shift+3", "ctrl+shift+4", "ctrl+shift+5" }));
        QTRY_COMPARE(sent.roles, (QList<QString> { "Carry", "Mid", "Offlane", "Soft Support", "Hard Support" }));

        // The grab matches with Caps Lock and Num Lock on as well.
        sent.roles.clear();
        QVERIFY(press({ "Caps_Lock", "Num_Lock", "ctrl+shift+2", "Num_Lock", "Caps_Lock" }));
        QTRY_COMPARE(sent.roles, (QList<QString> { "Mid" }));

        // An unbound combination and a plain digit reach nothing.
        sent.roles.clear();
        QVERIFY(press({ "ctrl+shift+6", "2", "ctrl+2" }));
        QTest::qWait(300);
        QVERIFY(sent.roles.isEmpty());

        test::waitFor(service->unregisterAll());
        QVERIFY(!service->isActive());
        QVERIFY(press({ "ctrl+shift+1" }));
        QTest::qWait(300);
        QVERIFY(sent.roles.isEmpty());
        QVERIFY(m_reports.isEmpty());
    }

    void aCombinationAnotherProgramHoldsFailsAlone()
    {
        // Another client on the same display grabs Ctrl+Shift+3 first.
        xcb_connection_t *other = xcb_connect(nullptr, nullptr);
        QVERIFY(other && !xcb_connection_has_error(other));
        auto foreign = native::createGlobalHotkeys(other, 0);
        QVERIFY(!foreign->registerHotkey({ 3, '3', '3', native::kHotkeyControl | native::kHotkeyShift }));

        Sent sent;
        auto service = makeService(sent);
        QCOMPARE(test::waitFor(service->registerAll(HotkeyBindingModel::defaultBindings())), 4);
        QCOMPARE(m_reports.size(), 1);
        QVERIFY2(m_reports.first().startsWith(QStringLiteral("hotkey_register_failed: another program")),
            qPrintable(m_reports.first()));
        QVERIFY(press({ "ctrl+shift+4" }));
        QTRY_COMPARE(sent.roles, (QList<QString> { "Soft Support" }));
        foreign.reset();
        xcb_disconnect(other);
    }

    // The first press is being sent; of the two made meanwhile only the
    // newer is sent after it, so the coach ends on the latest role.
    void quickPressesEndOnTheLatestRole()
    {
        Sent sent;
        auto service = makeService(sent, 800);
        QSignalSpy done(service.get(), &HotkeyManagerService::roleOverrideSent);
        QCOMPARE(test::waitFor(service->registerAll(HotkeyBindingModel::defaultBindings())), 5);
        QVERIFY(press({ "ctrl+shift+1", "ctrl+shift+2", "ctrl+shift+3" }));
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 2, 5000);
        QTest::qWait(300);
        QCOMPARE(sent.roles, (QList<QString> { "Carry", "Offlane" }));
        QCOMPARE(done.last().at(1).toString(), QStringLiteral("Offlane"));
    }

    void withoutADisplayNothingRegistersOrReports()
    {
        Sent sent;
        HotkeyManagerService service(nullptr);
        QVERIFY(!service.isAvailable());
        QCOMPARE(test::waitFor(service.registerAll(HotkeyBindingModel::defaultBindings())), 0);
        QCOMPARE(test::waitFor(service.registerAll(HotkeyBindingModel::defaultBindings())), 0);
        QVERIFY(m_reports.isEmpty());
    }
};

QTEST_MAIN(TestGlobalHotkeys)
#include "tst_global_hotkeys.moc"
