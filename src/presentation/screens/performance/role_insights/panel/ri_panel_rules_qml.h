#pragma once

// The panel's rules for its QML views.

#include "presentation/screens/performance/role_insights/panel/ri_panel_rules.h"

#include <QObject>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

class RiPanelRulesQml : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(RiPanelRules)
    QML_SINGLETON

public:
    using QObject::QObject;

    // Each column as [first, end) of the rows.
    Q_INVOKABLE static QVariantList coachingColumns(int rows, qreal width);
    Q_INVOKABLE static QString lockedTitle(int role);
    // Counts arrive as JS numbers: truncated and saturated.
    Q_INVOKABLE static QString lockedBody(int role, double games, double minGames, double window);
    Q_INVOKABLE static qreal lockedMeterValue(double games, double minGames);
    // The height of the nearest scrolling viewport around the item, else
    // its window's; 0 without a window.
    Q_INVOKABLE static qreal viewportHeight(QQuickItem *item);
};

// Reports the first frame its window presents after it is armed, on the
// GUI thread (the render thread presents it): what the panel measures after.
class RiAfterFrame : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool armed READ armed WRITE setArmed NOTIFY armedChanged)

public:
    explicit RiAfterFrame(QQuickItem *parent = nullptr);

    bool armed() const { return m_armed; }
    void setArmed(bool armed);

Q_SIGNALS:
    void armedChanged();
    void frameDone();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void presented();

    QMetaObject::Connection m_connection;
    bool m_armed = false;
};

} // namespace quorvalis
