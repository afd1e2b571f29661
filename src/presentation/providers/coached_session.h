#pragma once

// What the coached-session handlers need of a match end and of the data
// layer: the fields read from the coach's match-end payload, and the two
// calls made at match end and session end (a benchmark per match, and the
// session summary). The summary is polled for minutes, so its caller says
// whether the answer is still wanted; a poll that is no longer wanted stops.

#include "core/utils/json.h"

#include <QList>
#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quorvalis {

struct CoachedMatch
{
    Json payload;
    QString matchId;
    int heroId = 0;
    QString role = QStringLiteral("Unknown");
    int durationSeconds = 0;
    QString result;
    int kills = 0;
    int deaths = 0;
    int assists = 0;

    // "missing match_id" or "missing session_data", else none.
    static std::optional<QString> malformedReason(const Json &payload);
    // "status=recovered_after_restart" or "no result", else none.
    static std::optional<QString> statsRejectionReason(const Json &payload);
    // Numbers are truncated towards zero; one that does not fit an int (1e300,
    // NaN) throws std::invalid_argument, so the match is not recorded.
    static CoachedMatch fromPayload(const Json &payload);
};

struct SessionSummaryAnswer
{
    // The summary document; none when the backend gave none.
    std::optional<Json> summary;
    QString failure;
};

class CoachedSessionRepository
{
public:
    virtual ~CoachedSessionRepository() = default;

    // None when there is no benchmark or it could not be fetched.
    virtual QCoro::Task<std::optional<Json>> fetchBenchmark(int durationSeconds, int heroId, QString rank, QString role)
        = 0;
    // `benchmarks` and `matches` have the same length and order. Polling stops
    // once `stillWanted` answers false.
    virtual QCoro::Task<SessionSummaryAnswer> analyzeSession(
        QList<std::optional<Json>> benchmarks, QList<CoachedMatch> matches, std::function<bool()> stillWanted)
        = 0;
};

using CoachedSessionRepositoryFactory = std::function<std::unique_ptr<CoachedSessionRepository>(const QString &token)>;

} // namespace quorvalis
