#pragma once

// The runner's side of "quorvalis/window" over the application's QWindow.
// What the windowing system here cannot do is answered "not implemented",
// which the application remembers and works around.

#include "core/services/window_focus/window_channel.h"
#include "core/services/window_focus/window_focus_notifier.h"

#include <QPointer>
#include <QWindow>

namespace quorvalis {

class QtWindowChannel final : public WindowChannel
{
    Q_OBJECT

public:
    explicit QtWindowChannel(QWindow *window, QObject *parent = nullptr);

    QCoro::Task<MethodReply> invokeMethod(QString method) override;

private:
    QPointer<QWindow> m_window;
};

// The window manager's focus view of the same window.
class QtWindowFocusSource final : public WindowFocusSource
{
    Q_OBJECT

public:
    explicit QtWindowFocusSource(QWindow *window, QObject *parent = nullptr);

    QCoro::Task<bool> isFocused() override;

private:
    QPointer<QWindow> m_window;
};

} // namespace quorvalis
