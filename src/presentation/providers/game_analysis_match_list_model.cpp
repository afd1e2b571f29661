/*
 * Holds an optional list of matches for Qt views and turns a whole replacement list into row
 * signals. setMatches asks keptFrom how much of the old list's tail opens the new one, then
 * removes rows at the front and adds rows at the end, or resets the model when nothing carries
 * over. rowCount and data read m_matches directly, so its rows change between the matching begin
 * and end calls.
 */
#include "presentation/providers/game_analysis_match_list_model.h"

#include <algorithm>

namespace quorvalis {

namespace {

QVariant optionalText(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : QVariant();
}

// The rows the old list keeps: the smallest k for which old[k..] is the
// start of `next`; none when nothing of the old list is kept.
std::optional<size_t> keptFrom(
    const std::vector<GameAnalysisMatchModel> &old, const std::vector<GameAnalysisMatchModel> &next)
{
    if (old.empty())
        return 0;
    if (next.empty())
        return old.size();
    // With old [A, B, C] and next [B, C, D], k = 0 fails on the first element and k = 1 finds B, C
    // at the start of next, so 1 is returned.
    for (size_t k = 0; k < old.size(); ++k) {
        const size_t kept = old.size() - k;
        // The size test has to come first: std::equal reads as many elements of next as the old
        // tail holds.
        if (kept <= next.size() && old[k] == next.front()
            && std::equal(old.begin() + qsizetype(k), old.end(), next.begin()))
            return k;
    }
    return std::nullopt;
}

} // namespace

int GameAnalysisMatchListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_matches)
        return 0;
    return int(m_matches->size());
}

QVariant GameAnalysisMatchListModel::data(const QModelIndex &index, int role) const
{
    // Passing this check means the row is below rowCount, which is 0 for an absent list, so
    // m_matches can be dereferenced below.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const GameAnalysisMatchModel &match = (*m_matches)[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case MatchIdRole:
        return match.matchId;
    case HeroIdRole:
        return qlonglong(match.heroId);
    case HeroNameRole:
        return match.heroName;
    case RoleRole:
        return match.role;
    case FacetRole:
        return optionalText(match.facet);
    case IsRadiantRole:
        return match.isRadiant;
    case ResultRole:
        return match.result;
    case IsWonRole:
        return match.isWon();
    case DurationRole:
        return match.duration;
    case KillsRole:
        return qlonglong(match.kills);
    case DeathsRole:
        return qlonglong(match.deaths);
    case AssistsRole:
        return qlonglong(match.assists);
    case KdaRole:
        return match.kda;
    case NetWorthRole:
        return qlonglong(match.netWorth);
    case CoachedRole:
        return match.coached;
    case QuorvalisScoreRole:
        return match.quorvalisScore;
    case StartTimeRole:
        return qlonglong(match.startTime);
    case StatusRole:
        return match.status;
    case FailureReasonRole:
        return optionalText(match.failureReason);
    default:
        return {};
    }
}

QHash<int, QByteArray> GameAnalysisMatchListModel::roleNames() const
{
    return {
        { MatchIdRole, "matchId" },
        { HeroIdRole, "heroId" },
        { HeroNameRole, "heroName" },
        { RoleRole, "role" },
        { FacetRole, "facet" },
        { IsRadiantRole, "isRadiant" },
        { ResultRole, "result" },
        { IsWonRole, "isWon" },
        { DurationRole, "duration" },
        { KillsRole, "kills" },
        { DeathsRole, "deaths" },
        { AssistsRole, "assists" },
        { KdaRole, "kda" },
        { NetWorthRole, "netWorth" },
        { CoachedRole, "coached" },
        { QuorvalisScoreRole, "quorvalisScore" },
        { StartTimeRole, "startTime" },
        { StatusRole, "status" },
        { FailureReasonRole, "failureReason" },
    };
}

void GameAnalysisMatchListModel::setMatches(std::optional<std::vector<GameAnalysisMatchModel>> matches)
{
    if (matches == m_matches)
        return;
    const int before = rowCount();
    // An absent list is compared as an empty one; the static object lets both references bind
    // without copying a vector.
    static const std::vector<GameAnalysisMatchModel> none;
    const std::vector<GameAnalysisMatchModel> &old = m_matches ? *m_matches : none;
    const std::vector<GameAnalysisMatchModel> &next = matches ? *matches : none;
    const std::optional<size_t> dropped = keptFrom(old, next);

    // The second condition is the first fill, where old is empty and next is not. Clearing a
    // filled list goes the other way and is signalled as the removal of its rows.
    if (!dropped || (*dropped == old.size() && !next.empty())) {
        beginResetModel();
        m_matches = std::move(matches);
        endResetModel();
    } else {
        // Taken before the erase, because old refers to m_matches itself. For old [A, B, C] and
        // next [B, C, D, E], one row is dropped and two are kept: row 0 is removed, then rows 2 to
        // 3 are inserted.
        const size_t kept = old.size() - *dropped;
        if (*dropped > 0) {
            beginRemoveRows(QModelIndex(), 0, int(*dropped) - 1);
            m_matches->erase(m_matches->begin(), m_matches->begin() + qsizetype(*dropped));
            endRemoveRows();
        }
        if (next.size() > kept) {
            // The rows stay in place while the new ones are added, so the
            // list is first the kept rows and then takes `next` whole.
            beginInsertRows(QModelIndex(), int(kept), int(next.size()) - 1);
            m_matches = std::move(matches);
            endInsertRows();
        } else {
            // Reached when the rows already agree; the assignment still matters when an absent
            // list becomes an empty one or the reverse.
            m_matches = std::move(matches);
        }
    }
    if (rowCount() != before)
        Q_EMIT countChanged();
}

} // namespace quorvalis
