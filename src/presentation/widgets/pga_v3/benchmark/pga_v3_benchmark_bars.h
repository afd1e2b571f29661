#pragma once

// The score panel and its benchmark bars as plain view data: which stats get
// a bar, in which order, and every text and fill a bar shows. Pure; the QML
// views only lay them out.

#include "presentation/widgets/pga_v3/pga_v3_data_adapter.h"

#include <QString>
#include <QVariantMap>

#include <vector>

namespace quorvalis {

struct PgaV3BenchmarkBarView
{
    QString label;
    double you = 0.0;
    double bench = 0.0;
    PgaV3Tone tone = PgaV3Tone::flat;
    bool isPercent = false;
    bool higherIsBetter = true;
    // "12,345" or "65.2%".
    QString valueText;
    // "vs 11,000".
    QString benchCaption;
    // "+1,345", "-0.4%", "0%".
    QString deltaText;
    // Of the track: 0.5 ends at the centre mark.
    double fill = 0.0;
    // The four lines of the hover tooltip.
    QString tooltip;

    bool operator==(const PgaV3BenchmarkBarView &) const = default;
    QVariantMap toVariant() const;
};

struct PgaV3BenchmarkPanelView
{
    // Two decimals: "7.26", "0.00".
    QString scoreText;
    // Trimmed; empty shows no info box.
    QString scoreLogic;
    std::vector<PgaV3BenchmarkBarView> bars;

    bool operator==(const PgaV3BenchmarkPanelView &) const = default;
};

class PgaV3BenchmarkBars
{
public:
    PgaV3BenchmarkBars() = delete;

    // Net worth, XPM, kill participation, death participation, last hits:
    // the first row of each that is there, the others closing up.
    static std::vector<PgaV3SessionRow> _benchBars(const std::vector<PgaV3SessionRow> &sessionRows);
    static PgaV3BenchmarkBarView barFor(const PgaV3SessionRow &row);
    static PgaV3BenchmarkPanelView panelFor(const PGADetailsModel &document);

    // A bar's value: one decimal and "%" for a percentage, else whole and
    // grouped.
    static QString _fmt(double value, bool isPercent);
    // A bar's signed difference, "%" after it for a percentage (also after
    // "0" and "—").
    static QString _fmtSigned(double difference, bool isPercent);
    static QString scoreText(double score);
};

} // namespace quorvalis
