// The breathing web core on a real (virtual X) display: at radar 680 and
// 440, the lit mark's visible pixels sit where the metrics' mark rectangle
// says; the halo is brighter at the breath's peak than at its trough; a
// held or still breath draws no frame while an animating one does, and
// blurs a bounded set of sprites, never one per frame; a broken logo leaves
// the core without its mark and is logged; hostile sizes draw without a
// crash or a binding loop; the legend takes the height riWebLegendHeight
// reserves for it. Screenshots go to build/screenshots for review.
#include "core/theme/font_registry.h"
#include "presentation/qml_engine.h"
#include "presentation/screens/performance/role_insights/web_core/ri_perf_core_painter.h"
#include "presentation/screens/performance/role_insights/web_core/ri_web_breath.h"
#include "presentation/screens/performance/role_insights/web_core/ri_web_kit.h"
#include "presentation/screens/performance/role_insights/web_core/ri_web_logo.h"
#include "presentation/widgets/motion/foreground_gate_diagnostics.h"
#include "presentation/widgets/motion/motion_environment.h"
#include "support/frame_probe.h"
#include "support/log_capture.h"

#include <QDir>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <limits>

Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;
using quorvalis::test::FrameProbe;
using quorvalis::test::LogCapture;

namespace {

int brightness(QRgb p)
{
    return qRed(p) + qGreen(p) + qBlue(p);
}

} // namespace

