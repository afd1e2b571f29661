/*
 * Turns session rows into ready-to-show bar data and keeps no state between calls. panelFor() gets
 * the document's rows from the adapter, _benchBars() selects and orders those that earn a bar, and
 * barFor() works out the texts and the fill of each. Number formatting is left to PgaV3Format and
 * formatFixed; the code here chooses the decimals and adds the percent sign.
 */
#include "presentation/widgets/pga_v3/benchmark/pga_v3_benchmark_bars.h"

#include "core/utils/number_text.h"

#include <array>
#include <cmath>

namespace quorvalis {

namespace {

// This order is the order of the bars. Keys are compared exactly with a row's key, so a stat not
// listed here gets no bar.
constexpr std::array<QStringView, 5> kBarKeys
    = { u"net_worth", u"xpm", u"kill_participation", u"death_participation", u"last_hits" };

} // namespace

QVariantMap PgaV3BenchmarkBarView::toVariant() const
{
    // The raw numbers and the two flags stay behind, as the texts and the fill already reflect
    // them. The tone crosses as a plain int.
    return { { QStringLiteral("label"), label }, { QStringLiteral("valueText"), valueText },
        { QStringLiteral("benchCaption"), benchCaption }, { QStringLiteral("deltaText"), deltaText },
        { QStringLiteral("tone"), int(tone) }, { QStringLiteral("fill"), fill },
        { QStringLiteral("tooltip"), tooltip } };
}

std::vector<PgaV3SessionRow> PgaV3BenchmarkBars::_benchBars(const std::vector<PgaV3SessionRow> &sessionRows)
{
    std::vector<PgaV3SessionRow> rows;
    for (QStringView key : kBarKeys) {
        for (const PgaV3SessionRow &row : sessionRows) {
            if (row.key == key) {
                rows.push_back(row);
                // Stopping at the first match gives a repeated key one bar. Rows in the order
                // last_hits, xpm, xpm come out as the first xpm, then last_hits.
                break;
            }
        }
    }
    return rows;
}

QString PgaV3BenchmarkBars::_fmt(double value, bool isPercent)
{
    const QString text = PgaV3Format::fmtNum(value, isPercent ? 1 : 0, true);
    return isPercent ? text + u'%' : text;
}

QString PgaV3BenchmarkBars::_fmtSigned(double difference, bool isPercent)
{
    const QString text = PgaV3Format::fmtDelta(difference, isPercent ? 1 : 0, true);
    return isPercent ? text + u'%' : text;
}

QString PgaV3BenchmarkBars::scoreText(double score)
{
    // NaN and infinity show as 0.00.
    return formatFixed(std::isfinite(score) ? score : 0.0, 2);
}

PgaV3BenchmarkBarView PgaV3BenchmarkBars::barFor(const PgaV3SessionRow &row)
{
    PgaV3BenchmarkBarView bar;
    bar.label = row.displayName;
    bar.you = row.raw;
    bar.bench = row.benchmark;
    bar.tone = row.tone;
    // The key decides the format: both participation stats get one decimal and a percent sign, the
    // other three bars whole numbers.
    bar.isPercent = row.key.contains(u"participation");
    bar.higherIsBetter = PgaV3Format::higherIsBetter(row.key);
    bar.valueText = _fmt(row.raw, bar.isPercent);
    bar.benchCaption = QStringLiteral("vs ") + _fmt(row.benchmark, bar.isPercent);
    // Always own value minus benchmark: 12345 against 11000 gives 1345. The better direction does
    // not turn the sign; it goes into the fill below.
    bar.deltaText = _fmtSigned(row.raw - row.benchmark, bar.isPercent);
    bar.fill = PgaV3Format::benchFill(row.raw, row.benchmark, bar.higherIsBetter);
    bar.tooltip = row.displayName.toUpper() + u'\n' + QStringLiteral("You: ") + bar.valueText + u'\n'
        + QStringLiteral("Benchmark: ") + _fmt(row.benchmark, bar.isPercent) + u'\n' + QStringLiteral("Δ: ")
        + bar.deltaText;
    return bar;
}

PgaV3BenchmarkPanelView PgaV3BenchmarkBars::panelFor(const PGADetailsModel &document)
{
    PgaV3BenchmarkPanelView panel;
    panel.scoreText = scoreText(document.hero_specific_info.quorvalis_score);
    panel.scoreLogic = document.ai_phase_analysis.score_logic.trimmed();
    for (const PgaV3SessionRow &row : _benchBars(PgaV3DataAdapter::sessionRows(document.session_screen)))
        panel.bars.push_back(barFor(row));
    return panel;
}

} // namespace quorvalis
