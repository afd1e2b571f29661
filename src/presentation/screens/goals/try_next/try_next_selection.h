#pragma once

// Heroes to try next in a role: at most two the player has barely played,
// each like one of the player's top three heroes of the role and better
// placed in the current meta. Pure; the row loads the file and shows them.

#include "core/network/static_data/shared_data_models.h"
#include "data/models/player_stats/player_stats_models.h"

#include <QDebug>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace quorvalis {

struct TryNextSuggestion
{
    qint64 heroId = 0;
    QString heroDisplay;
    qint64 sourceHeroId = 0;
    QString sourceDisplay;
    QString reason;
    std::optional<qint64> rank;
    qint64 of = 0;

    // The display names do not count.
    friend bool operator==(const TryNextSuggestion &a, const TryNextSuggestion &b)
    {
        return a.heroId == b.heroId && a.sourceHeroId == b.sourceHeroId && a.reason == b.reason && a.rank == b.rank
            && a.of == b.of;
    }
    // "TryNextSuggestion(7 plays like 1, #3/120)".
    QString toString() const;
};

size_t qHash(const TryNextSuggestion &suggestion, size_t seed = 0);

// A candidate must stand this much above its anchor in the meta; a shade
// under 0.02 so that a difference of 0.02 written in the file passes.
inline constexpr double kTryNextMinScoreGain = 0.019999999;
// Games in the role up to which a hero still counts as barely played.
inline constexpr qint64 kTryNextMaxGames = 2;
inline constexpr int kTryNextMaxSuggestions = 2;
inline constexpr int kTryNextAnchors = 3;
// The share of Divine and Immortal games from which the data counts as
// "mostly Divine+"; a shade under 0.85 for the same reason.
inline constexpr double kTryNextDivineShare = 0.849999999;

QList<TryNextSuggestion> selectTryNext(
    const QList<qint64> &anchorIds, const QHash<qint64, qint64> &gamesByHero, const SimilarHeroesFile &file);
QList<TryNextSuggestion> selectTryNextForRole(
    const std::vector<RoleHeroStatsModel> &heroes, const SimilarHeroesFile &file);

// "From mostly Divine+ games through 5 Jan 2026", without the date part
// when "through" is not a date; none without a corpus.
std::optional<QString> tryNextFootnote(const SharedDataVersion &version);
// "#3 soft support".
QString tryNextRankText(qint64 rank, const QString &roleKey);

using HeroNameLookup = std::function<std::optional<QString>(qint64 heroId)>;
// The hero table's name when it has one, else the file's display name,
// else "Unknown hero". Without a lookup the hero table is asked.
QString tryNextHeroName(qint64 heroId, const QString &display, const HeroNameLookup &lookup = {});
// The reason as a line: the dash rule, then a capital first letter.
QString tryNextReasonLine(const QString &reason);
// What a screen reader says for one entry.
QString tryNextAccessibleLabel(
    const QString &heroName, const QString &anchorName, const QString &reasonLine, std::optional<qint64> rank,
    const QString &roleKey);

} // namespace quorvalis
