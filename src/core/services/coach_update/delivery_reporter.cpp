/*
 * Prepares server text for a report: the logging filter runs first, identifiers are masked next,
 * and the length limit comes last.
 */
#include "core/services/coach_update/delivery_reporter.h"

#include "core/utils/logging.h"

#include <QRegularExpression>

namespace quorvalis {

QString reportableServerText(const QString &text)
{
    // The logging filter is the secret redactor once start-up installed it.
    QString result = logging::filtered(text);
    // Covers UUIDs, runs of six or more digits, and hex runs of 16 or more holding a digit.
    static const QRegularExpression ids(
        QStringLiteral("\\b(?:[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}|\\d{6,}|"
                       "(?=[0-9a-fA-F]*\\d)[0-9a-fA-F]{16,})\\b"));
    result.replace(ids, QStringLiteral("<id>"));
    constexpr qsizetype kLimit = 150;
    // Cutting before the masking could split an identifier so that the pattern misses its
    // remainder.
    if (result.size() > kLimit)
        result.truncate(kLimit);
    return result;
}

} // namespace quorvalis
