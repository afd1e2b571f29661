#pragma once

#include <qcorotask.h>

#include <functional>

namespace quorvalis {

// The connectivity check repositories make before a remote call.
class NetworkInfo
{
public:
    using Checker = std::function<QCoro::Task<bool>()>;

    // The system's reachability; reachable when the platform cannot tell.
    static Checker systemChecker();

    explicit NetworkInfo(Checker checker = systemChecker());
    QCoro::Task<bool> isConnected() const;

private:
    Checker m_checker;
};

} // namespace quorvalis
