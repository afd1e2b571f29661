/*
 * Turns panels and blocks into the nested maps and lists the renderer reads, and builds the frame
 * pieces the role views share. Conversion runs top down: a spec converts its panels, a panel its
 * blocks, and a block its own children by recursion. Enum values become strings through one switch
 * per enum. The PhaseFrame functions fill PhaseBlock and PhasePanel by position, so their
 * initialisers depend on the member order of those structs.
 */
#include "presentation/screens/pga_detail/phase_views/phase_view_spec.h"

#include <algorithm>
#include <cmath>

namespace quorvalis {

QString phaseColorName(PhaseColor color)
{
    switch (color) {
    case PhaseColor::good:
        return QStringLiteral("good");
    case PhaseColor::bad:
        return QStringLiteral("bad");
    case PhaseColor::accent:
        return QStringLiteral("accent");
    case PhaseColor::primary:
        return QStringLiteral("primary");
    case PhaseColor::body:
        return QStringLiteral("body");
    case PhaseColor::muted:
        return QStringLiteral("muted");
    case PhaseColor::outline:
        return QStringLiteral("outline");
    case PhaseColor::hairline:
        return QStringLiteral("hairline");
    case PhaseColor::cardFill:
        return QStringLiteral("cardFill");
    case PhaseColor::deepBackground:
        return QStringLiteral("deepBackground");
    case PhaseColor::inkOnAccent:
        return QStringLiteral("inkOnAccent");
    }
    // The switch has no default, so a compiler that warns about unhandled enumerators can point
    // out a new colour; a value outside the enum reads as primary text.
    return QStringLiteral("primary");
}

QString phaseToneName(PhaseTone tone)
{
    switch (tone) {
    case PhaseTone::up:
        return QStringLiteral("up");
    case PhaseTone::down:
        return QStringLiteral("down");
    case PhaseTone::flat:
        break;
    }
    // The flat case breaks out to here, so an unexpected value shares the neutral name.
    return QStringLiteral("flat");
}

QString phaseChipVariantName(PhaseChipVariant variant)
{
    switch (variant) {
    case PhaseChipVariant::good:
        return QStringLiteral("good");
    case PhaseChipVariant::bad:
        return QStringLiteral("bad");
    case PhaseChipVariant::muted:
        return QStringLiteral("muted");
    case PhaseChipVariant::flat:
        break;
    }
    return QStringLiteral("flat");
}

QString visionKindName(VisionKind kind)
{
    switch (kind) {
    case VisionKind::sentry:
        return QStringLiteral("sentry");
    case VisionKind::dewarded:
        return QStringLiteral("dewarded");
    case VisionKind::observer:
        break;
    }
    return QStringLiteral("observer");
}

// Display wording, unlike visionKindName, whose lower-case result is an identifier.
QString visionKindLabel(VisionKind kind)
{
    switch (kind) {
    case VisionKind::sentry:
        return QStringLiteral("Sentry");
    case VisionKind::dewarded:
        return QStringLiteral("Dewarded");
    case VisionKind::observer:
        break;
    }
    return QStringLiteral("Observer");
}

QString buybackDeathStateName(BuybackDeathState state)
{
    switch (state) {
    case BuybackDeathState::exposed:
        return QStringLiteral("exposed");
    case BuybackDeathState::used:
        return QStringLiteral("used");
    case BuybackDeathState::ready:
        break;
    }
    return QStringLiteral("ready");
}

QVariantMap PhaseBlock::toVariant() const
{
    // The props go in first, so a property named "kind", "family", "key" or "children" is
    // overwritten by the structural entry of that name.
    QVariantMap map = props;
    map.insert(QStringLiteral("kind"), kind);
    map.insert(QStringLiteral("family"), PhaseFrame::familyOf(kind));
    map.insert(QStringLiteral("key"), key);
    QVariantList cells;
    cells.reserve(children.size());
    for (const PhaseBlock &child : children)
        cells.append(child.toVariant());
    map.insert(QStringLiteral("children"), cells);
    return map;
}

QVariantMap PhasePanel::toVariant() const
{
    // Blocks are converted in list order, which is the order of the column.
    QVariantList blocks;
    blocks.reserve(children.size());
    for (const PhaseBlock &child : children)
        blocks.append(child.toVariant());
    return {
        { QStringLiteral("kicker"), kicker },
        { QStringLiteral("title"), title },
        { QStringLiteral("empty"), empty },
        { QStringLiteral("emptyLine"), emptyLine },
        { QStringLiteral("children"), blocks },
    };
}

QVariantList PhaseViewSpec::toVariant() const
{
    QVariantList list;
    list.reserve(panels.size());
    for (const PhasePanel &panel : panels)
        list.append(panel.toVariant());
    return list;
}

namespace PhaseFrame {

QString familyOf(const QString &kind)
{
    // A bare kind missing from this list counts as a card, and that includes containers such as
    // "gap" and "row2Hero".
    static const QStringList graphics = { QStringLiteral("visionBar"), QStringLiteral("participationRing"),
        QStringLiteral("kpCard"), QStringLiteral("levelBlock"), QStringLiteral("diffBar"),
        QStringLiteral("buybackTimeline"), QStringLiteral("buybackLegend") };
    // The dot needs text before it: "support.saves" gives "support", while a leading dot sits at
    // index 0 and falls through to the bare-name lookup.
    if (const qsizetype dot = kind.indexOf(u'.'); dot > 0)
        return kind.left(dot);
    return graphics.contains(kind) ? QStringLiteral("graphic") : QStringLiteral("card");
}

PhaseBlock gap(double height)
{
    // A spacer is never negative, nor a height no layout can hold.
    const double shown = std::isfinite(height) ? std::clamp(height, 0.0, 1000.0) : 0.0;
    // The finite test must come before the clamp, which would let NaN through: 12 stays 12, -5
    // gives 0, 5000 gives 1000, and NaN or infinity gives 0.
    return { QStringLiteral("gap"), {}, { { QStringLiteral("height"), shown } }, {} };
}

PhaseBlock row2Hero(PhaseBlock left, PhaseBlock right)
{
    // The kind alone sets this row apart from row2Even; in both, the first child is the left cell.
    return { QStringLiteral("row2Hero"), {}, {}, { std::move(left), std::move(right) } };
}

PhaseBlock row2Even(PhaseBlock left, PhaseBlock right)
{
    return { QStringLiteral("row2Even"), {}, {}, { std::move(left), std::move(right) } };
}

PhaseBlock subBlock(const QString &title, PhaseBlock body, std::optional<PhaseBlock> legend)
{
    // The body is always the first child, and hasLegend tells a reader whether a second one
    // follows, so the flag and the append below must depend on the same optional. The title is
    // upper-cased here, so callers pass ordinary case.
    PhaseBlock block { QStringLiteral("subBlock"), {},
        { { QStringLiteral("title"), title.toUpper() }, { QStringLiteral("hasLegend"), legend.has_value() } },
        { std::move(body) } };
    if (legend)
        block.children.append(std::move(*legend));
    return block;
}

PhasePanel shell(const QString &kicker, const QString &title, QList<PhaseBlock> children)
{
    // The false marks a panel with data, and the empty braces leave its emptyLine blank.
    return { kicker, title, false, {}, std::move(children) };
}

PhasePanel empty(const QString &kicker, const QString &shortTitle)
{
    // No children are set, so the kicker, the title and this line are all the panel carries.
    return { kicker, shortTitle, true, shortTitle + QStringLiteral(" \u00B7 Match ended before this phase"), {} };
}

} // namespace PhaseFrame

} // namespace quorvalis
