/*
 * Turns a held match document into plain values that QML can bind to: benchmark bars with a score
 * in one model, sparkline cards in the other. Setters compare first, then store the input and
 * rebuild the whole list at once, so the getters only hand out finished members. The economy cards
 * depend on both the document and the bench label, so either setter ends in the same rebuild. A
 * document without a model leaves both lists empty.
 */
#include "presentation/screens/pga_detail/debrief_hero/pga_debrief_bench_models.h"

namespace quorvalis {

void PgaDebriefHeroRightModel::setDocument(const PgaV3Document &document)
{
    if (document == m_document)
        return;
    m_document = document;
    m_view = document.model ? PgaV3BenchmarkBars::panelFor(*document.model)
                            : PgaV3BenchmarkPanelView { QStringLiteral("0.00"), {}, {} };
    m_bars.clear();
    for (const PgaV3BenchmarkBarView &bar : m_view.bars)
        m_bars << bar.toVariant();
    // Emitted only once the view and the bars are both replaced, so a handler of either signal
    // reads values of the new document.
    Q_EMIT documentChanged();
    Q_EMIT viewChanged();
}

QVariantMap PgaDebriefEconomyCard::toVariant() const
{
    return { { QStringLiteral("label"), label }, { QStringLiteral("series"), QVariant::fromValue(data) },
        { QStringLiteral("benchLabel"), benchLabel }, { QStringLiteral("durationLabel"), durationLabel },
        { QStringLiteral("valueText"), summary.valueText }, { QStringLiteral("deltaText"), summary.deltaText },
        { QStringLiteral("tone"), int(summary.tone) } };
}

std::vector<PgaDebriefEconomyCard> PgaDebriefEconomyModel::cardsOf(
    const PGADetailsModel &document, const QString &benchLabel)
{
    const GraphInfo &graphs = document.graph_info;
    struct Source
    {
        const char16_t *label;
        const std::vector<qint64> &series;
        const std::vector<std::optional<qint64>> &benchmark;
    };
    // The table refers to the document's vectors instead of copying them, so it is usable only
    // while the caller's document lives.
    const Source sources[] = { { u"NET WORTH", graphs.net_worth, graphs.benchmark_net_worth },
        { u"EXPERIENCE", graphs.xp, graphs.benchmark_xp }, { u"TOTAL GOLD", graphs.gold, graphs.benchmark_gold } };
    std::vector<PgaDebriefEconomyCard> cards;
    for (const Source &source : sources) {
        if (source.series.empty())
            continue;
        auto series = std::make_shared<PgaV3SparklineSeries>();
        series->series.assign(source.series.begin(), source.series.end());
        series->benchmark.reserve(source.benchmark.size());
        // A missing benchmark value stays empty instead of becoming 0 or being dropped, which
        // keeps later points at their index: 500, none, 900 becomes 500.0, nullopt, 900.0.
        for (const std::optional<qint64> &v : source.benchmark)
            series->benchmark.push_back(v ? std::optional<double>(double(*v)) : std::nullopt);
        PgaDebriefEconomyCard card;
        card.label = QString::fromUtf16(source.label);
        // The summary has to be taken before the next line moves the shared pointer away and
        // leaves it null.
        card.summary = PgaV3Sparkline::summary(*series);
        card.data.series = std::move(series);
        card.benchLabel = benchLabel.isEmpty() ? QStringLiteral("BENCHMARK") : benchLabel;
        card.durationLabel = document.general_match_info.duration_display;
        cards.push_back(std::move(card));
    }
    return cards;
}

void PgaDebriefEconomyModel::setDocument(const PgaV3Document &document)
{
    if (document == m_document)
        return;
    m_document = document;
    Q_EMIT documentChanged();
    rebuild();
}

void PgaDebriefEconomyModel::setBenchLabel(const QString &label)
{
    if (label == m_benchLabel)
        return;
    m_benchLabel = label;
    Q_EMIT benchLabelChanged();
    rebuild();
}

void PgaDebriefEconomyModel::rebuild()
{
    m_cards.clear();
    if (m_document.model) {
        for (const PgaDebriefEconomyCard &card : cardsOf(*m_document.model, m_benchLabel))
            m_cards << card.toVariant();
    }
    Q_EMIT cardsChanged();
}

} // namespace quorvalis
