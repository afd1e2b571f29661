// Renders the buttons and pressable taps in every state on a real (virtual
// X) display, saves the screenshot and probes the glow and the ring.
#include "core/theme/app_colors.h"
#include "core/theme/font_registry.h"
#include "presentation/qml_engine.h"
#include "presentation/widgets/motion/motion_environment.h"
#include "sheet_probe.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Loads one QML sheet of controls held in fixed states, grabs it once, and lets the tests judge
// glow, ring, wash and scale by single pixels of that image. initTestCase has to succeed first: it
// fills m_view, whose item tree gives each control's rectangle, and m_image, which the pixel reads
// use. Scene coordinates serve directly as image coordinates, so the probes need a grab with one
// image pixel per scene unit. The tests only read these two members and so do not depend on each
// other's order.
Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;
using namespace sheet_probe;

class TestControlsSheet : public QObject
{
    Q_OBJECT

    std::unique_ptr<QQuickView> m_view;
    // Grabbed once at the end of initTestCase; a later change in the scene does not show up here.
    QImage m_image;

    // A missing name ends the whole run through qFatal, because sceneRect would otherwise
    // dereference a null item.
    QRectF rectOf(const QString &name)
    {
        QQuickItem *item = findItem(m_view->rootObject(), name);
        if (!item)
            qFatal("no item %s", qPrintable(name));
        return sceneRect(item);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FontRegistry::registerAppFonts());
        QDir().mkpath(QStringLiteral(QUORVALIS_SCREENSHOT_DIR));
        // Outside the foreground every fade jumps to its end.
        MotionEnvironment::instance().setForeground(false);
        m_view = std::make_unique<QQuickView>();
        configureQmlEngine(*m_view->engine());
        m_view->resize(1440, 900);
        m_view->setSource(QUrl::fromLocalFile(QStringLiteral(QUORVALIS_CONTROLS_QML)));
        QVERIFY2(m_view->status() == QQuickView::Ready,
            qPrintable(m_view->errors().isEmpty() ? QString() : m_view->errors().first().toString()));
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        // Exposure only says that the window is showing; the extra wait gives the scene time to
        // draw before the single grab.
        QTest::qWait(200);
        m_image = m_view->grabWindow();
        QVERIFY(m_image.save(QStringLiteral(QUORVALIS_SCREENSHOT_DIR "/controls_1440x900.png")));
    }

    void hoverGlowShowsOutsideTheOutline()
    {
        const QRectF rest = rectOf("button.outlined.rest");
        const QRectF hovered = rectOf("button.outlined.hovered");
        // Eight pixels under the bottom edge lies outside the control, so anything brighter than
        // the background there is glow.
        const QPointF below(0, 8);
        const QColor restBelow = at(m_image, QPointF(rest.center().x(), rest.bottom()) + below);
        const QColor hoveredBelow = at(m_image, QPointF(hovered.center().x(), hovered.bottom()) + below);
        QVERIFY2(near(restBelow, AppColors::background), qPrintable(restBelow.name()));
        // brightness is the sum of three channels, so a margin of 15 is about 5 per channel.
        QVERIFY2(brightness(hoveredBelow) > brightness(restBelow) + 15, qPrintable(hoveredBelow.name()));
    }

    void restGlowOnlyWhileEnabled()
    {
        const QRectF rest = rectOf("button.filled.rest");
        const QRectF disabled = rectOf("button.filled.disabled");
        const QColor glow = at(m_image, QPointF(rest.center().x(), rest.bottom() + 5));
        const QColor none = at(m_image, QPointF(disabled.center().x(), disabled.bottom() + 5));
        QVERIFY2(glow.blue() > AppColors::background.blue() + 12, qPrintable(glow.name()));
        QVERIFY2(near(none, AppColors::background), qPrintable(none.name()));
    }

    void disabledShowsNoWashGlowOrRing()
    {
        // Driven hovered-and-focused would show all three on an enabled tap.
        const QRectF disabled = rectOf("tap.disabled");
        // The same distances at which other tests find the ring (3 px above) and the hover glow (8
        // px below).
        for (const QPointF &p : { QPointF(disabled.center().x(), disabled.top() - 3),
                 QPointF(disabled.center().x(), disabled.bottom() + 8) }) {
            const QColor c = at(m_image, p);
            QVERIFY2(near(c, AppColors::background), qPrintable(c.name()));
        }
    }

    void focusRingStandsThreePixelsOut_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addRow("cut outline") << QStringLiteral("button.outlined.focused");
        QTest::addRow("rounded") << QStringLiteral("button.rounded.focused");
        QTest::addRow("tap") << QStringLiteral("tap.focused");
    }

    void focusRingStandsThreePixelsOut()
    {
        QFETCH(QString, name);
        const QRectF r = rectOf(name);
        const qreal x = r.center().x();
        // Three probes straight up from the middle of the top edge. With the top at 100, at()
        // truncates them to rows 97 (ring), 98 (gap) and 94 (beyond the ring).
        const QColor ring = at(m_image, QPointF(x, r.top() - 3));
        const QColor gap = at(m_image, QPointF(x, r.top() - 1.5));
        const QColor beyond = at(m_image, QPointF(x, r.top() - 6));
        // The same spot beside the control at rest (a rest glow may show).
        const QRectF rest = rectOf(QString(name).replace("focused", "rest"));
        // "tap.focused" is compared with "tap.rest", so the sheet needs a rest twin for each
        // focused control; rectOf aborts without one.
        const QColor restBeyond = at(m_image, QPointF(rest.center().x(), rest.top() - 6));
        QVERIFY2(brightness(ring) > 450, qPrintable(ring.name()));
        QVERIFY2(brightness(gap) < 200, qPrintable(gap.name()));
        QVERIFY2(near(beyond, restBeyond, 10), qPrintable(beyond.name() + " " + restBeyond.name()));
        // Rest has no ring.
        QVERIFY(brightness(at(m_image, QPointF(rest.center().x(), rest.top() - 3))) < 200);
    }

    void washBrightensTheHoveredControl()
    {
        const QRectF rest = rectOf("button.text.rest");
        const QRectF hovered = rectOf("button.text.hovered");
        const QPointF inset(6, 6);
        // Both buttons are read at the same offset from their right edge, so only the state
        // differs between the two samples.
        const QColor a = at(m_image, QPointF(rest.right() - inset.x(), rest.top() + 14));
        const QColor b = at(m_image, QPointF(hovered.right() - inset.x(), hovered.top() + 14));
        QVERIFY2(brightness(b) > brightness(a) + 10, qPrintable(a.name() + " " + b.name()));
    }

    void pressedIsSmallerThanHovered()
    {
        // The pressed button is scaled to 0.97: its left edge stands inside
        // the layout box, the hovered one (1.02) outside.
        const QRectF pressed = rectOf("button.filled.pressed");
        const QRectF hovered = rectOf("button.filled.hovered");
        const qreal y = pressed.center().y();
        // A button 120 px wide, scaled about its centre, loses 1.8 px on each side at 0.97 and
        // gains 1.2 px at 1.02. The probe 1.5 px inside therefore finds the dark surround, and the
        // one 1 px outside finds the fill.
        const QColor pressedEdge = at(m_image, QPointF(pressed.left() + 1.5, y));
        const QColor hoveredEdge = at(m_image, QPointF(hovered.left() - 1, hovered.center().y()));
        QVERIFY2(brightness(pressedEdge) < 300, qPrintable(pressedEdge.name()));
        QVERIFY2(brightness(hoveredEdge) > 450, qPrintable(hoveredEdge.name()));
    }

    void filledLabelIsSetInTheDarkForeground()
    {
        QQuickItem *button = findItem(m_view->rootObject(), QStringLiteral("button.filled.rest"));
        const QRectF label = sceneRect(findItem(button, QStringLiteral("customButton.label")));
        // Starts from 765, pure white (3 x 255), and keeps the darkest pixel along the label's
        // middle row; a single probe could fall between two letters.
        int darkest = 765;
        for (int x = int(label.left()); x < int(label.right()); ++x)
            darkest = std::min(darkest, brightness(at(m_image, QPointF(x, label.center().y()))));
        QVERIFY2(darkest < 200, qPrintable(QString::number(darkest)));
    }

    void cleanupTestCase() { m_view.reset(); }
};

QTEST_MAIN(TestControlsSheet)
#include "tst_controls_sheet.moc"
