#pragma once

#include "core/theme/scale_factors.h"

#include <QObject>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace quorvalis {

// The factors of the 1440 x 900 design to the window, which every view
// binds. The root view feeds it the size it lays out in.
class AppScale : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QSizeF windowSize READ windowSize WRITE setWindowSize NOTIFY windowSizeChanged)
    Q_PROPERTY(qreal widthFactor READ widthFactor NOTIFY factorsChanged)
    Q_PROPERTY(qreal heightFactor READ heightFactor NOTIFY factorsChanged)
    Q_PROPERTY(qreal textFactor READ textFactor NOTIFY factorsChanged)
    Q_PROPERTY(qreal radiusFactor READ radiusFactor NOTIFY factorsChanged)

public:
    // No default argument: Qt 6.4 would construct a second instance for QML
    // instead of calling create().
    explicit AppScale(QObject *parent);
    static AppScale &instance();
    static AppScale *create(QQmlEngine *, QJSEngine *);

    QSizeF windowSize() const { return m_windowSize; }
    void setWindowSize(QSizeF size);
    const ScaleFactors &factors() const { return m_factors; }
    qreal widthFactor() const { return m_factors.width; }
    qreal heightFactor() const { return m_factors.height; }
    qreal textFactor() const { return m_factors.text(); }
    qreal radiusFactor() const { return m_factors.radius(); }

    // Design pixels to window pixels along one axis, for C++ layout code.
    // QML writes `AppScale.widthFactor * 120` instead: a binding re-evaluates
    // only on the properties it reads, and a method call reads none.
    qreal w(qreal designPixels) const { return m_factors.scaled(designPixels, ScaleAxis::Width); }
    qreal h(qreal designPixels) const { return m_factors.scaled(designPixels, ScaleAxis::Height); }
    qreal sp(qreal designPixels) const { return m_factors.scaled(designPixels, ScaleAxis::Text); }
    qreal r(qreal designPixels) const { return m_factors.scaled(designPixels, ScaleAxis::Radius); }

Q_SIGNALS:
    void windowSizeChanged();
    void factorsChanged();

private:
    QSizeF m_windowSize { ScaleFactors::designWidth, ScaleFactors::designHeight };
    ScaleFactors m_factors;
};

} // namespace quorvalis
