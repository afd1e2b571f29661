/*
 * Keeps the consent value in memory and signals only real changes of it. The start-up read and the
 * player's direct choice end in the same setter, and whichever comes first marks the service
 * initialised.
 */
#include "core/services/telemetry/telemetry_service.h"

namespace quorvalis {

namespace {
TelemetryService *g_instance = nullptr;
}

TelemetryService::TelemetryService(ConsentReader reader, QObject *parent) : QObject(parent), m_reader(std::move(reader))
{ }

TelemetryService &TelemetryService::instance()
{
    if (!g_instance) {
        static TelemetryService fallback;
        g_instance = &fallback;
    }
    return *g_instance;
}

void TelemetryService::setInstance(TelemetryService *service)
{
    g_instance = service;
}

void TelemetryService::setConsent(bool consent)
{
    if (m_telemetryConsent == consent)
        return;
    m_telemetryConsent = consent;
    Q_EMIT telemetryConsentChanged();
}

QCoro::Task<> TelemetryService::initialize()
{
    if (m_initialized)
        co_return;
    const bool consent = m_reader ? m_reader() : false;
    setConsent(consent);
    // Reached only when the reader returned; after a throw the next call reads again.
    m_initialized = true;
}

void TelemetryService::setEnabled(bool enabled)
{
    setConsent(enabled);
    // Makes a later initialize() return early, so the stored value cannot replace this choice.
    m_initialized = true;
}

} // namespace quorvalis
