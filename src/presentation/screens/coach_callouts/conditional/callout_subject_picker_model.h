#pragma once

// The subject picker's list: the catalog's facts and items matching the
// search, grouped as the picker shows them ("Items", "Hero", "Player",
// "Map", "Other"), each group with its options in catalog order.

#include "data/models/callout_rules_state.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

class CalloutSubjectPickerModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the conditional rule editor")
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(QVariantList groups READ groups NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)

public:
    static inline const QString kNoMatchesText = QStringLiteral("No matches. Try another name.");

    struct Option
    {
        // "fact" or "item".
        QString kind;
        QString key;
        QString label;
        bool operator==(const Option &) const = default;
    };
    struct Group
    {
        QString name;
        QList<Option> options;
        bool operator==(const Group &) const = default;
    };

    explicit CalloutSubjectPickerModel(FactCatalog catalog, QObject *parent = nullptr);

    static QList<Group> groupsFor(const FactCatalog &catalog, const QString &query);

    QString query() const { return m_query; }
    void setQuery(const QString &query);
    // Per group: {"name", "title" (upper-cased), "count", "open" (its
    // starting state), "key" (changes when the search turns on or off, so
    // the view makes the group afresh), "options": [{"kind", "key",
    // "label"}]}.
    QVariantList groups() const;
    bool empty() const { return m_groups.isEmpty(); }

Q_SIGNALS:
    void changed();

private:
    FactCatalog m_catalog;
    QString m_query;
    QList<Group> m_groups;
};

} // namespace quorvalis
