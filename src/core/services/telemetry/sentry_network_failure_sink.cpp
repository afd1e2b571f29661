/*
 * Passes network failures on to the telemetry service, errors and warnings as detached tasks whose
 * own failure is only logged, breadcrumbs as a direct call.
 */
#include "core/services/telemetry/sentry_network_failure_sink.h"

#include "core/services/telemetry/sentry_service.h"
#include "core/utils/detached_task.h"

namespace quorvalis {

SentryNetworkFailureSink::SentryNetworkFailureSink(SentryService &service) : m_service(service)
{ }

void SentryNetworkFailureSink::error(const QString &error, const QString &stackTrace, const QString &reason)
{
    // The parameters are references and nobody awaits the task. This works because `recordError`
    // starts at once and copies all three texts before it first suspends.
    runDetached(m_service.recordError(error, stackTrace, reason), QStringLiteral("network failure report"),
        DetachedReport::logOnly);
}

void SentryNetworkFailureSink::breadcrumb(
    const QString &message, const QString &category, const QMap<QString, QString> &data)
{
    m_service.breadcrumb(message, category, data, SentryLevel::warning);
}

void SentryNetworkFailureSink::warning(const QString &message, const QStringList &fingerprint,
    const QMap<QString, QString> &tags, const QVariantMap &extras)
{
    // The list turns into a set optional even when it is empty, so the event gets exactly the
    // fingerprint given here.
    runDetached(m_service.captureHandledWarning(message, fingerprint, tags, extras),
        QStringLiteral("network failure warning"), DetachedReport::logOnly);
}

} // namespace quorvalis
