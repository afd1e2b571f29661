// Renders the theme sheet on a real (virtual X) display with OpenGL, saves
// screenshots, and probes pixels where geometry and colour say what must be.
#include "core/theme/app_colors.h"
#include "core/theme/font_registry.h"
#include "core/theme/tabular_text.h"
#include "presentation/qml_engine.h"
#include "presentation/widgets/motion/motion_environment.h"

#include <QDir>
#include <QFontInfo>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// A statically linked QML plugin needs this reference, or the linker may drop it and the sheet's
// import would find no types.
Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;

namespace {

// Repeater delegates have a visual parent but no QObject parent, so the
// sheet is searched through the item tree.
void collect(QQuickItem *item, QList<QQuickItem *> &out)
{
    // A parent is listed before its children, so the result is in depth-first order with the
    // starting item first.
    out << item;
    for (QQuickItem *child : item->childItems())
        collect(child, out);
}

// Returns the first match in tree order, the root included, or null when there is none. With
// duplicate names the later items can't be reached, so probed names have to be unique in the
// sheet.
QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> all;
    collect(root, all);
    for (QQuickItem *item : all) {
        if (item->objectName() == name)
            return item;
    }
    return nullptr;
}

// Source-over blending onto an opaque bottom: the bottom's own alpha is ignored and the result is
// opaque. White at alpha 0.25 over black gives 0.25 in each channel; an opaque top comes back as
// it is.
QColor over(const QColor &top, const QColor &bottom)
{
    const qreal a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
        float(top.greenF() * a + bottom.greenF() * (1 - a)), float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

// Each channel is compared by itself and the tolerance is inclusive: with the default, 100 matches
// 103 but not 104. Alpha plays no part.
bool near(const QColor &a, const QColor &b, int tolerance = 3)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

QString hex(const QColor &c)
{
    return c.name(QColor::HexRgb);
}

} // namespace

// Each data row builds a view, grabs it once, and lets the check methods compare that picture with
// the live items' geometry. The checks only read m_view and m_image, so both must be set before
// the first of them runs. A failed QVERIFY inside a check leaves just that check, and sheet() goes
// on to the next.
class TestThemeSheet : public QObject
{
    Q_OBJECT

private:
    // The grab of the current row. sheet() requires it to be exactly as large as the view, so
    // scene coordinates serve directly as pixel positions.
    QImage m_image;
    std::unique_ptr<QQuickView> m_view;

    // The item's box in scene coordinates, with the positions and transforms of its parents
    // applied. A missing name ends the program through qFatal, so callers need no null check.
    QRectF sceneRect(const char *name) const
    {
        QQuickItem *item = findItem(m_view->rootObject(), QString::fromLatin1(name));
        if (!item)
            qFatal("no item %s", name);
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }

    // Truncates to the pixel that contains the point: 10.9 reads pixel 10. The point has to lie
    // within the picture.
    QColor pixel(QPointF p) const { return m_image.pixelColor(int(p.x()), int(p.y())); }

    // Allows near's default tolerance and reports the position with both colours, so a failure can
    // be found in the saved screenshot.
    void expectPixel(QPointF p, const QColor &expected, const char *what)
    {
        const QColor got = pixel(p);
        QVERIFY2(near(got, expected),
            qPrintable(QStringLiteral("%1 at (%2, %3): %4, expected %5")
                           .arg(QLatin1String(what))
                           .arg(p.x())
                           .arg(p.y())
                           .arg(hex(got), hex(expected))));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Fonts are registered before any view loads QML, and the directory is made here because
        // QImage::save does not create one.
        QVERIFY(FontRegistry::registerAppFonts());
        QDir().mkpath(QStringLiteral(QUORVALIS_SCREENSHOT_DIR));
        // At rest: in the background every entrance shows its end state.
        MotionEnvironment::instance().setForeground(false);
    }

