#pragma once

// The role insights panel's own text styles: Rajdhani labels tracked by a
// fraction of their size, Geist body text, and the display title.

#include "core/theme/text_style.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

namespace RiText {
// Rajdhani 700, letter spacing spacing x size, line height 1.0.
TextStyle label(const QColor &color, qreal size, qreal spacing);
// Geist 400 at a line-height multiple.
TextStyle body(const QColor &color, qreal size, qreal height);
// Rajdhani 700 at 33, spacing 0.99, 0xFFC5DCFF.
TextStyle display();
} // namespace RiText

class RiTextQml : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(RiText)
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE quorvalis::TextStyle label(const QColor &color, qreal size, qreal spacing) const
    {
        return RiText::label(color, size, spacing);
    }
    Q_INVOKABLE quorvalis::TextStyle body(const QColor &color, qreal size, qreal height) const
    {
        return RiText::body(color, size, height);
    }
    Q_INVOKABLE quorvalis::TextStyle display() const { return RiText::display(); }
};

} // namespace quorvalis
