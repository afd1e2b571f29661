/*
 * Turns the phase takes of the held document into maps that QML can read. Setting a document
 * stores and signals it, then has the rules compute its takes and keeps those only when they
 * differ, so a new document can arrive without the list changing. Reading the list builds fresh
 * maps from the kept takes on each call.
 */
#include "presentation/screens/pga_detail/phase_takes/pga_debrief_phase_takes.h"

namespace quorvalis {

namespace {

QVariant rowOf(const std::optional<PgaPhaseProofRow> &row)
{
    // QML reads this as null; an empty QVariant would reach it as undefined.
    if (!row)
        return QVariant::fromValue(nullptr);
    return QVariantMap { { QStringLiteral("label"), row->label }, { QStringLiteral("value"), row->value } };
}

QVariantList insightsOf(const std::vector<PgaPhaseInsightRow> &rows)
{
    QVariantList out;
    out.reserve(qsizetype(rows.size()));
    for (const PgaPhaseInsightRow &row : rows) {
        out.append(QVariantMap { { QStringLiteral("good"), row.good }, { QStringLiteral("empty"), row.empty },
            { QStringLiteral("label"), row.label }, { QStringLiteral("text"), row.text } });
    }
    return out;
}

} // namespace

PgaDebriefPhaseTakes::PgaDebriefPhaseTakes(QObject *parent) : QObject(parent)
{ }

void PgaDebriefPhaseTakes::setDocument(const PgaV3Document &document)
{
    if (document == m_document)
        return;
    m_document = document;
    // Sent before the takes are rebuilt, so a directly connected handler that reads them here
    // still gets the former list.
    Q_EMIT documentChanged();
    // A document without a model gives an empty list, which also clears the takes of the document
    // before it.
    std::vector<PgaPhaseTakeView> takes
        = document.model ? PgaPhaseTakeRules::takesOf(*document.model) : std::vector<PgaPhaseTakeView> {};
    if (takes == m_takes)
        return;
    m_takes = std::move(takes);
    Q_EMIT takesChanged();
}

QVariantList PgaDebriefPhaseTakes::takes() const
{
    QVariantList out;
    out.reserve(qsizetype(m_takes.size()));
    for (const PgaPhaseTakeView &take : m_takes)
        out.append(entryOf(take));
    return out;
}

QVariantMap PgaDebriefPhaseTakes::entryOf(const PgaPhaseTakeView &take)
{
    // The keys are the names the QML side reads, so renaming one here means renaming it there.
    return {
        { QStringLiteral("index"), take.index },
        { QStringLiteral("id"), take.id },
        { QStringLiteral("kicker"), take.kicker },
        { QStringLiteral("rangeLabel"), take.rangeLabel },
        { QStringLiteral("verdictLabel"), take.verdictLabel },
        { QStringLiteral("verdictColour"), take.verdictColour },
        { QStringLiteral("headline"), take.headline },
        { QStringLiteral("didWell"), take.didWell },
        { QStringLiteral("toFix"), take.toFix },
        { QStringLiteral("insights"), insightsOf(take.insights) },
        { QStringLiteral("revealId"), take.revealId },
        { QStringLiteral("proofKicker"), take.proofKicker },
        { QStringLiteral("score"), take.score },
        { QStringLiteral("strength"), rowOf(take.proof.strength) },
        { QStringLiteral("concern"), rowOf(take.proof.concern) },
        { QStringLiteral("scoreLogic"), take.scoreLogic },
        { QStringLiteral("isFirst"), take.isFirst },
        { QStringLiteral("isLast"), take.isLast },
        { QStringLiteral("mirrored"), take.mirrored },
    };
}

} // namespace quorvalis
