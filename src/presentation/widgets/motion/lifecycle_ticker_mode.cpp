/*
 * Decides whether an item may tick: the application-wide flag and every mode enclosing the item
 * must be on. The attached object caches that answer for its item and signals when it changes. A
 * flag change leads to refresh(), while a new parent anywhere above the item leads to resolve(),
 * which rebuilds the connections first.
 */
#include "presentation/widgets/motion/lifecycle_ticker_mode.h"

#include "presentation/widgets/motion/motion_environment.h"

namespace quorvalis {
namespace {

// The search starts at the parent, so passing in the mode just found steps outwards to the next
// one, and a mode does not govern itself.
LifecycleTickerMode *nearestMode(const QQuickItem *item)
{
    for (QQuickItem *p = item ? item->parentItem() : nullptr; p; p = p->parentItem()) {
        if (auto *mode = qobject_cast<LifecycleTickerMode *>(p))
            return mode;
    }
    return nullptr;
}

} // namespace

LifecycleTickerMode::LifecycleTickerMode(QQuickItem *parent) : QQuickItem(parent)
{
    connect(&MotionEnvironment::instance(), &MotionEnvironment::tickersEnabledChanged, this, [this] {
        // With an override set, the application-wide flag does not alter this mode's own answer.
        if (!m_override)
            Q_EMIT tickersEnabledChanged();
    });
}

bool LifecycleTickerMode::tickersEnabled() const
{
    return m_override.value_or(MotionEnvironment::instance().tickersEnabled());
}

void LifecycleTickerMode::setTickersEnabled(bool enabled)
{
    // The effective values are compared, so overriding an inherited true with true emits nothing.
    const bool before = tickersEnabled();
    m_override = enabled;
    if (before != enabled)
        Q_EMIT tickersEnabledChanged();
}

void LifecycleTickerMode::resetTickersEnabled()
{
    const bool before = tickersEnabled();
    m_override.reset();
    if (before != tickersEnabled())
        Q_EMIT tickersEnabledChanged();
}

LifecycleTickerModeAttached *LifecycleTickerMode::qmlAttachedProperties(QObject *object)
{
    return new LifecycleTickerModeAttached(object);
}

bool LifecycleTickerMode::tickingFor(const QQuickItem *item)
{
    // A muted subtree stays muted whatever a nested mode says.
    for (const LifecycleTickerMode *mode = nearestMode(item); mode; mode = nearestMode(mode)) {
        if (!mode->tickersEnabled())
            return false;
    }
    // Still needed after the loop: modes overridden to true pass it even while the
    // application-wide flag is off.
    return MotionEnvironment::instance().tickersEnabled();
}

LifecycleTickerModeAttached::LifecycleTickerModeAttached(QObject *attachee)
    : QObject(attachee), m_item(qobject_cast<QQuickItem *>(attachee))
{
    connect(&MotionEnvironment::instance(), &MotionEnvironment::tickersEnabledChanged, this,
        &LifecycleTickerModeAttached::refresh);
    resolve();
}

void LifecycleTickerModeAttached::resolve()
{
    // Without this, each reparenting would add duplicate connections and former ancestors would
    // keep calling back.
    for (const QMetaObject::Connection &c : std::as_const(m_modeConnections))
        disconnect(c);
    m_modeConnections.clear();
    // Moving any ancestor (a card into a muted page) changes which modes
    // govern the item, so the whole chain is watched, not only the item.
    for (QQuickItem *p = m_item; p; p = p->parentItem()) {
        m_modeConnections << connect(p, &QQuickItem::parentChanged, this, &LifecycleTickerModeAttached::resolve);
    }
    // An outer mode can mute the item as well, so the nearest one alone is not enough.
    for (LifecycleTickerMode *mode = nearestMode(m_item); mode; mode = nearestMode(mode)) {
        m_modeConnections << connect(
            mode, &LifecycleTickerMode::tickersEnabledChanged, this, &LifecycleTickerModeAttached::refresh);
    }
    refresh();
}

void LifecycleTickerModeAttached::refresh()
{
    // An attachee that is not a QQuickItem has no enclosing modes, so the application-wide flag
    // decides.
    const bool ticking
        = m_item ? LifecycleTickerMode::tickingFor(m_item) : MotionEnvironment::instance().tickersEnabled();
    // One application-wide change can arrive both directly and through each mode without an
    // override; only the first arrival gets past this.
    if (ticking == m_ticking)
        return;
    m_ticking = ticking;
    Q_EMIT tickingChanged();
}

} // namespace quorvalis
