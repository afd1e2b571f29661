#pragma once

// The faction win rates card's own type, colours and sums. Sizes follow the
// window's text factor like the kit's per-screen styles.

#include "core/theme/app_scale.h"
#include "core/theme/text_style.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <initializer_list>

class QQmlEngine;
class QJSEngine;

namespace quorvalis {

// The sum of a card's counts, held at the ends of an int: counts that would
// pass them read as the largest (or smallest) int rather than wrap.
int factionCountSum(std::initializer_list<int> counts);

struct FactionType
{
    // "WINS", "LOSSES", "MATCHES": small Roboto Mono capitals.
    static TextStyle chipLabel(qreal textFactor);
    // A chip's count: large Rajdhani figures.
    static TextStyle chipValue(qreal textFactor);
    // The matches chip's and the pill's count: Rajdhani figures.
    static TextStyle matchesValue(qreal textFactor);
    // The side's name under the sphere.
    static TextStyle badge(qreal textFactor);
    // The win rate over the sphere: Rajdhani 27 (sp), weight 800, white.
    static TextStyle sphereFigure(qreal textFactor);
};

class FactionWinrateQml : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(FactionWinrate)
    QML_SINGLETON
    Q_PROPERTY(quorvalis::TextStyle chipLabel READ chipLabel NOTIFY changed)
    Q_PROPERTY(quorvalis::TextStyle chipValue READ chipValue NOTIFY changed)
    Q_PROPERTY(quorvalis::TextStyle matchesValue READ matchesValue NOTIFY changed)
    Q_PROPERTY(quorvalis::TextStyle badge READ badge NOTIFY changed)
    Q_PROPERTY(quorvalis::TextStyle sphereFigure READ sphereFigure NOTIFY changed)
    // The Radiant tile's liquid top and its accent (badge, wins, liquid bottom).
    Q_PROPERTY(QColor radiantTop READ radiantTop CONSTANT)
    Q_PROPERTY(QColor radiantAccent READ radiantAccent CONSTANT)
    Q_PROPERTY(QColor direTop READ direTop CONSTANT)
    Q_PROPERTY(QColor direAccent READ direAccent CONSTANT)
    // The empty ball and its rim.
    Q_PROPERTY(QColor sphereFill READ sphereFill CONSTANT)
    Q_PROPERTY(QColor sphereBorder READ sphereBorder CONSTANT)
    // The figure's hard shadow.
    Q_PROPERTY(QColor figureShadow READ figureShadow CONSTANT)
    // The losses chip and the neutral boxes (matches chip, pill).
    Q_PROPERTY(QColor lossGrey READ lossGrey CONSTANT)
    Q_PROPERTY(QColor neutralFill READ neutralFill CONSTANT)
    Q_PROPERTY(QColor neutralBorder READ neutralBorder CONSTANT)

public:
    // No default argument: Qt 6.4 would construct a second instance for QML
    // instead of calling create().
    FactionWinrateQml(AppScale &scale, QObject *parent);
    static FactionWinrateQml *create(QQmlEngine *engine, QJSEngine *);

    TextStyle chipLabel() const { return FactionType::chipLabel(factor()); }
    TextStyle chipValue() const { return FactionType::chipValue(factor()); }
    TextStyle matchesValue() const { return FactionType::matchesValue(factor()); }
    TextStyle badge() const { return FactionType::badge(factor()); }
    TextStyle sphereFigure() const { return FactionType::sphereFigure(factor()); }

    static QColor radiantTop() { return QColor::fromRgba(0xFF84D3A2); }
    static QColor radiantAccent() { return QColor::fromRgba(0xFF44D37A); }
    static QColor direTop() { return QColor::fromRgba(0xFFFF4C4C); }
    static QColor direAccent() { return QColor::fromRgba(0xFFD43A3A); }
    static QColor sphereFill() { return QColor::fromRgba(0xFF0B1220); }
    static QColor sphereBorder() { return QColor::fromRgba(0xFF1E293B); }
    static QColor figureShadow() { return QColor::fromRgba(0xCC000000); }
    static QColor lossGrey() { return QColor::fromRgba(0xFF94A3B8); }
    static QColor neutralFill() { return QColor::fromRgba(0x0AFFFFFF); }
    static QColor neutralBorder() { return QColor::fromRgba(0x1AFFFFFF); }

    Q_INVOKABLE static int total(int a, int b, int c, int d) { return factionCountSum({ a, b, c, d }); }
    Q_INVOKABLE static int matches(int wins, int losses) { return factionCountSum({ wins, losses }); }
    Q_INVOKABLE static QString figureText(double percentage);
    Q_INVOKABLE static double wavePhase(double offset, double progress);
    Q_INVOKABLE static double bobAt(double offset, double progress);

Q_SIGNALS:
    void changed();

private:
    qreal factor() const { return m_scale.textFactor(); }

    AppScale &m_scale;
};

} // namespace quorvalis
