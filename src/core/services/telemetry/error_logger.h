#pragma once

#include <QString>

#include <optional>

namespace quorvalis {

// Two shortcuts of the data layer into SentryService; nothing is awaited.
class ErrorLogger
{
public:
    ErrorLogger() = delete;

    static void logError(
        const QString &error, const QString &reason, const std::optional<QString> &stackTrace = std::nullopt);
    static void logCacheError(const QString &error, const QString &cacheKey, const QString &stackTrace);
};

} // namespace quorvalis
