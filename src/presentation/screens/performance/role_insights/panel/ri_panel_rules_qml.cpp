/*
 * Adapts the panel rules to QML types and reports presented frames. Roles arrive as plain integers
 * and are range-checked before they become an enum, and counts arrive as doubles and are converted
 * before the rules see them. The frame item follows its window and emits only while armed, so a
 * view arms it, waits for frameDone and disarms it.
 */
#include "presentation/screens/performance/role_insights/panel/ri_panel_rules_qml.h"

#include "core/utils/number_text.h"

#include <QQuickWindow>

namespace quorvalis {

QVariantList RiPanelRulesQml::coachingColumns(int rows, qreal width)
{
    QVariantList columns;
    for (const auto &[first, end] : riCoachingColumns(rows, width))
        columns.push_back(QVariantList { first, end });
    return columns;
}

QString RiPanelRulesQml::lockedTitle(int role)
{
    return role >= 0 && role <= int(RiRole::hardSupport) ? riLockedTitle(RiRole(role)) : QString();
}

QString RiPanelRulesQml::lockedBody(int role, double games, double minGames, double window)
{
    if (role < 0 || role > int(RiRole::hardSupport))
        return {};
    return riLockedBody(RiRole(role), truncateSaturated(games), truncateSaturated(minGames), truncateSaturated(window));
}

qreal RiPanelRulesQml::lockedMeterValue(double games, double minGames)
{
    return riLockedMeterValue(truncateSaturated(games), truncateSaturated(minGames));
}

qreal RiPanelRulesQml::viewportHeight(QQuickItem *item)
{
    // The search starts at the parent, so an item that is itself a flickable does not find itself.
    for (QQuickItem *at = item ? item->parentItem() : nullptr; at; at = at->parentItem())
        if (at->inherits("QQuickFlickable"))
            return at->height();
    return item && item->window() ? item->window()->height() : 0;
}

RiAfterFrame::RiAfterFrame(QQuickItem *parent) : QQuickItem(parent)
{ }

void RiAfterFrame::setArmed(bool armed)
{
    if (m_armed == armed)
        return;
    m_armed = armed;
    emit armedChanged();
    // An idle scene presents no frames, so without this request the signal might not come.
    if (m_armed && window())
        window()->update();
}

void RiAfterFrame::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemSceneChange) {
        // Drops the old window's connection first, or its frames would still be reported.
        disconnect(m_connection);
        if (value.window) {
            m_connection = connect(
                value.window, &QQuickWindow::frameSwapped, this, &RiAfterFrame::presented, Qt::QueuedConnection);
            if (m_armed)
                value.window->update();
        }
    }
    QQuickItem::itemChange(change, value);
}

void RiAfterFrame::presented()
{
    // The flag is tested on delivery, so a queued frame that arrives after disarming is ignored.
    // It is not cleared here: frameDone repeats with each frame until setArmed(false).
    if (m_armed)
        emit frameDone();
}

} // namespace quorvalis
