// The web engine module: the only code of the application that links Qt
// WebEngine. It is loaded with QPluginLoader at the first lesson, so it uses
// nothing of the application's own libraries (which would be second copies
// here); the application hands it plain values.

#include "core/services/web_runtime/web_engine_module.h"

#include <QDir>
#include <QQuickWebEngineProfile>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

namespace quorvalis {

class WebEngineModulePlugin final : public QObject, public WebEngineModule
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QuorvalisWebEngineModule_iid)
    Q_INTERFACES(quorvalis::WebEngineModule)

public:
    QString chromiumVersion() const override { return QString::fromLatin1(qWebEngineChromiumVersion()); }

    QObject *createLessonProfile(const QString &folder, QObject *parent) override
    {
        auto *profile = new QQuickWebEngineProfile(parent);
        // Paths and cache type first, the storage name last: naming the
        // profile makes it disk-backed at once, and every later change of
        // its folders starts its browser context over under the first page.
        profile->setPersistentStoragePath(QDir(folder).filePath(QStringLiteral("storage")));
        profile->setCachePath(QDir(folder).filePath(QStringLiteral("cache")));
        profile->setHttpCacheType(QQuickWebEngineProfile::NoCache);
        profile->setStorageName(QStringLiteral("Quorvalis"));
        profile->setOffTheRecord(false);
        return profile;
    }
};

} // namespace quorvalis

#include "web_engine_module_plugin.moc"
