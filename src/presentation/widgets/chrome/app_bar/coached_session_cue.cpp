/*
 * Compares two counters, requests raised and requests taken, so a request waits until someone
 * takes it.
 */
#include "presentation/widgets/chrome/app_bar/coached_session_cue.h"

namespace quorvalis {

CoachedSessionCue &CoachedSessionCue::instance()
{
    static CoachedSessionCue cue;
    return cue;
}

int CoachedSessionCue::request()
{
    // Counted before the signal, so an observer that calls take() at once gets true.
    const int previous = m_requests++;
    Q_EMIT requestsChanged();
    return previous;
}

bool CoachedSessionCue::take()
{
    if (m_requests == m_taken)
        return false;
    m_taken = m_requests;
    return true;
}

} // namespace quorvalis
