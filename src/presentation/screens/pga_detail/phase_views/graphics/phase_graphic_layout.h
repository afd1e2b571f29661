#pragma once

// PhaseGraphics' flex rows for the QML, which cannot stretch by factors:
// the vision bar's segment slots and the difference bar's fill.
//
//   Repeater { model: PhaseGraphicLayout.visionSegments(shares, width) }

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

class PhaseGraphicLayout : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // [{"x", "width"}] per share.
    Q_INVOKABLE static QVariantList visionSegments(const QVariantList &shares, qreal width);
    // {"x", "width"}.
    Q_INVOKABLE static QVariantMap diffFill(qreal width, qreal fraction);
    Q_INVOKABLE static qreal diffCentreLine(qreal width);
};

} // namespace quorvalis
