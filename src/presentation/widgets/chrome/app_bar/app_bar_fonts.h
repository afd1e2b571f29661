#pragma once

// The app bar's few texts that name a family, size and weight directly
// rather than a style of the ramp.

#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

class AppBarFonts : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE static QFont rajdhani(qreal pixelSize, int weight);
    Q_INVOKABLE static QFont geist(qreal pixelSize, int weight = 400);
};

} // namespace quorvalis
