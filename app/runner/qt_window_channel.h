#pragma once

// The runner's side of "quorvalis/window" over the application's QWindow.
// What the windowing system here cannot do is answered "not implemented",
// which the application remembers and works around.

#include "core/services/window_focus/window_channel.h"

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

} // namespace quorvalis
