#pragma once

// The embedded browser runtime that lesson pages run in: which version is
// available, and the one operation that installs it when it is missing.

#include <QString>
#include <qcorotask.h>

#include <functional>
#include <optional>

namespace quorvalis {

struct WebRuntimeInstallResult
{
    // Why the install did not complete ("installer exit 1", ...); none on
    // success.
    std::optional<QString> error;

    bool ok() const { return !error; }
    static WebRuntimeInstallResult success() { return {}; }
    static WebRuntimeInstallResult failure(QString why) { return { std::move(why) }; }
};

// Downloads and runs the runtime's installer. Never throws, never blocks the
// UI thread, and removes whatever it downloaded before it answers, also when
// nobody waits for the answer any more.
using WebRuntimeInstallOperation = std::function<QCoro::Task<WebRuntimeInstallResult>()>;

class WebRuntime
{
public:
    virtual ~WebRuntime() = default;

    // The runtime's version; none when the runtime is missing. Throws a
    // std::exception when the check itself fails.
    virtual std::optional<QString> availableVersion() = 0;

    virtual QCoro::Task<WebRuntimeInstallResult> install() = 0;
};

} // namespace quorvalis
