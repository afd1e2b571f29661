#pragma once

#include <QString>
#include <qcorotask.h>

namespace quorvalis {

// Remembers, per Steam id, that the backend already knows the account, so
// the sign-up check is not repeated on every sign-in.
class SignupCompletionStore
{
public:
    virtual ~SignupCompletionStore() = default;

    virtual QCoro::Task<> markComplete(const QString &steamId) const = 0;
    virtual bool isComplete(const QString &steamId) const = 0;
    virtual QCoro::Task<> clear(const QString &steamId) const = 0;
};

} // namespace quorvalis
