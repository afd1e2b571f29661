#include "core/services/web_runtime/web_engine_runtime.h"

#include "core/services/web_runtime/web_engine_module.h"
#include "core/services/web_runtime/web_runtime_installer.h"

namespace quorvalis {

WebEngineRuntime::WebEngineRuntime(WebRuntimeInstallOperation install) : m_install(std::move(install))
{ }

std::optional<QString> WebEngineRuntime::availableVersion()
{
    // The engine loads here, at the first lesson; a module that cannot load
    // is a failed check, not a missing runtime.
    const QString version = webEngineModule().chromiumVersion();
    if (version.isEmpty())
        return std::nullopt;
    return version;
}

QCoro::Task<WebRuntimeInstallResult> WebEngineRuntime::install()
{
    if (!m_install)
        co_return WebRuntimeInstallResult::failure(QStringLiteral("no installer configured"));
    co_return co_await m_install();
}

std::unique_ptr<WebRuntime> makeWebEngineRuntime(QNetworkAccessManager &network, Clock &clock)
{
    auto installer
        = std::make_shared<WebRuntimeInstaller>(network, clock, nativeBootstrapperVerifier(), hiddenInstallerRunner());
    return std::make_unique<WebEngineRuntime>([installer] { return installer->install(); });
}

} // namespace quorvalis
