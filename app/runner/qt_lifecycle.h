#pragma once

// Reports the platform's application state to the app-wide lifecycle:
// active is resumed, inactive inactive, hidden hidden, suspended paused,
// and the application's quit detached. A minimised window is hidden: X11
// reports a minimised application as merely inactive, which would count as
// visible to whatever runs only while the window can be seen.

#include <QObject>
#include <QPointer>

class QWindow;

namespace quorvalis {

class AppLifecycle;

class QtLifecycle : public QObject
{
    Q_OBJECT

public:
    explicit QtLifecycle(AppLifecycle &lifecycle, QObject *parent = nullptr);

    // The application's window: hidden while it is minimised, and Qt's
    // state again once it is restored.
    void watchWindow(QWindow &window);

private:
    void onWindowStateChanged();
    void report();

    AppLifecycle &m_lifecycle;
    QPointer<QWindow> m_window;
    bool m_minimised = false;
};

} // namespace quorvalis
