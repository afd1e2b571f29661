#pragma once

// The consent flag and the error-report service, started as the application
// starts them, with the DSN pointing at a loopback ingest stub.

#include "core/services/telemetry/sentry_service.h"
#include "core/services/telemetry/telemetry_service.h"
#include "support/ingest_stubs.h"
#include "support/temp_dir.h"

#include <memory>

namespace quorvalis::test {

class StubbedErrorReporting
{
public:
    // Listens on loopback; `consent` is the stored choice read at start-up.
    StubbedErrorReporting(Clock &clock, bool consent);

    SentryService &sentry() { return *m_sentry; }
    TelemetryService &telemetry() { return *m_telemetry; }
    ErrorReportIngestStub &stub() { return m_stub; }

    // The events received once `expected` have arrived (or the wait ended),
    // after a short pause in which no more may come.
    QList<Json> events(int expected);

private:
    ErrorReportIngestStub m_stub;
    TempDir m_queue;
    bool m_consent;
    std::unique_ptr<TelemetryService> m_telemetry;
    std::unique_ptr<SentryService> m_sentry;
};

} // namespace quorvalis::test
