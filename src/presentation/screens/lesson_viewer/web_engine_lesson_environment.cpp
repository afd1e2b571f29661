/*
 * Gives lesson viewers one browsing profile, built on demand by a coroutine that resolves a
 * storage folder, checks that the engine may start under this user and then has the engine module
 * create the profile. Callers that arrive during an attempt wait for the settled signal and read
 * the outcome from m_profile or m_lastError. An attempt therefore has to store its result before
 * it emits that signal.
 */
#include "presentation/screens/lesson_viewer/web_engine_lesson_environment.h"

#include "core/services/telemetry/sentry_service.h"
#include "core/services/web_runtime/web_engine_module.h"
#include "core/services/window_frame/webview_user_data_folder.h"

#include <QCoreApplication>
#include <QQuickWindow>
#include <QStandardPaths>
#include <qcorosignal.h>

#include <stdexcept>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace quorvalis {

namespace {

bool runningAsRoot()
{
#ifdef Q_OS_WIN
    return false;
#else
    return ::geteuid() == 0;
#endif
}

} // namespace

QString WebEngineLessonEnvironment::refusalToLoad(bool runningAsRoot, const QProcessEnvironment &environment)
{
    if (!runningAsRoot)
        return {};
    // The flags are split on spaces so that only a whole argument counts: "--disable-gpu
    // --no-sandbox" lets root through, while "--no-sandbox-x" alone does not.
    const bool sandboxOff = environment.value(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX")) == u"1"
        || environment.value(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"))
               .split(u' ', Qt::SkipEmptyParts)
               .contains(QStringLiteral("--no-sandbox"));
    return sandboxOff ? QString() : QStringLiteral("the web engine cannot start as root with its sandbox on");
}

void WebEngineLessonEnvironment::initializeBeforeApplication()
{
    // What the engine's own initialisation would set, without loading the
    // engine: a context shared with the engine's render thread, on OpenGL.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
}

WebEngineLessonEnvironment::WebEngineLessonEnvironment(FolderResolver resolver, Breadcrumb breadcrumb, QObject *parent)
    : QObject(parent), m_resolver(std::move(resolver)), m_breadcrumb(std::move(breadcrumb))
{
    // Empty callbacks get defaults here, so sharedEnvironment can call both without checking them.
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
    // The object can be destroyed while the coroutine is suspended; this pointer turns null then,
    // and is tested after each wait.
    const QPointer<WebEngineLessonEnvironment> self(this);
    if (m_pending) {
        // Waiters join the running attempt instead of starting a second one, and fail with its
        // error if it made no profile.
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
    // A resolver that threw also left the folder empty, so both kinds of failure end here.
    if (folder.isEmpty()) {
        // Dropped, so the next call tries again.
        if (self->m_lastError.isEmpty())
            self->m_lastError = QStringLiteral("no user-data folder");
        Q_EMIT self->settled();
        throw std::runtime_error(self->m_lastError.toStdString());
    }
    const QString refusal = refusalToLoad(runningAsRoot(), QProcessEnvironment::systemEnvironment());
    if (!refusal.isEmpty()) {
        self->m_lastError = refusal;
        self->m_breadcrumb(QStringLiteral("lesson viewer: ") + refusal);
        Q_EMIT self->settled();
        throw std::runtime_error(refusal.toStdString());
    }
    // Never disposed: later viewers reuse it. Owned by the application so
    // it goes before the engine shuts down. The engine loads here.
    QObject *profile = nullptr;
    try {
        profile = webEngineModule().createLessonProfile(folder, QCoreApplication::instance());
    } catch (const std::exception &error) {
        self->m_lastError = QString::fromUtf8(error.what());
        Q_EMIT self->settled();
        throw;
    }
    self->m_lastError.clear();
    // Set before settled is emitted, since resumed waiters look here for the profile.
    self->m_profile = profile;
    self->m_breadcrumb(QStringLiteral("lesson viewer: WebView2 env ready (") + folder + u')');
    Q_EMIT self->settled();
    co_return profile;
}

} // namespace quorvalis