    void sheet_data()
    {
        // The first row is the design size, where lengths are unscaled; in the second both axes
        // shrink to 8/9.
        QTest::addColumn<QSize>("size");
        QTest::addRow("1440x900") << QSize(1440, 900);
        QTest::addRow("1280x800") << QSize(1280, 800);
    }

    void sheet()
    {
        QFETCH(QSize, size);
        m_view = std::make_unique<QQuickView>();
        // The engine must be configured before setSource, which loads and creates the sheet with
        // it.
        configureQmlEngine(*m_view->engine());
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(size);
        m_view->setSource(QUrl::fromLocalFile(QStringLiteral(QUORVALIS_SHEET_QML)));
        QVERIFY2(m_view->status() == QQuickView::Ready,
            qPrintable(m_view->errors().isEmpty() ? QString() : m_view->errors().first().toString()));
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        // checkEffect needs a backend that runs shaders; on another one the effect would not be
        // drawn and its probes would mean nothing.
        QCOMPARE(m_view->rendererInterface()->graphicsApi(), QSGRendererInterface::OpenGL);
        // The root item follows the view's size through events, so the width is awaited before
        // anything is measured.
        QTRY_COMPARE(m_view->rootObject()->width(), qreal(size.width()));
        QTest::qWait(200);
        m_image = m_view->grabWindow();
        QCOMPARE(m_image.size(), size);
        const QString file
            = QStringLiteral(QUORVALIS_SCREENSHOT_DIR "/theme_sheet_%1x%2.png").arg(size.width()).arg(size.height());
        // Saved ahead of the checks, so the picture is there to look at when one of them fails.
        QVERIFY(m_image.save(file));

        checkSwatches();
        checkCutCorners();
        checkStroke();
        checkGlow();
        checkEffect();
        checkShapesOutline();
        checkTextFaces();
        checkDialogActions();
    }

    // Releases the last row's view while the application object still exists; earlier views go
    // when m_view is reassigned.
    void cleanupTestCase() { m_view.reset(); }

private:
    void checkSwatches()
    {
        const QStringList names = m_view->rootObject()->property("swatches").toStringList();
        // Guards the loop below, which would pass without checking anything if the list came back
        // empty.
        QVERIFY(names.size() > 20);
        for (const QString &name : names) {
            QQuickItem *swatch = findItem(m_view->rootObject(), QStringLiteral("swatch.") + name);
            QVERIFY(swatch);
            const QColor colour = swatch->property("color").value<QColor>();
            const QRectF r = swatch->mapRectToScene(QRectF(0, 0, swatch->width(), swatch->height()));
            // Translucent tokens appear blended with the sheet's background, so the expected
            // colour is the blend and not the token itself.
            expectPixel(r.center(), over(colour, AppColors::background), qPrintable(name));
        }
        // The tokens reach the screen unchanged.
        QQuickItem *accent = findItem(m_view->rootObject(), QStringLiteral("swatch.accent"));
        QCOMPARE(accent->property("color").value<QColor>(), AppColors::accent);
    }

