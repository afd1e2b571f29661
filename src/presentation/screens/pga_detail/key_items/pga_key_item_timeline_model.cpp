/*
 * Keeps the key items of a held document as list rows and places their tiles for the current
 * width. A new document reloads items, times, texts and summary before placing, while a new width
 * only places again. The row count follows the placement and not the items, so the list can be
 * empty while the title still counts items. Track width and markers are not stored but computed on
 * each read.
 */
#include "presentation/screens/pga_detail/key_items/pga_key_item_timeline_model.h"

#include "presentation/screens/pga_detail/key_items/pga_key_item_timeline_rules.h"

#include <cmath>

namespace quorvalis {

PgaKeyItemTimelineModel::PgaKeyItemTimelineModel(QObject *parent) : QAbstractListModel(parent)
{ }

void PgaKeyItemTimelineModel::setDocument(const PgaV3Document &document)
{
    if (document == m_document)
        return;
    m_document = document;
    m_items.clear();
    // With no model the duration stays 0, for which the placement is empty and no rows show.
    m_duration = 0;
    if (m_document.model) {
        // Already in time order, equal times in the document's order.
        m_items = PgaV3DataAdapter::keyItems(m_document.model->key_items_timing);
        m_duration = m_document.model->general_match_info.duration_seconds;
    }
    m_times.clear();
    m_timeTexts.clear();
    m_times.reserve(m_items.size());
    m_timeTexts.reserve(m_items.size());
    for (const PgaV3KeyItem &item : m_items) {
        m_times.push_back(item.time);
        m_timeTexts.push_back(PgaKeyItemTimelineRules::_fmt(item.time));
    }
    m_summary = PgaKeyItemTimelineRules::_summary(m_items);
    // Forces a reset because names and times may differ even where the new tiles land on the old
    // positions.
    place(true);
    Q_EMIT documentChanged();
}

void PgaKeyItemTimelineModel::setAvailableWidth(qreal width)
{
    // NaN never equals itself, so without this the comparison below would treat each repeated NaN
    // as a change.
    if (!std::isfinite(width))
        width = 0;
    if (width == m_availableWidth)
        return;
    m_availableWidth = width;
    Q_EMIT availableWidthChanged();
    place(false);
}

void PgaKeyItemTimelineModel::place(bool reset)
{
    std::vector<double> x = PgaKeyItemTimelineRules::placement(m_times, m_duration, m_availableWidth);
    if (!reset && x == m_x)
        return;
    // Same rows at other places move in place; rows that come or go rebuild.
    if (reset || x.size() != m_x.size()) {
        // A placement holds one position per item or none, so without a forced reset the sizes
        // differ only when the timeline appears or disappears.
        beginResetModel();
        m_x = std::move(x);
        endResetModel();
    } else {
        m_x = std::move(x);
        // Both lists have the same size here and yet differ, so there is at least one row and the
        // last index is valid.
        Q_EMIT dataChanged(index(0), index(int(m_x.size()) - 1), { TileXRole });
    }
    Q_EMIT placementChanged();
}

QString PgaKeyItemTimelineModel::title() const
{
    return QStringLiteral("KEY ITEMS · ") + QString::number(m_items.size());
}

QString PgaKeyItemTimelineModel::durationText() const
{
    return PgaKeyItemTimelineRules::_fmt(m_duration);
}

qreal PgaKeyItemTimelineModel::trackWidth() const
{
    return PgaKeyItemTimelineRules::trackWidth(m_duration, m_availableWidth);
}

QVariantList PgaKeyItemTimelineModel::markers() const
{
    QVariantList centres;
    for (const double x : PgaKeyItemTimelineRules::markers(m_duration, m_availableWidth))
        centres.append(x);
    return centres;
}

int PgaKeyItemTimelineModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_x.size());
}

QVariant PgaKeyItemTimelineModel::data(const QModelIndex &index, int role) const
{
    // The row is checked against the row count, which is the size of the positions. Items and time
    // texts run parallel to a filled placement, so a row that passes can index all three.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const auto row = std::size_t(index.row());
    const PgaV3KeyItem &item = m_items[row];
    switch (role) {
    case NameRole:
        return item.name;
    case TimeSecondsRole:
        return item.time;
    case ItemIdRole:
        return item.id;
    case CountRole:
        return item.count;
    case TileXRole:
        return m_x[row];
    case TimeTextRole:
        return m_timeTexts[row];
    default:
        return {};
    }
}

QHash<int, QByteArray> PgaKeyItemTimelineModel::roleNames() const
{
    return { { NameRole, "name" }, { TimeSecondsRole, "timeSeconds" }, { ItemIdRole, "itemId" }, { CountRole, "count" },
        { TileXRole, "tileX" }, { TimeTextRole, "timeText" } };
}

} // namespace quorvalis
