/*
 * Connects labels set in QML to live views. Setting TourAnchor.key runs setKey(), which moves the
 * view from its old label to the new one in the shared registry, and itemFor() then answers the
 * overlay's lookups.
 */
#include "tour_anchor.h"

#include "presentation/widgets/tour/tour_stops.h"

#include <QLoggingCategory>

namespace quorvalis {

Q_LOGGING_CATEGORY(lcTourAnchor, "quorvalis.tour")

TourAnchorRegistry &TourAnchorRegistry::instance()
{
    static TourAnchorRegistry registry;
    return registry;
}

QQuickItem *TourAnchorRegistry::itemFor(const TourAnchorKey &key) const
{
    // An unknown label yields a default QPointer, so it reads as null just like a destroyed view.
    return m_items.value(key.label).data();
}

void TourAnchorRegistry::place(const QString &label, QQuickItem *item)
{
    if (label.isEmpty() || !item)
        return;
    m_items.insert(label, item);
    Q_EMIT anchorsChanged(label);
}

void TourAnchorRegistry::remove(const QString &label, QQuickItem *item)
{
    const auto found = m_items.constFind(label);
    // An older placement going away leaves the newer one in place.
    if (found == m_items.cend() || (found->data() != item && !found->isNull()))
        return;
    m_items.remove(label);
    Q_EMIT anchorsChanged(label);
}

TourAnchorAttached::TourAnchorAttached(QObject *attachee)
    : QObject(attachee), m_item(qobject_cast<QQuickItem *>(attachee))
{
    if (!m_item)
        qCWarning(lcTourAnchor) << "TourAnchor.key is placed on something that is not a visual item:" << attachee;
}

TourAnchorAttached::~TourAnchorAttached()
{
    // The view is the parent and may be mid-destruction, so m_item can already be null; remove()
    // therefore also drops entries whose view is gone.
    if (!m_key.isEmpty())
        TourAnchorRegistry::instance().remove(m_key, m_item.data());
}

void TourAnchorAttached::setKey(const QString &key)
{
    if (key == m_key)
        return;
    if (!key.isEmpty() && !isTourAnchorLabel(key))
        qCWarning(lcTourAnchor).noquote() << "TourAnchor.key" << key << "names no tour anchor";
    // Must run before m_key changes, or the old label would keep pointing here.
    if (!m_key.isEmpty())
        TourAnchorRegistry::instance().remove(m_key, m_item.data());
    m_key = key;
    if (!m_key.isEmpty())
        TourAnchorRegistry::instance().place(m_key, m_item.data());
    Q_EMIT keyChanged();
}

TourAnchorAttached *TourAnchor::qmlAttachedProperties(QObject *object)
{
    return new TourAnchorAttached(object);
}

} // namespace quorvalis
