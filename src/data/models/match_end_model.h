#pragma once

// One ended match as the coach reports it on "/match_end": the match id at
// the top, the player's statistics in "session_data". The two checks decide
// whether a body may be recorded at all; fromJson then reads the record.

#include "core/utils/json.h"

#include <QString>

#include <optional>

namespace quorvalis {

struct MatchEndModel
{
    QString matchId;
    qint64 heroId = 0;
    bool isRadiant = true;
    qint64 heroFacet = 1;
    QString facetSelected = QStringLiteral("Unknown");
    // "Win" or "Loss".
    QString result = QStringLiteral("Loss");
    QString role = QStringLiteral("Unknown");
    qint64 durationSeconds = 0;
    QString date;
    qint64 netWorth = 0;
    qint64 xpm = 0;
    qint64 lastHits = 0;
    qint64 denies = 0;
    // Percentages 0 to 100 as the coach sends them.
    double deathParticipation = 0.0;
    qint64 sentryWards = 0;
    qint64 observerWards = 0;
    double killParticipation = 0.0;
    qint64 kills = 0;
    qint64 deaths = 0;
    qint64 assists = 0;

    static inline const QString kMissingMatchId = QStringLiteral("missing match_id");
    static inline const QString kMissingSessionData = QStringLiteral("missing session_data");
    static inline const QString kRecoveredAfterRestart = QStringLiteral("status=recovered_after_restart");
    static inline const QString kNoResult = QStringLiteral("no result");

    // A body that is not an object reads as an empty one. Never throws.
    static std::optional<QString> malformedReason(const Json &body);
    static std::optional<QString> statsRejectionReason(const Json &body);

    // Throws ModelFormatError when a numeric member holds anything but a
    // number, or an integer member a number no 64-bit integer can hold
    // (1e300): nothing sensible can be recorded from either.
    static MatchEndModel fromJson(const Json &body);

    // "3/1/12".
    QString kdaString() const;
    // "30:34"; minutes are not capped ("100:05").
    QString gameDuration() const;
    // Rounded half away from zero: 66.5 gives "67%".
    QString killParticipantString() const;
    QString deathParticipantString() const;
    // "MatchSession(<match id>: <kda>, <result>, <role>, <duration>)".
    QString toString() const;

    friend bool operator==(const MatchEndModel &, const MatchEndModel &) = default;
};

} // namespace quorvalis
