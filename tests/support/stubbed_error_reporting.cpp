/*
 * Starts telemetry, then an error-report service that sends to a local stub, and gathers what the
 * stub received. Telemetry comes first because the error-report service is handed a raw pointer to
 * it. Each start-up task runs on the event loop for at most runUntilDone's default limit.
 */
#include "support/stubbed_error_reporting.h"

#include "support/task_probe.h"

#include <QTest>

namespace quorvalis::test {

StubbedErrorReporting::StubbedErrorReporting(Clock &clock, bool consent) : m_consent(consent)
{
    if (!m_stub.listen())
        qWarning("error-report stub could not listen on loopback");
    m_telemetry = std::make_unique<TelemetryService>([this] { return m_consent; });
    runUntilDone(m_telemetry->initialize());
    SentryService::Dependencies deps;
    deps.telemetry = m_telemetry.get();
    deps.clock = &clock;
    deps.packageInfo = [] { return SentryService::PackageInfo { "1.0.0", "1" }; };
    deps.perfContext = [] { return QVariantMap(); };
    deps.displayInfo = [] { return std::nullopt; };
    deps.offlineQueueDir = m_queue.path() + QStringLiteral("/envelopes");
    m_sentry = std::make_unique<SentryService>(deps);
    runUntilDone(m_sentry->initializeClient(m_stub.dsn()));
}

QList<Json> StubbedErrorReporting::events(int expected)
{
    QDeadlineTimer deadline(5000);
    while (m_stub.envelopes().size() < expected && !deadline.hasExpired())
        QTest::qWait(20);
    // Lets surplus events show up, so the list can be longer than `expected`. With `expected` 0
    // this pause is the whole wait.
    QTest::qWait(50);
    QList<Json> out;
    for (const Envelope &envelope : m_stub.envelopes())
        out << envelope.event();
    return out;
}

} // namespace quorvalis::test
