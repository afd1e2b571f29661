/*
 * Turns the matches and the summary map assigned from QML into the title, figures and chart rows
 * that its properties expose. setMatches stores the unwrapped input, follow ties the object to a
 * list model if one was given, and reread rebuilds m_rows, as it does again on the model's change
 * signals. The texts are computed from the stored inputs at every read, so whatever alters those
 * inputs has to emit changed.
 */
#include "recent_matches_graph_data.h"

#include "row_fields.h"

#include <QAbstractItemModel>
#include <QJSValue>

namespace quorvalis {

// A script array or object can arrive as a QJSValue, whose metatype would fail the list and map
// checks made later. toVariant turns an array into a QVariantList and an object into a
// QVariantMap.
QVariant plainVariant(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        return value.value<QJSValue>().toVariant();
    return value;
}

QVariantMap recentMatchMap(const RecentMatch &m)
{
    return {
        { QStringLiteral("matchId"), m.matchId },
        { QStringLiteral("heroId"), m.heroId },
        { QStringLiteral("heroName"), m.heroName },
        { QStringLiteral("role"), m.role },
        { QStringLiteral("facet"), m.facet },
        { QStringLiteral("isRadiant"), m.isRadiant },
        { QStringLiteral("isWon"), m.won },
        { QStringLiteral("duration"), m.duration },
        { QStringLiteral("kills"), m.kills },
        { QStringLiteral("deaths"), m.deaths },
        { QStringLiteral("assists"), m.assists },
        { QStringLiteral("quorvalisScore"), m.score },
        { QStringLiteral("startTime"), m.startTime },
        { QStringLiteral("status"), m.status },
    };
}

RecentMatchesGraphData::RecentMatchesGraphData(QObject *parent) : QObject(parent) { }

void RecentMatchesGraphData::setMatches(const QVariant &matches)
{
    const QVariant plain = plainVariant(matches);
    m_matchesInput = plain;
    QAbstractItemModel *model = nullptr;
    // A plain list, or an object that is not an item model, leaves model null, and follow then
    // drops the model used before.
    if (plain.metaType().flags() & QMetaType::PointerToQObject)
        model = qobject_cast<QAbstractItemModel *>(plain.value<QObject *>());
    follow(model);
    reread();
    Q_EMIT matchesChanged();
}

void RecentMatchesGraphData::follow(QAbstractItemModel *model)
{
    // m_model is a QPointer and reads null once its model is gone, so a new model at the same
    // address is still connected.
    if (model == m_model)
        return;
    for (const QMetaObject::Connection &c : std::as_const(m_modelConnections))
        disconnect(c);
    m_modelConnections.clear();
    m_model = model;
    if (!model)
        return;
    const auto again = [this] { reread(); };
    m_modelConnections = {
        connect(model, &QAbstractItemModel::modelReset, this, again),
        connect(model, &QAbstractItemModel::rowsInserted, this, again),
        connect(model, &QAbstractItemModel::rowsRemoved, this, again),
        connect(model, &QAbstractItemModel::rowsMoved, this, again),
        connect(model, &QAbstractItemModel::dataChanged, this, again),
        connect(model, &QObject::destroyed, this, [this] {
            // reread would not do here: m_model is already null, so it would turn to
            // m_matchesInput, which holds the pointer to the dying object.
            m_modelConnections.clear();
            m_hasList = false;
            m_rows.clear();
            Q_EMIT changed();
        }),
    };
}

void RecentMatchesGraphData::reread()
{
    const QVariant &in = m_matchesInput;
    // An empty list still counts as given, so the title gets a count of 0 rather than none.
    m_hasList = m_model || in.metaType().id() == QMetaType::QVariantList;
    m_rows = m_model ? recentMatchesFrom(QVariant::fromValue<QObject *>(m_model.data())) : recentMatchesFrom(in);
    Q_EMIT changed();
}

void RecentMatchesGraphData::setRecent(const QVariant &recent)
{
    m_recentInput = plainVariant(recent);
    Q_EMIT recentChanged();
    Q_EMIT changed();
}

void RecentMatchesGraphData::setPending(int pending)
{
    if (pending == m_pending)
        return;
    m_pending = pending;
    Q_EMIT pendingChanged();
    // pendingShown and pendingText are notified through changed, not pendingChanged.
    Q_EMIT changed();
}

void RecentMatchesGraphData::setFailed(int failed)
{
    if (failed == m_failed)
        return;
    m_failed = failed;
    Q_EMIT failedChanged();
    Q_EMIT changed();
}

QString RecentMatchesGraphData::title() const
{
    return recentGraphTitle(m_hasList ? std::optional<qsizetype>(m_rows.size()) : std::nullopt);
}

std::optional<QVariantMap> RecentMatchesGraphData::recentSummary() const
{
    // Without this test rowMap would turn a non-map into an empty map, and the figures would read
    // 0 instead of none.
    const int type = m_recentInput.metaType().id();
    if (type != QMetaType::QVariantMap && type != QMetaType::QVariantHash)
        return std::nullopt;
    return rowMap(m_recentInput);
}

QString RecentMatchesGraphData::winRateText() const
{
    const auto summary = recentSummary();
    return recentGraphWinRateText(
        summary ? std::optional<double>(rowReal(summary->value(QStringLiteral("win_rate")))) : std::nullopt);
}

QString RecentMatchesGraphData::summaryCount(const QString &key, QChar suffix) const
{
    const auto summary = recentSummary();
    // A map that lacks the key gives 0; only a missing map gives none.
    return recentGraphCountText(
        summary ? std::optional<qint64>(rowWholeNumber(summary->value(key))) : std::nullopt, suffix);
}

QVariantList RecentMatchesGraphData::chronological() const
{
    QVariantList out;
    for (const RecentMatch &m : chronologicalMatches(m_rows))
        out.append(recentMatchMap(m));
    return out;
}

} // namespace quorvalis
