#include "presentation/qml_engine.h"

#include <QQmlEngine>

namespace quorvalis {

void configureQmlEngine(QQmlEngine &engine)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

} // namespace quorvalis
