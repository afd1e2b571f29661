/*
 * Keeps the process's one scale, shared by C++ and QML, and turns each window size into factors.
 */
#include "core/theme/app_scale.h"

#include <QQmlEngine>

namespace quorvalis {

AppScale::AppScale(QObject *parent) : QObject(parent)
{ }

AppScale &AppScale::instance()
{
    static AppScale scale(nullptr);
    return scale;
}

AppScale *AppScale::create(QQmlEngine *, QJSEngine *)
{
    // The scale is a function-local static, so a QML engine that took ownership could delete
    // memory it never allocated.
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

void AppScale::setWindowSize(QSizeF size)
{
    if (size == m_windowSize)
        return;
    m_windowSize = size;
    Q_EMIT windowSizeChanged();
    const ScaleFactors factors = ScaleFactors::forWindow(size);
    if (factors == m_factors)
        return;
    // Stored before the signal, so bindings that re-read on factorsChanged get the new factors.
    m_factors = factors;
    Q_EMIT factorsChanged();
}

} // namespace quorvalis
