#pragma once

// Reports the platform's application state to the app-wide lifecycle:
// active is resumed, inactive inactive, hidden hidden, suspended paused,
// and the application's quit detached.

#include <QObject>

namespace quorvalis {

class AppLifecycle;

class QtLifecycle : public QObject
{
    Q_OBJECT

public:
    explicit QtLifecycle(AppLifecycle &lifecycle, QObject *parent = nullptr);

private:
    AppLifecycle &m_lifecycle;
};

} // namespace quorvalis
