#include "presentation/screens/pga_detail/phase_views/support/support_phase_parts.h"

#include "core/utils/number_text.h"
#include "presentation/screens/pga_detail/phase_takes/pga_phase_take_rules.h"
#include "presentation/widgets/pga_v3/pga_v3_format.h"

namespace quorvalis::SupportPhaseParts {

LaneVerdict laneVerdict(const std::optional<QString> &laneResult)
{
    if (!laneResult || laneResult->isEmpty())
        return { kMissingFigure.toString(), PhaseTone::flat };
    const QString lower = laneResult->toLower();
    const PhaseTone tone = lower == u"won" ? PhaseTone::up : lower == u"lost" ? PhaseTone::down : PhaseTone::flat;
    // The verdict is one display word; a reply's megabyte of text is cut as
    // the takes' texts are, so it cannot hold the window while it is laid out.
    return { PgaPhaseTakeRules::shownText(lower.toUpper(), PgaPhaseTakeRules::kStatValueLimit), tone };
}

std::optional<QString> timesDetail(const std::vector<Json> &times)
{
    if (times.empty())
        return std::nullopt;
    QStringList shown;
    shown.reserve(qsizetype(times.size()));
    for (const Json &time : times)
        shown.append(PgaV3Format::fmtTime(time.is_number() ? std::optional(time.get<double>()) : std::nullopt));
    return shown.join(QStringLiteral(" \u00B7 "));
}

qint64 lateAxisEnd(qint64 durationSeconds)
{
    return durationSeconds >= 1 ? durationSeconds : 3600;
}

} // namespace quorvalis::SupportPhaseParts
