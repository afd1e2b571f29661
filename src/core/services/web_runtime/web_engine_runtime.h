#pragma once

// The runtime of this build: the Chromium engine bundled with Qt WebEngine.
// It ships with the application, so it is never missing; the install
// operation is still the real one, for the day a check says otherwise.

#include "core/services/web_runtime/web_runtime.h"
#include "core/utils/clock.h"

#include <memory>

class QNetworkAccessManager;

namespace quorvalis {

class WebEngineRuntime final : public WebRuntime
{
public:
    explicit WebEngineRuntime(WebRuntimeInstallOperation install);

    // The engine's Chromium version, from the web engine module (loaded
    // here when it is not yet); throws when the module cannot be loaded.
    std::optional<QString> availableVersion() override;
    QCoro::Task<WebRuntimeInstallResult> install() override;

private:
    WebRuntimeInstallOperation m_install;
};

// The application's runtime: the bundled engine, with the install flow over
// the vendor's https link, the native signature check and the hidden run.
// `network` and `clock` outlive it.
std::unique_ptr<WebRuntime> makeWebEngineRuntime(QNetworkAccessManager &network, Clock &clock = Clock::system());

} // namespace quorvalis
