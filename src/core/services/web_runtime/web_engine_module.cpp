#include "core/services/web_runtime/web_engine_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>
#include <QStringList>

#include <stdexcept>

namespace quorvalis {

namespace {

WebEngineModule *g_module = nullptr;

QStringList candidatePaths()
{
    QStringList paths;
    if (QCoreApplication::instance())
        paths
            << QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(QUORVALIS_WEB_ENGINE_MODULE_FILE));
    // Tests and benchmarks run from their own folders of the build.
    paths << QStringLiteral(QUORVALIS_WEB_ENGINE_MODULE_BUILD_PATH);
    return paths;
}

} // namespace

WebEngineModule &webEngineModule()
{
    if (g_module)
        return *g_module;
    QStringList reasons;
    for (const QString &path : candidatePaths()) {
        if (!QFileInfo(path).isFile())
            continue;
        // Never unloaded: the engine does not survive being unmapped.
        QPluginLoader loader(path);
        QObject *instance = loader.instance();
        auto *module = qobject_cast<WebEngineModule *>(instance);
        if (module) {
            g_module = module;
            return *g_module;
        }
        reasons << (instance ? path + QStringLiteral(": not the web engine module") : loader.errorString());
    }
    if (reasons.isEmpty())
        reasons << QStringLiteral("no ") + QStringLiteral(QUORVALIS_WEB_ENGINE_MODULE_FILE) + QStringLiteral(" found");
    throw std::runtime_error(("web engine module not loaded: " + reasons.join(QStringLiteral("; "))).toStdString());
}

bool webEngineModuleLoaded()
{
    return g_module != nullptr;
}

} // namespace quorvalis
