/*
 * Holds the progress snapshot behind the Qt properties and signals listeners when it changes;
 * initialization and the install retry do nothing.
 */
#include "core/services/coach_updater_service.h"

namespace quorvalis {

CoachUpdaterService &CoachUpdaterService::instance()
{
    static CoachUpdaterService service;
    return service;
}

QCoro::Task<> CoachUpdaterService::initialize()
{
    co_return;
}

void CoachUpdaterService::setProgressState(
    CoachUpdaterState state, double progress, qint64 bytesReceived, qint64 bytesTotal)
{
    if (state == m_state && progress == m_progress && bytesReceived == m_bytesReceived && bytesTotal == m_bytesTotal)
        return;
    m_state = state;
    m_progress = progress;
    m_bytesReceived = bytesReceived;
    m_bytesTotal = bytesTotal;
    // Emitted once all four fields are stored, so a listener does not read a mix of old and new
    // values.
    Q_EMIT changed();
}

void CoachUpdaterService::retryAutoInstallIfReady()
{
    // Never ready to install: there is no manifest to install from yet.
}

} // namespace quorvalis
