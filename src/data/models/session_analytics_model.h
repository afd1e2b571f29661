#pragma once

// The answer of the session-summary task once it is complete. Only the
// session id and the coaching summary are kept; every other part of the
// result is read to check its shape, and a part of the wrong kind fails the
// whole answer, so a half-understood summary is never shown.

#include "core/utils/json.h"

#include <QString>

namespace quorvalis {

struct SessionResult
{
    QString sessionId;
    QString summary;

    // Throws ModelFormatError for a part of the wrong kind.
    static SessionResult fromJson(const Json &result);
    friend bool operator==(const SessionResult &, const SessionResult &) = default;
};

struct SessionAnalyticsModel
{
    SessionResult result;

    // `answer` is the whole poll answer ("status" "complete"). Throws
    // ModelFormatError when it is not an object, or when "result" or one of
    // its parts has the wrong kind.
    static SessionAnalyticsModel fromJson(const Json &answer);
    friend bool operator==(const SessionAnalyticsModel &, const SessionAnalyticsModel &) = default;
};

} // namespace quorvalis
