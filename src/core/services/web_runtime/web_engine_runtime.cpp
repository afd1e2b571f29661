#include "core/services/web_runtime/web_engine_runtime.h"

#include <QtWebEngineCore/qtwebenginecoreglobal.h>

namespace quorvalis {

WebEngineRuntime::WebEngineRuntime(WebRuntimeInstallOperation install) : m_install(std::move(install))
{ }

std::optional<QString> WebEngineRuntime::availableVersion()
{
    const QString version = QString::fromLatin1(qWebEngineChromiumVersion());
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

} // namespace quorvalis
