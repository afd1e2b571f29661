#pragma once

// What a quota refusal (429) of the sign-up request carries.

#include "core/utils/json.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

namespace quorvalis {

struct SignupThrottle
{
    std::optional<QDateTime> resetsAt; // UTC
    std::optional<std::chrono::seconds> retryAfter;
    std::optional<QString> scope;

    // `body` is the reply's decoded JSON or its text; `now` is UTC.
    static SignupThrottle parse(const std::optional<Json> &body, const std::optional<QString> &bodyText,
        const std::optional<QString> &retryAfterHeader, const QDateTime &now);
    std::optional<QDateTime> retryAt(const QDateTime &now) const;
};

} // namespace quorvalis
