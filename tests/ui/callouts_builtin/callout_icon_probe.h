#pragma once

// How a CalloutIcon came out on a grabbed window: which pixels of its
// square carry ink, and how strongly. Both callouts ui suites read their
// icons this way, so a mark drawn as text, off its square or in the wrong
// colour shows the same in each.
#include "presentation/screens/coach_callouts/icon/callout_icon.h"
#include "sheet_probe.h"

#include <QTest>
#include <functional>
#include <QTransform>

namespace callout_icon_probe {

// A pixel counts as ink when it has moved this far from the square's
// background towards the icon's colour; the picture's own pixels when
// their opacity is past the same share.
inline constexpr double kInkShare = 0.35;

// The opacity the item is drawn with: its own times every ancestor's.
inline qreal drawnOpacity(const QQuickItem *item)
{
    qreal opacity = 1;
    for (; item; item = item->parentItem())
        opacity *= item->opacity();
    return opacity;
}

struct IconInk
{
    QRect drawn; // in the square's pixels, from its top-left
    QColor fill; // the background at the square's corner
    QColor ink; // the icon's colour over that background, as it is drawn
    QColor peak; // the brightest pixel in the square
};

inline IconInk inkOf(const QImage &shot, QQuickItem *icon)
{
    using namespace sheet_probe;
    IconInk result;
    const QRectF square = sceneRect(icon);
    result.fill = at(shot, square.topLeft() + QPointF(0.5, 0.5));
    const QColor colour = icon->property("color").value<QColor>();
    const qreal a = drawnOpacity(icon) * colour.alphaF();
    const auto over = [a](int fg, int bg) { return int(bg + a * (fg - bg) + 0.5); };
    result.ink = QColor(over(colour.red(), result.fill.red()), over(colour.green(), result.fill.green()),
        over(colour.blue(), result.fill.blue()));
    const int threshold = brightness(result.fill) + int(kInkShare * (brightness(result.ink) - brightness(result.fill)));
    result.peak = result.fill;
    const int side = qRound(square.width());
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const QColor p = at(shot, square.topLeft() + QPointF(x + 0.5, y + 0.5));
            if (brightness(p) > threshold)
                result.drawn |= QRect(x, y, 1, 1);
            if (brightness(p) > brightness(result.peak))
                result.peak = p;
        }
    }
    return result;
}

// Where the icon's own picture inks a square of the item's size, turned as
// the item is turned.
inline QRect expectedInk(QQuickItem *icon)
{
    const int side = qRound(icon->width());
    QImage picture = quorvalis::callout_icon::render(icon->property("name").toString(), side, Qt::white);
    if (icon->rotation() != 0)
        picture = picture.transformed(QTransform().rotate(icon->rotation()));
    QRect box;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixelColor(x, y).alphaF() > kInkShare)
                box |= QRect(x, y, 1, 1);
    return box;
}

// The icon under `holder` (the visible one, when it holds several) is the
// outline `name`, a `size` px square inked where its picture is, in its
// colour: the peak is at least most of the way from the background to it.
inline void verifyIconDrawn(const QImage &shot, QQuickItem *holder, const QString &name, int size)
{
    QVERIFY2(holder, qPrintable(name));
    QQuickItem *icon = nullptr;
    const std::function<void(QQuickItem *)> visit = [&](QQuickItem *item) {
        if (icon)
            return;
        if (item->objectName() == QLatin1String("callout-icon") && item->isVisible())
            icon = item;
        for (QQuickItem *child : item->childItems())
            visit(child);
    };
    visit(holder);
    const QString where = holder->objectName() + QLatin1Char(' ') + name;
    QVERIFY2(icon, qPrintable(where));
    QCOMPARE(icon->property("name").toString(), name);
    QCOMPARE(icon->size(), QSizeF(size, size));
    const IconInk ink = inkOf(shot, icon);
    const QRect expected = expectedInk(icon);
    const auto text = [](const QRect &r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    QVERIFY2(!expected.isEmpty() && qAbs(ink.drawn.left() - expected.left()) <= 1
            && qAbs(ink.drawn.right() - expected.right()) <= 1 && qAbs(ink.drawn.top() - expected.top()) <= 1
            && qAbs(ink.drawn.bottom() - expected.bottom()) <= 1,
        qPrintable(where + QStringLiteral(": drawn ") + text(ink.drawn) + QStringLiteral(", outline ") + text(expected)));
    const int span = sheet_probe::brightness(ink.ink) - sheet_probe::brightness(ink.fill);
    const double t = double(sheet_probe::brightness(ink.peak) - sheet_probe::brightness(ink.fill)) / span;
    const auto mix = [t](int a, int b) { return int(b + t * (a - b) + 0.5); };
    QVERIFY2(span > 30 && t > 0.6
            && sheet_probe::near(ink.peak,
                QColor(mix(ink.ink.red(), ink.fill.red()), mix(ink.ink.green(), ink.fill.green()),
                    mix(ink.ink.blue(), ink.fill.blue())),
                8),
        qPrintable(where + QStringLiteral(": ") + ink.peak.name() + QStringLiteral(" for ") + ink.ink.name()
            + QStringLiteral(" over ") + ink.fill.name()));
}

} // namespace callout_icon_probe
