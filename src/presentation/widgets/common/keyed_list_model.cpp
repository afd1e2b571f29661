/*
 * Holds the rows and reports a new list to the views by the narrowest change that describes it.
 * setRows compares the keys of the rows both lists have, and that result with the two lengths
 * selects either a reset or in-place updates followed by an append.
 */
#include "presentation/widgets/common/keyed_list_model.h"

namespace quorvalis {

KeyedListModel::KeyedListModel(QString keyName, QByteArray rowRole, QObject *parent)
    : QAbstractListModel(parent), m_keyName(std::move(keyName)), m_rowRole(std::move(rowRole))
{ }

int KeyedListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant KeyedListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || role != Qt::UserRole)
        return {};
    return m_rows.at(index.row());
}

QHash<int, QByteArray> KeyedListModel::roleNames() const
{
    return { { Qt::UserRole, m_rowRole } };
}

void KeyedListModel::setRows(QList<QVariantMap> rows)
{
    const qsizetype kept = std::min(m_rows.size(), rows.size());
    bool sameKeys = true;
    for (qsizetype i = 0; i < kept && sameKeys; ++i)
        sameKeys = keyOf(m_rows.at(i)) == keyOf(rows.at(i));
    // Rows dropped, or other keys: nothing to keep.
    if (!sameKeys || rows.size() < m_rows.size()) {
        // Taken before the move, while both sizes are still known. Keys a, b turning into b, a
        // reset the model but leave the count alone.
        const bool counted = rows.size() != m_rows.size();
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        if (counted)
            Q_EMIT countChanged();
        return;
    }
    for (qsizetype i = 0; i < kept; ++i) {
        if (m_rows.at(i) == rows.at(i))
            continue;
        m_rows[i] = rows.at(i);
        const QModelIndex changed = index(int(i));
        Q_EMIT dataChanged(changed, changed, { Qt::UserRole });
    }
    // Going from two rows to four inserts rows 2 to 3. Filling an empty model also comes through
    // here, with kept at 0, and so causes no reset.
    if (rows.size() > kept) {
        beginInsertRows({}, int(kept), int(rows.size() - 1));
        m_rows.append(rows.mid(kept));
        endInsertRows();
        Q_EMIT countChanged();
    }
}

} // namespace quorvalis
