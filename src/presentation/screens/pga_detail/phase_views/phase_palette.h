#pragma once

// The theme colour behind each colour role a phase block names.

#include "presentation/screens/pga_detail/phase_views/phase_view_spec.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

QColor phaseColor(PhaseColor role);
// The role's colour by its name; primary text for an unknown name.
QColor phaseColorNamed(const QString &role);

class PhasePalette : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QColor color(const QString &role) { return phaseColorNamed(role); }
};

} // namespace quorvalis
