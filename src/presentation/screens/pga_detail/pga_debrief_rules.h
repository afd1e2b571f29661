#pragma once

// The debrief hero's readings of the document: the result, which team's
// score comes first, and the headline over the phase scores.

#include "data/models/pga_detailed/pga_details_model.h"
#include "presentation/widgets/pga_v3/pga_v3_data_adapter.h"

#include <QString>

#include <vector>

namespace quorvalis {

struct PgaDebriefScores
{
    qint64 own = 0;
    qint64 enemy = 0;

    bool operator==(const PgaDebriefScores &) const = default;
};

class PgaDebriefRules
{
public:
    PgaDebriefRules() = delete;

    // The result text, in any letter case, is "won".
    static bool isWin(const HeroSpecificInfo &hero);
    // The one reading of the team text for the team pill and the score
    // order, so the two never disagree: "radiant" in any case, blanks around
    // it ignored.
    static bool isRadiantTeam(const QString &team);
    static PgaDebriefScores teamScores(const PGADetailsModel &document);
    // The defining statement when there is one; else a phrase over the first
    // and last positive phase scores that never contradicts the result.
    static QString _phraseFor(const QString &definingStatement, const std::vector<PgaV3PhaseTake> &phases, bool isWin);
};

} // namespace quorvalis
