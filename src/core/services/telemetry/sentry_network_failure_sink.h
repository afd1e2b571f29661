/*
 * Implements the network layer's failure interface on top of a borrowed telemetry service, which
 * is only forward-declared here so that including this header does not pull in the service's own.
 */
#pragma once

#include "core/network/network_failure_reporter.h"

namespace quorvalis {

class SentryService;

// Network failure reports into error reporting; nothing is awaited.
class SentryNetworkFailureSink final : public NetworkFailureSink
{
public:
    explicit SentryNetworkFailureSink(SentryService &service);

    void error(const QString &error, const QString &stackTrace, const QString &reason) override;
    void breadcrumb(const QString &message, const QString &category, const QMap<QString, QString> &data) override;
    void warning(const QString &message, const QStringList &fingerprint, const QMap<QString, QString> &tags,
        const QVariantMap &extras) override;

private:
    // Not owned: the service must outlive this sink.
    SentryService &m_service;
};

} // namespace quorvalis
