#include "presentation/screens/lesson_viewer/web_engine_lesson_environment.h"

#include "core/services/telemetry/sentry_service.h"
#include "core/services/window_frame/webview_user_data_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QQuickWebEngineProfile>
#include <QStandardPaths>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>
#include <qcorosignal.h>

#include <stdexcept>

namespace quorvalis {

void WebEngineLessonEnvironment::initializeBeforeApplication()
{
    QtWebEngineQuick::initialize();
}

WebEngineLessonEnvironment::WebEngineLessonEnvironment(FolderResolver resolver, Breadcrumb breadcrumb, QObject *parent)
    : QObject(parent), m_resolver(std::move(resolver)), m_breadcrumb(std::move(breadcrumb))
{
    if (!m_resolver)
        m_resolver = [] { return resolveWebViewUserDataFolder(localAppDataFolder(), webViewFallbackFolder()); };
    if (!m_breadcrumb)
        m_breadcrumb = [](const QString &message) { SentryService::instance().log(message); };
}

WebEngineLessonEnvironment::~WebEngineLessonEnvironment() = default;

QString WebEngineLessonEnvironment::localAppDataFolder()
{
#ifdef Q_OS_WIN
    return qEnvironmentVariable("LOCALAPPDATA");
#else
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#endif
}

QCoro::Task<QObject *> WebEngineLessonEnvironment::sharedEnvironment()
{
    if (m_profile)
        co_return m_profile.data();
    const QPointer<WebEngineLessonEnvironment> self(this);
    if (m_pending) {
        co_await qCoro(this, &WebEngineLessonEnvironment::settled);
        if (!self || !self->m_profile)
            throw std::runtime_error(self ? self->m_lastError.toStdString() : "environment gone");
        co_return self->m_profile.data();
    }
    m_pending = true;
    QString folder;
    try {
        folder = co_await m_resolver();
    } catch (const std::exception &error) {
        m_lastError = QString::fromUtf8(error.what());
    }
    if (!self)
        throw std::runtime_error("environment gone");
    self->m_pending = false;
    if (folder.isEmpty()) {
        // Dropped, so the next call tries again.
        if (self->m_lastError.isEmpty())
            self->m_lastError = QStringLiteral("no user-data folder");
        Q_EMIT self->settled();
        throw std::runtime_error(self->m_lastError.toStdString());
    }
    self->m_lastError.clear();
    // Never disposed: later viewers reuse it. Owned by the application so
    // it goes before the engine shuts down.
    auto *profile = new QQuickWebEngineProfile(QCoreApplication::instance());
    // Paths and cache type first, the storage name last: naming the profile
    // makes it disk-backed at once, and every later change of its folders
    // starts its browser context over under the first page.
    profile->setPersistentStoragePath(QDir(folder).filePath(QStringLiteral("storage")));
    profile->setCachePath(QDir(folder).filePath(QStringLiteral("cache")));
    profile->setHttpCacheType(QQuickWebEngineProfile::NoCache);
    profile->setStorageName(QStringLiteral("Quorvalis"));
    profile->setOffTheRecord(false);
    self->m_profile = profile;
    self->m_breadcrumb(QStringLiteral("lesson viewer: WebView2 env ready (") + folder + u')');
    Q_EMIT self->settled();
    co_return profile;
}

} // namespace quorvalis
