#pragma once

// The runner's side of "quorvalis/window" over the application's QWindow.
// What the windowing system here cannot do is answered "not implemented",
// which the application remembers and works around.

#include "core/services/window_focus/window_channel.h"

#include <QPointer>
#include <QWindow>

#include <chrono>

namespace quorvalis {

class QtWindowChannel final : public WindowChannel
{
    Q_OBJECT

public:
    // How long a window shown without activation refuses the focus when the
    // window manager never exposes it.
    static constexpr std::chrono::milliseconds kNoFocusHold { 500 };

    explicit QtWindowChannel(QWindow *window, QObject *parent = nullptr);

    QCoro::Task<MethodReply> invokeMethod(QString method) override;

private:
    // The X11 connection; null on other systems and other platforms
    // (Wayland, offscreen), where the desktop calls are not implemented.
    void *desktopConnection() const;
    bool hasDesktop() const;
    bool showWithoutActivating();
    MethodReply foregroundExe() const;

    QPointer<QWindow> m_window;
};

} // namespace quorvalis
