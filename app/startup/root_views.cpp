/*
 * Loads the QML root views from the module's resource folder and turns a failed load into an
 * exception, since the engine itself only adds no root object. Both fallback views go through the
 * same loader and get their texts as initial properties. The storage-locked view lets a failure
 * pass to its caller; the start-up error view catches it, logs it and asks the application to exit
 * with code 1.
 */
#include "startup/root_views.h"

#include "presentation/providers/ui_build_phase.h"
#include "presentation/screens/storage_locked/storage_locked_texts.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QQmlApplicationEngine>

#include <stdexcept>

namespace quorvalis {

namespace {
Q_LOGGING_CATEGORY(lcStartup, "quorvalis.main")

constexpr auto kModuleRoot = "qrc:/qt/qml/Quorvalis/Ui/";

} // namespace

QObject *loadRootView(QQmlApplicationEngine &engine, const QString &file, const QVariantMap &initialProperties)
{
    engine.setInitialProperties(initialProperties);
    // The engine may already hold earlier roots, so an empty list would not tell a failure. With
    // one root before, a count still at one means the load failed, and two means the last one is
    // the new view.
    const int before = engine.rootObjects().size();
    {
        UiBuildPhase::Scope building;
        engine.load(QUrl(QString::fromLatin1(kModuleRoot) + file));
    }
    // Cleared before the check below, so that neither a success nor a failure leaves these
    // properties for the next load.
    engine.setInitialProperties({});
    if (engine.rootObjects().size() == before)
        throw std::runtime_error(("the view " + file + " did not load").toStdString());
    return engine.rootObjects().last();
}

void loadStorageLockedView(QQmlApplicationEngine &engine, const QString &lockFileName)
{
    const StorageLockedTexts texts = StorageLockedTexts::forPlatform(StorageLockedTexts::currentPlatform());
    const QVariantMap textMap = {
        { QStringLiteral("headline"), texts.headline },
        { QStringLiteral("explanation"), texts.explanation },
        { QStringLiteral("whatToTry"), texts.whatToTry },
        { QStringLiteral("steps"), texts.steps },
        { QStringLiteral("boxLabel"), StorageLockedTexts::boxLabel(lockFileName) },
    };
    loadRootView(engine, QStringLiteral("presentation/screens/storage_locked/QuorvalisStorageLockedApp.qml"),
        { { QStringLiteral("lockFileName"), lockFileName }, { QStringLiteral("texts"), textMap } });
}

void loadStartupErrorView(QQmlApplicationEngine &engine, const QString &error, const QString &errorLogPath)
{
    try {
        loadRootView(engine, QStringLiteral("presentation/screens/startup_error/StartupErrorApp.qml"),
            { { QStringLiteral("errorText"), error }, { QStringLiteral("errorLogPath"), errorLogPath } });
    } catch (const std::exception &e) {
        qCCritical(lcStartup).noquote() << "[main] the start-up error view did not load: " << e.what();
        QCoreApplication::exit(1);
    }
}

} // namespace quorvalis
