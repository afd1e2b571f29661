#pragma once

// What the analysis-page suites read from window grabs: the connected parts
// of a colour below the match bar, a grab once the page holds still, and
// where grabs are saved.

#include "integration/startup/window_grab.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTest>

#include <functional>

namespace quorvalis::test {

inline QString pageShotPath(const QString &name)
{
    return QStringLiteral(QUORVALIS_SCREENSHOT_DIR "/") + name + QStringLiteral(".png");
}

// The 4-connected parts of the pixels `keep` holds from row `top` down, as
// boxes with their pixel counts.
struct GrabPart
{
    QRect box;
    int pixels = 0;
};
inline QList<GrabPart> partsOf(const QImage &image, int top, const std::function<bool(int, int)> &keep)
{
    const int w = image.width();
    const int h = image.height();
    QList<bool> seen(qsizetype(w) * h, false);
    QList<GrabPart> parts;
    QList<QPoint> stack;
    for (int y = top; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (seen[y * w + x] || !keep(x, y))
                continue;
            GrabPart part;
            seen[y * w + x] = true;
            stack = { QPoint(x, y) };
            while (!stack.isEmpty()) {
                const QPoint p = stack.takeLast();
                part.box |= QRect(p, QSize(1, 1));
                ++part.pixels;
                for (const QPoint q : { p + QPoint(1, 0), p - QPoint(1, 0), p + QPoint(0, 1), p - QPoint(0, 1) }) {
                    if (q.x() < 0 || q.y() < top || q.x() >= w || q.y() >= h || seen[q.y() * w + q.x()]
                        || !keep(q.x(), q.y()))
                        continue;
                    seen[q.y() * w + q.x()] = true;
                    stack << q;
                }
            }
            parts << part;
        }
    }
    return parts;
}

// A grab once the page holds still (the wheel's scroll glides on, and
// frames lag on a loaded machine): two grabs in a row alike.
inline QImage settledGrab(const QString &window)
{
    QImage last = grabWindow(window);
    for (int attempt = 0; attempt < 30; ++attempt) {
        QTest::qWait(300);
        QImage next = grabWindow(window);
        if (next == last)
            return next;
        last = next;
    }
    return last;
}

} // namespace quorvalis::test
