#include "core/services/telemetry/error_logger.h"

#include "core/services/telemetry/sentry_service.h"
#include "core/utils/detached_task.h"

namespace quorvalis {

void ErrorLogger::logError(const QString &error, const QString &reason, const std::optional<QString> &stackTrace)
{
    // The portable runtime has no capture of the current stack; an absent
    // trace goes as empty, which the report accepts.
    runDetached(SentryService::instance().recordError(error, stackTrace.value_or(QString()), reason),
        QStringLiteral("error report"), DetachedReport::logOnly);
}

void ErrorLogger::logCacheError(const QString &error, const QString &cacheKey, const QString &stackTrace)
{
    logError(error, QStringLiteral("Cache Error - Key: ") + cacheKey, stackTrace);
}

} // namespace quorvalis
