#pragma once

// The debrief's view data, read from the typed analysis document: the
// benchmarked session stats, the key-item purchases in time order and the AI
// take of each phase that has one. Pure; nothing is kept between calls.

#include "data/models/pga_detailed/pga_details_model.h"
#include "presentation/widgets/pga_v3/pga_v3_format.h"

#include <QString>

#include <vector>

namespace quorvalis {

struct PgaV3SessionRow
{
    QString key;
    QString displayName;
    double raw = 0.0;
    double benchmark = 0.0;
    PgaV3Tone tone = PgaV3Tone::flat;

    bool operator==(const PgaV3SessionRow &) const = default;
};

struct PgaV3KeyItem
{
    // The item's key in the document's key-item map, unchanged.
    QString name;
    qint64 time = 0;
    qint64 id = 0;
    qint64 count = 0;

    bool operator==(const PgaV3KeyItem &) const = default;
};

struct PgaV3PhaseTake
{
    // "0_10_min", "10_30_min" or "30_plus_min".
    QString id;
    QString range;
    QString title;
    AiPhase phase;

    bool operator==(const PgaV3PhaseTake &) const = default;
};

struct PgaV3DebriefData
{
    std::vector<PgaV3SessionRow> sessionRows;
    std::vector<PgaV3KeyItem> keyItems;
    std::vector<PgaV3PhaseTake> phases;

    bool operator==(const PgaV3DebriefData &) const = default;
};

class PgaV3DataAdapter
{
public:
    PgaV3DataAdapter() = delete;

    static PgaV3DebriefData forDetails(const PGADetailsModel &document);
    // The eleven benchmarked stats in their fixed order.
    static std::vector<PgaV3SessionRow> sessionRows(const SessionScreen &screen);
    // Nothing for a key that is not one of the eleven.
    static const BenchmarkStat *_statForKey(const SessionScreen &screen, const QString &key);
    // Earliest first; equal times keep the document's order.
    static std::vector<PgaV3KeyItem> keyItems(const pga::OrderedMap<KeyItem> &timing);
    // Laning, mid game, late game; an absent phase leaves no gap.
    static std::vector<PgaV3PhaseTake> phaseAi(const AiPhaseAnalysisModel &analysis);
};

} // namespace quorvalis
