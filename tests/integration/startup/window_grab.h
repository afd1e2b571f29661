#pragma once

// A running program's window as the screen shows it, for pixel probes from
// outside (an X window id as xdotool gives it), and the boxes a probe looks
// for in it: a filled button, or an outlined one.

#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QTest>

#include <algorithm>

namespace quorvalis::test {

inline QImage grabWindow(const QString &window)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->grabWindow(window.toULongLong()).toImage().convertToFormat(QImage::Format_RGB32) : QImage();
}

// The box of the rows between `top` and `bottom` that hold a long run of
// exactly `fill` (text in that colour makes only short ones); null when
// fewer than `minRows` rows do.
inline QRect filledBox(const QImage &image, QRgb fill, int top, int bottom, int minRun = 60, int minRows = 16)
{
    QRect box;
    int rows = 0;
    for (int y = std::max(0, top); y < std::min(bottom, image.height()); ++y) {
        int run = 0;
        bool counted = false;
        for (int x = 0; x < image.width(); ++x) {
            run = image.pixel(x, y) == fill ? run + 1 : 0;
            if (run >= minRun) {
                box |= QRect(x - run + 1, y, run, 1);
                if (!counted)
                    ++rows;
                counted = true;
            }
        }
    }
    return rows >= minRows ? box : QRect();
}

// `filledBox` of successive grabs until one shows it (frames may lag on a
// loaded machine); `last` keeps the last grab for a failure's screenshot.
inline QRect waitForFilledBox(
    const QString &window, QRgb fill, int top, int bottom, QImage *last, int minRun = 60, int minRows = 16)
{
    for (int attempt = 0; attempt < 40; ++attempt) {
        *last = grabWindow(window);
        if (const QRect box = filledBox(*last, fill, top, bottom, minRun, minRows); !box.isNull())
            return box;
        QTest::qWait(250);
    }
    return {};
}

// Boxes drawn as a thin outline on a plain fill, at least `minWidth` wide
// and 28 to 60 pixels high, top to bottom. An outline on fractional pixels
// blends into the fill over two or three rows and never shows one exact
// colour, so each edge is found as a clump of rows that differ, along the
// whole run, from the row above; a box is two such edges of the same
// extent with only short runs (text) between them.
inline QList<QRect> outlinedBoxes(const QImage &image, int minWidth)
{
    struct Edge
    {
        int top;
        int bottom;
        int left;
        int right;
    };
    QList<Edge> edges;
    for (int y = 1; y < image.height(); ++y) {
        int x = 0;
        while (x < image.width()) {
            const QRgb colour = image.pixel(x, y);
            int end = x;
            while (end < image.width() && image.pixel(end, y) == colour && image.pixel(end, y - 1) != colour)
                ++end;
            if (end - x >= minWidth) {
                // A row under an edge of the same extent widens that edge.
                Edge &last = edges.isEmpty() ? edges.emplace_back(Edge { y, y, x, end - 1 }) : edges.last();
                if (last.bottom == y - 1 && std::abs(last.left - x) <= 24 && std::abs(last.right - (end - 1)) <= 24)
                    last.bottom = y;
                else if (last.top != y)
                    edges.append({ y, y, x, end - 1 });
            }
            x = std::max(end, x + 1);
        }
    }
    QList<QRect> boxes;
    for (qsizetype i = 0; i + 1 < edges.size(); ++i) {
        const Edge &upper = edges[i];
        const Edge &lower = edges[i + 1];
        const int height = lower.top - upper.top;
        if (height >= 28 && height <= 60 && std::abs(upper.left - lower.left) <= 24
            && std::abs(upper.right - lower.right) <= 24)
            boxes << QRect(QPoint(std::min(upper.left, lower.left), upper.top),
                QPoint(std::max(upper.right, lower.right), lower.bottom));
    }
    return boxes;
}

} // namespace quorvalis::test
