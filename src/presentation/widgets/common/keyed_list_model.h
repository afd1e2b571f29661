#pragma once

// A list of rows for a QML Repeater or ListView whose delegates must live as
// long as their row does: each row is a map with a key, and replacing the
// rows keeps the delegates of the rows that stayed. Same keys in the same
// order change only the rows whose values changed; new rows after the old
// ones are inserted; only a list that is something else resets the model.
// (A QVariantList bound as a model recreates every delegate, and with it
// their state and timers, whenever any value in it changes.)

#include <QAbstractListModel>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace quorvalis {

class KeyedListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // The delegates read their row as the role named by `rowRole`.
    explicit KeyedListModel(QString keyName, QByteArray rowRole, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    const QList<QVariantMap> &rows() const { return m_rows; }
    void setRows(QList<QVariantMap> rows);

Q_SIGNALS:
    void countChanged();

private:
    QVariant keyOf(const QVariantMap &row) const { return row.value(m_keyName); }

    QString m_keyName;
    QByteArray m_rowRole;
    QList<QVariantMap> m_rows;
};

} // namespace quorvalis
