/*
 * Turns the window's activeChanged signal into focusGained or focusLost by reading isActive() as
 * it fires, and answers isFocused() from the same property: false once the window is gone.
 */
#include "runner/qt_window_focus_source.h"

namespace quorvalis {

QtWindowFocusSource::QtWindowFocusSource(QWindow *window, QObject *parent) : WindowFocusSource(parent), m_window(window)
{
    if (window) {
        connect(window, &QWindow::activeChanged, this, [this] {
            if (!m_window)
                return;
            if (m_window->isActive())
                Q_EMIT focusGained();
            else
                Q_EMIT focusLost();
        });
    }
}

QCoro::Task<bool> QtWindowFocusSource::isFocused()
{
    co_return m_window && m_window->isActive();
}

} // namespace quorvalis
