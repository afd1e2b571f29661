// The start-up sequence and composition root.

#include "core/services/secret_redactor.h"
#include "core/services/storage/storage_lock_exception.h"
#include "core/services/storage/storage_service.h"
#include "core/theme/font_registry.h"
#include "core/utils/clock.h"
#include "core/utils/logging.h"
#include "presentation/qml_engine.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QStandardPaths>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <qcorotask.h>

Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

Q_LOGGING_CATEGORY(lcMain, "quorvalis.main")

namespace {

// Tests and side-by-side runs point the application at a folder of their own.
constexpr auto kAppSupportOverride = "QUORVALIS_APP_SUPPORT_DIR";

QString applicationSupportFolder()
{
    const QString override = qEnvironmentVariable(kAppSupportOverride);
    return override.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) : override;
}

// Opens the store behind the single-instance lock, then shows the window.
// Runs inside the event loop, so an early exit reaches exec().
QCoro::Task<> start(quorvalis::StorageService &storage, QQmlApplicationEngine &engine)
{
    std::optional<QString> lockRefusal;
    std::optional<QString> failure;
    try {
        co_await storage.initialize();
    } catch (const quorvalis::StorageLockException &e) {
        lockRefusal = e.text();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (lockRefusal) {
        // Another instance runs: this one opens no box and leaves quietly.
        qCWarning(lcMain).noquote() << QStringLiteral("[main] StorageLockException — ") + *lockRefusal;
        QCoreApplication::exit(0);
        co_return;
    }
    if (failure) {
        qCCritical(lcMain).noquote() << QStringLiteral("[main] The key-value store did not open: ") + *failure;
        QCoreApplication::exit(1);
        co_return;
    }

    quorvalis::configureQmlEngine(engine);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Quorvalis/Ui/presentation/screens/shell/RootWindow.qml")));
    if (engine.rootObjects().isEmpty())
        QCoreApplication::exit(1);
}

} // namespace

int main(int argc, char *argv[])
{
    quorvalis::logging::install();
    // Every line passes the redactor before any sink sees it.
    quorvalis::SecretRedactor::installAsLogFilter();
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Quorvalis"));
    QGuiApplication::setOrganizationName(QStringLiteral("Quorvalis"));
    QGuiApplication::setApplicationVersion(QStringLiteral(QUORVALIS_VERSION));
    // Fonts can only be registered once the application object exists.
    quorvalis::FontRegistry::registerAppFonts();

    // Error reporting joins the composition root with its own service.
    quorvalis::StorageService storage(applicationSupportFolder(), quorvalis::Clock::system(), nullptr);
    quorvalis::StorageService::setInstance(&storage);
    QQmlApplicationEngine engine;
    QTimer::singleShot(0, &app, [&] { start(storage, engine); });
    return QGuiApplication::exec();
}
