// The entry point: the native runner's part (the sign-in link hand-over of a
// second copy), then the start-up sequence over the production services.

#include "core/network/http_transport.h"
#include "core/services/process/hidden_process_task.h"
#include "core/services/telemetry/secret_redactor.h"
#include "core/services/web_runtime/web_engine_runtime.h"
#include "core/theme/font_registry.h"
#include "core/utils/clock.h"
#include "core/utils/detached_task.h"
#include "core/utils/logging.h"
#include "presentation/qml_engine.h"
#include "presentation/screens/lesson_viewer/web_engine_lesson_environment.h"
#include "runner/deep_link_channel.h"
#include "runner/instance_handover.h"
#include "runner/termination_signals.h"
#include "startup/app_error_log.h"
#include "startup/production_startup_steps.h"
#include "startup/startup_sequence.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QStandardPaths>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

namespace {

// Tests and side-by-side runs point the application at a folder of their own.
constexpr auto kAppSupportOverride = "QUORVALIS_APP_SUPPORT_DIR";

QString applicationSupportFolder()
{
    const QString override = qEnvironmentVariable(kAppSupportOverride);
    return override.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) : override;
}

} // namespace

int main(int argc, char *argv[])
{
    quorvalis::logging::install();
    // Every line passes the redactor before any sink sees it.
    quorvalis::SecretRedactor::installAsLogFilter();
    // Before the application object; the engine itself starts at the first
    // lesson.
    quorvalis::WebEngineLessonEnvironment::initializeBeforeApplication();
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Quorvalis"));
    QGuiApplication::setOrganizationName(QStringLiteral("Quorvalis"));
    QGuiApplication::setApplicationVersion(QStringLiteral(QUORVALIS_VERSION));
    // From here on a command run that would block the UI thread is a fault.
    quorvalis::installBlockingRunGuard();
    // Fonts can only be registered once the application object exists.
    quorvalis::FontRegistry::registerAppFonts();

    const QString folder = applicationSupportFolder();
    QDir().mkpath(folder);
    const QString handoverName = quorvalis::InstanceHandover::serverNameFor(folder);

    // A copy started by the browser with the sign-in callback link gives it
    // to the running copy, before the lock would refuse it.
    const std::optional<QString> callbackLink = quorvalis::InstanceHandover::callbackLinkIn(app.arguments());
    if (callbackLink && quorvalis::InstanceHandover::handOver(handoverName, *callbackLink))
        return 0;

    quorvalis::Clock &clock = quorvalis::Clock::system();
    quorvalis::DeepLinkChannel deepLinks;
    if (callbackLink)
        deepLinks.deliverLink(*callbackLink);
    quorvalis::InstanceHandover handover(handoverName);

    QQmlApplicationEngine engine;
    quorvalis::configureQmlEngine(engine);
    quorvalis::AppErrorLog errorLog([folder] { return std::optional<QString>(folder); }, clock);
    quorvalis::WebEngineLessonEnvironment lessonWeb;
    const std::unique_ptr<quorvalis::WebRuntime> webRuntime
        = quorvalis::makeWebEngineRuntime(quorvalis::threadNetworkManager(), clock);
    quorvalis::ProductionStartupSteps steps(engine, folder, deepLinks, handover, clock);
    steps.setErrorLog(&errorLog);
    steps.setLessonWebEngine(webRuntime.get(), &lessonWeb);
    quorvalis::StartupSequence sequence(steps, errorLog, clock);
    // From here on the end of a session, Ctrl+C or a closed terminal quit
    // as the window's close does, coach stop included.
    quorvalis::TerminationSignals terminationSignals;
    QObject::connect(
        &terminationSignals, &quorvalis::TerminationSignals::received, &app,
        [&steps](int signal) { steps.quitOnSignal(quorvalis::TerminationSignals::name(signal)); },
        Qt::QueuedConnection);

    QTimer::singleShot(
        0, &app, [&sequence] { quorvalis::runDetached(sequence.run(), QStringLiteral("start-up sequence")); });
    return QGuiApplication::exec();
}
