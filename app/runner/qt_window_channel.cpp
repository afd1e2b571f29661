#include "runner/qt_window_channel.h"

#include <QGuiApplication>

namespace quorvalis {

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

QCoro::Task<MethodReply> QtWindowChannel::invokeMethod(QString method)
{
    if (!m_window)
        co_return MethodReply::error();
    if (method == QLatin1String("isAppActive"))
        co_return MethodReply::of(m_window->isActive());
    if (method == QLatin1String("bringToForeground")) {
        m_window->show();
        m_window->raise();
        m_window->requestActivate();
        co_return MethodReply::of(true);
    }
    if (method == QLatin1String("flashTaskbar")) {
        m_window->alert(0);
        co_return MethodReply::of(true);
    }
    // Showing without activation and the foreground process are not
    // available to a client of every Linux compositor.
    co_return MethodReply::notImplemented();
}

} // namespace quorvalis
