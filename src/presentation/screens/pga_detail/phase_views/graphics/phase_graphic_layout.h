#pragma once

// PhaseGraphics' flex rows for the QML, which cannot stretch by factors:
// the vision bar's segment slots, the difference bar's fill and the
// buyback marker's box.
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
    // The side of the square a buyback marker takes, by the state's name.
    Q_INVOKABLE static qreal markerExtent(const QString &state, qreal size, bool outlined);
};

} // namespace quorvalis
