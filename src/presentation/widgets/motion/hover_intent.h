#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace quorvalis {

// Applies a hover change after the next frame instead of during the
// current one; two opposite changes within one frame change nothing.
class HoverIntent : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hovered READ hovered NOTIFY hoveredChanged)
    // The item whose window's next frame is waited for.
    Q_PROPERTY(QQuickItem *item READ item WRITE setItem NOTIFY itemChanged)

public:
    // Runs a callback after the next frame (the default asks the item's
    // window for one; tests hand in their own frame).
    using FrameScheduler = std::function<void(std::function<void()>)>;

    explicit HoverIntent(QObject *parent = nullptr);

    bool hovered() const { return m_hovered; }
    QQuickItem *item() const { return m_item; }
    void setItem(QQuickItem *item);
    void setFrameScheduler(FrameScheduler scheduler) { m_scheduler = std::move(scheduler); }

    Q_INVOKABLE void setHovered(bool value);

Q_SIGNALS:
    void hoveredChanged();
    void itemChanged();

private:
    void afterFrame();
    void scheduleFrame();

    bool m_hovered = false;
    std::optional<bool> m_pending;
    QPointer<QQuickItem> m_item;
    FrameScheduler m_scheduler;
};

} // namespace quorvalis
