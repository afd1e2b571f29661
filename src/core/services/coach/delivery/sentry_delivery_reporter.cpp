/*
 * Translates delivery reports into calls on the telemetry service, redacting message texts and the
 * data attached to them on the way. Breadcrumbs flatten their data to text, while captured
 * messages keep the structure of their extras. Breadcrumbs are handed over directly; captures
 * start a task that is left to run by itself. The service is held by reference and must outlive
 * the reporter.
 */
#include "core/services/coach/delivery/sentry_delivery_reporter.h"

#include "core/services/telemetry/secret_redactor.h"
#include "core/services/telemetry/sentry_service.h"
#include "core/utils/detached_task.h"

namespace quorvalis {

namespace {

// The switch has no default, so compilers can warn when a level is added. A number outside the
// enumeration falls through to error.
SentryLevel sentryLevel(ReportLevel level)
{
    switch (level) {
    case ReportLevel::info:
        return SentryLevel::info;
    case ReportLevel::warning:
        return SentryLevel::warning;
    case ReportLevel::error:
        return SentryLevel::error;
    case ReportLevel::fatal:
        return SentryLevel::fatal;
    }
    return SentryLevel::error;
}

// Breadcrumb data are texts on the wire; other values keep their JSON form.
QString breadcrumbText(const QVariant &value)
{
    // Text is returned before the JSON step, which would otherwise wrap it in quotes. Below, a
    // value whose JSON form is a string is unwrapped for the same reason, and the number 3 becomes
    // "3".
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    const Json json = variantToJson(value);
    return json.is_string() ? toQString(json.get<std::string>()) : QString::fromUtf8(toCompactJson(json));
}

// Walks lists and maps recursively, so a text is reached at whatever depth it sits: in ["a", {"k":
// "b", "n": 1}] both "a" and "b" are redacted and 1 keeps its type.
QVariant redacted(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return SecretRedactor::redact(value.toString());
    case QMetaType::QStringList: {
        QStringList out;
        for (const QString &item : value.toStringList())
            out.append(SecretRedactor::redact(item));
        return out;
    }
    case QMetaType::QVariantList: {
        QVariantList out;
        for (const QVariant &item : value.toList())
            out.append(redacted(item));
        return out;
    }
    case QMetaType::QVariantMap: {
        QVariantMap out;
        const QVariantMap map = value.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            out.insert(it.key(), redacted(it.value()));
        return out;
    }
    default:
        return value;
    }
}

} // namespace

SentryDeliveryReporter::SentryDeliveryReporter(SentryService &sentry) : m_sentry(sentry)
{ }

void SentryDeliveryReporter::addBreadcrumb(
    const QString &message, const QString &category, ReportLevel level, const QVariantMap &data)
{
    QMap<QString, QString> texts;
    // Redaction comes after the conversion to text, so strings nested inside a list or map are
    // covered by the one call.
    for (auto it = data.constBegin(); it != data.constEnd(); ++it)
        texts.insert(it.key(), SecretRedactor::redact(breadcrumbText(it.value())));
    m_sentry.breadcrumb(SecretRedactor::redact(message), category, texts, sentryLevel(level));
}

// The extras go through redacted() as a single map value and come back as a map, leaving the
// caller's copy untouched.
void SentryDeliveryReporter::captureMessage(const QString &message, ReportLevel level, const QStringList &fingerprint,
    const ReportTags &tags, const QVariantMap &extras)
{
    // Tags set one after another on a scope: a later equal name wins.
    QMap<QString, QString> tagMap;
    for (const auto &[name, value] : tags)
        tagMap.insert(name, SecretRedactor::redact(value));
    // An empty fingerprint leaves the grouping to the service.
    std::optional<QStringList> grouping;
    // Passing no value, not an empty list, is what tells the service that the caller chose no
    // grouping.
    if (!fingerprint.isEmpty())
        grouping = fingerprint;
    // A task let go of keeps running to its end; it owns copies of its
    // arguments.
    runDetached(m_sentry.captureHandledMessage(
                    SecretRedactor::redact(message), sentryLevel(level), grouping, tagMap, redacted(extras).toMap()),
        QStringLiteral("delivery report"), DetachedReport::logOnly);
}

} // namespace quorvalis
