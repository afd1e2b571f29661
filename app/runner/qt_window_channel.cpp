/*
 * Answers the window channel's named calls for one QWindow and emits incomingCall when that window
 * gains or loses activation. invokeMethod() first serves what plain Qt can do, then lets
 * hasDesktop() decide whether the native calls are reachable. The helpers use m_window without a
 * test of their own and rely on the check at the top of invokeMethod().
 */
#include "runner/qt_window_channel.h"

#include "native/window_foreground.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>

namespace quorvalis {

namespace {

// Gives the window its focus back at its next exposure, or after `limit`
// when none comes; then goes away.
class FocusHoldRelease final : public QObject
{
public:
    // The window is the parent, so a hold still pending goes with it. The timer covers a window
    // that is never exposed; whichever comes first, exposure or limit, ends the hold.
    FocusHoldRelease(QWindow *window, std::chrono::milliseconds limit) : QObject(window), m_window(window)
    {
        window->installEventFilter(this);
        QTimer::singleShot(limit, this, &FocusHoldRelease::release);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        // Expose is also sent when a window stops being exposed, hence the isExposed() test. The
        // release waits for the next pass of the event loop, so the flag does not change while the
        // window is still handling this event.
        if (event->type() == QEvent::Expose && m_window && m_window->isExposed())
            QTimer::singleShot(0, this, &FocusHoldRelease::release);
        // The event goes on to the window, which still has to draw for it.
        return false;
    }

private:
    void release()
    {
        // The exposure and the timer can both get here, and deleteLater() does not take effect at
        // once; the flag makes the second call do nothing.
        if (m_released)
            return;
        m_released = true;
        if (m_window)
            m_window->setFlag(Qt::WindowDoesNotAcceptFocus, false);
        deleteLater();
    }

    QPointer<QWindow> m_window;
    bool m_released = false;
};

} // namespace

QtWindowChannel::QtWindowChannel(QWindow *window, QObject *parent) : WindowChannel(parent), m_window(window)
{
    if (window) {
        connect(window, &QWindow::activeChanged, this, [this] {
            if (m_window)
                Q_EMIT incomingCall(QStringLiteral("appActivation"),
                    QVariantMap { { QStringLiteral("active"), m_window->isActive() } });
        });
    }
}

void *QtWindowChannel::desktopConnection() const
{
#ifdef Q_OS_WIN
    return nullptr;
#else
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
#endif
}

bool QtWindowChannel::hasDesktop() const
{
#ifdef Q_OS_WIN
    // Windows needs no connection object, so desktopConnection() is null there although the
    // desktop calls work.
    return true;
#else
    return desktopConnection() != nullptr;
#endif
}

bool QtWindowChannel::showWithoutActivating()
{
#ifdef Q_OS_WIN
    return native::showWithoutActivating(nullptr, std::uintptr_t(m_window->winId()));
#else
    // A window that does not take the focus is mapped without it; once the
    // window manager has it on screen (its first exposure) it takes the
    // focus again, so that the player's click activates it.
    m_window->setFlag(Qt::WindowDoesNotAcceptFocus, true);
    // Created before show(), so that the first exposure cannot be missed. The window owns it, and
    // it deletes itself after the release.
    new FocusHoldRelease(m_window, kNoFocusHold);
    // Clears the minimised bit alone: a window both maximised and minimised comes back maximised.
    m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowMinimized);
    m_window->show();
    return true;
#endif
}

MethodReply QtWindowChannel::foregroundExe() const
{
    // An error means the foreground could not be determined; a null answer means it was, and no
    // application holds it.
    const std::optional<native::ForegroundWindow> foreground = native::foregroundWindow(desktopConnection());
    if (!foreground)
        return MethodReply::error();
    // Nothing, or the desktop itself: no application holds the foreground.
    if (foreground->kind != native::ForegroundKind::application)
        return MethodReply::of(QVariant());
    // Both process ids are sent so that the receiver can tell this application's own window from
    // another's.
    QVariantMap answer { { QStringLiteral("pid"), qint64(foreground->pid) },
        { QStringLiteral("ownPid"), QCoreApplication::applicationPid() } };
    // The key is left out, not sent empty, when the executable is unknown; the pid still goes out.
    if (foreground->exe)
        answer.insert(QStringLiteral("exe"), QString::fromStdString(*foreground->exe));
    return MethodReply::of(answer);
}

QCoro::Task<MethodReply> QtWindowChannel::invokeMethod(QString method)
{
    if (!m_window)
        co_return MethodReply::error();
    if (method == QLatin1String("isAppActive"))
        co_return MethodReply::of(m_window->isActive());
    if (method == QLatin1String("bringToForeground")) {
        // The window is shown first, since a hidden one cannot be raised or activated. The reply
        // is true once the requests are made, whether or not the window manager grants them.
        m_window->show();
        m_window->raise();
        m_window->requestActivate();
        if (hasDesktop())
            native::requestForeground(desktopConnection(), std::uintptr_t(m_window->winId()));
        co_return MethodReply::of(true);
    }
    // Without a desktop connection Qt's own alert is the one fallback. A duration of 0 keeps it on
    // until the window becomes active; "stopFlash" has no counterpart here and is answered as not
    // implemented.
    if (!hasDesktop()) {
        if (method == QLatin1String("flashTaskbar")) {
            m_window->alert(0);
            co_return MethodReply::of(true);
        }
        co_return MethodReply::notImplemented();
    }
    if (method == QLatin1String("showNoActivate"))
        co_return MethodReply::of(showWithoutActivating());
    // One native call serves both: "flashTaskbar" passes true, "stopFlash" false.
    if (method == QLatin1String("flashTaskbar") || method == QLatin1String("stopFlash"))
        co_return MethodReply::of(native::setDemandsAttention(
            desktopConnection(), std::uintptr_t(m_window->winId()), method == QLatin1String("flashTaskbar")));
    if (method == QLatin1String("foregroundExe"))
        co_return foregroundExe();
    co_return MethodReply::notImplemented();
}

} // namespace quorvalis
