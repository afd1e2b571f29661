#pragma once

// A WebRuntime whose answers a test sets: the version (or a failing check),
// the install's answer, and an install that waits until the test releases it.

#include "core/services/web_runtime/web_runtime.h"

#include <QObject>

#include <optional>

namespace quorvalis::test {

class FakeWebRuntime final : public QObject, public WebRuntime
{
    Q_OBJECT

public:
    // Returned by availableVersion; none means missing.
    std::optional<QString> version;
    // When set, availableVersion throws a std::runtime_error with this text.
    std::optional<QString> versionError;
    // The answer of install.
    WebRuntimeInstallResult installResult;
    // On a successful install, version becomes this.
    std::optional<QString> versionAfterInstall;
    // When true, install waits for releaseInstall before it answers.
    bool holdInstall = false;

    int versionChecks() const { return m_versionChecks; }
    int installCalls() const { return m_installCalls; }
    // Installs that started and have not answered yet.
    int installsRunning() const { return m_installsRunning; }
    void releaseInstall();

    std::optional<QString> availableVersion() override;
    QCoro::Task<WebRuntimeInstallResult> install() override;

Q_SIGNALS:
    void installReleased();

private:
    int m_versionChecks = 0;
    int m_installCalls = 0;
    int m_installsRunning = 0;
};

} // namespace quorvalis::test
