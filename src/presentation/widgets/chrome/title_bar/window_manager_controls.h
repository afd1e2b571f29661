#pragma once

#include "native/window_frame.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QVariantList>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QAbstractNativeEventFilter;
class QQmlEngine;
class QJSEngine;

namespace quorvalis {

// The one gateway from the title bar to the window: its maximised state
// (fed by the window's state changes, whoever made them: the bar, a
// keyboard shortcut, the window manager), the window operations, system
// moves and resizes, and, on Windows, the frame messages that keep the
// caption-less window sizable and snappable.
class WindowManagerControls : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool maximized READ isMaximized NOTIFY windowStateChanged)
    Q_PROPERTY(bool attached READ attached NOTIFY attachedChanged)

public:
    explicit WindowManagerControls(QObject *parent);
    ~WindowManagerControls() override;
    static WindowManagerControls &instance();
    static WindowManagerControls *create(QQmlEngine *, QJSEngine *);

    bool attached() const { return m_window != nullptr; }

    // Follows this window from now on (the application's one window).
    Q_INVOKABLE void attach(QWindow *window);

    Q_INVOKABLE bool isMaximized() const;
    Q_INVOKABLE void maximize();
    Q_INVOKABLE void unmaximize();
    Q_INVOKABLE void minimize();
    Q_INVOKABLE void toggleMaximized();
    // Asks the window to close; the window turns that into the quit path.
    Q_INVOKABLE void close();
    // Hands the move to the window manager for the pointer that is down;
    // false where that is not supported (the caller then moves the window).
    Q_INVOKABLE bool startDragging();
    // Qt::Edges; false while maximised or where unsupported.
    Q_INVOKABLE bool startResizing(int edges);
    // Moves the window by a pointer delta (the fallback of startDragging).
    Q_INVOKABLE void moveBy(qreal dx, qreal dy);

    // The bar's drag rectangle and its buttons, in window coordinates.
    Q_INVOKABLE void publishCaption(const QRectF &drag, const QVariantList &buttons);
    // The same in physical client pixels, with the window's size and state.
    native::FrameLayout frameLayout() const;

Q_SIGNALS:
    void windowStateChanged();
    void attachedChanged();

private:
    QPointer<QWindow> m_window;
    QRectF m_drag;
    QList<QRectF> m_buttons;
    std::unique_ptr<QAbstractNativeEventFilter> m_frameFilter;
};

} // namespace quorvalis
