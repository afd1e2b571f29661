// The appliers that hand a verified installer to the system: the Linux one
// against a pkexec stand-in, the Windows one over an injected shell call.

#include "core/services/app_update/linux_package_applier.h"
#include "core/services/app_update/windows_installer_applier.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <csignal>

using namespace quorvalis;
using namespace std::chrono_literals;

namespace {

const QString kAptGet = QStringLiteral("/usr/bin/apt-get");

struct Elevation
{
    test::TempDir temp;
    QString record = temp.filePath("record.json");
    QString package;
    QByteArray packageSha;

    explicit Elevation(const QString &packageName = QStringLiteral("quorvalis-2.0.0-abc-q.deb"))
    {
        const QByteArray bytes = "!<arch>\ndebian-binary fake package";
        package = temp.write(packageName, bytes);
        packageSha = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
        qputenv("FAKE_ELEVATION_RECORD", record.toLocal8Bit());
        // Values set by an earlier case would otherwise carry over: the exit code 126 from a
        // declined row would make the next launch fail too.
        qunsetenv("FAKE_ELEVATION_EXIT");
        qunsetenv("FAKE_ELEVATION_COACH");
        qunsetenv("FAKE_ELEVATION_HOLD");
    }
    ApplyOutcome launch(const QString &pkexec = QStringLiteral(QUORVALIS_FAKE_ELEVATION))
    {
        // The applier is a local object, so the task is awaited to its end here, before the
        // applier is destroyed.
        LinuxPackageApplier applier(pkexec, kAptGet, temp.filePath("cache"), 20s);
        return test::waitFor(applier.launch(package));
    }
    // Text that is not valid JSON gives an empty object, which the time-out case uses as its sign
    // that the helper has not reported yet.
    QJsonObject recorded() const { return QJsonDocument::fromJson(temp.read("record.json")).object(); }
};

ElevatedLaunchResult launched(std::optional<qint64> pid)
{
    return { true, pid, std::nullopt, 42, std::nullopt };
}

} // namespace

// Lets the struct be a column type in the data table of windowsOutcomes. The macro specialises a
// template, so it stays at global scope with the qualified name.
Q_DECLARE_METATYPE(quorvalis::ElevatedLaunchResult)

