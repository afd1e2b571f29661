/*
 * Checks the title bar's size arithmetic, its drawn glyphs and its window controls. The first two
 * tests feed scale ratios, including unusable ones, to the title_bar functions and compare the
 * numbers they return. The next renders glyphs at several ratios and counts the inked rows through
 * horizontalStroke, so the same stroke width is checked both as a number and as pixels. The last
 * one drives a shown QWindow through WindowManagerControls, where state changes arrive through the
 * event loop and so are awaited.
 */
#include "presentation/widgets/chrome/title_bar/title_bar_geometry.h"
#include "presentation/widgets/chrome/title_bar/title_bar_glyph_icon.h"
#include "presentation/widgets/chrome/title_bar/window_manager_controls.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <cmath>
#include <limits>

using namespace quorvalis;

namespace {

// Rows of a glyph picture that hold any ink, and how many of them are not
// fully opaque somewhere along the stroke's run.
struct RowInk
{
    // Both ends stay at -1 until a row with ink is met; after that the stroke's thickness is last
    // - first + 1, as both rows are included.
    int first = -1;
    int last = -1;
    int halfToneRows = 0;
};

// Looks at alpha alone, in the columns from fromX up to but not including toX. A row counts as
// half-tone as soon as one of its pixels lies strictly between 0 and 255, even if the others are
// opaque.
RowInk horizontalStroke(const QImage &image, int fromX, int toX)
{
    RowInk ink;
    for (int y = 0; y < image.height(); ++y) {
        bool any = false, partial = false;
        for (int x = fromX; x < toX; ++x) {
            const int alpha = qAlpha(image.pixel(x, y));
            any = any || alpha > 0;
            partial = partial || (alpha > 0 && alpha < 255);
        }
        if (!any)
            continue;
        if (ink.first < 0)
            ink.first = y;
        ink.last = y;
        if (partial)
            ++ink.halfToneRows;
    }
    return ink;
}

} // namespace

