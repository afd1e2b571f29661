#pragma once

// What the repository suites look at: the network-failure reports, a result
// as one comparable text, error-report events and a refused loopback port.

#include "core/errors/failure.h"
#include "core/network/network_failure_reporter.h"
#include "core/utils/json.h"

#include <QHostAddress>
#include <QList>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>

#include <algorithm>

namespace quorvalis::test {

// Errors and breadcrumbs, in order; warnings are left out.
struct RecordingNetworkFailureSink final : NetworkFailureSink
{
    QStringList reports;
    void error(const QString &, const QString &, const QString &reason) override { reports << reason; }
    void breadcrumb(const QString &message, const QString &, const QMap<QString, QString> &) override
    {
        reports << message;
    }
    void warning(const QString &, const QStringList &, const QMap<QString, QString> &, const QVariantMap &) override { }
};

// "fresh", "cached", or the failure's class and code ("-" for none).
template<typename Result>
QString verdict(const Result &result)
{
    if (result.data)
        return result.fromCache ? QStringLiteral("cached") : QStringLiteral("fresh");
    if (!result.failure)
        return QStringLiteral("<nothing>");
    const Failure *failure = result.failure.get();
    const QString kind = dynamic_cast<const TimeoutFailure *>(failure) ? QStringLiteral("Timeout")
        : dynamic_cast<const NetworkFailure *>(failure)                ? QStringLiteral("Network")
        : dynamic_cast<const ServerFailure *>(failure)                 ? QStringLiteral("Server")
        : dynamic_cast<const ValidationFailure *>(failure)             ? QStringLiteral("Validation")
        : dynamic_cast<const NotFoundFailure *>(failure)               ? QStringLiteral("NotFound")
        : dynamic_cast<const UnauthorizedFailure *>(failure)           ? QStringLiteral("Unauthorized")
        : dynamic_cast<const UnknownFailure *>(failure)                ? QStringLiteral("Unknown")
                                                                       : QStringLiteral("Failure");
    return kind + u' ' + failure->code().value_or(QStringLiteral("-"));
}

// Whether any event's JSON text holds `text`.
inline bool reported(const QList<Json> &events, const QString &text)
{
    return std::any_of(events.cbegin(), events.cend(),
        [&text](const Json &event) { return QString::fromStdString(event.dump()).contains(text); });
}

// A loopback port nobody listens on.
inline QUrl refusedBase()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    QUrl url(QStringLiteral("http://127.0.0.1"));
    url.setPort(server.serverPort());
    return url;
}

} // namespace quorvalis::test