    void checkCutCorners()
    {
        const QRectF r = sceneRect("cut.large");
        QQuickItem *item = findItem(m_view->rootObject(), QStringLiteral("cut.large"));
        // The cut edge runs from (cw, 0) to (0, ch), so a point is cut off when x/cw + y/ch is
        // below 1. The probes at 0.3 add up to 0.6 and see background; those at 0.7 add up to 1.4
        // and see fill.
        const qreal cw = item->property("cutWidth").toReal(), ch = item->property("cutHeight").toReal();
        const QColor fill = AppColors::textPrimary, bg = AppColors::background;
        // Design pixels follow the window on each axis.
        QVERIFY(qAbs(r.width() - 220.0 * m_image.width() / 1440) < 1e-6);
        // At 1280x800 the box is about 195.56 by 106.67, so its edges can fall inside a pixel.
        QVERIFY(qAbs(r.height() - 120.0 * m_image.height() / 900) < 1e-6);
        // Inside the cut-off triangles: background.
        expectPixel(r.topLeft() + QPointF(cw * 0.3, ch * 0.3), bg, "top-left cut");
        expectPixel(r.bottomRight() - QPointF(cw * 0.3, ch * 0.3), bg, "bottom-right cut");
        expectPixel(r.topLeft() + QPointF(0.5, 0.5), bg, "top-left corner");
        // Just past the cut edge and in the square corners: fill.
        expectPixel(r.topLeft() + QPointF(cw * 0.7, ch * 0.7), fill, "inside the top-left cut edge");
        expectPixel(r.bottomRight() - QPointF(cw * 0.7, ch * 0.7), fill, "inside the bottom-right cut edge");
        // Kept 1.5 away from the edges, where a partly covered pixel would show a mix of fill and
        // background.
        expectPixel(QPointF(r.right() - 1.5, r.top() + 1.5), fill, "square top-right");
        expectPixel(QPointF(r.left() + 1.5, r.bottom() - 1.5), fill, "square bottom-left");
        expectPixel(r.center(), fill, "centre");
        // Outside the box: background on every side.
        expectPixel(QPointF(r.right() + 2, r.center().y()), bg, "right of the box");
        expectPixel(QPointF(r.center().x(), r.top() - 2), bg, "above the box");
    }

    void checkStroke()
    {
        const QRectF r = sceneRect("cut.stroked");
        // One pixel inside the edge shows the stroke and 1.5 outside shows background, so the
        // stroke must grow inwards and not straddle the edge.
        expectPixel(QPointF(r.center().x(), r.top() + 1), AppColors::accent, "inside stroke, top edge");
        expectPixel(QPointF(r.left() + 1, r.center().y()), AppColors::accent, "inside stroke, left edge");
        expectPixel(QPointF(r.center().x(), r.top() - 1.5), AppColors::background, "nothing outside the edge");
        expectPixel(r.center(), AppColors::card, "fill within the stroke");
    }

    void checkShapesOutline()
    {
        const QRectF r = sceneRect("cut.shape");
        expectPixel(QPointF(r.center().x(), r.top() + 1), AppColors::positive, "Shape stroke inside the edge");
        expectPixel(QPointF(r.center().x(), r.top() - 1.5), AppColors::background, "nothing above the Shape");
        expectPixel(r.center(), AppColors::selectedFill, "Shape fill");
        expectPixel(r.topLeft() + QPointF(3, 3), AppColors::background, "Shape's top-left cut");
        // Antialiased: around the cut edge some pixels blend stroke and background.
        int blended = 0;
        // Scans 16 by 28 pixels from the top-left corner, sampling at pixel centres. A pixel that
        // is far from background, stroke and fill alike can only be a mixture; a hard, aliased
        // edge would leave almost none.
        for (int y = 0; y < 28; ++y) {
            for (int x = 0; x < 16; ++x) {
                const QColor c = pixel(r.topLeft() + QPointF(x + 0.5, y + 0.5));
                blended += (!near(c, AppColors::background, 6) && !near(c, AppColors::positive, 6)
                               && !near(c, AppColors::selectedFill, 6))
                    ? 1
                    : 0;
            }
        }
        QVERIFY2(blended > 8, qPrintable(QStringLiteral("%1 blended pixels").arg(blended)));
    }

    void checkEffect()
    {
        // OpenGL draws the shader: the square's hard edge is blurred.
        QVERIFY(findItem(m_view->rootObject(), QStringLiteral("effect.blur"))->property("effectActive").toBool());
        const QRectF r = sceneRect("effect.source");
        // A blur mixes the surroundings into the square's rim and spreads its colour outwards. So
        // the rim must differ from the plain warning colour, the point 3 pixels outside must
        // differ from the background, and the centre must keep more red than the rim.
        const QColor centre = pixel(r.center());
        const QColor edge = pixel(QPointF(r.left() + 1, r.center().y()));
        const QColor outside = pixel(QPointF(r.left() - 3, r.center().y()));
        QVERIFY2(!near(edge, AppColors::warning, 10), qPrintable(hex(edge)));
        QVERIFY2(!near(outside, AppColors::background, 6), qPrintable(hex(outside)));
        QVERIFY2(centre.red() > edge.red(), qPrintable(hex(centre) + u' ' + hex(edge)));
    }

