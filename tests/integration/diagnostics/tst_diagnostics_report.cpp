// The diagnostics report over real folders: whole reports compared line by
// line for the signed-out and the busy cases, and the collection's states.

#include "core/services/coach/delivery/coach_bundle_layout.h"
#include "presentation/screens/diagnostics/diagnostics_report.h"
#include "support/manual_clock.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"
#include "support/test_gate.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <qcorosignal.h>

using namespace quorvalis;
using namespace quorvalis::test;
using namespace std::chrono_literals;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

const QString kRule(35, QChar(0x2550));

QString troubleshootingAllMissing()
{
    return QStringLiteral("💡 TROUBLESHOOTING:\n"
                          "❌ Binary not extracted yet:\n"
                          "   Issue: Quorvalis Coach executable not found in app support directory\n"
                          "   Solution:\n"
                          "   1. Restart the app — extraction runs on first launch\n"
                          "   2. If the issue persists, reinstall the app\n"
                          "\n"
                          "❌ Backend not ready:\n"
                          "   1. Close Dota 2\n"
                          "   2. Restart Quorvalis\n"
                          "   3. Click \"Launch Game\"\n"
                          "\n"
                          "❌ Player not configured:\n"
                          "   1. Make sure you're signed in\n"
                          "   2. Try launching game again\n"
                          "\n"
                          "ℹ️ No matches recorded yet:\n"
                          "   1. Launch game from Quorvalis\n"
                          "   2. Play a full match\n"
                          "   3. Return to Quorvalis after match ends\n"
                          "\n");
}

} // namespace

class TestDiagnosticsReport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void signedOutAndUnconfigured();
    void busyPlayerWithNestedCoach();
    void lookupFailureAndStoppedServer();
    void copyIsRefusedWhileCollecting();
    void systemLookupOfLoopback();
};

void TestDiagnosticsReport::signedOutAndUnconfigured()
{
    TempDir support;
    DiagnosticsSnapshot s;
    s.platform = QStringLiteral("linux");
    s.osVersion = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    s.supportDirectory = support.path();
    s.webhookPort = 18103;
    const QString report = buildDiagnosticsReport(s, NameLookupResult { true, std::nullopt }, {});
    const QString expected = kRule + "\nQUORVALIS DIAGNOSTICS\n" + kRule
        + "\n\n"
          "📱 SYSTEM INFO:\n"
          "Platform: linux\n"
          "OS Version: Debian GNU/Linux 12 (bookworm)\n"
          "Steam ID: \n"
          "Auth Token: ❌ Missing\n"
          "\n\n"
          "📍 GSI CONFIGURATION:\n"
          "GSI Configured: ❌ No\n"
          "Status: Setup required\n"
          "\n"
          "🔧 BACKEND STATUS:\n"
          "Backend Ready: ❌ No\n"
          "Player Configured: ❌ No\n"
          "Current Match ID: None\n"
          "\n"
          "📁 BINARY:\n"
          "Location: "
        + support.path()
        + "/quorvalis_backend\n"
          "Executable: ❌ Missing\n"
          "\n"
          "🎮 SESSION INFO:\n"
          "Match History Count: 0\n"
          "Has Session Analytics: ❌ No\n"
          "Session Matches: 0\n"
          "\n"
          "🌐 WEBHOOK SERVER:\n"
          "Port: 18103\n"
          "Expected URL: http://localhost:18103\n"
          "\n"
          "🌍 NETWORK:\n"
          "API Reachable: ✅ Yes\n"
          "\n"
        + troubleshootingAllMissing();
    QCOMPARE(report.split(u'\n'), expected.split(u'\n'));
}

