/*
 * Declares the enums that QML names, the static rules that turn them into looks, and the singleton
 * through which QML calls those rules. Colour and text calls go straight to the rules; style calls
 * first add the text factor read from the scale. The rules need neither the singleton nor a QML
 * engine, so C++ code can call them directly.
 */
#pragma once

// The colours and text styles that encode a state in the post-game badges
// and boxes; the QML views only lay them out.

#include "core/theme/text_style.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace quorvalis {

class AppScale;

// Exists only to give QML the enum's names; QML cannot create one. The value reaches the rules as
// an int.
class PgaV3PillVariantQml : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PgaV3PillVariant)
    QML_UNCREATABLE("an enumeration")

public:
    enum Value { Win, Loss };
    Q_ENUM(Value)
};

class PgaVerdictKindQml : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PgaVerdictKind)
    QML_UNCREATABLE("an enumeration")

public:
    // kindColour() tests for Fix alone, so a member added here would look like Good until that
    // rule handles it.
    enum Value { Good, Fix };
    Q_ENUM(Value)
};

// The same members, in the same order, as PgaV3Tone.
class PgaV3ToneQml : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(PgaV3Tone)
    QML_UNCREATABLE("an enumeration")

public:
    // Capitalised because QML reaches enum values only by names that start with a capital. A new
    // member needs its own case in toneOf(), or it shows as flat.
    enum Value { Up, Down, Flat };
    Q_ENUM(Value)
};

// Holds no state. The text factor is a parameter here, so a style can be worked out for any factor
// without an AppScale.
struct PgaV3BadgeRules
{
    static QColor pillColour(int variant);
    static QColor resultColour(bool won);
    // The given text (none is undefined or null), else "W" or "L".
    static QString resultText(bool won, const QVariant &text);
    static QColor toneColour(int tone);
    static QColor deltaFill(int tone);
    static QColor kindColour(int kind);
    // The tag after the label, three blanks apart when both are there.
    static QString verdictTag(const QString &label, const QString &tag);

    static TextStyle resultTag(qreal textFactor, const QColor &colour);
    static TextStyle verdictHeading(qreal textFactor, const QColor &colour);
    static TextStyle verdictText(qreal textFactor);
};

// The object QML talks to. Its only state is the reference to the scale, and changed() is the
// notify signal of textFactor, so bindings that read that property follow the scale.
class PgaV3BadgeLook : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(qreal textFactor READ textFactor NOTIFY changed)

public:
    // The scale is kept by reference and must outlive this object.
    explicit PgaV3BadgeLook(AppScale &scale, QObject *parent = nullptr);
    static PgaV3BadgeLook *create(QQmlEngine *, QJSEngine *);

    qreal textFactor() const;

    // The static calls below do not depend on the text factor, so their results stay right when
    // changed() fires.
    Q_INVOKABLE static QColor pillColour(int variant) { return PgaV3BadgeRules::pillColour(variant); }
    Q_INVOKABLE static QColor resultColour(bool won) { return PgaV3BadgeRules::resultColour(won); }
    Q_INVOKABLE static QString resultText(bool won, const QVariant &text)
    {
        return PgaV3BadgeRules::resultText(won, text);
    }
    Q_INVOKABLE static QColor toneColour(int tone) { return PgaV3BadgeRules::toneColour(tone); }
    Q_INVOKABLE static QColor deltaFill(int tone) { return PgaV3BadgeRules::deltaFill(tone); }
    Q_INVOKABLE static QColor kindColour(int kind) { return PgaV3BadgeRules::kindColour(kind); }
    Q_INVOKABLE static QString verdictTag(const QString &label, const QString &tag)
    {
        return PgaV3BadgeRules::verdictTag(label, tag);
    }

    // The factor is read inside C++, where a QML binding does not see it. A binding that calls
    // this or the other style methods must also read textFactor to run again on changed(). The
    // return type is spelled with its namespace because moc records type names as written.
    Q_INVOKABLE quorvalis::TextStyle resultTag(const QColor &colour) const
    {
        return PgaV3BadgeRules::resultTag(textFactor(), colour);
    }
    Q_INVOKABLE quorvalis::TextStyle verdictHeading(const QColor &colour) const
    {
        return PgaV3BadgeRules::verdictHeading(textFactor(), colour);
    }
    Q_INVOKABLE quorvalis::TextStyle verdictText() const { return PgaV3BadgeRules::verdictText(textFactor()); }

Q_SIGNALS:
    // Emitted through a direct connection from AppScale::factorsChanged, made in the constructor.
    void changed();

private:
    // Not owned.
    AppScale &m_scale;
};

} // namespace quorvalis
