/*
 * Declares the QML singleton that hands out post-game text styles at the current scale. Each style
 * method reads textFactor() at the moment of the call and returns a finished value, so a style
 * already returned keeps its old size when the factors change.
 */
#pragma once

#include "core/theme/pga_v3_text_styles.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace quorvalis {

class AppScale;

// The post-game styles as QML sees them; sizes follow the text factor.
class PgaV3TextStylesQml : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PgaV3TextStyles)
    QML_SINGLETON
    Q_PROPERTY(qreal textFactor READ textFactor NOTIFY changed)

public:
    explicit PgaV3TextStylesQml(AppScale &scale, QObject *parent = nullptr);
    static PgaV3TextStylesQml *create(QQmlEngine *, QJSEngine *);

    qreal textFactor() const;
    // QML records property reads, not what a C++ method reads inside, so a binding that must
    // follow the scale also has to read the textFactor property.
    Q_INVOKABLE quorvalis::TextStyle label() const { return PgaV3TextStyles::label(textFactor()); }
    Q_INVOKABLE quorvalis::TextStyle body() const { return PgaV3TextStyles::body(textFactor()); }
    Q_INVOKABLE quorvalis::TextStyle pill(const QColor &colour) const
    {
        return PgaV3TextStyles::pill(textFactor(), colour);
    }
    // Arguments left undefined take the style's defaults.
    Q_INVOKABLE quorvalis::TextStyle number(const QVariant &colour = {}, const QVariant &size = {}) const;
    Q_INVOKABLE quorvalis::TextStyle numberMd(const QVariant &colour = {}) const;
    Q_INVOKABLE quorvalis::TextStyle numberLg(const QVariant &colour = {}, const QVariant &size = {}) const;
    Q_INVOKABLE quorvalis::TextStyle numberXl(const QVariant &colour = {}) const;

Q_SIGNALS:
    void changed();

private:
    // Held by reference, so the scale has to outlive this object.
    AppScale &m_scale;
};

} // namespace quorvalis
