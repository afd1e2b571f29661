#pragma once

// The scorecard's overview and general-stats sections read from the analysis
// document: which stats show as cards, their labels, tips and captions, the
// graded rows of the universal metrics and the level timings. Pure; the view
// only draws what these give.

#include "data/models/pga_detailed/pga_details_model.h"
#include "presentation/widgets/pga_v3/sc_atoms.h"

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace quorvalis {

using ScLevelTiming = std::pair<QString, QString>;

struct ScCardData
{
    QString title;
    std::vector<ScKvData> rows;
    // After the rows, under a "Level Timing" sub-heading when not empty.
    std::vector<ScLevelTiming> levels;

    bool operator==(const ScCardData &) const = default;
};

struct ScOverviewSection
{
    QString description;
    std::vector<ScStatCardData> cards;
};

struct ScGeneralStatsSection
{
    QString description;
    std::vector<ScCardData> cards;
};

class PgaScorecardSections
{
public:
    PgaScorecardSections() = delete;

    // Denies, kills, deaths and assists; the supports also their wards.
    static QStringList overviewKeysFor(const QString &normalizedRole);
    // Raw 0 and benchmark 0 for a key the overview does not know.
    static BenchmarkStat _statForKey(const SessionScreen &screen, const QString &key);
    static ScOverviewSection overview(const PGADetailsModel &document);
    static ScGeneralStatsSection generalStats(const PGADetailsModel &document);

    // The "tool_tip" text at the end of the path through nested maps; none
    // as soon as a step is not a map holding the next key.
    static std::optional<QString> tipFromMeta(const Json &meta, std::initializer_list<const char *> path);
    // Ascending by the level read as an integer; one that does not read as
    // 0.
    static std::vector<ScLevelTiming> levelTimings(const pga::OrderedMap<QString> &progress);
};

} // namespace quorvalis
