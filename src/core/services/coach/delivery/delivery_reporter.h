#pragma once

// What the coach delivery code needs of the error-reporting client beyond the
// ErrorReporter seam: breadcrumbs and messages with a fingerprint, tags and
// extras. SentryDeliveryReporter carries it to SentryService; a null pointer
// means "report nothing".
// Like every report, these go out only with the player's telemetry consent,
// which the implementation checks.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace quorvalis {

enum class ReportLevel { info, warning, error, fatal };

using ReportTags = QList<QPair<QString, QString>>;

class DeliveryReporter
{
public:
    virtual ~DeliveryReporter() = default;

    virtual void addBreadcrumb(
        const QString &message, const QString &category, ReportLevel level, const QVariantMap &data)
        = 0;
    virtual void captureMessage(const QString &message, ReportLevel level, const QStringList &fingerprint,
        const ReportTags &tags, const QVariantMap &extras)
        = 0;
};

// Server-supplied text bound for a report: passed through the secret
// redactor (whether or not a log filter is installed), long numbers and hex
// identifiers replaced by "<id>", and cut to 150 characters.
QString reportableServerText(const QString &text);

} // namespace quorvalis
