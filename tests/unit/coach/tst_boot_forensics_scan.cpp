// Boot forensics on canned PowerShell documents and journal tails: the
// parser's lenient shapes, the script and its encoded command as text, the
// derived readings of an event, correlation with the coach's last sign of
// life, and one row per classification rule.

#include "core/services/coach/diagnostics/boot_forensics_scan.h"
#include "core/services/coach/diagnostics/coach_failure_reporter.h"
#include "core/services/coach/diagnostics/shutdown_classification.h"

#include <QTest>

using namespace quorvalis;

namespace {

// Last heartbeat of the coach, and the current boot a while later.
constexpr double kAlive = 1'766'700'000.0;

QString at(double offsetSec)
{
    return isoUtc(QDateTime::fromMSecsSinceEpoch(qint64((kAlive + offsetSec) * 1000), Qt::UTC));
}

// One event of a PowerShell document.
QString logEvent(
    int id, const QString &provider, double offsetSec, const QString &message = {}, const QStringList &properties = {})
{
    QStringList quoted;
    for (const QString &p : properties)
        quoted << QLatin1Char('"') + p + QLatin1Char('"');
    return QStringLiteral(R"({"Id":%1,"Provider":"%2","TimeCreated":"%3","Message":"%4","Properties":[%5]})")
        .arg(id)
        .arg(provider, at(offsetSec), message, quoted.join(QLatin1Char(',')));
}

QString document(const QStringList &events, const QString &gpu = QStringLiteral("[]"),
    const QString &minidump = QStringLiteral("null"))
{
    return QStringLiteral(R"({"events":[%1],"minidump":%2,"gpu":%3,"boot_time":"%4"})")
        .arg(events.join(QLatin1Char(',')), minidump, gpu, at(3600));
}

const QString kKernelPower = QStringLiteral("Microsoft-Windows-Kernel-Power");

} // namespace

class TstBootForensicsScan : public QObject
{
    Q_OBJECT

private slots:
    void parserShapes();
    void hostileOutputGivesEmptyScan_data();
    void hostileOutputGivesEmptyScan();
    void scriptAndEncodedCommand();
    void isoStamps();
    void derivedReadings();
    void correlationWindow_data();
    void correlationWindow();
    void classificationRules_data();
    void classificationRules();
    void reportShape();
    void journalTail();
};

void TstBootForensicsScan::parserShapes()
{
    const ForensicsScan one = parseForensicsScan(QStringLiteral(
        R"({"events":{"Id":41,"Provider":"P","Properties":7},"gpu":{"Name":"GPU","ConfigManagerErrorCode":43},
            "minidump":{"path":"C:\\Windows\\Minidump\\a.dmp","mtime":"2026-12-20T10:00:00.1234567Z","size":1024},
            "boot_time":"2026-12-21T08:30:00.5+02:00"})"));
    QCOMPARE(one.events.size(), 1);
    QCOMPARE(one.events[0].properties, QStringList { "7" });
    QVERIFY(!one.events[0].timeCreated);
    QCOMPARE(one.gpu.size(), 1);
    QCOMPARE(one.gpu[0].configManagerErrorCode, 43);
    QVERIFY(one.minidump);
    QCOMPARE(one.minidump->toJson().value("size_bytes").toLongLong(), 1024);
    QCOMPARE(one.minidump->toJson().value("mtime").toString(), QStringLiteral("2026-12-20T10:00:00.123Z"));
    QCOMPARE(isoUtc(*one.bootTime), QStringLiteral("2026-12-21T06:30:00.500Z"));

    const ForensicsScan mixed = parseForensicsScan(QStringLiteral(
        R"({"events":[{"Id":"41"},{"id":1001,"provider":"BugCheck","message":"m","properties":[null,"x",3]},5,null],
            "gpu":[{"Name":""},{"name":"Radeon","driverVersion":31,"status":"OK"}],
            "minidump":{"path":""},"boot_time":"yesterday"})"));
    QCOMPARE(mixed.events.size(), 1); // the text id is dropped
    QCOMPARE(mixed.events[0].provider, QStringLiteral("BugCheck"));
    QCOMPARE(mixed.events[0].properties, (QStringList { "", "x", "3" }));
    QCOMPARE(mixed.gpu.size(), 1);
    QCOMPARE(mixed.gpu[0].driverVersion, QStringLiteral("31"));
    QVERIFY(!mixed.minidump);
    QVERIFY(!mixed.bootTime);

    QVERIFY(!parseForensicsScan(QStringLiteral(R"({"minidump":null})")).minidump);
}

