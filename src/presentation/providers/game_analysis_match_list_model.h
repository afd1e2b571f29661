#pragma once

// One list of history matches as the game analysis tab's views read it: a
// row per match, roles named after the match record's fields. The list may
// be absent (nothing loaded yet), which the views tell from an empty one
// only through the C++ accessor. Replacing the rows keeps what stayed: a
// further page arrives as inserted rows and the window's dropped front as
// removed rows, so a table scrolled down stays where it is; only a list that
// is something else altogether resets the model.

#include "data/models/game_analysis/game_analysis_models.h"

#include <QAbstractListModel>

#include <optional>
#include <vector>

namespace quorvalis {

class GameAnalysisMatchListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        MatchIdRole = Qt::UserRole + 1,
        HeroIdRole,
        HeroNameRole,
        RoleRole,
        FacetRole,
        IsRadiantRole,
        ResultRole,
        IsWonRole,
        DurationRole,
        KillsRole,
        DeathsRole,
        AssistsRole,
        KdaRole,
        NetWorthRole,
        CoachedRole,
        QuorvalisScoreRole,
        StartTimeRole,
        StatusRole,
        FailureReasonRole,
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return rowCount(); }
    const std::optional<std::vector<GameAnalysisMatchModel>> &matches() const { return m_matches; }
    // Equal rows change nothing and signal nothing.
    void setMatches(std::optional<std::vector<GameAnalysisMatchModel>> matches);

Q_SIGNALS:
    void countChanged();

private:
    std::optional<std::vector<GameAnalysisMatchModel>> m_matches;
};

} // namespace quorvalis