class TestRiWebCoreUi : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QQuickView> m_view;

    QQuickItem *root() const { return m_view->rootObject(); }
    QQuickItem *core() const { return root()->property("core").value<QQuickItem *>(); }
    RiPerfCorePainter *painter() const
    {
        return qobject_cast<RiPerfCorePainter *>(core()->property("painter").value<QObject *>());
    }

    void show(QSize window, double coreSize, RiWebBreath *breath)
    {
        m_view = std::make_unique<QQuickView>();
        configureQmlEngine(*m_view->engine());
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(window);
        m_view->setInitialProperties(
            { { "coreSize", coreSize }, { "breath", QVariant::fromValue(static_cast<QObject *>(breath)) } });
        m_view->setSource(QUrl::fromLocalFile(QStringLiteral(QUORVALIS_WEB_CORE_SHEET_QML)));
        QVERIFY2(m_view->status() == QQuickView::Ready,
            m_view->errors().isEmpty() ? "not ready" : qPrintable(m_view->errors().first().toString()));
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        QVERIFY(painter());
        QTRY_VERIFY(painter()->paintCount() > 0);
    }

    // The frame with the core's current state on it.
    QImage grab()
    {
        painter()->update();
        QTest::qWait(50);
        return m_view->grabWindow();
    }
    QPointF toScene(QPointF p) const { return painter()->mapToScene(p); }
    // A point of the web square.
    QPointF webToScene(QPointF p) const { return painter()->mapToScene(p + painter()->webOrigin()); }
    QRgb pixel(const QImage &image, QPointF itemPoint) const
    {
        const QPointF p = toScene(itemPoint);
        return image.pixel(int(p.x()), int(p.y()));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(QStringLiteral(QUORVALIS_SCREENSHOT_DIR)));
        QVERIFY(FontRegistry::registerAppFonts());
    }
    void cleanup() { m_view.reset(); }

    void markAndHalo_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<double>("radar");
        QTest::newRow("1440x900 radar 680") << QSize(1440, 900) << 680.0;
        QTest::newRow("1280x800 radar 440") << QSize(1280, 800) << 440.0;
    }
    // The logo's frame (its left bar, a fifth of its width) shows lit at
    // the mark rectangle's left; the frame's hole at its centre and the
    // space just beyond its left edge do not.
    void markAndHalo()
    {
        QFETCH(QSize, window);
        QFETCH(double, radar);
        MotionEnvironment env(nullptr);
        env.setForeground(false);
        RiWebBreath breath(env);
        show(window, radar, &breath);
        QVERIFY(painter()->hasLogo());
        const QRectF mark = painter()->markRect();
        const double u = radar / 3 / 112;
        QVERIFY(qFuzzyCompare(mark.height(), 38 * u));
        QCOMPARE(toScene(mark.center()), webToScene(QPointF(radar / 2, radar / 2)));
        // The glows' reach, and no more, is repainted.
        QVERIFY(painter()->width() < 0.75 * radar);

        breath.setControllerValue(1.0);
        const QImage peak = grab();
        peak.save(QStringLiteral(QUORVALIS_SCREENSHOT_DIR "/ri_web_core_%1_peak.png").arg(int(radar)));
        const double y = mark.center().y();
        const QRgb face = pixel(peak, QPointF(mark.left() + 0.1 * mark.width(), y));
        const QRgb hole = pixel(peak, mark.center());
        const QRgb beyond = pixel(peak, QPointF(mark.left() - 0.06 * mark.width(), y));
        QVERIFY2(brightness(face) > 600, qPrintable(QString::number(face, 16)));
        QVERIFY2(brightness(hole) < 450, qPrintable(QString::number(hole, 16)));
        QVERIFY2(brightness(beyond) < 450, qPrintable(QString::number(beyond, 16)));
        // The lit frame spans the whole mark across its middle row and
        // reaches its top edge down the middle column.
        const QPointF rowStart = toScene(QPointF(mark.left() - 10, y));
        int first = -1, last = -1;
        for (int x = int(rowStart.x()); x < int(rowStart.x() + mark.width() + 20); ++x) {
            if (brightness(peak.pixel(x, int(rowStart.y()))) > 600) {
                first = first < 0 ? x : first;
                last = x;
            }
        }
        const QRectF sceneMark(toScene(mark.topLeft()), mark.size());
        QVERIFY2(std::abs(first - sceneMark.left()) <= 2,
            qPrintable(QStringLiteral("%1 vs %2").arg(first).arg(sceneMark.left())));
        QVERIFY2(std::abs(last + 1 - sceneMark.right()) <= 2,
            qPrintable(QStringLiteral("%1 vs %2").arg(last).arg(sceneMark.right())));
        int top = -1;
        for (int yy = int(sceneMark.top() - 10); yy < int(sceneMark.center().y()) && top < 0; ++yy) {
            if (brightness(peak.pixel(int(sceneMark.center().x()), yy)) > 600)
                top = yy;
        }
        QVERIFY2(
            std::abs(top - sceneMark.top()) <= 2, qPrintable(QStringLiteral("%1 vs %2").arg(top).arg(sceneMark.top())));

        // Just outside the ring, where only the halo and the inner glow reach.
        const double ring = 0.3 * (radar / 3) - 3.5 * u;
        const QPointF halo = QPointF(radar / 2 + ring + 6 * u, radar / 2) + painter()->webOrigin();
        breath.setControllerValue(0.0);
        const QImage trough = grab();
        trough.save(QStringLiteral(QUORVALIS_SCREENSHOT_DIR "/ri_web_core_%1_trough.png").arg(int(radar)));
        QVERIFY2(qBlue(pixel(peak, halo)) > qBlue(pixel(trough, halo)) + 20,
            qPrintable(QStringLiteral("%1 vs %2").arg(qBlue(pixel(peak, halo))).arg(qBlue(pixel(trough, halo)))));
    }

    // Held in the background or still under reduced motion, the core draws
    // nothing; breathing, it draws every frame from a bounded set of blurred
    // sprites.
    void framesOnlyWhileBreathing()
    {
        MotionEnvironment env(nullptr);
        env.setForeground(false);
        RiWebBreath breath(env);
        show(QSize(1440, 900), 680, &breath);
        FrameProbe::settle(200);
        {
            FrameProbe probe(m_view.get(), 1000);
            const int painted = painter()->paintCount();
            FrameProbe::settle(400);
            QCOMPARE(probe.frames(), 0);
            QCOMPARE(painter()->paintCount(), painted);
        }
        env.setReduced(true);
        FrameProbe::settle(200);
        {
            FrameProbe probe(m_view.get(), 1000);
            env.setForeground(true);
            FrameProbe::settle(400);
            QCOMPARE(breath.state(), QStringLiteral("still"));
            QCOMPARE(probe.frames(), 0);
        }
        env.setReduced(false);
        QCOMPARE(breath.state(), QStringLiteral("animating"));
        {
            FrameProbe probe(m_view.get(), 1000);
            const int painted = painter()->paintCount();
            // A whole breath and then some: every step of the swell.
            FrameProbe::settle(2 * kRiBreathMs);
            QVERIFY2(probe.frames() > 20, qPrintable(QString::number(probe.frames())));
            QVERIFY(painter()->paintCount() > painted + 20);
        }
        // 19 halo steps, the inner glow and the mark's three layers.
        QVERIFY2(painter()->spritesMade() <= 23, qPrintable(QString::number(painter()->spritesMade())));
        m_view->grabWindow().save(QStringLiteral(QUORVALIS_SCREENSHOT_DIR "/ri_web_core_breathing.png"));
    }

    // A logo that cannot be read is logged and leaves the core without its
    // mark; the rest of the core still draws.
    void brokenLogoDrawsNoMark()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString garbage = dir.filePath(QStringLiteral("logo.svg"));
        QFile file(garbage);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<svg width='88' height='1e300'><path d='M0 0'/></svg> not quite");
        file.close();
        {
            LogCapture log;
            QVERIFY(!RiWebLogo::load(dir.filePath(QStringLiteral("missing.svg"))));
            QVERIFY(!RiWebLogo::load(garbage));
            QCOMPARE(log.lines().filter(QStringLiteral("the core draws no mark")).size(), 2);
        }

        MotionEnvironment env(nullptr);
        env.setForeground(false);
        RiWebBreath breath(env);
        show(QSize(1440, 900), 680, &breath);
        const QRectF mark = painter()->markRect();
        const QPointF faceAt(mark.left() + 0.1 * mark.width(), mark.center().y());
        QVERIFY(brightness(pixel(grab(), faceAt)) > 600);

        painter()->setLogo(RiWebLogo::load(garbage));
        QVERIFY(!painter()->hasLogo());
        QVERIFY(painter()->markRect().isEmpty());
        const QImage without = grab();
        without.save(QStringLiteral(QUORVALIS_SCREENSHOT_DIR "/ri_web_core_no_mark.png"));
        QVERIFY(brightness(pixel(without, faceAt)) < 450);
        // The ring still shows.
        const double u = 680.0 / 3 / 112;
        const double ring = 0.3 * (680.0 / 3) - 3.5 * u;
        QVERIFY(qBlue(pixel(without, QPointF(340 + ring, 340) + painter()->webOrigin())) > 150);
    }

    void visibleBounds()
    {
        QImage image(30, 20, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QCOMPARE(riWebVisibleBounds(image, 8), std::nullopt);
        image.setPixel(4, 3, qRgba(0, 0, 0, 8));
        QCOMPARE(riWebVisibleBounds(image, 8), std::nullopt);
        image.setPixel(5, 6, qRgba(9, 9, 9, 9));
        image.setPixel(24, 14, qRgba(255, 255, 255, 255));
        QCOMPARE(riWebVisibleBounds(image, 8), QRect(QPoint(5, 6), QPoint(24, 14)));
        const std::shared_ptr<const RiWebLogo> logo = RiWebLogo::shared();
        QVERIFY(logo);
        QCOMPARE(logo->image.size(), QSize(880, 1000));
        QVERIFY(logo->bounds && logo->bounds->width() > 800 && logo->bounds->height() > 900);
    }

    // The element a panel makes in QML: it follows the app's own motion
    // environment and reports to the diagnostics line.
    void breathMadeInQml()
    {
        QQmlEngine engine;
        configureQmlEngine(engine);
        QQmlComponent component(&engine);
        component.setData("import Quorvalis.Ui\nRiWebBreath { active: false }", QUrl());
        std::unique_ptr<QObject> breath(component.create());
        QVERIFY2(breath, qPrintable(component.errorString()));
        QCOMPARE(breath->property("state").toString(), QStringLiteral("held"));
        QCOMPARE(breath->property("breath").toDouble(), riWebBreathAt(riWebBreathStillT()));
        QVERIFY(ForegroundGateDiagnostics::line().endsWith(QStringLiteral(" breath=held")));
        breath.reset();
        QVERIFY(ForegroundGateDiagnostics::line().endsWith(QStringLiteral(" breath=none")));
    }

    void hostileSizes_data()
    {
        QTest::addColumn<double>("size");
        QTest::newRow("zero") << 0.0;
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("1e300") << 1e300;
        QTest::newRow("-1e300") << -1e300;
        QTest::newRow("-0") << -0.0;
    }
    void hostileSizes()
    {
        QFETCH(double, size);
        LogCapture log;
        MotionEnvironment env(nullptr);
        RiWebBreath breath(env);
        show(QSize(1280, 800), 440, &breath);
        root()->setProperty("coreSize", size);
        QTest::qWait(100);
        const QImage image = m_view->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(core()->width() <= 2048);
        QVERIFY(log.lines().filter(QStringLiteral("Binding loop")).isEmpty());
        QVERIFY(log.lines().filter(QStringLiteral("qml")).isEmpty());
    }

    // The legend takes what the stage reserves for it, on one line or
    // wrapped.
    void legendHeightMatchesTheReservation_data()
    {
        QTest::addColumn<double>("width");
        QTest::newRow("one line") << 680.0;
        QTest::newRow("wrapped") << 260.0;
        QTest::newRow("narrow") << 120.0;
    }
    void legendHeightMatchesTheReservation()
    {
        QFETCH(double, width);
        MotionEnvironment env(nullptr);
        env.setForeground(false);
        RiWebBreath breath(env);
        show(QSize(1440, 900), 440, &breath);
        QQuickItem *legend = root()->property("legend").value<QQuickItem *>();
        QVERIFY(legend);
        legend->setWidth(width);
        QTRY_VERIFY(std::abs(legend->implicitHeight() - riWebLegendHeight(width)) < 0.5);
        if (width == 680.0)
            m_view->grabWindow().save(QStringLiteral(QUORVALIS_SCREENSHOT_DIR "/ri_web_legend.png"));
    }
};

QTEST_MAIN(TestRiWebCoreUi)
#include "tst_ri_web_core_ui.moc"
