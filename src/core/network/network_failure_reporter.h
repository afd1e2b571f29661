#pragma once

// Sorts a failed backend request into one of six kinds and reports it at a
// level that fits: a broken contract becomes an error report; an everyday
// failure a breadcrumb plus, once per endpoint and kind per run, a grouped
// warning; a plain "not found" stays a breadcrumb.

#include "core/network/http_types.h"

#include <QMap>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace quorvalis {

enum class NetworkFailureKind { timeout, connection, server5xx, authRejected, clientRejected, contractError };

// Where the reports go; the application's one sink forwards to SentryService.
class NetworkFailureSink
{
public:
    virtual ~NetworkFailureSink() = default;
    virtual void error(const QString &error, const QString &stackTrace, const QString &reason) = 0;
    virtual void breadcrumb(const QString &message, const QString &category, const QMap<QString, QString> &data) = 0;
    virtual void warning(const QString &message, const QStringList &fingerprint, const QMap<QString, QString> &tags,
        const QVariantMap &extras)
        = 0;
};

// The process-wide sink (the composition root sets it; none means the
// reports go nowhere).
void setNetworkFailureSink(NetworkFailureSink *sink);
NetworkFailureSink *networkFailureSink();

NetworkFailureKind classifyNetworkFailure(const HttpClientError &error);
// "timeout", "connection", "server-error", "auth-rejected", "rate-limited"
// or "not-found"; contract errors have no category.
QString networkFailureCategory(NetworkFailureKind kind, std::optional<int> status);

// `endpoint` is the request path as the data source knows it (ids are
// normalised away here); `source` the data source's display name.
NetworkFailureKind reportNetworkFailure(
    const HttpClientError &error, const QString &stackTrace, const QString &endpoint, const QString &source);
void reportBackendAnalysisFailure(const std::optional<QString> &error);

// Long identifiers and digit runs become "<id>"; cut to 150 characters.
QString scrubServerText(const QString &text);

// Forgets which endpoints already warned (tests only; the process never does).
void resetNetworkFailureWarnings();

} // namespace quorvalis