class TestUpdateAppliers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void linuxInstallsThroughElevation()
    {
        Elevation elevation;
        // This test's own executable stands in for a running coach.
        qputenv("FAKE_ELEVATION_COACH", QFileInfo(QCoreApplication::applicationFilePath()).fileName().toLocal8Bit());
        const ApplyOutcome outcome = elevation.launch();
        QVERIFY2(outcome.ok, qPrintable(outcome.toString()));
        QVERIFY(!outcome.userCancelled);
        QVERIFY(outcome.toString().startsWith("ok package installed by pid "));
        const QJsonObject record = elevation.recorded();
        // The whole argument list is compared: the package path arrives as one plain element,
        // without the shell quoting used in the by-hand hint.
        QCOMPARE(record["arguments"].toArray().toVariantList(),
            QVariantList({ kAptGet, "install", "--yes", elevation.package }));
        QCOMPARE(record["file_sha256"].toString().toLatin1(), elevation.packageSha);
        QCOMPARE(record["coach_running"].toBool(), true);

        // The second launch reuses the same record file, so reading false now also shows that the
        // record was written anew.
        qputenv("FAKE_ELEVATION_COACH", "no-such-coach");
        QVERIFY(elevation.launch().ok);
        QCOMPARE(elevation.recorded()["coach_running"].toBool(), false);
    }

    void linuxRefusals_data()
    {
        QTest::addColumn<QByteArray>("exitCode");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<QString>("message");
        QTest::addRow("declined") << QByteArray("126") << true << "administrator permission was declined";
        // Only 126 counts as the user's own refusal; 127 takes the same failure path as an exit
        // code of apt-get itself, such as 100.
        QTest::addRow("refused") << QByteArray("127") << false << "the package install failed (exit 127)";
        QTest::addRow("apt failed") << QByteArray("100") << false << "the package install failed (exit 100)";
    }
    void linuxRefusals()
    {
        QFETCH(QByteArray, exitCode);
        QFETCH(bool, cancelled);
        QFETCH(QString, message);
        Elevation elevation;
        qputenv("FAKE_ELEVATION_EXIT", exitCode);
        const ApplyOutcome outcome = elevation.launch();
        QVERIFY(!outcome.ok);
        QCOMPARE(outcome.userCancelled, cancelled);
        QVERIFY2(outcome.message->startsWith(message), qPrintable(*outcome.message));
        // Every failure but the declined prompt says what to run by hand.
        QCOMPARE(outcome.message->contains("install it by hand: sudo '/usr/bin/apt-get' install --yes '"), !cancelled);
    }

    // A helper running as root outlives the limit and cannot be signalled:
    // the time-out is told once, and the outcome waits for the helper's end.
    void linuxHelperPastTheLimitIsAwaited()
    {
        Elevation elevation;
        const QString release = elevation.temp.filePath("release");
        qputenv("FAKE_ELEVATION_HOLD", release.toLocal8Bit());
        // A distinct exit code shows that the final outcome comes from the helper's end and not
        // from the time-out.
        qputenv("FAKE_ELEVATION_EXIT", "100");
        // Built directly because Elevation::launch fixes a 20 s limit and blocks until the end.
        // The messages count whole minutes, so 300 ms reads as "0 minutes".
        LinuxPackageApplier applier(QStringLiteral(QUORVALIS_FAKE_ELEVATION), kAptGet, elevation.temp.filePath("cache"),
            std::chrono::milliseconds(300));
        QStringList overdue;
        applier.setOnOverdue([&](const QString &message) { overdue.append(message); });
        // Has to be registered before the launch; Qt Test fails the case if the expected warning
        // never arrives.
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression("^\\[UpdateService\\] the package install did not finish within 0 minutes, waiting "
                               "for pid \\d+ to end$"));
        // However the test ends, the stand-in is let go.
        auto releaseAtEnd = qScopeGuard([&] { QFile(release).open(QIODevice::WriteOnly); });
        // Started without waiting, so the test can look at the helper and release it while the
        // launch is still pending.
        auto outcome = test::startTask(applier.launch(elevation.package));
        QTRY_VERIFY_WITH_TIMEOUT(!elevation.recorded().isEmpty(), 10000);
        const auto helper = static_cast<pid_t>(elevation.recorded()["pid"].toInteger());
        // A record without a pid reads as 0, and kill(0, 0) would address the test's own process
        // group and succeed, hiding the mistake.
        QVERIFY(helper > 0);
        // Well past the limit: the helper runs on and nothing has been told.
        QTest::qWait(1500);
        // Signal 0 delivers nothing and only asks whether the process can be signalled. Both
        // samples are taken before the release and asserted after the task is done, because a
        // failing QVERIFY returns at once and would leave the launch pending.
        const bool helperAlive = ::kill(helper, 0) == 0;
        const bool toldEarly = outcome->done;
        QFile(release).open(QIODevice::WriteOnly);
        QTRY_VERIFY_WITH_TIMEOUT(outcome->done, 10000);
        QVERIFY(helperAlive);
        QVERIFY(!toldEarly);
        // Comparing the full list also proves that the callback ran exactly once.
        QCOMPARE(overdue, QStringList { "the package install did not finish within 0 minutes" });
        QVERIFY(outcome->value);
        QVERIFY(!outcome->value->ok);
        QVERIFY2(outcome->value->message->startsWith("the package install failed (exit 100)"),
            qPrintable(outcome->value->toString()));
    }

    void linuxWithoutElevationProgram()
    {
        // The name holds both a space and a single quote, the two characters the by-hand command
        // has to survive.
        Elevation elevation(QStringLiteral("it's q.deb"));
        const ApplyOutcome outcome = elevation.launch(elevation.temp.filePath("no-pkexec"));
        QVERIFY(!outcome.ok && !outcome.userCancelled);
        QVERIFY(outcome.message->startsWith("could not start " + elevation.temp.filePath("no-pkexec")));
        // The path is quoted for a shell, the quote in it included.
        QVERIFY2(outcome.message->endsWith("install --yes '" + elevation.temp.path() + "/it'\\''s q.deb'"),
            qPrintable(*outcome.message));
    }

    void linuxFolderIsTheAccountsCache()
    {
        LinuxPackageApplier applier(QStringLiteral("/usr/bin/pkexec"), kAptGet, QStringLiteral("/home/p/.cache"));
        QCOMPARE(applier.downloadDirectory(), "/home/p/.cache/quorvalis/quorvalis-update");
        QVERIFY(test::waitFor(applier.prepare()).ok);
    }

    void windowsParameters()
    {
        // The launcher is left empty because this case never calls launch.
        WindowsInstallerApplier applier({}, QStringLiteral("C:\\Temp"));
        QCOMPARE(applier.downloadDirectory(), "C:\\Temp\\quorvalis-update");
        QCOMPARE(applier.installerParameters(),
            "/SILENT /SUPPRESSMSGBOXES /NORESTART /CLOSEAPPLICATIONS /LOG=\"C:\\Temp\\quorvalis-update.log\"");
        QCOMPARE(WindowsInstallerApplier({}, QStringLiteral("C:\\Temp\\")).logPath(), "C:\\Temp\\quorvalis-update.log");
        const ApplyOutcome prepared = test::waitFor(applier.prepare());
        QVERIFY(prepared.ok && !prepared.userCancelled && !prepared.message);
    }

    void windowsOutcomes_data()
    {
        QTest::addColumn<ElevatedLaunchResult>("result");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<QString>("text");
        QTest::addRow("launched") << launched(4321) << true << false << "ok installer pid 4321";
        // Success follows the launched flag alone; a missing pid is still ok and is printed as
        // null.
        QTest::addRow("no process handle") << launched(std::nullopt) << true << false << "ok installer pid null";
        // Error 1223 is Windows' code for an operation the user cancelled. It sets userCancelled
        // and gives the plain message, whereas the other failures list their raw codes.
        QTest::addRow("declined") << ElevatedLaunchResult { false, std::nullopt, 1223, 5, std::nullopt } << false
                                  << true << "failed: administrator permission was declined";
        QTest::addRow("file not found") << ElevatedLaunchResult { false, std::nullopt, 2, 2, std::nullopt } << false
                                        << false << "failed: could not start the installer (failed win32=2 hInstApp=2)";
        QTest::addRow("worker failed") << ElevatedLaunchResult { false, std::nullopt, std::nullopt, std::nullopt,
            QStringLiteral("shell32.dll missing") }
                                       << false << false
                                       << "failed: could not start the installer (failed win32=null hInstApp=null "
                                          "shell32.dll missing)";
    }
    void windowsOutcomes()
    {
        QFETCH(ElevatedLaunchResult, result);
        QFETCH(bool, ok);
        QFETCH(bool, cancelled);
        QFETCH(QString, text);
        QStringList calls;
        // The lambda is a coroutine that reads its captures by reference, so calls and result must
        // outlive the task; waitFor finishes it within this function. The parameters are taken by
        // value so that the coroutine keeps its own copies.
        WindowsInstallerApplier applier(
            [&](QString file, QString parameters,
                std::optional<QString> directory) -> QCoro::Task<ElevatedLaunchResult> {
                calls << file << parameters << directory.value_or("<none>");
                co_return result;
            },
            QStringLiteral("C:\\Temp"));
        const ApplyOutcome outcome = test::waitFor(applier.launch(QStringLiteral("C:\\Temp\\quorvalis-update\\q.exe")));
        QCOMPARE(outcome.ok, ok);
        QCOMPARE(outcome.userCancelled, cancelled);
        QCOMPARE(outcome.toString(), text);
        QCOMPARE(calls,
            QStringList(
                { "C:\\Temp\\quorvalis-update\\q.exe", applier.installerParameters(), "C:\\Temp\\quorvalis-update" }));
    }

    void windowsLauncherThatThrows()
    {
        WindowsInstallerApplier applier(
            [](QString, QString, std::optional<QString>) -> QCoro::Task<ElevatedLaunchResult> {
                throw std::runtime_error("boom");
                // Never reached, but co_return is what makes the lambda a coroutine, so the
                // exception is kept in the task and surfaces when the applier awaits it, not at
                // the call.
                co_return ElevatedLaunchResult {};
            },
            QStringLiteral("C:\\Temp"));
        QCOMPARE(test::waitFor(applier.launch("C:\\x.exe")).toString(), "failed: could not start the installer: boom");
        // Outside Windows the real shell call answers through its detail.
        const ElevatedLaunchResult real = test::waitFor(shellExecuteRunAs("C:\\x.exe", "", std::nullopt));
        QVERIFY(!real.launched && !real.win32Error && real.detail);
    }
};

QTEST_GUILESS_MAIN(TestUpdateAppliers)
#include "tst_update_appliers.moc"
