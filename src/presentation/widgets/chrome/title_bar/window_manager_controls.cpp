/*
 * Offers window actions to QML through one shared object that works on the window given to attach;
 * until then the actions do nothing. On Windows, attach also installs a native event filter that
 * asks for the frame layout through a callback. That layout is computed on request from the
 * window's current size, scale and state and from the rectangles last stored by publishCaption.
 */
#include "window_manager_controls.h"

#include "core/services/window_frame/window_frame_filter.h"

#include <QGuiApplication>
#include <QQmlEngine>

#include <cmath>

namespace quorvalis {

namespace {

// Edges are rounded, not widths, so neighbours that share an edge still touch: at 1.25 an edge at
// 46 becomes 58 for both.
native::FrameBox toPixels(const QRectF &rect, qreal dpr)
{
    return native::FrameBox { int(std::lround(rect.left() * dpr)), int(std::lround(rect.top() * dpr)),
        int(std::lround(rect.right() * dpr)), int(std::lround(rect.bottom() * dpr)) };
}

} // namespace

WindowManagerControls::WindowManagerControls(QObject *parent) : QObject(parent)
{ }

WindowManagerControls::~WindowManagerControls()
{
    // The filter must be unregistered before its memory goes; qApp may already be null during
    // shutdown.
    if (m_frameFilter && qApp)
        qApp->removeNativeEventFilter(m_frameFilter.get());
}

WindowManagerControls &WindowManagerControls::instance()
{
    // The application is the parent and deletes the object, so it must exist before the first
    // call.
    static auto *controls = new WindowManagerControls(qApp);
    return *controls;
}

WindowManagerControls *WindowManagerControls::create(QQmlEngine *, QJSEngine *)
{
    WindowManagerControls *controls = &instance();
    // Without this the QML engine could take ownership of the shared object and delete it along
    // with itself.
    QQmlEngine::setObjectOwnership(controls, QQmlEngine::CppOwnership);
    return controls;
}

void WindowManagerControls::attach(QWindow *window)
{
    if (window == m_window)
        return;
    // Drops the old window's connections, so its state changes no longer reach this object.
    if (m_window)
        disconnect(m_window, nullptr, this, nullptr);
    m_window = window;
    if (window) {
        connect(window, &QWindow::windowStateChanged, this, &WindowManagerControls::windowStateChanged);
#ifdef Q_OS_WIN
        // The old filter has to leave the application before the assignment below destroys it.
        if (m_frameFilter)
            qApp->removeNativeEventFilter(m_frameFilter.get());
        // winId creates the native window if there is none yet, so the filter gets a real handle.
        const auto handle = static_cast<std::uintptr_t>(window->winId());
        // The callback captures this object, not a layout, so later captions and scale changes
        // apply without a new filter.
        m_frameFilter = std::make_unique<WindowFrameFilter>(handle, [this] { return frameLayout(); });
        qApp->installNativeEventFilter(m_frameFilter.get());
        native::restoreSizingFrame(handle);
#endif
    }
    // Both signals fire even when the window is detached, since the maximized state may differ
    // with no event from the window.
    Q_EMIT attachedChanged();
    Q_EMIT windowStateChanged();
}

bool WindowManagerControls::isMaximized() const
{
    return m_window && (m_window->windowStates() & Qt::WindowMaximized);
}

void WindowManagerControls::maximize()
{
    if (m_window)
        m_window->showMaximized();
}

void WindowManagerControls::unmaximize()
{
    if (m_window)
        m_window->showNormal();
}

void WindowManagerControls::minimize()
{
    if (m_window)
        m_window->showMinimized();
}

void WindowManagerControls::toggleMaximized()
{
    if (isMaximized())
        unmaximize();
    else
        maximize();
}

void WindowManagerControls::close()
{
    if (m_window)
        m_window->close();
}

bool WindowManagerControls::startDragging()
{
    // False means no window is attached or the platform did not start the move.
    return m_window && m_window->startSystemMove();
}

bool WindowManagerControls::startResizing(int edges)
{
    // A maximized window is not resized by its edges, and an empty edge set has no direction to
    // resize in.
    if (!m_window || isMaximized() || edges == 0)
        return false;
    return m_window->startSystemResize(Qt::Edges(edges));
}

void WindowManagerControls::moveBy(qreal dx, qreal dy)
{
    if (m_window && !isMaximized())
        m_window->setPosition(m_window->position() + QPoint(int(std::lround(dx)), int(std::lround(dy))));
}

void WindowManagerControls::publishCaption(const QRectF &drag, const QVariantList &buttons)
{
    // Replaces the previous rectangles entirely. They stay logical and are scaled in frameLayout,
    // so a new display scale needs no new call.
    m_drag = drag;
    m_buttons.clear();
    for (const QVariant &button : buttons)
        m_buttons.append(button.toRectF());
}

native::FrameLayout WindowManagerControls::frameLayout() const
{
    native::FrameLayout layout;
    // Without a window the scale is 1 and the layout keeps its default width and height.
    const qreal dpr = m_window ? m_window->devicePixelRatio() : 1;
    if (m_window) {
        layout.width = int(std::lround(m_window->width() * dpr));
        layout.height = int(std::lround(m_window->height() * dpr));
    }
    // The edge is 6 logical pixels, so 9 physical ones at a scale of 1.5.
    layout.edge = int(std::lround(6 * dpr));
    layout.maximized = isMaximized();
    layout.drag = toPixels(m_drag, dpr);
    for (const QRectF &button : m_buttons)
        layout.buttons.push_back(toPixels(button, dpr));
    return layout;
}

} // namespace quorvalis
