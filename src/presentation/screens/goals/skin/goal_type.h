/*
 * Offers one set of text styles to both C++ and QML: the QML singleton forwards each getter to the
 * plain struct, so both sides get the same values.
 */
#pragma once

// The goals tab's own type scale: fixed sizes, not scaled with the window.

#include "core/theme/text_style.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

struct GoalTypeStyles
{
    static TextStyle eyebrow();
    static TextStyle control();
    static TextStyle bodyStrong();
    static TextStyle number();
    static TextStyle tag();
    static TextStyle tagNumber();
};

// The properties are CONSTANT, so QML bindings don't follow changes; a style that varied at run
// time would need a notify signal. A new style needs a getter and a property here as well as a
// function in GoalTypeStyles.
class GoalTypeQml : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(GoalType)
    QML_SINGLETON
    Q_PROPERTY(quorvalis::TextStyle eyebrow READ eyebrow CONSTANT)
    Q_PROPERTY(quorvalis::TextStyle control READ control CONSTANT)
    Q_PROPERTY(quorvalis::TextStyle bodyStrong READ bodyStrong CONSTANT)
    Q_PROPERTY(quorvalis::TextStyle number READ number CONSTANT)
    Q_PROPERTY(quorvalis::TextStyle tag READ tag CONSTANT)
    Q_PROPERTY(quorvalis::TextStyle tagNumber READ tagNumber CONSTANT)

public:
    using QObject::QObject;

    static TextStyle eyebrow() { return GoalTypeStyles::eyebrow(); }
    static TextStyle control() { return GoalTypeStyles::control(); }
    static TextStyle bodyStrong() { return GoalTypeStyles::bodyStrong(); }
    static TextStyle number() { return GoalTypeStyles::number(); }
    static TextStyle tag() { return GoalTypeStyles::tag(); }
    static TextStyle tagNumber() { return GoalTypeStyles::tagNumber(); }
};

} // namespace quorvalis
