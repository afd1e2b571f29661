/*
 * Ties the sizes to the process-wide AppScale: its factorsChanged is passed on as `changed`.
 */
#include "core/theme/app_dimensions.h"

#include <QQmlEngine>

namespace quorvalis {
AppDimensions::AppDimensions(AppScale &scale, QObject *parent) : QObject(parent), m_scale(scale)
{
    connect(&m_scale, &AppScale::factorsChanged, this, &AppDimensions::changed);
}

AppDimensions &AppDimensions::instance()
{
    static AppDimensions dimensions(AppScale::instance());
    return dimensions;
}

AppDimensions *AppDimensions::create(QQmlEngine *, QJSEngine *)
{
    // The instance is a static object, so the engine must not delete it.
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

} // namespace quorvalis
