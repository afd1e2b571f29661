#pragma once

// What the all-stats view shows beside its wheel, as plain values: the rail
// groups and their chips' tones, the focus dock's texts, the share bar's
// segments and the tick strip. QML only lays these out.

#include "presentation/screens/performance/role_insights/payload/ri_rubrics.h"
#include "presentation/screens/performance/role_insights/records/ri_records.h"
#include "presentation/screens/performance/skin/perf_skin.h"

#include <QColor>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace quorvalis::RiAllStats {

// The colour of a chip's verdict bar.
QColor railToneOf(const RiStat &stat);
PerfTone verdictTone(const RiStat &stat);

// The categories at least one stat belongs to, in declared order whatever
// the stats' order.
std::vector<RiCategory> presentCategories(const RiStatVector &stats);
// Indices of the category's stats, in stats order.
std::vector<int> statsIn(const RiStatVector &stats, RiCategory category);
// The first stat whose key is the hovered key, else the pinned key; -1 when
// there is no such key or no such stat. A hovered key that matches nothing
// hides the pin.
int focusIndex(const RiStatVector &stats, const QString &hoveredKey, const QString &pinnedKey);

// The shortest text that reads back as the score, always with a decimal
// point ("7.2", "10.0"); anything not finite reads "0.0".
QString scoreText(double score);

struct Share
{
    QString percent;
    QString word;
};
Share share(qint64 percent, const QString &word);

// The tooltip of the grading mark: a heading over the stat's note.
struct GradeInfo
{
    QString heading;
    QString note;
};
GradeInfo gradeInfo(const QString &note);

struct StatDetail
{
    QString tag;
    PerfTone tone = PerfTone::neutral;
    QString category;
    QString score;
    QString title;
    std::optional<GradeInfo> grading;
    QString description;
    // Shares and ticks show only for a stat with data.
    bool hasData = false;
    std::array<Share, 3> shares;
};
StatDetail statDetail(const RiStat &stat, const std::optional<RiRubric> &rubric);

struct RoleSummary
{
    QString eyebrow;
    QString title;
    qint64 count = 0;
    QString countWord;
    QString body;
};
RoleSummary roleSummary(const RiStatVector &stats, const QString &roleLabel);

struct ShareSegment
{
    double fraction = 0.0;
    QColor color;

    friend bool operator==(const ShareSegment &, const ShareSegment &) = default;
};
// Good, neutral and bad shares side by side, a zero share left out; each
// share counts at most 100 and at least 0.
std::vector<ShareSegment> shareBar(const RiStat &stat);

struct TickPart
{
    QString text;
    bool number = false;

    friend bool operator==(const TickPart &, const TickPart &) = default;
};
struct TickStrip
{
    std::vector<QColor> ticks;
    std::vector<TickPart> line;
};
QColor tickColor(RiTag tag);
TickStrip tickStrip(const RiStat &stat);

} // namespace quorvalis::RiAllStats
