#pragma once

// Keeps the coach bundle current. The manifest, download, swap and install
// steps arrive with the update-delivery issue; until then the service knows
// no installed coach and has nothing to install.

#include "core/services/coach_updater_state.h"

#include <QObject>
#include <QString>
#include <qcorotask.h>

#include <functional>

namespace quorvalis {

class CoachUpdaterService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString installedVersion READ installedVersion NOTIFY changed)
    Q_PROPERTY(int state READ stateIndex NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(qint64 bytesReceived READ bytesReceived NOTIFY changed)
    Q_PROPERTY(qint64 bytesTotal READ bytesTotal NOTIFY changed)

public:
    // The host's hooks, set once by start-up.
    struct Hooks
    {
        std::function<QCoro::Task<>()> stopCoach;
        std::function<QCoro::Task<>(QString executablePath)> startCoach;
        std::function<QCoro::Task<bool>()> isPlayerBusy;
        std::function<bool()> isCoachKnownDead;
    };

    static CoachUpdaterService &instance();

    QCoro::Task<> initialize();

    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    const Hooks &hooks() const { return m_hooks; }

    // Empty when not known.
    QString installedVersion() const { return m_installedVersion; }

    CoachUpdaterState state() const { return m_state; }
    int stateIndex() const { return int(m_state); }
    // 0..1 while downloading.
    double progress() const { return m_progress; }
    qint64 bytesReceived() const { return m_bytesReceived; }
    // Below 1 while no size has been reported.
    qint64 bytesTotal() const { return m_bytesTotal; }

    // The update steps report through this; listeners hear of real changes only.
    void setProgressState(CoachUpdaterState state, double progress, qint64 bytesReceived, qint64 bytesTotal);

    // Re-fires the automatic install when the updater is ready to install.
    void retryAutoInstallIfReady();

Q_SIGNALS:
    void changed();

private:
    Hooks m_hooks;
    QString m_installedVersion;
    CoachUpdaterState m_state = CoachUpdaterState::idle;
    double m_progress = 0;
    qint64 m_bytesReceived = 0;
    qint64 m_bytesTotal = 0;
};

} // namespace quorvalis
