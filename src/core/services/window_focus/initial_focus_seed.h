#pragma once

// A one-shot correction after the first frame: a window that starts without
// focus while the platform reports it resumed is moved to inactive, so that
// nothing animates behind another window.

#include <qcorotask.h>

#include <functional>

namespace quorvalis {

class AppLifecycle;

class InitialFocusSeed
{
public:
    // `queryFocused`: the focus notifier's queryFocused (it may throw).
    static QCoro::Task<> apply(AppLifecycle &lifecycle, std::function<QCoro::Task<bool>()> queryFocused);
};

} // namespace quorvalis
