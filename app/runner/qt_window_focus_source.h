#pragma once

// The window manager's view of the application window's focus: its query
// and its focus and blur events.

#include "core/services/window_focus/window_focus_notifier.h"

#include <QPointer>
#include <QWindow>

namespace quorvalis {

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
