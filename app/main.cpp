// The start-up sequence and composition root.

#include "core/theme/font_registry.h"
#include "core/utils/logging.h"
#include "presentation/qml_engine.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

int main(int argc, char *argv[])
{
    quorvalis::logging::install();
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Quorvalis"));
    QGuiApplication::setOrganizationName(QStringLiteral("Quorvalis"));
    QGuiApplication::setApplicationVersion(QStringLiteral(QUORVALIS_VERSION));
    // Fonts can only be registered once the application object exists.
    quorvalis::FontRegistry::registerAppFonts();

    QQmlApplicationEngine engine;
    quorvalis::configureQmlEngine(engine);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Quorvalis/Ui/presentation/screens/shell/RootWindow.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    return QGuiApplication::exec();
}
