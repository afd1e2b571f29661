#pragma once

// One coached match as the coach reports its end, with believable figures:
// the card, page and bench fixtures of the session-end screen.

#include "data/models/match_end_model.h"

#include <QString>

namespace quorvalis::test {

inline MatchEndModel sampleMatchEnd(const QString &id, const QString &result)
{
    MatchEndModel m;
    m.matchId = id;
    m.heroId = 1;
    m.result = result;
    m.role = QStringLiteral("carry");
    m.facetSelected = QStringLiteral("Facet");
    m.durationSeconds = 1834;
    m.date = QStringLiteral("2025-03-07T18:22:10");
    m.netWorth = 12345;
    m.xpm = 612;
    m.lastHits = 145;
    m.denies = 6;
    m.killParticipation = 66.5;
    m.deathParticipation = 22;
    m.kills = 9;
    m.deaths = 3;
    m.assists = 7;
    return m;
}

} // namespace quorvalis::test