void TstBootForensicsScan::hostileOutputGivesEmptyScan_data()
{
    QTest::addColumn<QString>("output");
    QTest::addRow("empty") << QString();
    QTest::addRow("white space") << QStringLiteral(" \r\n\t ");
    QTest::addRow("not json") << QStringLiteral("Get-WinEvent : No events were found");
    QTest::addRow("json list") << QStringLiteral(R"([{"events":[]}])");
    QTest::addRow("truncated") << QStringLiteral(R"({"events":[{"Id":41,"Provider":"Microsoft-Windo)");
    QTest::addRow("deep nesting") << QStringLiteral("{\"events\":") + QString(50000, QLatin1Char('['))
            + QString(50000, QLatin1Char(']')) + QLatin1Char('}');
    QTest::addRow("nul after object") << QStringLiteral(R"({"events":[{"Id":6008}]})") + QChar(0) + QStringLiteral("x");
    QTest::addRow("above the output cap") << QStringLiteral(R"({"events":[],"pad":")")
            + QString(boot_forensics::kMaxScanOutputBytes, QLatin1Char('a')) + QStringLiteral("\"}");
}

void TstBootForensicsScan::hostileOutputGivesEmptyScan()
{
    QFETCH(QString, output);
    const ForensicsScan scan = parseForensicsScan(output);
    QVERIFY(scan.events.isEmpty());
    QVERIFY(scan.gpu.isEmpty());
    QVERIFY(!scan.minidump);
    QVERIFY(!scan.bootTime);
}

void TstBootForensicsScan::scriptAndEncodedCommand()
{
    const QString script = buildForensicsScript(1766699880000);
    QVERIFY(script.startsWith(QStringLiteral("$ErrorActionPreference='SilentlyContinue'")));
    QVERIFY(script.contains(QStringLiteral("FromUnixTimeMilliseconds(1766699880000)")));
    for (const char *query : {
             "LogName='System'; ProviderName='Microsoft-Windows-Kernel-Power'; Id=41 }",
             "LogName='System'; ProviderName='EventLog'; Id=6008,6006 }",
             "LogName='System'; ProviderName='User32'; Id=1074 }",
             "LogName='System'; Id=1001 }",
             "LogName='System'; Id=4101,4098,153 }",
             "LogName='System'; ProviderName='Microsoft-Windows-WHEA-Logger'; Id=17,18,19,47 }",
             "LogName='System'; ProviderName='Microsoft-Windows-Resource-Exhaustion-Detector'; Id=2004 }",
             "LogName='Application'; ProviderName='Application Error'; Id=1000 }",
             "LogName='Application'; ProviderName='Application Hang'; Id=1002 }",
             "-MaxEvents 40",
             "'C:\\Windows\\Minidump\\*.dmp','C:\\Windows\\MEMORY.DMP'",
             "Win32_VideoController",
             "Win32_OperatingSystem).LastBootUpTime",
             "ConvertTo-Json -Depth 6 -Compress",
         })
        QVERIFY2(script.contains(QString::fromUtf8(query)), query);
    QCOMPARE(script.count(QStringLiteral("@{ LogName=")), 9);

    // UTF-16LE then Base64: a known vector, then the whole script both ways.
    QCOMPARE(encodePowerShellCommand(QStringLiteral("ab")), QStringLiteral("YQBiAA=="));
    QCOMPARE(encodePowerShellCommand(QStringLiteral("é€")), QStringLiteral("6QCsIA=="));
    const QByteArray decoded = QByteArray::fromBase64(encodePowerShellCommand(script).toLatin1());
    QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t *>(decoded.constData()), decoded.size() / 2), script);

    const QStringList arguments = powerShellArguments(script);
    QCOMPARE(arguments.mid(0, 7),
        (QStringList { "-NoProfile", "-NonInteractive", "-WindowStyle", "Hidden", "-ExecutionPolicy", "Bypass",
            "-EncodedCommand" }));
    QCOMPARE(arguments.size(), 8);
    QCOMPARE(arguments[7], encodePowerShellCommand(script));
}

