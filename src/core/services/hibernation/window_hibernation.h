#pragma once

// What the rest of the application asks of window hibernation: step the
// window aside while a match runs, bring it back afterwards. The match and
// session handlers hold this interface; HibernationService implements it.

#include <QString>
#include <qcorotask.h>

namespace quorvalis {

enum class HibernationState { awake, hibernating };

class WindowHibernation
{
public:
    virtual ~WindowHibernation() = default;

    // Both return when the sequence and any request coalesced into it have
    // finished; neither passes an error to the caller. The reason changes
    // nothing; it names the trigger.
    virtual QCoro::Task<> hibernate(QString reason) = 0;
    // With `deferWhileOccluded`, a wake while another application has the
    // foreground stays owed instead of showing the window.
    virtual QCoro::Task<> wake(QString reason, bool deferWhileOccluded = false) = 0;

    virtual HibernationState state() const = 0;
};

} // namespace quorvalis
