/*
 * Exposes the fixed-size text styles to QML as a singleton and forwards to DsType, so the numbers
 * are kept in one place. The styles without arguments are CONSTANT properties: they have no change
 * signal, so a binding would not follow a style that varied at run time. The eyebrow style takes a
 * colour and is therefore an invokable method.
 */
#pragma once

#include "core/theme/ds_type.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

// The fixed-pixel scale as QML sees it.
class DsTypeQml : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(DsType)
    QML_SINGLETON
    Q_PROPERTY(quorvalis::TextStyle small READ small CONSTANT)
    Q_PROPERTY(quorvalis::TextStyle smallTabular READ smallTabular CONSTANT)
    Q_PROPERTY(quorvalis::TextStyle body READ body CONSTANT)
    Q_PROPERTY(quorvalis::TextStyle title READ title CONSTANT)
    Q_PROPERTY(quorvalis::TextStyle numberLg READ numberLg CONSTANT)
    Q_PROPERTY(quorvalis::TextStyle headline READ headline CONSTANT)
    Q_PROPERTY(quorvalis::TextStyle score READ score CONSTANT)
    Q_PROPERTY(quorvalis::TextStyle scoreDisplay READ scoreDisplay CONSTANT)

public:
    using QObject::QObject;

    // The getters are static because they need no instance state; moc accepts static functions as
    // READ accessors.
    static TextStyle small() { return DsType::small(); }
    static TextStyle smallTabular() { return DsType::smallTabular(); }
    static TextStyle body() { return DsType::body(); }
    static TextStyle title() { return DsType::title(); }
    static TextStyle numberLg() { return DsType::numberLg(); }
    static TextStyle headline() { return DsType::headline(); }
    static TextStyle score() { return DsType::score(); }
    static TextStyle scoreDisplay() { return DsType::scoreDisplay(); }
    // The eyebrow in the given colour, or the muted colour without one.
    Q_INVOKABLE static quorvalis::TextStyle eyebrow(const QVariant &colour = {});
};

} // namespace quorvalis