void TstBootForensicsScan::isoStamps()
{
    QCOMPARE(isoUtc(*parseIsoUtc("2026-12-26T15:23:13.1234567Z")), QStringLiteral("2026-12-26T15:23:13.123Z"));
    QCOMPARE(isoUtc(*parseIsoUtc("2026-12-26T15:23:13Z")), QStringLiteral("2026-12-26T15:23:13.000Z"));
    QCOMPARE(isoUtc(*parseIsoUtc("2026-12-26T17:23:13.5+0200")), QStringLiteral("2026-12-26T15:23:13.500Z"));
    QVERIFY(!parseIsoUtc("2026-13-40T99:00:00Z"));
    QVERIFY(!parseIsoUtc("12/26/2026 15:23"));
    QVERIFY(!parseIsoUtc(""));
}

void TstBootForensicsScan::derivedReadings()
{
    using namespace win_event;
    const WinEvent kp { 41, kKernelPower, {}, {}, { " 278 ", "0", "0", "0", "0", "0", "0x1" } };
    QCOMPARE(kernelPowerBugcheckCode(kp), 278);
    QCOMPARE(bugcheckCode(kp), 0x116);
    QVERIFY(powerButtonPressed(kp));
    const WinEvent kpZero { 41, kKernelPower, {}, {}, { "0", "", "", "", "", "", "0" } };
    QVERIFY(!bugcheckCode(kpZero));
    QVERIFY(!powerButtonPressed(kpZero));
    QVERIFY(!powerButtonPressed(WinEvent { 41, kKernelPower, {}, {}, { "0", "", "", "", "", "", "pressed" } }));

    QCOMPARE(bugcheckCode(WinEvent { 1001, "BugCheck", {}, "The bugcheck was: 0x0000009f (0x3, 0x1)", {} }), 0x9f);
    QCOMPARE(bugcheckCode(WinEvent { 1001, "BugCheck", {}, "The computer rebooted. Bug check was: 209", {} }), 209);
    QCOMPARE(bugcheckCode(WinEvent { 1001, "BugCheck", {}, "code 0x0", {} }), 0);
    QVERIFY(!bugcheckCode(WinEvent { 1001, "BugCheck", {}, "no code here", {} }));

    QCOMPARE(
        faultingModule(WinEvent { 1000, "Application Error", {},
            "Faulting application name: Quorvalis Coach.exe, Faulting module name: onnxruntime.dll, version", {} }),
        QStringLiteral("onnxruntime.dll"));
    QCOMPARE(faultingModule(WinEvent { 1000, "Application Error", {}, "crash in cudnn64_8.dll at 0x1", {} }),
        QStringLiteral("cudnn64_8.dll"));
    QVERIFY(!faultingModule(WinEvent { 1002, "Application Hang", {}, "Faulting module name: x.dll", {} }));

    QCOMPARE(gpuDriver(WinEvent { 4101, "Display", {}, "Display driver nvlddmkm stopped responding", {} }),
        QStringLiteral("nvlddmkm"));
    QCOMPARE(gpuDriver(WinEvent { 4101, "igfx", {}, "amdkmdag", {} }), QStringLiteral("amdkmdag"));
    QVERIFY(!gpuDriver(WinEvent { 4101, "Display", {}, "driver stopped", {} }));

    QVERIFY(isUserShutdown(WinEvent { 1074, "User32", {}, {}, {} }));
    QVERIFY(isUserShutdown(WinEvent { 6006, "EventLog", {}, {}, {} }));
    QVERIFY(!isUserShutdown(WinEvent { 6006, "eventlog", {}, {}, {} }));
    QVERIFY(isSuspendOrResume(WinEvent { 107, kKernelPower, {}, {}, {} }));

    QCOMPARE(parseEventInteger(" -12 "), -12);
    QCOMPARE(parseEventInteger("0x1F"), 31);
    QVERIFY(!parseEventInteger("0X1F"));
    QVERIFY(!parseEventInteger("12a"));
    QVERIFY(!parseEventInteger("99999999999999999999999"));
}

