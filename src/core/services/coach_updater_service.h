#pragma once

// Keeps the coach bundle current. The manifest, download, swap and install
// steps arrive with the update-delivery issue; until then the service knows
// no installed coach and has nothing to install.

#include <QObject>
#include <QString>
#include <qcorotask.h>

#include <functional>

namespace quorvalis {

class CoachUpdaterService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString installedVersion READ installedVersion NOTIFY changed)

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

    // Re-fires the automatic install when the updater is ready to install.
    void retryAutoInstallIfReady();

Q_SIGNALS:
    void changed();

private:
    Hooks m_hooks;
    QString m_installedVersion;
};

} // namespace quorvalis
