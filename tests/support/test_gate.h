#pragma once

#include <QObject>

namespace quorvalis::test {

// What a fake waits on until the test lets it through: co_await
// qCoro(&gate, &TestGate::opened). Each open() lets every waiter through.
class TestGate : public QObject
{
    Q_OBJECT

public:
    bool everOpened = false;

    void open()
    {
        everOpened = true;
        Q_EMIT opened();
    }

Q_SIGNALS:
    void opened();
};

} // namespace quorvalis::test