void TstBootForensicsScan::correlationWindow_data()
{
    QTest::addColumn<double>("offsetSec");
    QTest::addColumn<bool>("correlates");
    QTest::addRow("6 s before") << -6.0 << false;
    QTest::addRow("5 s before") << -5.0 << true;
    QTest::addRow("300 s after") << 300.0 << true;
    QTest::addRow("301 s after") << 301.0 << false;
    QTest::addRow("at the boot") << 3600.0 << false;
}

void TstBootForensicsScan::correlationWindow()
{
    QFETCH(double, offsetSec);
    QFETCH(bool, correlates);
    const QDateTime boot = QDateTime::fromMSecsSinceEpoch(qint64((kAlive + 3600) * 1000), Qt::UTC);
    WinEvent e { 6008, "EventLog", parseIsoUtc(at(offsetSec)), {}, {} };
    QCOMPARE(eventCorrelates(boot, e, kAlive), correlates);
    // Without a last-alive time only the boot bounds it.
    QCOMPARE(eventCorrelates(boot, e, std::nullopt), offsetSec < 3600);
    e.timeCreated.reset();
    QVERIFY(!eventCorrelates(boot, e, kAlive));
}

void TstBootForensicsScan::classificationRules_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("deciding"); // "id@offset" or "" for none
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("code43");

    const QString nvidia = QStringLiteral(R"([{"Name":"NVIDIA GeForce RTX 3070","ConfigManagerErrorCode":43}])");
    QTest::addRow("kernel power 41, bugcheck 278 is a GPU reset")
        << document({ logEvent(41, kKernelPower, 2, {}, { "278", "0", "0", "0", "0", "0", "0" }) }, nvidia) << "gpu_tdr"
        << "41@2"
        << "0x116" << true;
    QTest::addRow("display driver reset names nvlddmkm")
        << document({ logEvent(6008, "EventLog", 1), logEvent(4101, "Display", 3, "Display driver nvlddmkm stopped") })
        << "gpu_tdr"
        << "4101@3"
        << "" << false;
    QTest::addRow("blue screen 1001 with 0x0000009f")
        << document({ logEvent(6008, "EventLog", 1), logEvent(1001, "BugCheck", 40, "The bugcheck was: 0x0000009f") })
        << "bugcheck"
        << "1001@40"
        << "0x9f" << false;
    QTest::addRow("kernel power 41 with a bugcheck code")
        << document({ logEvent(41, kKernelPower, 2, {}, { "209", "0", "0", "0", "0", "0", "0" }) }) << "bugcheck"
        << "41@2"
        << "0xd1" << false;
    QTest::addRow("WHEA 19 then fatal 18") << document(
        { logEvent(19, "Microsoft-Windows-WHEA-Logger", 1), logEvent(18, "Microsoft-Windows-WHEA-Logger", 2) })
                                           << "hardware_fault"
                                           << "18@2"
                                           << "" << false;
    QTest::addRow("kernel power 41 without code is a power loss")
        << document({ logEvent(41, kKernelPower, 4, {}, { "0", "0", "0", "0", "0", "0", "0" }) }) << "power_loss"
        << "41@4"
        << "" << false;
    QTest::addRow("power button held: abnormal exit")
        << document({ logEvent(41, kKernelPower, 4, {}, { "0", "0", "0", "0", "0", "0", "1" }) }, nvidia)
        << "abnormal_exit"
        << ""
        << "" << true;
    QTest::addRow("unexpected shutdown 6008")
        << document({ logEvent(6006, "EventLog", 250), logEvent(6008, "EventLog", 200) }) << "dirty_shutdown"
        << "6008@200"
        << "" << false;
    QTest::addRow("application crash 1000")
        << document({ logEvent(1000, "Application Error", 0, "Faulting module name: onnxruntime.dll") })
        << "native_crash"
        << "1000@0"
        << "" << false;
    QTest::addRow("application hang 1002") << document({ logEvent(1002, "Application Hang", 10) }) << "os_declared_hang"
                                           << "1002@10"
                                           << "" << false;
    QTest::addRow("resource exhaustion 2004")
        << document({ logEvent(2004, "Microsoft-Windows-Resource-Exhaustion-Detector", 10) }) << "oom"
        << "2004@10"
        << "" << false;
    QTest::addRow("user shutdown 1074") << document({ logEvent(1074, "User32", 30) }, nvidia) << "user_shutdown"
                                        << ""
                                        << "" << false;
    QTest::addRow("only suspend and resume")
        << document({ logEvent(42, kKernelPower, 0), logEvent(107, kKernelPower, 100) }) << "suspend"
        << ""
        << "" << false;
    QTest::addRow("events outside the window")
        << document({ logEvent(1001, "BugCheck", -600, "0x9f"), logEvent(41, kKernelPower, 4000, {}, { "0" }) })
        << "abnormal_exit"
        << ""
        << "" << false;
    QTest::addRow("empty scan") << QString() << "abnormal_exit"
                                << ""
                                << "" << false;
}

