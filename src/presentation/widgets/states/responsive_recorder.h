#pragma once

#include "core/utils/responsive.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

// Lets a view record the space it was given in the shared responsive state,
// as the application's responsive wrapper does.
class ResponsiveRecorder : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static void init(double maxWidth, double maxHeight)
    {
        ResponsiveUtil::instance().init(maxWidth, maxHeight);
    }
};

} // namespace quorvalis
