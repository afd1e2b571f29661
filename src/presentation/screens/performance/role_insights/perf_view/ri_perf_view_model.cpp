/*
 * Turns the stats, role, focus key and pinned key into one wheel and one card map that QML can
 * read. A change of stats or role runs rebuildWheel(), which ends in rebuildCard(); a change of
 * the focus or pinned key runs rebuildCard() alone. A setter updates its member and what derives
 * from it before it emits its own signal, so a handler of that signal reads matching values. The
 * placement methods work from the current wheel on each call and store nothing.
 */
#include "presentation/screens/performance/role_insights/perf_view/ri_perf_view_model.h"

namespace quorvalis {

RiPerfViewModel::RiPerfViewModel(QObject *parent) : QObject(parent)
{
    // Gives m_wheel a wheel without stats from the start, as the other methods dereference it
    // without a null check.
    rebuildWheel();
}

void RiPerfViewModel::setStats(const RiStatList &stats)
{
    // An equal list keeps the wheel's identity, which is what painters compare to tell an old
    // wheel from a new one.
    if (m_stats == stats)
        return;
    m_stats = stats;
    rebuildWheel();
    emit statsChanged();
}

void RiPerfViewModel::setStatsValue(const QVariant &value)
{
    // The type must match exactly: a variant that could merely be converted also clears the stats.
    setStats(value.metaType() == QMetaType::fromType<RiStatList>() ? value.value<RiStatList>() : RiStatList());
}

void RiPerfViewModel::setRole(int role)
{
    // Outside the declared roles the view keeps its role.
    if (role < 0 || role >= int(kRiRoles.size()) || role == int(m_role))
        return;
    m_role = RiRole(role);
    rebuildWheel();
    emit roleChanged();
}

void RiPerfViewModel::setFocusKey(const QString &key)
{
    if (m_focusKey == key)
        return;
    m_focusKey = key;
    rebuildCard();
    emit focusKeyChanged();
}

void RiPerfViewModel::setPinnedKey(const QString &key)
{
    if (m_pinnedKey == key)
        return;
    m_pinnedKey = key;
    rebuildCard();
    emit pinnedKeyChanged();
}

void RiPerfViewModel::rebuildWheel()
{
    m_wheel = RiPerfWheelHandle(RiPerfWheel::of(m_role, m_stats.stats()));
    emit wheelChanged();
    rebuildCard();
}

void RiPerfViewModel::rebuildCard()
{
    const RiPerfWheel &wheel = *m_wheel.wheel();
    // An empty or unknown focus key gives -1, for which riPerfCardFor() returns none, so the card
    // stays the empty map cleared below.
    m_hoveredIndex = wheel.spokeIndexOf(m_focusKey);
    m_card.clear();
    if (const std::optional<RiPerfCard> card = riPerfCardFor(wheel, m_hoveredIndex, m_pinnedKey)) {
        m_card = {
            { QStringLiteral("groupName"), card->groupName },
            { QStringLiteral("groupColor"), card->groupColor },
            { QStringLiteral("groupAverage"), card->groupAverage },
            { QStringLiteral("title"), card->title },
            { QStringLiteral("score"), card->score },
            { QStringLiteral("scoreColor"), card->scoreColor },
            { QStringLiteral("description"), card->description },
            { QStringLiteral("judging"), card->judging },
            { QStringLiteral("footer"), card->footer },
            { QStringLiteral("pinned"), card->pinned },
        };
    }
    // Sent even when the card comes out the same. hoveredIndex has no signal of its own and
    // notifies through this one.
    emit cardChanged();
}

QVariantList RiPerfViewModel::targets(double size, double scale) const
{
    const RiPerfWheel &wheel = *m_wheel.wheel();
    const RiRadarGeometry g = wheel.geometry(size);
    QVariantList out;
    out.reserve(int(wheel.spokes.size()));
    for (int i = 0; i < int(wheel.spokes.size()); ++i) {
        const RiStat &stat = wheel.spokes[size_t(i)];
        const QPointF tip = perfTip(g, i, stat);
        // A tip at (100, 80) gets the rect from (88, 68) to (112, 92).
        out.append(QVariantMap {
            { QStringLiteral("key"), stat.key },
            { QStringLiteral("name"), stat.label },
            { QStringLiteral("tip"), QRectF(tip.x() - 12, tip.y() - 12, 24, 24) },
            { QStringLiteral("label"), perfBandLabelRect(g, i, stat.shortLabel, scale).adjusted(-5, -5, 5, 5) },
        });
    }
    return out;
}

QVariantList RiPerfViewModel::sectors(double size, double scale) const
{
    const RiPerfWheel &wheel = *m_wheel.wheel();
    const RiRadarGeometry g = wheel.geometry(size);
    // The loop pairs span k with group k, which relies on ofGroups() adding to groupSizes and
    // groups in step.
    const std::vector<RiWebSpan> spans = riWebGroupSpans(g, wheel.groupSizes);
    QVariantList out;
    for (size_t k = 0; k < spans.size(); ++k) {
        const QString &name = wheel.groups[k].first.name;
        out.append(QVariantMap {
            { QStringLiteral("key"), QStringLiteral("web-sector-") + name },
            { QStringLiteral("name"), QString(name).replace(u'\n', u' ') },
            { QStringLiteral("rect"), riWebSectorTarget(g, spans[k], scale) },
        });
    }
    return out;
}

QVariantMap RiPerfViewModel::soloCardPlace(double inner, double radar, double scale) const
{
    const RiPerfWheel &wheel = *m_wheel.wheel();
    // Without a hovered stat the map is empty, so x, y and onLeft are missing rather than zero.
    if (m_hoveredIndex < 0)
        return {};
    const RiRadarGeometry g = wheel.geometry(radar);
    // Decided once, so that the x below and the reported onLeft agree on the side.
    const bool onLeft = riPerfCardOnLeft(g, m_hoveredIndex);
    const QString &label = wheel.spokes[size_t(m_hoveredIndex)].shortLabel;
    return {
        { QStringLiteral("x"), riPerfSoloCardLeft(inner, radar, onLeft) },
        { QStringLiteral("y"), riPerfCardTop(g, m_hoveredIndex, label, radar, scale) + 20.0 },
        { QStringLiteral("onLeft"), onLeft },
    };
}

} // namespace quorvalis
