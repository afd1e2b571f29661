#pragma once

// A role's phase-wise breakdown as plain data: three panels, each a column of
// blocks, every text, number, tone and colour role decided here so that the
// QML only lays it out. The role views build a PhaseViewSpec from the typed
// phase records; PhaseViewSpec::toVariant hands it to the renderer.
//
// A block is a kind and its properties. Containers ("gap", "row2Hero",
// "row2Even", "subBlock") hold their cells in `children`; a sub-block's
// children are its body, then its legend when it has one. Cells of a row are
// sub-blocks or leaves; a sub-block's body and legend are leaves. A leaf's
// kind is "<family>.<name>" for the blocks one role view owns (family
// "carry", "mid", "offlane", "support") and a bare name for the shared ones
// (family "card" for the verdict, KDA, fight and chip cards, "graphic" for the
// vision bar, rings, difference bar and buyback timeline).

#include "data/models/pga_detailed/pga_details_model.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

namespace quorvalis {

// The order is the index code compares: above 1 bad, above 0 neutral.
enum class PhaseTone { up, flat, down };
enum class PhaseChipVariant { good, bad, flat, muted };
enum class VisionKind { observer, sentry, dewarded };
enum class BuybackDeathState { ready, exposed, used };

// The colour roles a block may name; the renderer maps each to the theme's
// colour (PhasePalette).
enum class PhaseColor {
    good,
    bad,
    accent,
    primary,
    body,
    muted,
    outline,
    hairline,
    cardFill,
    deepBackground,
    inkOnAccent,
};

QString phaseColorName(PhaseColor color);
QString phaseToneName(PhaseTone tone);
QString phaseChipVariantName(PhaseChipVariant variant);
QString visionKindName(VisionKind kind);
QString visionKindLabel(VisionKind kind);
QString buybackDeathStateName(BuybackDeathState state);

struct PhaseBlock
{
    QString kind;
    // A stable name tests and probes find the drawn block by ("carry-nw-gap");
    // empty when the block needs none.
    QString key;
    QVariantMap props;
    QList<PhaseBlock> children;

    // The property, or an invalid variant.
    QVariant prop(const QString &name) const { return props.value(name); }
    QString text(const QString &name) const { return props.value(name).toString(); }

    // {"kind", "family", "key", "children": [...], ...props}.
    QVariantMap toVariant() const;
};

struct PhasePanel
{
    QString kicker;
    QString title;
    // A phase without data: only the kicker and `emptyLine`.
    bool empty = false;
    QString emptyLine;
    QList<PhaseBlock> children;

    QVariantMap toVariant() const;
};

struct PhaseViewSpec
{
    // One of normalizeRole's five keys.
    QString role;
    QList<PhasePanel> panels;

    QVariantList toVariant() const;
};

namespace PhaseFrame {

inline constexpr auto kLaningKicker = "PHASE 1 \u00B7 0\u201310 MIN";
inline constexpr auto kMidKicker = "PHASE 2 \u00B7 10\u201330 MIN";
inline constexpr auto kLateKicker = "PHASE 3 \u00B7 30+ MIN";

// The family of a kind: its prefix before ".", else "card" or "graphic".
QString familyOf(const QString &kind);

PhaseBlock gap(double height);
PhaseBlock row2Hero(PhaseBlock left, PhaseBlock right);
PhaseBlock row2Even(PhaseBlock left, PhaseBlock right);
// `legend` is a "buybackLegend" leaf, or none.
PhaseBlock subBlock(const QString &title, PhaseBlock body, std::optional<PhaseBlock> legend = std::nullopt);

PhasePanel shell(const QString &kicker, const QString &title, QList<PhaseBlock> children);
// "Mid game" reads "Mid game · Match ended before this phase".
PhasePanel empty(const QString &kicker, const QString &shortTitle);

// The skeleton every role view follows: a phase whose data is not marked
// empty and whose stats are of `Stats`'s class gets the role's panel, any
// other its empty panel. The late panel also gets the match duration in whole
// seconds (0 when absent).
template<class Stats>
PhaseViewSpec build(const PGADetailsModel &document, const QString &role,
    const std::function<PhasePanel(const Stats &)> &laning, const std::function<PhasePanel(const Stats &)> &mid,
    const std::function<PhasePanel(const Stats &, qint64 durationSeconds)> &late)
{
    const auto statsOf = [](const PhaseData &phase) -> const Stats * {
        if (phase.empty || !phase.stats)
            return nullptr;
        return std::get_if<Stats>(&*phase.stats);
    };
    const PhaseWiseStatsModel &phases = document.phase_wise_stats;
    PhaseViewSpec spec;
    spec.role = role;
    if (const Stats *stats = statsOf(phases.laning))
        spec.panels.append(laning(*stats));
    else
        spec.panels.append(empty(QString::fromUtf8(kLaningKicker), QStringLiteral("Laning")));
    if (const Stats *stats = statsOf(phases.mid_game))
        spec.panels.append(mid(*stats));
    else
        spec.panels.append(empty(QString::fromUtf8(kMidKicker), QStringLiteral("Mid game")));
    if (const Stats *stats = statsOf(phases.late_game))
        spec.panels.append(late(*stats, document.general_match_info.duration_seconds));
    else
        spec.panels.append(empty(QString::fromUtf8(kLateKicker), QStringLiteral("Late game")));
    return spec;
}

} // namespace PhaseFrame

} // namespace quorvalis
