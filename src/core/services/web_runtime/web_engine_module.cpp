/*
 * Finds the engine plugin among a short list of paths, loads it and keeps the pointer for the rest
 * of the process. Each call without a loaded module searches again, and the reasons of failed
 * candidates are gathered for the exception.
 */
#include "core/services/web_runtime/web_engine_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>
#include <QStringList>

#include <stdexcept>

// Without a build that says otherwise: the module next to the executable.
#ifndef QUORVALIS_WEB_ENGINE_MODULE_FILE
#define QUORVALIS_WEB_ENGINE_MODULE_FILE "quorvalis_web_engine.so"
#endif
#ifndef QUORVALIS_WEB_ENGINE_MODULE_BUILD_PATH
#define QUORVALIS_WEB_ENGINE_MODULE_BUILD_PATH ""
#endif

namespace quorvalis {

namespace {

WebEngineModule *g_module = nullptr;

QStringList candidatePaths()
{
    QStringList paths;
    // The executable's folder is known only once the application object exists; without one, just
    // the build path can be tried.
    if (QCoreApplication::instance())
        paths
            << QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(QUORVALIS_WEB_ENGINE_MODULE_FILE));
    // Tests and benchmarks run from their own folders of the build.
    if (const QString built = QStringLiteral(QUORVALIS_WEB_ENGINE_MODULE_BUILD_PATH); !built.isEmpty())
        paths << built;
    return paths;
}

} // namespace

WebEngineModule &webEngineModule()
{
    if (g_module)
        return *g_module;
    QStringList reasons;
    for (const QString &path : candidatePaths()) {
        // A missing file adds no reason, so the error names only files that were there but did not
        // load.
        if (!QFileInfo(path).isFile())
            continue;
        // Never unloaded: the engine does not survive being unmapped.
        QPluginLoader loader(path);
        // Loads the library if needed and gives null on failure; the cast below accepts null, so
        // both kinds of failure end at the same test.
        QObject *instance = loader.instance();
        auto *module = qobject_cast<WebEngineModule *>(instance);
        if (module) {
            g_module = module;
            return *g_module;
        }
        reasons << (instance ? path + QStringLiteral(": not the web engine module") : loader.errorString());
    }
    // Empty here means that no candidate file existed.
    if (reasons.isEmpty())
        reasons << QStringLiteral("no ") + QStringLiteral(QUORVALIS_WEB_ENGINE_MODULE_FILE) + QStringLiteral(" found");
    throw std::runtime_error(("web engine module not loaded: " + reasons.join(QStringLiteral("; "))).toStdString());
}

bool webEngineModuleLoaded()
{
    return g_module != nullptr;
}

} // namespace quorvalis