class TestTitleBar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void heightFor_data()
    {
        // Expected heights are logical: 32 times the ratio, rounded to whole device pixels and
        // divided back. At 1.1, 35.2 becomes 35, hence 35 / 1.1; at 1.25 the product is exactly
        // 40, so 32 remains. Zero, negative, infinite and undefined ratios all give the plain 32.
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<qreal>("height");
        QTest::newRow("1") << 1.0 << 32.0;
        QTest::newRow("1.1") << 1.1 << 35 / 1.1;
        QTest::newRow("1.25") << 1.25 << 32.0;
        QTest::newRow("Small zoom 0.81") << 0.81 << 26 / 0.81;
        QTest::newRow("Normal zoom 0.9") << 0.9 << 29 / 0.9;
        QTest::newRow("Largest zoom 1.35") << 1.35 << 43 / 1.35;
        QTest::newRow("0") << 0.0 << 32.0;
        QTest::newRow("negative") << -2.0 << 32.0;
        QTest::newRow("infinite") << std::numeric_limits<qreal>::infinity() << 32.0;
        QTest::newRow("undefined") << std::numeric_limits<qreal>::quiet_NaN() << 32.0;
    }
    void heightFor()
    {
        QFETCH(qreal, ratio);
        QFETCH(qreal, height);
        // An undefined result fails here as well, because a comparison with NaN is false.
        QVERIFY2(qAbs(title_bar::heightFor(ratio) - height) < 1e-9,
            qPrintable(QString::number(title_bar::heightFor(ratio))));
    }

    void strokeAndSnap_data()
    {
        // An odd stroke is centred on a pixel's middle, an even one on the edge between two
        // pixels, so that both cover whole pixels. At 1.35 the coordinate 8 is device pixel 10.8;
        // with 2 pixels it goes to edge 11, giving 11 / 1.35. At 0.9 it is 7.2; with 1 pixel it
        // goes to the centre 7.5, giving 7.5 / 0.9.
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<qreal>("snappedEight");
        QTest::newRow("1: odd, pixel centre") << 1.0 << 1 << 8.5;
        QTest::newRow("1.5: even, pixel edge") << 1.5 << 2 << 8.0;
        QTest::newRow("2: odd") << 2.0 << 3 << 8.25;
        QTest::newRow("3: even") << 3.0 << 4 << 8.0;
        QTest::newRow("20: clamped") << 20.0 << 16 << 8.0;
        QTest::newRow("0.9: Normal zoom") << 0.9 << 1 << 7.5 / 0.9;
        QTest::newRow("1.35: Largest zoom") << 1.35 << 2 << 11 / 1.35;
        QTest::newRow("unusable ratio counts as 1") << 0.0 << 1 << 8.5;
    }
    void strokeAndSnap()
    {
        QFETCH(qreal, ratio);
        QFETCH(int, pixels);
        QFETCH(qreal, snappedEight);
        QCOMPARE(title_bar::strokePixels(ratio), pixels);
        QVERIFY(qAbs(title_bar::snap(8, ratio, pixels) - snappedEight) < 1e-9);

        // The minimise line of a 16-pixel icon lies on the snapped 8.
        const title_bar::GlyphDrawing line = title_bar::glyphDrawing(TitleBarGlyph::minimize, 16, ratio);
        // Two elements are one move and one line, so the first element's y is the height of the
        // whole line.
        QCOMPARE(line.path.elementCount(), 2);
        QVERIFY(qAbs(line.path.elementAt(0).y - snappedEight) < 1e-9);
        // The width is in logical units, 2 / 1.35 for two pixels at 1.35. Dividing by usableRatio
        // instead of the raw ratio keeps the row with ratio 0 from dividing by zero.
        QVERIFY(qAbs(line.strokeWidth - pixels / title_bar::usableRatio(ratio)) < 1e-9);
        QVERIFY(!line.round);
        QVERIFY(title_bar::glyphDrawing(TitleBarGlyph::back, 18, ratio).round);
    }

    // Drawn at the pixels it covers, a snapped stroke is exactly P rows of
    // full ink with no half-tone row, at every ratio the zoom steps give.
    void snappedStrokesAreWholeRows_data()
    {
        QTest::addColumn<qreal>("ratio");
        for (qreal r : { 0.81, 0.9, 1.0, 1.035, 1.25, 1.333333, 1.35, 1.5, 2.0, 3.0 })
            QTest::newRow(qPrintable(QString::number(r))) << r;
    }
    void snappedStrokesAreWholeRows()
    {
        QFETCH(qreal, ratio);
        const int p = title_bar::strokePixels(ratio);
        const qreal side = title_bar::wholePixels(16, ratio);
        const QImage minimize
            = TitleBarGlyphIcon::render(TitleBarGlyph::minimize, QSizeF(side, side), Qt::white, ratio);
        // Rounded and not truncated, since a product a hair under a whole number would otherwise
        // lose a pixel.
        QCOMPARE(minimize.width(), int(std::lround(side * ratio)));
        // Away from the line's ends, where the cut may fall inside a pixel.
        const int from = int(std::ceil(4 * side / 16 * ratio)), to = int(std::floor(12 * side / 16 * ratio));
        // The columns span the middle half of the icon: at ratio 2 with a side of 16 they run from
        // 8 up to 24.
        const RowInk line = horizontalStroke(minimize, from, to);
        QCOMPARE(line.last - line.first + 1, p);
        QCOMPARE(line.halfToneRows, 0);

        const QImage maximize
            = TitleBarGlyphIcon::render(TitleBarGlyph::maximize, QSizeF(side, side), Qt::white, ratio);
        // Only the upper half is scanned, so the bottom edge of the outline does not stretch the
        // measured span.
        const RowInk top = horizontalStroke(maximize.copy(0, 0, maximize.width(), maximize.height() / 2), from, to);
        QCOMPARE(top.last - top.first + 1, p);
        QCOMPARE(top.halfToneRows, 0);
        // Its sides, read as rows of the transposed picture.
        const QImage sides = maximize.transformed(QTransform(0, 1, 1, 0, 0, 0));
        const RowInk leftSide = horizontalStroke(sides.copy(0, 0, sides.width(), sides.height() / 2), from, to);
        QCOMPARE(leftSide.last - leftSide.first + 1, p);
        QCOMPARE(leftSide.halfToneRows, 0);
    }

    // Whoever maximises the window (a shortcut, the window manager), the
    // controls tell their listeners; the toggle goes both ways.
    void controlsFollowTheWindowState()
    {
        QWindow window;
        window.resize(1280, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        WindowManagerControls controls(nullptr);
        QVERIFY(!controls.attached());
        controls.attach(&window);
        QVERIFY(controls.attached());
        // Set up after attach and before the first state change, so the count below covers only
        // what happens from here on.
        QSignalSpy changes(&controls, &WindowManagerControls::windowStateChanged);
        QVERIFY(!controls.isMaximized());

        window.setWindowState(Qt::WindowMaximized);
        // The window state changes asynchronously, so each change is polled for before the next
        // step relies on it.
        QTRY_VERIFY(controls.isMaximized());
        QVERIFY(changes.count() >= 1);
        // No resizing while maximised.
        QVERIFY(!controls.startResizing(Qt::RightEdge));

        controls.toggleMaximized();
        QTRY_VERIFY(!controls.isMaximized());
        controls.toggleMaximized();
        QTRY_VERIFY(controls.isMaximized());

        // The published caption comes back in physical client pixels.
        controls.publishCaption(QRectF(80, 0, 1000, 29), { QRectF(0, 0, 40, 29) });
        const native::FrameLayout layout = controls.frameLayout();
        QVERIFY(layout.maximized);
        // The box holds left, top, right and bottom, not a size: a caption at 80 that is 1000 wide
        // ends at 1080.
        QCOMPARE(layout.drag, (native::FrameBox { 80, 0, 1080, 29 }));
        QCOMPARE(int(layout.buttons.size()), 1);
        QCOMPARE(layout.edge, 6);
    }
};

QTEST_MAIN(TestTitleBar)
#include "tst_title_bar.moc"
