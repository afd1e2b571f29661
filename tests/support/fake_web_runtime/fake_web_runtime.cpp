/*
 * Counts every call and answers from fields the test sets; a held install suspends on
 * installReleased until releaseInstall emits it.
 */
#include "support/fake_web_runtime/fake_web_runtime.h"

#include <qcorosignal.h>

#include <stdexcept>

namespace quorvalis::test {

void FakeWebRuntime::releaseInstall()
{
    // Cleared before the signal, so an install started while waiters resume is not held.
    holdInstall = false;
    Q_EMIT installReleased();
}

std::optional<QString> FakeWebRuntime::availableVersion()
{
    ++m_versionChecks;
    if (versionError)
        throw std::runtime_error(versionError->toStdString());
    return version;
}

QCoro::Task<WebRuntimeInstallResult> FakeWebRuntime::install()
{
    ++m_installCalls;
    ++m_installsRunning;
    if (holdInstall)
        co_await qCoro(this, &FakeWebRuntime::installReleased);
    --m_installsRunning;
    // Read after the wait, so a test can still change installResult while the install is held.
    const WebRuntimeInstallResult result = installResult;
    if (result.ok() && versionAfterInstall)
        version = versionAfterInstall;
    co_return result;
}

} // namespace quorvalis::test