void TstBootForensicsScan::classificationRules()
{
    QFETCH(QString, output);
    QFETCH(QString, reason);
    QFETCH(QString, deciding);
    QFETCH(QString, code);
    QFETCH(bool, code43);
    const ForensicsScan scan = parseForensicsScan(output);
    const ShutdownClassification c = classifyShutdown(scan.bootTime, scan.events, scan.gpu, kAlive);
    QCOMPARE(shutdownReasonText(c.reason), reason);
    QString got;
    if (c.event)
        got = QStringLiteral("%1@%2").arg(c.event->id).arg(qRound(*c.gapSec));
    QCOMPARE(got, deciding);
    QCOMPARE(c.bugcheckCode ? QStringLiteral("0x") + QString::number(*c.bugcheckCode, 16) : QString(), code);
    QCOMPARE(c.gpuCfgErrorCode43, code43);
    if (reason == QLatin1String("hardware_fault"))
        QCOMPARE(c.wheaError, 18);
    if (reason == QLatin1String("native_crash"))
        QCOMPARE(c.faultingModule, QStringLiteral("onnxruntime.dll"));
    if (QTest::currentDataTag() == QLatin1String("display driver reset names nvlddmkm")) {
        QCOMPARE(c.gpuDriver, QStringLiteral("nvlddmkm"));
        QCOMPARE(gpuVendor(c, scan.gpu), QStringLiteral("nvidia"));
    }
    const bool reported = reason != "abnormal_exit" && reason != "user_shutdown" && reason != "suspend";
    QCOMPARE(c.shouldReport(), reported);
}

