#pragma once

// What the performance view's QML reads of a role's stats: the wheel both
// painted layers draw, the hit targets at the tips and labels, the sectors
// assistive tools find, and the hover card of the stat in focus. The wheel
// is made again only when the stats list or the role changes.

#include "presentation/screens/performance/role_insights/perf_view/ri_perf_wheel.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

class RiPerfViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // A riStatList; anything else counts as no stats.
    Q_PROPERTY(QVariant stats READ statsValue WRITE setStatsValue NOTIFY statsChanged)
    Q_PROPERTY(int role READ role WRITE setRole NOTIFY roleChanged)
    Q_PROPERTY(QString focusKey READ focusKey WRITE setFocusKey NOTIFY focusKeyChanged)
    Q_PROPERTY(QString pinnedKey READ pinnedKey WRITE setPinnedKey NOTIFY pinnedKeyChanged)
    Q_PROPERTY(quorvalis::RiPerfWheelHandle wheel READ wheel NOTIFY wheelChanged)
    Q_PROPERTY(int spokeCount READ spokeCount NOTIFY wheelChanged)
    // The spoke of the focus key, -1 for none.
    Q_PROPERTY(int hoveredIndex READ hoveredIndex NOTIFY cardChanged)
    // groupName, groupColor, groupAverage, title, score, scoreColor,
    // description, judging, footer, pinned; empty without a hovered stat.
    Q_PROPERTY(QVariantMap card READ card NOTIFY cardChanged)

public:
    explicit RiPerfViewModel(QObject *parent = nullptr);

    RiStatList stats() const { return m_stats; }
    void setStats(const RiStatList &stats);
    QVariant statsValue() const { return QVariant::fromValue(m_stats); }
    void setStatsValue(const QVariant &value);
    int role() const { return int(m_role); }
    void setRole(int role);
    QString focusKey() const { return m_focusKey; }
    void setFocusKey(const QString &key);
    QString pinnedKey() const { return m_pinnedKey; }
    void setPinnedKey(const QString &key);

    RiPerfWheelHandle wheel() const { return m_wheel; }
    int spokeCount() const { return m_wheel.count(); }
    int hoveredIndex() const { return m_hoveredIndex; }
    QVariantMap card() const { return m_card; }

    // Per spoke: key, name (the stat's label), tip (a 24 x 24 rect centred on the tip) and label
    // (the label's rect grown by 5), for a wheel of side `size`.
    Q_INVOKABLE QVariantList targets(double size, double scale) const;
    // Per sector: key ("web-sector-" and the group's name), name (its line
    // break a blank) and rect, the square just outside its rim.
    Q_INVOKABLE QVariantList sectors(double size, double scale) const;
    // The hover card beside a solo wheel: x and y in the solo stage.
    Q_INVOKABLE QVariantMap soloCardPlace(double inner, double radar, double scale) const;

Q_SIGNALS:
    void statsChanged();
    void roleChanged();
    void focusKeyChanged();
    void pinnedKeyChanged();
    void wheelChanged();
    void cardChanged();

private:
    void rebuildWheel();
    void rebuildCard();

    RiStatList m_stats;
    RiRole m_role = RiRole::carry;
    QString m_focusKey;
    QString m_pinnedKey;
    RiPerfWheelHandle m_wheel;
    int m_hoveredIndex = -1;
    QVariantMap m_card;
};

} // namespace quorvalis