void TestDiagnosticsReport::busyPlayerWithNestedCoach()
{
    TempDir support;
    TempDir dota;
    const QString config
        = dota.path() + QStringLiteral("/game/dota/cfg/gamestate_integration/gamestate_integration_quorvalis.cfg");
    writeFile(config, "\"Quorvalis\"\n{\n}\n");
    // Nested two folders deep, in another letter case.
    const QString coach = support.path() + QStringLiteral("/quorvalis_backend/quorvalis-coach-windows/Quorvalis Coach");
    writeFile(coach + QStringLiteral("/QUORVALIS COACH.EXE"), QByteArray(1572864, 'x'));
    writeFile(coach + QStringLiteral("/_internal/VERSION"), "1.8.3");
    writeFile(coach + QStringLiteral("/_internal/lib/a.pyd"), "a");

    DiagnosticsSnapshot s;
    s.platform = QStringLiteral("windows");
    s.osVersion = QStringLiteral("Windows 11 (10.0.22631)");
    s.steamId = QStringLiteral("76561198000000042");
    s.hasAuthToken = true;
    s.gsiConfigured = true;
    s.dotaInstallPath = dota.path();
    s.gsiConfigPath = config;
    s.gsiSetupDate = QStringLiteral("2026-12-01T10:00:00.000");
    s.backendReady = true;
    s.playerConfigured = true;
    s.currentMatchId = QStringLiteral("7700000005");
    s.supportDirectory = support.path();
    for (int i = 5; i >= 1; --i)
        s.matches.append({ QStringLiteral("770000000%1").arg(i), i == 4 ? 9999 : i, i % 2 ? "win" : "loss",
            QStringLiteral("2026-12-0%1").arg(i) });
    s.hasSessionAnalytics = true;
    s.sessionMatchCount = 2;
    const HeroNameLookup heroes = [](qint64 id) -> std::optional<QString> {
        static const QHash<qint64, QString> names { { 5, "Crystal Maiden" }, { 3, "Bane" }, { 1, "Anti-Mage" } };
        return names.contains(id) ? std::optional<QString>(names.value(id)) : std::nullopt;
    };
    const QString report = buildDiagnosticsReport(s, NameLookupResult { true, std::nullopt }, heroes);
    const QString expected = kRule + "\nQUORVALIS DIAGNOSTICS\n" + kRule
        + "\n\n"
          "📱 SYSTEM INFO:\n"
          "Platform: windows\n"
          "OS Version: Windows 11 (10.0.22631)\n"
          "Steam ID: 76561198000000042\n"
          "Auth Token: ✅ Present\n"
          "\n\n"
          "📍 GSI CONFIGURATION:\n"
          "GSI Configured: ✅ Yes\n"
          "Dota 2 Path: "
        + dota.path() + "\nConfig File: " + config
        + "\n"
          "Setup Date: 2026-12-01T10:00:00.000\n"
          "Dota Directory Exists: ✅ Yes\n"
          "Config File Exists: ✅ Yes\n"
          "Config Lines: 4\n"
          "\n"
          "🔧 BACKEND STATUS:\n"
          "Backend Ready: ✅ Yes\n"
          "Player Configured: ✅ Yes\n"
          "Current Match ID: 7700000005\n"
          "\n"
          "📁 BINARY:\n"
          "Location: "
        + support.path()
        + "/quorvalis_backend\n"
          "Executable: ✅ Present\n"
          "Size: 1.50 MB\n"
          "_internal folder: ✅ Present\n"
          "_internal files: 2\n"
          "\n"
          "🎮 SESSION INFO:\n"
          "Match History Count: 5\n"
          "Has Session Analytics: ✅ Yes\n"
          "Session Matches: 2\n"
          "\n"
          "🌐 WEBHOOK SERVER:\n"
          "Port: ❌ Not running\n"
          "\n"
          "🌍 NETWORK:\n"
          "API Reachable: ✅ Yes\n"
          "\n"
          "📊 RECENT MATCHES:\n"
          "  1. Match 7700000005\n"
          "     Hero: Crystal Maiden\n"
          "     Result: win\n"
          "     Date: 2026-12-05\n"
          "  2. Match 7700000004\n"
          "     Hero: 9999\n"
          "     Result: loss\n"
          "     Date: 2026-12-04\n"
          "  3. Match 7700000003\n"
          "     Hero: Bane\n"
          "     Result: win\n"
          "     Date: 2026-12-03\n"
          "\n"
          "💡 TROUBLESHOOTING:\n";
    QCOMPARE(report.split(u'\n'), expected.split(u'\n'));
    QVERIFY(!report.contains(QStringLiteral("18100")));
}

void TestDiagnosticsReport::lookupFailureAndStoppedServer()
{
    TempDir support;
    // An executable without its _internal folder, and a config path that is
    // a folder (unreadable as a file).
    writeFile(support.path() + QStringLiteral("/quorvalis_backend/Quorvalis Coach/Quorvalis Coach.exe"), "x");
    DiagnosticsSnapshot s;
    s.supportDirectory = support.path();
    s.gsiConfigured = true;
    s.gsiConfigPath = support.path() + QStringLiteral("/missing.cfg");
    const QString report = buildDiagnosticsReport(
        s, NameLookupResult { false, QStringLiteral("Temporary failure in name resolution") }, {});
    QVERIFY(report.contains(QStringLiteral("\nDota 2 Path: Not set\nConfig File: ") + *s.gsiConfigPath
        + QStringLiteral("\nConfig File Exists: ❌ No\n\n")));
    QVERIFY(report.contains(QStringLiteral("\nAPI Reachable: ❌ No (Temporary failure in name resolution)\n")));
    QVERIFY(report.contains(QStringLiteral("\n_internal folder: ❌ Missing\n\n")));
    QVERIFY(report.contains(QStringLiteral("❌ _internal folder missing:\n   Issue: Backend dependencies not found\n")));
    QVERIFY(!report.contains(QStringLiteral("Binary not extracted yet")));
}

void TestDiagnosticsReport::copyIsRefusedWhileCollecting()
{
    ManualClock clock;
    QStringList copies;
    auto gate = std::make_shared<test::TestGate>();
    DiagnosticsReport::Dependencies d;
    d.snapshot = [] { return DiagnosticsSnapshot {}; };
    d.lookup = [gate](QString) -> QCoro::Task<NameLookupResult> {
        return [](test::TestGate *gate) -> QCoro::Task<NameLookupResult> {
            while (!gate->everOpened)
                co_await qCoro(gate, &test::TestGate::opened);
            co_return NameLookupResult { true, std::nullopt };
        }(gate.get());
    };
    d.copyText = [&copies](const QString &text) { copies << text; };
    d.clock = &clock;
    DiagnosticsReport report(d);
    report.collect();
    QVERIFY(report.collecting());
    report.copyLogs();
    QVERIFY(copies.isEmpty());
    QVERIFY(!report.copied());

    gate->open();
    QTRY_VERIFY(!report.collecting());
    QVERIFY(report.report().startsWith(kRule));
    report.copyLogs();
    QCOMPARE(copies, QStringList { report.report() });
    QVERIFY(report.copied());
    clock.advance(1500ms);
    report.copyLogs();
    clock.advance(1500ms);
    // A new copy restarted the 2 s.
    QVERIFY(report.copied());
    clock.advance(600ms);
    QVERIFY(!report.copied());
}

void TestDiagnosticsReport::systemLookupOfLoopback()
{
    auto outcome = startTask(systemNameLookup()(QStringLiteral("localhost")));
    QTRY_VERIFY_WITH_TIMEOUT(outcome->done, 10000);
    QVERIFY(!outcome->error);
    QVERIFY(outcome->value->hasAddress);
    QVERIFY(!outcome->value->error);
}

QTEST_MAIN(TestDiagnosticsReport)
#include "tst_diagnostics_report.moc"
