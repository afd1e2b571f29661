#pragma once

// What the performance wheel shows of a role's stats: the role's groups that
// found stats, the spokes in group order, the stat in focus and the texts of
// its hover card. Pure values, made once per (role, stats) and shared by the
// view's model and both painted layers.

#include "presentation/screens/performance/role_insights/payload/ri_rubrics.h"
#include "presentation/screens/performance/role_insights/web/ri_web_geometry.h"

#include <QColor>
#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <vector>

namespace quorvalis {

struct RiPerfWheel
{
    RiRole role = RiRole::carry;
    RiPerfGroupedStats groups;
    // Every group's stats, concatenated in group order.
    RiStatVector spokes;
    std::vector<int> groupSizes;

    static std::shared_ptr<const RiPerfWheel> of(RiRole role, const RiStatVector &stats);
    static std::shared_ptr<const RiPerfWheel> ofGroups(RiRole role, RiPerfGroupedStats groups);

    int firstGroupCount() const { return groupSizes.empty() ? 1 : groupSizes.front(); }
    RiRadarGeometry geometry(double size) const;
    // The index of the first spoke with `key`; -1 for none or an empty key.
    int spokeIndexOf(const QString &key) const;
    // The group the spoke at `index` belongs to; -1 outside the spokes.
    int groupIndexOfSpoke(int index) const;
    // The sector hue of the first group holding a stat with `key`.
    QColor groupColorOf(const QString &key) const;
};

// The hover card of the stat in focus, as plain texts and colours.
struct RiPerfCard
{
    QString groupName;
    QColor groupColor;
    QString groupAverage;
    QString title;
    QString score;
    QColor scoreColor;
    QString description;
    // Empty when the rubric has no judging note.
    QString judging;
    QString footer;
    bool pinned = false;
};

// The card for the spoke at `index`; none outside the spokes.
std::optional<RiPerfCard> riPerfCardFor(const RiPerfWheel &wheel, int index, const QString &pinnedKey);

// The wheel as QML carries it from the model to the painters; compared by
// identity, so a painter can tell the same wheel from a new one.
class RiPerfWheelHandle
{
    Q_GADGET
    QML_VALUE_TYPE(riPerfWheel)
    Q_PROPERTY(int count READ count)

public:
    RiPerfWheelHandle() = default;
    explicit RiPerfWheelHandle(std::shared_ptr<const RiPerfWheel> wheel) : m_wheel(std::move(wheel)) { }
    int count() const { return m_wheel ? int(m_wheel->spokes.size()) : 0; }
    const std::shared_ptr<const RiPerfWheel> &wheel() const { return m_wheel; }
    friend bool operator==(const RiPerfWheelHandle &a, const RiPerfWheelHandle &b) { return a.m_wheel == b.m_wheel; }

private:
    std::shared_ptr<const RiPerfWheel> m_wheel;
};

} // namespace quorvalis

Q_DECLARE_METATYPE(quorvalis::RiPerfWheelHandle)