    void checkGlow()
    {
        const QRectF r = sceneRect("cut.glowing");
        // The glow has to lift blue by more than 8 close to the box and be gone 60 pixels away,
        // which catches both a missing glow and one that spreads over the sheet.
        const QColor beside = pixel(QPointF(r.left() - 3, r.center().y()));
        QVERIFY2(beside.blue() > AppColors::background.blue() + 8, qPrintable(hex(beside)));
        const QColor far = pixel(QPointF(r.left() - 60, r.center().y()));
        QVERIFY2(near(far, AppColors::background), qPrintable(hex(far)));
    }

    void checkDialogActions()
    {
        QQuickItem *row = findItem(m_view->rootObject(), QStringLiteral("ds-dialog-actions"));
        QVERIFY(row);
        const QList<QQuickItem *> actions = row->childItems();
        QCOMPARE(actions.size(), 3);
        // Three equal widths with two gaps of 12 between them: a row 324 wide gives 100 each, at x
        // 0, 112 and 224.
        const qreal share = (row->width() - 2 * 12) / 3;
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(actions[i]->width(), share);
            QCOMPARE(actions[i]->x(), i * (share + 12));
        }
        QQuickItem *surface = findItem(m_view->rootObject(), QStringLiteral("ds-dialog-surface"));
        // The close button sits at its offsets from the surface's top-right corner.
        QQuickItem *close = findItem(m_view->rootObject(), QStringLiteral("dialog.close"));
        // Maps the button's top-right corner into the surface: 20 in from the right and 24 down,
        // whatever the button's own size.
        const QPointF closeAt = close->mapToItem(surface, QPointF(close->width(), 0));
        QCOMPARE(closeAt, QPointF(surface->width() - 20, 24));
        expectPixel(surface->mapToScene(QPointF(4, surface->height() / 2)), AppColors::card, "dialog surface");
    }

    void checkTextFaces()
    {
        // Covers each item whose name starts with "style.": its font must resolve to a registered
        // family and its box must contain ink.
        const QStringList loaded = FontRegistry::loadedFamilies();
        int checked = 0;
        QList<QQuickItem *> all;
        collect(m_view->rootObject(), all);
        for (QQuickItem *item : all) {
            if (!item->objectName().startsWith(QStringLiteral("style.")))
                continue;
            QFont font;
            if (auto *tabular = qobject_cast<TabularText *>(item))
                font = tabular->textStyle().font();
            else
                font = item->property("font").value<QFont>();
            // QFontInfo reports the font actually used and not the one asked for, so a silent
            // fallback to a system face shows up here.
            const QString family = QFontInfo(font).family();
            QVERIFY2(loaded.contains(family) && !family.contains(QStringLiteral("DejaVu")),
                qPrintable(item->objectName() + u' ' + family));
            // Something was drawn where the text is.
            const QRect r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()))
                                .toAlignedRect()
                                .intersected(m_image.rect());
            // Counts pixels more than 12 away from the background in some channel. The box was
            // rounded outwards and clipped to the picture, and QRect's right and bottom are the
            // last pixels inside it, hence the inclusive loops.
            int inked = 0;
            for (int y = r.top(); y <= r.bottom(); ++y) {
                for (int x = r.left(); x <= r.right(); ++x)
                    inked += near(m_image.pixelColor(x, y), AppColors::background, 12) ? 0 : 1;
            }
            QVERIFY2(inked > 10, qPrintable(item->objectName()));
            ++checked;
        }
        // Without a minimum, a sheet whose style samples were missing or renamed would pass with
        // nothing checked.
        QVERIFY(checked >= 25);
    }
};

QTEST_MAIN(TestThemeSheet)
#include "tst_theme_sheet.moc"
