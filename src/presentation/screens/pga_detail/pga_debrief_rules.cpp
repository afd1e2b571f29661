#include "presentation/screens/pga_detail/pga_debrief_rules.h"

namespace quorvalis {

namespace {

// A swing of more than this between the first and last phase is a story.
constexpr double kPhaseSwing = 1.5;

} // namespace

bool PgaDebriefRules::isWin(const HeroSpecificInfo &hero)
{
    return hero.result.toLower() == u"won";
}

bool PgaDebriefRules::isRadiantTeam(const QString &team)
{
    return team.trimmed().compare(u"radiant", Qt::CaseInsensitive) == 0;
}

PgaDebriefScores PgaDebriefRules::teamScores(const PGADetailsModel &document)
{
    const GeneralMatchInfo &match = document.general_match_info;
    if (isRadiantTeam(document.hero_specific_info.player_team))
        return { match.radiant_score, match.dire_score };
    return { match.dire_score, match.radiant_score };
}

QString PgaDebriefRules::_phraseFor(
    const QString &definingStatement, const std::vector<PgaV3PhaseTake> &phases, bool isWin)
{
    if (!definingStatement.isEmpty())
        return definingStatement;
    std::vector<double> scores;
    for (const PgaV3PhaseTake &take : phases) {
        // Also drops a NaN.
        if (take.phase.score > 0.0)
            scores.push_back(take.phase.score);
    }
    if (!scores.empty()) {
        const double swing = scores.back() - scores.front();
        // A fade is told only of a loss and a comeback only of a win: either
        // story beside the other result would contradict the badge.
        if (!isWin && -swing > kPhaseSwing)
            return QStringLiteral("You opened strong. Then you lost the rhythm and the game slipped.");
        if (isWin && swing > kPhaseSwing)
            return QStringLiteral("You started slow. Then you found the shape and closed the match.");
    }
    if (isWin)
        return QStringLiteral("You controlled the tempo through every phase and closed the deal.");
    return QStringLiteral("The laning traded even. The mid game was where the match turned against you.");
}

} // namespace quorvalis