void TstBootForensicsScan::reportShape()
{
    const QString secret = QStringLiteral(
        "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.dozjgNryP4J3jVmNHl0w5N_XgL0n3I9PlFUP0THsR8U");
    const ForensicsScan scan = parseForensicsScan(document(
        { logEvent(1001, "BugCheck", 12,
            QStringLiteral("0x0000009f session ") + secret + QStringLiteral(" ") + QString(5000, QLatin1Char('x'))) },
        QStringLiteral(R"([{"Name":"AMD Radeon RX 6800","ConfigManagerErrorCode":43},{"Name":"Basic"}])"),
        QStringLiteral(R"({"path":"C:\\Windows\\Minidump\\1.dmp","size":5})")));
    ShutdownClassification c = classifyShutdown(scan.bootTime, scan.events, scan.gpu, kAlive);
    c.minidump = scan.minidump;
    CoachHeartbeat heartbeat;
    heartbeat.ts = kAlive;
    heartbeat.state = QStringLiteral("DOTA_GAMERULES_STATE_GAME_IN_PROGRESS");
    heartbeat.matchId = QStringLiteral("8123");
    const ForensicsReport report = buildForensicsReport({ c, scan, QStringLiteral("inc-1"), heartbeat, {} });
    QCOMPARE(report.message, QStringLiteral("bsod_during_session"));
    QCOMPARE(report.level, SentryLevel::fatal);
    QCOMPARE(report.fingerprint, (QStringList { "bugcheck", "0x9f" }));
    QCOMPARE(report.tags.value("reporter"), kCoachReporterName);
    QCOMPARE(report.tags.value("component"), QStringLiteral("boot_forensics"));
    QCOMPARE(report.tags.value("failure_class"), QStringLiteral("bsod_during_session"));
    QCOMPARE(report.tags.value("shutdown_reason"), QStringLiteral("bugcheck"));
    QCOMPARE(report.tags.value("bugcheck_code"), QStringLiteral("0x9f"));
    QCOMPARE(report.tags.value("tdr_seen"), QStringLiteral("false"));
    QCOMPARE(report.tags.value("gpu_vendor"), QStringLiteral("amd"));
    QCOMPARE(report.tags.value("gpu_cfg_error_code_43"), QStringLiteral("true"));
    QCOMPARE(report.tags.value("incident_id"), QStringLiteral("inc-1"));
    QCOMPARE(report.tags.value("coach_state_at_death"), QStringLiteral("DOTA_GAMERULES_STATE_GAME_IN_PROGRESS"));
    QVERIFY(!report.tags.contains("whea_error"));
    const QVariantMap os = report.extras.value("os_event").toMap();
    const QString message = os.value("message").toString();
    QCOMPARE(message.size(), 4001);
    QVERIFY(message.endsWith(QStringLiteral("…")));
    QVERIFY(!message.contains(secret));
    QCOMPARE(os.value("time_created").toString(), at(12));
    QCOMPARE(report.extras.value("seconds_between_last_heartbeat_and_shutdown").toDouble(), 12.0);
    QCOMPARE(report.extras.value("gpu_broken_adapters").toStringList(), QStringList { "AMD Radeon RX 6800" });
    QCOMPARE(report.extras.value("gpu_adapters").toList().size(), 2);
    QCOMPARE(report.extras.value("minidump").toMap().value("size_bytes").toLongLong(), 5);
    QCOMPARE(report.extras.value("coach_match_id").toString(), QStringLiteral("8123"));
    QCOMPARE(report.extras.value("event_count").toLongLong(), 1);
    QVERIFY(!report.forensics);

    // A power loss is a warning; every unnamed reason reads as a system shutdown.
    c.reason = ShutdownReason::powerLoss;
    c.bugcheckCode.reset();
    const ForensicsReport power = buildForensicsReport({ c, {}, std::nullopt, std::nullopt, {} });
    QCOMPARE(power.level, SentryLevel::warning);
    QCOMPARE(power.tags.value("failure_class"), QStringLiteral("system_shutdown_during_session"));
    QCOMPARE(power.fingerprint, QStringList { "power_loss" });
    c.reason = ShutdownReason::oom;
    QCOMPARE(buildForensicsReport({ c, {}, std::nullopt, std::nullopt, {} }).message,
        QStringLiteral("system_shutdown_during_session"));
}

void TstBootForensicsScan::journalTail()
{
    const QDateTime boot = QDateTime::fromSecsSinceEpoch(qint64(kAlive) + 3600, Qt::UTC);
    const QString clean = QStringLiteral("1766699990.100000 host systemd[1]: Stopping user@1000.service...\n"
                                         "1766700001.250000 host systemd-shutdown[1]: Syncing filesystems and block "
                                         "devices.\n"
                                         "1766700002.500000 host kernel: reboot: Power down\n");
    const ForensicsScan shut = parseJournalTail(clean, boot);
    QCOMPARE(shut.events.size(), 1);
    QCOMPARE(shut.events[0].id, 6006);
    QCOMPARE(isoUtc(*shut.events[0].timeCreated), QStringLiteral("2025-12-25T22:00:02.500Z"));
    QCOMPARE(
        shutdownReasonText(classifyShutdown(boot, shut.events, {}, kAlive).reason), QStringLiteral("user_shutdown"));

    const QString abrupt = QStringLiteral("-- Journal begins --\n"
                                          "1766700001.000000 host coach[4242]: tick\n"
                                          "garbage line\n"
                                          "1766700003.000000 host kernel: usb 1-1: new device\n");
    const ForensicsScan cut = parseJournalTail(abrupt, boot);
    QCOMPARE(cut.events.size(), 1);
    QCOMPARE(cut.events[0].id, 6008);
    QCOMPARE(
        shutdownReasonText(classifyShutdown(boot, cut.events, {}, kAlive).reason), QStringLiteral("dirty_shutdown"));

    QVERIFY(parseJournalTail(QString(), boot).events.isEmpty());
    QVERIFY(parseJournalTail(QStringLiteral("No entries\n"), boot).events.isEmpty());
    QCOMPARE(parseJournalTail(QString(), boot).bootTime, boot);
}

QTEST_GUILESS_MAIN(TstBootForensicsScan)
#include "tst_boot_forensics_scan.moc"
