#pragma once

// The lesson viewer's environment on Qt WebEngine: one profile with its
// storage in the web view's user-data folder and no HTTP cache, made by the
// web engine module, which loads with the first profile.

#include "presentation/screens/lesson_viewer/lesson_web_environment.h"

#include <QPointer>
#include <QProcessEnvironment>

#include <functional>

namespace quorvalis {

class WebEngineLessonEnvironment final : public QObject, public LessonWebEnvironment
{
    Q_OBJECT

public:
    using FolderResolver = std::function<QCoro::Task<QString>()>;
    using Breadcrumb = std::function<void(const QString &message)>;

    // Sets the application attributes the engine needs, without loading
    // it: the engine itself loads with the first profile, at the first
    // lesson. Must run before the QGuiApplication exists.
    static void initializeBeforeApplication();

    // The folder from `resolver` (the user-data folder under the local
    // application-data folder, else under the fallback folder, by default;
    // no folder means no profile); breadcrumbs to the error-report
    // client by default.
    explicit WebEngineLessonEnvironment(
        FolderResolver resolver = {}, Breadcrumb breadcrumb = {}, QObject *parent = nullptr);
    ~WebEngineLessonEnvironment() override;

    QCoro::Task<QObject *> sharedEnvironment() override;

    // The local application-data folder: LOCALAPPDATA on Windows, the XDG
    // data home elsewhere.
    static QString localAppDataFolder();

    // Why the engine must not load in this process, or empty. Its renderer
    // refuses to start as root with its sandbox on, and the process dies
    // with it; the sandbox is not turned off for it here, so as root the
    // viewer reports the reason instead (unless whoever started the app
    // turned the sandbox off in the environment, as the test suites do).
    static QString refusalToLoad(bool runningAsRoot, const QProcessEnvironment &environment);

Q_SIGNALS:
    void settled();

private:
    FolderResolver m_resolver;
    Breadcrumb m_breadcrumb;
    QPointer<QObject> m_profile;
    bool m_pending = false;
    QString m_lastError;
};

} // namespace quorvalis
