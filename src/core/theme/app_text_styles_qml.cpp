#include "core/theme/app_text_styles_qml.h"

#include <QQmlEngine>

namespace quorvalis {

AppTextStylesQml::AppTextStylesQml(AppScale &scale, QObject *parent) : QObject(parent), m_scale(scale)
{
    connect(&m_scale, &AppScale::factorsChanged, this, &AppTextStylesQml::changed);
}

AppTextStylesQml *AppTextStylesQml::create(QQmlEngine *engine, QJSEngine *)
{
    // One per engine, owned by it; the scale is the process's.
    return new AppTextStylesQml(AppScale::instance(), engine);
}

} // namespace quorvalis
