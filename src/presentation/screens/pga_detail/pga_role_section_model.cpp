/*
 * Adapts the role section to QML: setDocument() builds the section from a new document and
 * flattens each card into a variant map. Without a model the default section stays, which hides
 * the section and clears its texts and cards. documentChanged is emitted before the rebuild and
 * changed after it, so bindings to the derived values must follow changed.
 */
#include "presentation/screens/pga_detail/pga_role_section_model.h"

#include "presentation/screens/pga_detail/pga_role_section.h"

namespace quorvalis {

void PgaRoleSectionModel::setDocument(const PgaV3Document &document)
{
    if (document == m_document)
        return;
    m_document = document;
    Q_EMIT documentChanged();
    m_cards.clear();
    ScRoleSection section;
    if (m_document.model)
        section = PgaRoleSection::build(*m_document.model);
    m_shown = section.shown;
    m_title = section.title;
    m_description = section.description;
    for (const ScRoleCardSpec &spec : section.cards)
        m_cards.append(cardMap(spec));
    Q_EMIT changed();
}

QVariantMap PgaRoleSectionModel::cardMap(const ScRoleCardSpec &spec)
{
    QVariantList items;
    for (const ScRoleCardItem &item : ScRoleCard::items(spec))
        items.append(
            QVariantMap { { QStringLiteral("heading"), item.heading }, { QStringLiteral("row"), scKvMap(item.row) } });
    QVariantMap card {
        { QStringLiteral("title"), spec.title },
        { QStringLiteral("tip"), spec.tip },
        { QStringLiteral("statCount"), spec.statCount() },
        { QStringLiteral("isTile"), spec.isSingleStat() },
        { QStringLiteral("items"), items },
    };
    // A card with one figure also gets a "tile" map. Taking the front row relies on the first
    // block not being empty, which PgaRoleSection ensures by erasing empty blocks.
    if (spec.isSingleStat()) {
        const ScKvData &stat = spec.blocks.front().rows.front();
        card.insert(QStringLiteral("tile"),
            QVariantMap { { QStringLiteral("tip"), ScRoleTile::tip(spec.tip, stat) },
                { QStringLiteral("caption"), ScRoleTile::caption(spec.title, stat) },
                { QStringLiteral("row"), scKvMap(stat) } });
    }
    return card;
}

} // namespace quorvalis
