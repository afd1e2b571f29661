#include "core/services/coach/delivery/delivery_reporter.h"

#include "core/services/telemetry/secret_redactor.h"

#include <QRegularExpression>

namespace quorvalis {

QString reportableServerText(const QString &text)
{
    // Redacted before anything is cut, so no prefix of a secret survives.
    QString result = SecretRedactor::redact(text);
    static const QRegularExpression ids(
        QStringLiteral("\\b(?:[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}|\\d{6,}|"
                       "(?=[0-9a-fA-F]*\\d)[0-9a-fA-F]{16,})\\b"));
    result.replace(ids, QStringLiteral("<id>"));
    constexpr qsizetype kLimit = 150;
    if (result.size() > kLimit)
        result.truncate(kLimit);
    return result;
}

} // namespace quorvalis
