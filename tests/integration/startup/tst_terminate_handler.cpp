// A process that dies through std::terminate leaves its last word: an entry
// in app_errors.log without secrets, and an error report that the next start
// sends. The dying process is a child copy of this test.

#include "core/services/telemetry/secret_redactor.h"
#include "core/services/telemetry/sentry_service.h"
#include "core/services/telemetry/telemetry_service.h"
#include "core/utils/logging.h"
#include "startup/app_error_log.h"
#include "startup/terminate_handler.h"
#include "support/ingest_stubs.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <stdexcept>

using namespace quorvalis;
using quorvalis::test::runUntilDone;

namespace {

constexpr auto kDieArgument = "--die-through-terminate";
const QString kSecret = QStringLiteral("s3cr3t-session-token-value");

SentryService::Dependencies dependencies(TelemetryService &telemetry, const QString &folder)
{
    SentryService::Dependencies deps;
    deps.telemetry = &telemetry;
    deps.offlineQueueDir = folder + QStringLiteral("/outbox");
    return deps;
}

void throwRequestFailure()
{
    throw std::runtime_error(("request failed with token=" + kSecret).toStdString());
}

// Called through a pointer, as real code would be: the compiler cannot see
// the throw, and the exception meets the noexcept boundary at run time.
void (*volatile g_work)() = throwRequestFailure;

void throwThroughNoexcept() noexcept
{
    g_work();
}

// The child: error reporting up with consent, the handler installed, then an
// exception that nothing may catch.
int dieThroughTerminate(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    logging::install();
    SecretRedactor::installAsLogFilter();
    SecretRedactor::registerSecret(kSecret);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    TelemetryService telemetry([] { return true; });
    runUntilDone(telemetry.initialize());
    SentryService sentry(dependencies(telemetry, folder));
    runUntilDone(sentry.initializeClient(QString::fromLocal8Bit(argv[3])));
    AppErrorLog errorLog([folder] { return std::optional<QString>(folder); }, Clock::system());
    installTerminateHandler(&errorLog, &sentry);
    throwThroughNoexcept();
    return 0;
}

} // namespace

class TestTerminateHandler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void terminateLeavesTheErrorLogAndAReportForTheNextStart()
    {
        quorvalis::test::ErrorReportIngestStub stub;
        QVERIFY(stub.listen());
        quorvalis::test::TempDir dir;

        QProcess child;
        child.start(
            QCoreApplication::applicationFilePath(), { QString::fromLatin1(kDieArgument), dir.path(), stub.dsn() });
        QVERIFY(child.waitForFinished(20000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QCOMPARE(stub.server().requestCount(), 0); // a dying process sends nothing

        QFile errorLog(dir.path() + QStringLiteral("/app_errors.log"));
        QVERIFY(errorLog.open(QIODevice::ReadOnly));
        const QString entry = QString::fromUtf8(errorLog.readAll());
        QVERIFY2(entry.contains(QStringLiteral(
                     "] ERROR: std::terminate: uncaught exception: request failed with token=[REDACTED]")),
            qPrintable(entry));
        QVERIFY(!entry.contains(kSecret));

        // The next start sends what the dying one kept.
        TelemetryService telemetry([] { return true; });
        runUntilDone(telemetry.initialize());
        SentryService sentry(dependencies(telemetry, dir.path()));
        runUntilDone(sentry.initializeClient(stub.dsn()));
        QTRY_COMPARE(stub.envelopes().size(), 1);
        const Json event = stub.envelopes().first().event();
        QCOMPARE(asString(jsonAt(event, "level")), QStringLiteral("fatal"));
        const QString value = asString(jsonAt(jsonAt(jsonAt(event, "exception"), "values")[0], "value")).value_or("");
        QVERIFY2(
            value.contains(QStringLiteral("std::terminate: uncaught exception: request failed")), qPrintable(value));
        QVERIFY(!value.contains(kSecret));
        QTRY_VERIFY(sentry.client()->queuedEnvelopes().isEmpty());
    }

    void reasonWithoutAnException()
    {
        QCOMPARE(terminateReason(nullptr), QStringLiteral("called without an exception in flight"));
        QCOMPARE(terminateReason(std::make_exception_ptr(std::runtime_error("boom"))),
            QStringLiteral("uncaught exception: boom"));
    }
};

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], kDieArgument) == 0)
        return dieThroughTerminate(argc, argv);
    QCoreApplication app(argc, argv);
    TestTerminateHandler test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_terminate_handler.moc"
