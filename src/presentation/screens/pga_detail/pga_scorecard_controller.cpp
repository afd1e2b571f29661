/*
 * Keeps the scorecard's view data in step with the provider. A new match id or a provider
 * notification leads to reread(), which looks up the held document, rebuilds the cards,
 * descriptions and entrance key from nothing, and emits changed once at the end. The helpers above
 * the class flatten card structs into the maps QML reads.
 */
#include "presentation/screens/pga_detail/pga_scorecard_controller.h"

#include "presentation/providers/pga_detail_provider.h"
#include "presentation/screens/pga_detail/pga_scorecard_sections.h"

#include <QVariantMap>

namespace quorvalis {

namespace {

PgaScorecardController::Collaborators &installed()
{
    static PgaScorecardController::Collaborators collaborators;
    return collaborators;
}

// The card's tone is resolved to two colours here, one for the bar fill and one for the delta
// text, so QML receives colours and not the tone.
QVariantMap statCardMap(const ScStatCardData &card)
{
    return {
        { QStringLiteral("label"), card.label },
        { QStringLiteral("valueText"), card.valueText },
        { QStringLiteral("benchmarkText"), card.benchmarkText },
        { QStringLiteral("fill"), card.fill },
        { QStringLiteral("fillColor"), scToneFillColor(card.tone) },
        { QStringLiteral("deltaText"), card.deltaText },
        { QStringLiteral("deltaColor"), scToneDeltaColor(card.tone) },
        { QStringLiteral("tooltip"), card.tooltip },
        { QStringLiteral("caption"), card.caption },
    };
}

QVariantMap cardMap(const ScCardData &card)
{
    QVariantList rows;
    for (const ScKvData &row : card.rows)
        rows.append(scKvMap(row));
    QVariantList levels;
    for (const auto &[level, time] : card.levels)
        levels.append(QVariantMap { { QStringLiteral("level"), level }, { QStringLiteral("time"), time } });
    return { { QStringLiteral("title"), card.title }, { QStringLiteral("rows"), rows },
        { QStringLiteral("levels"), levels } };
}

} // namespace

PgaScorecardController::PgaScorecardController(QObject *parent) : PgaScorecardController(installed(), parent)
{ }

PgaScorecardController::PgaScorecardController(Collaborators collaborators, QObject *parent)
    : QObject(parent), m_collaborators(std::move(collaborators))
{
    // Without a provider nothing is connected, and reread() then leaves the scorecard empty.
    if (m_collaborators.provider)
        connect(m_collaborators.provider, &PGADetailProvider::changed, this, &PgaScorecardController::reread);
}

void PgaScorecardController::installCollaborators(Collaborators collaborators)
{
    installed() = std::move(collaborators);
}

void PgaScorecardController::setMatchId(const QString &matchId)
{
    if (matchId == m_matchId)
        return;
    m_matchId = matchId;
    // Emitted before the reread, so a listener to matchIdChanged still sees the previous match's
    // cards until changed follows.
    Q_EMIT matchIdChanged();
    reread();
}

void PgaScorecardController::reread()
{
    // The local shared pointer keeps the model alive while the cards are built from it, whatever
    // the provider does with its own copy.
    const std::shared_ptr<const PGADetailsModel> document = m_collaborators.provider && !m_matchId.isEmpty()
        ? m_collaborators.provider->getPGAForMatch(m_matchId)
        : nullptr;
    // A held "pending" or "failed" answer has nothing to grade.
    m_hasDocument = document && !document->isPendingOrFailed();
    m_document.model = m_hasDocument ? document : nullptr;
    // Cleared before the document check, so switching to a match without a usable document leaves
    // none of the old cards behind.
    m_overviewCards.clear();
    m_generalCards.clear();
    m_overviewDescription.clear();
    m_generalDescription.clear();
    m_entranceKey.clear();
    if (m_hasDocument) {
        const ScOverviewSection overview = PgaScorecardSections::overview(*document);
        for (const ScStatCardData &card : overview.cards)
            m_overviewCards.append(statCardMap(card));
        m_overviewDescription = overview.description;
        const ScGeneralStatsSection general = PgaScorecardSections::generalStats(*document);
        for (const ScCardData &card : general.cards)
            m_generalCards.append(cardMap(card));
        m_generalDescription = general.description;
        // Uses the id inside the document and not the requested text; for match_id 42 the key is
        // "pga.scorecard.42". It stays empty without a document.
        m_entranceKey = QStringLiteral("pga.scorecard.") + QString::number(document->general_match_info.match_id);
    }
    // Emitted after each reread, even when the values come out the same, so listeners should not
    // take it as proof of a difference.
    Q_EMIT changed();
}

} // namespace quorvalis
