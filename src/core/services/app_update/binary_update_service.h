#pragma once

// The full application updater. The signed release manifest, rollout bucket,
// download and installer arrive with the update-delivery issue.

#include <QObject>
#include <qcorotask.h>

namespace quorvalis {

class BinaryUpdateService : public QObject
{
    Q_OBJECT

public:
    static BinaryUpdateService &instance();
    bool isStarted() const { return m_started; }

    QCoro::Task<> start();

private:
    bool m_started = false;
};

// The updater's process-wide service, and its start at launch.
BinaryUpdateService &binaryUpdateService();
QCoro::Task<> initializeBinaryUpdates();

} // namespace quorvalis
