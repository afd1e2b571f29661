/*
 * Adds the module's import path and registers the callout icon provider once per engine, so a
 * repeated call keeps the provider already there.
 */
#include "presentation/qml_engine.h"

#include "presentation/screens/coach_callouts/icon/callout_icon.h"

#include <QQmlEngine>

namespace quorvalis {

void configureQmlEngine(QQmlEngine &engine)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    const QString icons = QString::fromLatin1(callout_icon::kProviderId);
    if (!engine.imageProvider(icons))
        engine.addImageProvider(icons, new CalloutIconProvider);
}

} // namespace quorvalis
