#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

class LifecycleTickerModeAttached;

// A ticker switch over a subtree. Qt Quick cannot mute the animations of a
// subtree, so the kit's loops read the switch instead:
//   running: LifecycleTickerMode.ticking && ...
// `ticking` is the nearest LifecycleTickerMode's switch above the item, or
// the app-wide MotionEnvironment.tickersEnabled when there is none.
class LifecycleTickerMode : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(quorvalis::LifecycleTickerModeAttached)
    // Normally left alone: it follows MotionEnvironment.tickersEnabled.
    Q_PROPERTY(bool tickersEnabled READ tickersEnabled WRITE setTickersEnabled RESET resetTickersEnabled NOTIFY
            tickersEnabledChanged)

public:
    explicit LifecycleTickerMode(QQuickItem *parent = nullptr);

    bool tickersEnabled() const;
    void setTickersEnabled(bool enabled);
    void resetTickersEnabled();

    static LifecycleTickerModeAttached *qmlAttachedProperties(QObject *object);
    // The switch that governs item: the nearest mode above it, else the app's.
    static bool tickingFor(const QQuickItem *item);

Q_SIGNALS:
    void tickersEnabledChanged();

private:
    std::optional<bool> m_override;
};

class LifecycleTickerModeAttached : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool ticking READ ticking NOTIFY tickingChanged)

public:
    explicit LifecycleTickerModeAttached(QObject *attachee);

    bool ticking() const { return m_ticking; }

Q_SIGNALS:
    void tickingChanged();

private:
    void resolve();
    void refresh();

    QPointer<QQuickItem> m_item;
    // Every mode above the item: any of them can mute it.
    QList<QMetaObject::Connection> m_modeConnections;
    bool m_ticking = true;
};

} // namespace quorvalis
