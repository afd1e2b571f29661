/*
 * Filters a catalog by a search text and sorts the matches into a fixed row of named groups for
 * QML. The constructor and setQuery() both go through groupsFor() and keep its result in m_groups;
 * groups() then only converts that list into maps. The catalog is not changed after construction,
 * so the query alone decides what is shown.
 */
#include "presentation/screens/coach_callouts/conditional/callout_subject_picker_model.h"

#include "presentation/screens/coach_callouts/logic/callout_vocabulary.h"

#include <QVariantMap>

namespace quorvalis {

namespace {

const QString kItems = QStringLiteral("Items");
const QString kOther = QStringLiteral("Other");

// Only the first letter is raised, so "hero" becomes "Hero" and is found. An empty name skips the
// index access and, like any unknown name, lands in "Other".
QString groupNameOf(const CatalogFact &fact)
{
    QString name = fact.group;
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    static const QStringList known { kItems, QStringLiteral("Hero"), QStringLiteral("Player"), QStringLiteral("Map") };
    return known.contains(name) ? name : kOther;
}

} // namespace

CalloutSubjectPickerModel::CalloutSubjectPickerModel(FactCatalog catalog, QObject *parent)
    : QObject(parent)
    , m_catalog(std::move(catalog))
    , m_groups(groupsFor(m_catalog, QString()))
{
}

QList<CalloutSubjectPickerModel::Group> CalloutSubjectPickerModel::groupsFor(
    const FactCatalog &catalog, const QString &query)
{
    // Every label contains the empty string, so a blank query keeps the whole catalog.
    const QString needle = query.trimmed().toLower();
    QList<Group> groups { { kItems, {} }, { QStringLiteral("Hero"), {} }, { QStringLiteral("Player"), {} },
        { QStringLiteral("Map"), {} }, { kOther, {} } };
    // Items are added by position, so "Items" has to stay first in the list above.
    for (const CatalogItem &item : catalog.items)
        if (item.label.toLower().contains(needle))
            groups[0].options.append({ QStringLiteral("item"), item.key, item.label });
    for (const CatalogFact &fact : catalog.facts) {
        const QString label = pickerLabelForFact(fact);
        if (!label.toLower().contains(needle))
            continue;
        const QString name = groupNameOf(fact);
        for (Group &group : groups)
            if (group.name == name)
                group.options.append({ QStringLiteral("fact"), fact.key, label });
    }
    // Empty groups go last, once position and name are no longer needed for filling. With no match
    // at all the list is empty, which is what empty() reports.
    groups.removeIf([](const Group &group) { return group.options.isEmpty(); });
    return groups;
}

void CalloutSubjectPickerModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    m_groups = groupsFor(m_catalog, m_query);
    Q_EMIT changed();
}

QVariantList CalloutSubjectPickerModel::groups() const
{
    const bool searching = !m_query.trimmed().isEmpty();
    QVariantList out;
    for (const Group &group : m_groups) {
        QVariantList options;
        for (const Option &option : group.options)
            options.append(QVariantMap { { QStringLiteral("kind"), option.kind }, { QStringLiteral("key"), option.key },
                { QStringLiteral("label"), option.label } });
        // The key carries the search state: "grp_Hero_false" becomes "grp_Hero_true" when a search
        // starts, but stays the same while the search text is merely refined.
        out.append(QVariantMap { { QStringLiteral("name"), group.name },
            { QStringLiteral("title"), group.name.toUpper() }, { QStringLiteral("count"), int(group.options.size()) },
            { QStringLiteral("open"), searching },
            { QStringLiteral("key"),
                QStringLiteral("grp_") + group.name + QLatin1Char('_') + (searching ? QStringLiteral("true") : QStringLiteral("false")) },
            { QStringLiteral("options"), options } });
    }
    return out;
}

} // namespace quorvalis
