/*
 * Checks the shared calculations behind the role insights webs, mostly as plain functions from
 * numbers to numbers. Core metrics turn a web's geometry, a logo rectangle and a breath into sizes
 * to draw. The breath functions supply that breath by moving a phase back and forth and easing it,
 * and the text and dash functions place pieces along a circle. Hostile input is tried throughout,
 * with a clamped value, an empty result or a fallback expected. Fonts are registered before
 * anything is measured, and a layout counter kept by the legend code lets its cache be observed.
 */
#include "core/theme/app_text_styles.h"
#include "core/theme/font_registry.h"
#include "presentation/screens/performance/role_insights/web/ri_web_geometry.h"
#include "presentation/screens/performance/role_insights/web_core/ri_web_kit.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <limits>
#include <numbers>

using namespace quorvalis;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = std::numbers::pi;

// A web whose outer radius is `radius`: size 3 R, margin size / 6.
RiRadarGeometry webOf(double radius)
{
    RiRadarGeometry g;
    g.size = 3.0 * radius;
    // The outer radius is size / 2 - margin. With R = 112 the size is 336 and the margin 56, so
    // 168 - 56 = 112 comes back.
    g.margin = g.size / 6.0;
    return g;
}

QFont wheelFont(double scale = 1.0)
{
    QFont f = FontRegistry::fontFor(FontFamily::Rajdhani, 700);
    // Pixel sizes are whole numbers in QFont, so the scaled 12 is rounded and not cut off: a scale
    // of 1.3 gives 15.6 and then 16.
    f.setPixelSize(int(std::round(12 * scale)));
    return f;
}

} // namespace

// A method ending in _data fills the table for the method of the same name, which then runs once
// for each row; the two must keep the same column names and types. Widths are checked against live
// font metrics or through wide margins, not against fixed pixel counts.
class TestRiWebKit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(FontRegistry::registerAppFonts()); }

    // Glow and swell follow p = (breath - 0.15) / 0.85, held to 0 to 1: glow is 0.4 + 0.6 p and
    // swell is 0.92 + 0.18 p. A still web leaves that formula and uses 0.8 and 1.0.
    void coreMetricsAtUnitScale_data()
    {
        QTest::addColumn<bool>("still");
        QTest::addColumn<double>("breath");
        QTest::addColumn<double>("b");
        QTest::addColumn<double>("glow");
        QTest::addColumn<double>("swell");
        QTest::newRow("trough") << false << 0.15 << 0.15 << 0.4 << 0.92;
        QTest::newRow("peak") << false << 1.0 << 1.0 << 1.0 << 1.1;
        QTest::newRow("still") << true << 0.8 << 0.8 << 0.8 << 1.0;
        // NaN is replaced by 0.8 before p is worked out, so p = 0.65 / 0.85, or about 0.765. Glow
        // is then about 0.859 and swell about 1.058, which differs from the still row although
        // both report a breath of 0.8.
        QTest::newRow("not finite reads as still value")
            << false << kNaN << 0.8 << 0.4 + 0.6 * (0.65 / 0.85) << 0.92 + 0.18 * (0.65 / 0.85);
        QTest::newRow("beyond the range is clamped") << false << 7.0 << 1.0 << 1.0 << 1.1;
        // The reported breath may fall below the trough and stays 0, while p is held at 0, so glow
        // and swell keep their trough values.
        QTest::newRow("below the trough") << false << 0.0 << 0.0 << 0.4 << 0.92;
    }
    // R = 112 gives u = 1: every field at its table value.
    void coreMetricsAtUnitScale()
    {
        QFETCH(bool, still);
        QFETCH(double, breath);
        QFETCH(double, b);
        QFETCH(double, glow);
        QFETCH(double, swell);
        const auto m = PerfCoreMetrics::resolve(webOf(112), QRectF(0, 0, 88, 100), QSizeF(336, 336), still, breath);
        // The result is optional, so this has to pass before the fields below are read.
        QVERIFY(m);
        QCOMPARE(m->center, QPointF(168, 168));
        QCOMPARE(m->unit, 1.0);
        QCOMPARE(m->breath, b);
        QVERIFY(qFuzzyCompare(m->glow, glow));
        QVERIFY(qFuzzyCompare(m->swell, swell));
        // The hub is 0.3 of the outer radius: 0.3 x 112 = 33.6. The core edge lies 4.5 inside it
        // at 29.1, and the ring 1 outside the core at 30.1.
        QVERIFY(qFuzzyCompare(m->hubRadius, 33.6));
        QVERIFY(qFuzzyCompare(m->coreRadius, 29.1));
        QVERIFY(qFuzzyCompare(m->ringRadius, 30.1));
        // The halo and the bloom move with the swell. The inner glow, the ring and the mark keep
        // their sizes in every row, so the logo does not pulse in size.
        QVERIFY(qFuzzyCompare(m->haloWidth, 14 * swell));
        QVERIFY(qFuzzyCompare(m->haloSigma, 22 * swell));
        QCOMPARE(m->innerGlowWidth, 6.0);
        QCOMPARE(m->innerGlowSigma, 10.0);
        QCOMPARE(m->ringWidth, 1.25);
        QVERIFY(qFuzzyCompare(m->bloomRadius, 0.72 * 29.1 * swell));
        QCOMPARE(m->markGlowSigma, 6.0);
        QCOMPARE(m->markShadowDy, 0.5);
        QCOMPARE(m->markShadowOpacity, 0.6);
        QVERIFY(m->markRect);
        QVERIFY(qFuzzyCompare(m->markRect->height(), 38.0));
        // The mark has a fixed height of 38 at unit scale and takes its width from the logo's
        // proportions: 38 x 88 / 100 = 33.44.
        QVERIFY(qFuzzyCompare(m->markRect->width(), 38.0 * 88 / 100));
        QCOMPARE(m->markRect->center(), QPointF(168, 168));
        // The margin of 18 is three times the mark's glow sigma of 6, which leaves the blur room
        // to fade out.
        QCOMPARE(*m->markGlowRect, m->markRect->adjusted(-18, -18, 18, 18));
        QCOMPARE(*m->markLightRect, m->markRect->adjusted(-2, -2, 2, 2));
    }

    // A web is drawn when its sizes are finite, the paint size is positive and some radius
    // remains. Each refused row breaks one of these alone, so a failure points at one rule.
    void coreMetricsDegenerate_data()
    {
        QTest::addColumn<double>("size");
        QTest::addColumn<double>("margin");
        QTest::addColumn<QSizeF>("paint");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("zero paint size") << 336.0 << 56.0 << QSizeF(0, 336) << false;
        QTest::newRow("negative paint size") << 336.0 << 56.0 << QSizeF(336, -1) << false;
        QTest::newRow("non-finite paint size") << 336.0 << 56.0 << QSizeF(kNaN, 336) << false;
        // 336 / 2 - 168 leaves a radius of exactly 0, the limit at which nothing is drawn.
        QTest::newRow("margin eats the radius") << 336.0 << 168.0 << QSizeF(336, 336) << false;
        QTest::newRow("non-finite web size") << kInf << 56.0 << QSizeF(336, 336) << false;
        QTest::newRow("NaN margin") << 336.0 << kNaN << QSizeF(336, 336) << false;
        // The core radius is about 0.26 R: any positive radius keeps a core.
        QTest::newRow("tiny positive radius") << 0.003 << 0.0005 << QSizeF(1, 1) << true;
        // The radius is 5e299 - 1e299 = 4e299, still finite, so size alone is no ground for
        // refusal.
        QTest::newRow("huge but finite") << 1e300 << 1e299 << QSizeF(1e300, 1e300) << true;
    }
    void coreMetricsDegenerate()
    {
        QFETCH(double, size);
        QFETCH(double, margin);
        QFETCH(QSizeF, paint);
        QFETCH(bool, drawn);
        RiRadarGeometry g;
        g.size = size;
        g.margin = margin;
        // No logo rectangle is passed, so a drawn result must have a core and none of the three
        // mark rectangles.
        const auto m = PerfCoreMetrics::resolve(g, std::nullopt, paint, false, 0.5);
        QCOMPARE(bool(m), drawn);
        if (m) {
            QVERIFY(m->coreRadius > 0);
            QVERIFY(!m->markRect && !m->markGlowRect && !m->markLightRect);
        }
    }

    // A degenerate logo rectangle drops the mark layers and keeps the core.
    void coreMetricsMarkRect_data()
    {
        // A width of -1 in this table means that no mark is expected.
        QTest::addColumn<QRectF>("source");
        QTest::addColumn<double>("width");
        // The width is 38 x 20 / 10 = 76. The origin (3, 4) has no effect, because the proportions
        // alone are taken from the source.
        QTest::newRow("20 x 10 visible pixels draw 76 u wide") << QRectF(3, 4, 20, 10) << 76.0;
        QTest::newRow("no height") << QRectF(0, 0, 20, 0) << -1.0;
        QTest::newRow("inverted") << QRectF(20, 10, -20, -10) << -1.0;
        QTest::newRow("not finite") << QRectF(0, 0, kNaN, 10) << -1.0;
        // Both sides are finite and positive, so a check of the rectangle alone lets it through.
        // Dividing 1e308 by 1e-308 gives infinity, so the aspect has to be checked as well.
        QTest::newRow("aspect overflows") << QRectF(0, 0, 1e308, 1e-308) << -1.0;
    }
    void coreMetricsMarkRect()
    {
        QFETCH(QRectF, source);
        QFETCH(double, width);
        const auto m = PerfCoreMetrics::resolve(webOf(112), source, QSizeF(336, 336), false, 0.5);
        QVERIFY(m);
        QCOMPARE(bool(m->markRect), width > 0);
        if (width > 0) {
            QVERIFY(qFuzzyCompare(m->markRect->width(), width));
            QVERIFY(qFuzzyCompare(m->markRect->height(), 38.0));
        } else {
            QVERIFY(!m->markGlowRect && !m->markLightRect);
        }
    }

    void sigmaAndUsableRect()
    {
        // A sigma is held to 0.01 to 64. Infinity goes to the lower end and not to 64, because
        // input that is not finite is refused before the upper limit applies.
        const QList<std::pair<double, double>> sigmas
            = { { kNaN, 0.01 }, { kInf, 0.01 }, { -3, 0.01 }, { 0.001, 0.01 }, { 5, 5 }, { 64, 64 }, { 200, 64 } };
        for (const auto &[x, sigma] : sigmas)
            QCOMPARE(riWebSigma(x), sigma);
        // A negative origin is fine; what counts is that all four numbers are finite and both
        // sides are positive.
        QVERIFY(riWebUsableRect(QRectF(-5, -5, 1, 1)));
        QVERIFY(!riWebUsableRect(QRectF(0, 0, 0, 1)));
        QVERIFY(!riWebUsableRect(QRectF(0, 0, kInf, 1)));
        QVERIFY(!riWebUsableRect(QRectF(0, kNaN, 1, 1)));
    }

    // The still value lands on breath 0.8 over the same curve the breath
    // runs on.
    void breathCurveAndStillValue()
    {
        QCOMPARE(riWebEaseInOutSine(0), 0.0);
        QCOMPARE(riWebEaseInOutSine(1), 1.0);
        QCOMPARE(riWebEaseInOutSine(kNaN), 0.0);
        QCOMPARE(riWebEaseInOutSine(-1), 0.0);
        QCOMPARE(riWebEaseInOutSine(2), 1.0);
        double last = 0;
        // The curve may never step back within a leg, or the breath would jerk against its
        // direction. The message gives the step at which it did.
        for (int i = 1; i <= 100; ++i) {
            const double v = riWebEaseInOutSine(i / 100.0);
            QVERIFY2(v >= last, qPrintable(QString::number(i)));
            last = v;
        }
        QCOMPARE(riWebBreathAt(0), 0.15);
        QCOMPARE(riWebBreathAt(1), 1.0);
        const double still = riWebBreathStillT();
        // The eased value at this point is 0.65 / 0.85, about 0.765. A pure cosine ease would
        // reach it near 0.678, so the tolerance of 5e-4 also tells that curve from the one in use.
        QVERIFY2(std::abs(still - 0.6644) < 5e-4, qPrintable(QString::number(still, 'f', 6)));
        QVERIFY(std::abs(riWebBreathAt(still) - 0.8) < 1e-9);
    }

    // A leg from 0 to 1 takes 1800, and time past an end is reflected. From 0.9 going up, 360 is
    // 0.2 of a leg: 0.1 reaches the top and 0.1 comes back, which gives 0.9 going down.
    void breathBackAndForth_data()
    {
        QTest::addColumn<double>("t");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<double>("elapsed");
        QTest::addColumn<double>("t2");
        QTest::addColumn<bool>("forward2");
        QTest::newRow("half way up") << 0.0 << true << 900.0 << 0.5 << true;
        QTest::newRow("a full leg turns round") << 0.5 << true << 1800.0 << 0.5 << false;
        QTest::newRow("bounces off the top") << 0.9 << true << 360.0 << 0.9 << false;
        QTest::newRow("bounces off the bottom") << 0.2 << false << 720.0 << 0.2 << true;
        // 3600 is two legs, so both the position and the direction return to where they began.
        QTest::newRow("a whole period comes back") << 0.3 << false << 3600.0 << 0.3 << false;
        QTest::newRow("no time") << 0.66 << true << 0.0 << 0.66 << true;
        QTest::newRow("NaN time") << 0.66 << true << kNaN << 0.66 << true;
        // Negative time is ignored; it does not run the breath backwards.
        QTest::newRow("time runs backwards") << 0.66 << false << -50.0 << 0.66 << false;
        // A start of 5 is held to 1. With no time passed the direction stays forward, and the turn
        // is left to the next step.
        QTest::newRow("a hostile start is clamped") << 5.0 << true << 0.0 << 1.0 << true;
    }
    void breathBackAndForth()
    {
        QFETCH(double, t);
        QFETCH(bool, forward);
        QFETCH(double, elapsed);
        QFETCH(double, t2);
        QFETCH(bool, forward2);
        const RiBreathPhase p = riWebBreathAdvance({ t, forward }, elapsed);
        QVERIFY2(std::abs(p.t - t2) < 1e-9, qPrintable(QString::number(p.t)));
        QCOMPARE(p.forward, forward2);
        // At 1e300 the exact phase means nothing in a double, so only the range is checked. The
        // call must also finish, so the legs cannot be stepped through one at a time.
        const RiBreathPhase far = riWebBreathAdvance({ t, forward }, 1e300);
        QVERIFY(far.t >= 0 && far.t <= 1);
    }

    // The room for a name is the arc times the radius of 100: about 314 pixels for pi and 10 for
    // 0.1. A full name that does not fit gives way to its first word, while some labels have a
    // fixed short name at any width.
    void sectorName_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<double>("arc");
        QTest::addColumn<QString>("name");
        QTest::newRow("fits") << "Hero Impact" << kPi << "HERO IMPACT";
        QTest::newRow("narrow sector keeps the first word") << "Hero Impact" << 0.1 << "HERO";
        QTest::newRow("fixed short name on a wide sector") << "Support Contribution" << kPi << "SUPPORT";
        QTest::newRow("fixed short name") << "Objective Impact" << 0.1 << "OBJECTIVE";
        QTest::newRow("fixed short name") << "Other Stats" << kPi << "OTHER";
        QTest::newRow("a line break is a space") << "Laning\nPhase" << kPi << "LANING PHASE";
        // The carriage return and line feed must join into a single space before the fixed names
        // are looked up, or this label would not match.
        QTest::newRow("a joined line break meets a fixed name") << "Support\r\nContribution" << 0.1 << "SUPPORT";
        // Too long even as one word: printed whole, overflowing the arc.
        QTest::newRow("one word too long") << "Farmingefficiency" << 0.05 << "FARMINGEFFICIENCY";
        // A NaN arc counts as having no room, so the first word is kept and the name does not
        // vanish.
        QTest::newRow("no arc at all") << "Hero Impact" << kNaN << "HERO";
        QTest::newRow("empty") << "" << kPi << "";
    }
    void sectorName()
    {
        QFETCH(QString, label);
        QFETCH(double, arc);
        QFETCH(QString, name);
        // The sector starts straight up and runs clockwise by the arc. The letter spacing of 0.18
        // x 12 = 2.16 takes part in the measuring.
        QCOMPARE(riWebSectorName(label, wheelFont(), 0.18 * 12, -kPi / 2, -kPi / 2 + arc, 100), name);
    }

    // One glyph run per user-perceived character, so a combining mark or a
    // joined emoji never lands apart from its base.
    void arcTextByGrapheme()
    {
        const QString family
            = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
        const QString text = QStringLiteral("Ae\u0301") + family + QStringLiteral("z");
        const QList<RiArcGlyph> glyphs = riWebArcGlyphs(text, QPointF(200, 200), wheelFont(), 2, 100, -kPi / 2);
        // Four characters are expected: the plain A, the accented e, the joined emoji and the z.
        // The text holds more QChars than that, so walking it by index would split the middle two.
        QCOMPARE(glyphs.size(), 4);
        QCOMPARE(glyphs[1].text, QStringLiteral("e\u0301"));
        QCOMPARE(glyphs[2].text, family);
        QVERIFY(riWebArcGlyphs({}, QPointF(), wheelFont(), 0, 100, 0).isEmpty());
        QVERIFY(riWebArcGlyphs("ab", QPointF(), wheelFont(), 0, kNaN, 0).isEmpty());
        // The number of glyphs is capped at 256, which bounds the work for a very long label.
        QCOMPARE(riWebArcGlyphs(QString(100000, u'x'), QPointF(), wheelFont(), 0, 100, 0).size(), 256);
    }

    void arcTextReadsLeftToRight_data()
    {
        QTest::addColumn<double>("angle");
        QTest::addColumn<bool>("lower");
        QTest::newRow("upper half, clockwise") << -kPi / 2 << false;
        QTest::newRow("lower half, anticlockwise") << kPi / 2 << true;
    }
    void arcTextReadsLeftToRight()
    {
        QFETCH(double, angle);
        QFETCH(bool, lower);
        const QPointF c(200, 200);
        // Five equal letters make the layout symmetric, so the glyph at index 2 must sit exactly
        // on the requested angle.
        const QList<RiArcGlyph> glyphs = riWebArcGlyphs(QStringLiteral("WWWWW"), c, wheelFont(), 0, 100, angle);
        QCOMPARE(glyphs.size(), 5);
        // Glyphs are listed in reading order. Since x must rise in both halves, the angles have to
        // run the other way at the bottom.
        for (qsizetype i = 1; i < glyphs.size(); ++i)
            QVERIFY2(glyphs[i].position.x() > glyphs[i - 1].position.x(), qPrintable(QString::number(i)));
        for (const RiArcGlyph &g : glyphs) {
            QVERIFY(qFuzzyCompare(QLineF(c, g.position).length(), 100.0));
            QCOMPARE(g.position.y() > c.y(), lower);
            // The box hangs outwards: below the circle at the bottom, above it
            // at the top.
            QCOMPARE(g.topLeft.y() == 0.0, lower);
        }
        // Equal letters: centred on the angle, upright where they cross the axis.
        QVERIFY(std::abs(glyphs[2].position.x() - c.x()) < 1e-6);
        // Upright at the bottom means no rotation there either; a layout that simply followed the
        // circle would turn the letter upside down.
        QVERIFY(std::abs(glyphs[2].rotation) < 1e-9);
    }

    void dashArcs()
    {
        // The circumference is 62.8 and a dash with its gap takes 6, so ten whole periods fit.
        // Dash 3 starts at 3 x 6 / 10 = 1.8 and sweeps 2 / 10 = 0.2 radians. The gaps are not
        // stretched to close the circle, which would put that start at 1.885.
        const QList<RiDashArc> arcs = riWebDashArcs(10, 2, 4);
        QCOMPARE(arcs.size(), 10);
        QVERIFY(qFuzzyCompare(arcs[3].start, 1.8));
        QVERIFY(qFuzzyCompare(arcs[3].sweep, 0.2));
        QVERIFY(riWebDashArcs(0, 2, 4).isEmpty());
        QVERIFY(riWebDashArcs(-5, 2, 4).isEmpty());
        QVERIFY(riWebDashArcs(10, 0, 0).isEmpty());
        // Dash and gap add up to 0 here, as in the row above, and a period of 0 would never get
        // round the circle.
        QVERIFY(riWebDashArcs(10, 2, -2).isEmpty());
        QVERIFY(riWebDashArcs(kNaN, 2, 4).isEmpty());
        QVERIFY(riWebDashArcs(10, kInf, 4).isEmpty());
        // A huge radius would ask for an enormous number of dashes, so the list stops at
        // kRiMaxDashes.
        QCOMPARE(riWebDashArcs(1e300, 2, 4).size(), kRiMaxDashes);
    }

    // The dashes run clockwise on screen from 3 o'clock: the first dash lies
    // just below the x axis, the first gap after it.
    void dashedCirclePaintsTheDashes()
    {
        QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        // On a radius of 40 a dash of 8 and a gap of 8 each cover 0.2 radians, so dashes lie at 0
        // to 0.2 and 0.4 to 0.6. The probes at 0.1, 0.3 and 0.5 hit the middles of dash, gap and
        // dash.
        riWebDashedCircle(p, QPointF(50, 50), QPen(Qt::white, 3), 40, 8, 8);
        p.end();
        const auto at
            = [&](double a) { return qAlpha(image.pixel(int(50 + 40 * std::cos(a)), int(50 + 40 * std::sin(a)))); };
        QVERIFY(at(0.1) > 200);
        QVERIFY(at(0.3) < 30);
        QVERIFY(at(0.5) > 200);
        // Fifteen periods fit, and the last dash ends at 5.8. A sixteenth would span 6.0 to 6.2
        // and cover this probe, which is the same as 6.18.
        QVERIFY(at(-0.1) < 30);
    }

    // One line when both items and their swatches fit; one pixel less and
    // the items wrap: a line and a run gap more. A repeat asks no layout.
    void legendHeight()
    {
        const TextStyle style = AppTextStyles::smallAt(1);
        const QFontMetricsF fm(style.font());
        const double line = style.lineHeightPixels();
        QCOMPARE(line, 16.0);
        // The narrowest width for one line: both text widths rounded up, plus 72 for swatches and
        // spacing. It is measured from the live font, so the edge stays exact if the glyph widths
        // change.
        const double fits = std::ceil(fm.horizontalAdvance("Your performance"))
            + std::ceil(fm.horizontalAdvance("Benchmark (average for your bracket)")) + 72;
        const double oneLine = riWebLegendHeight(fits);
        const double wrapped = riWebLegendHeight(fits - 1);
        // Losing one pixel adds a whole line and the gap between runs: 16 + 4 = 20.
        QCOMPARE(wrapped - oneLine, line + 4);
        QCOMPARE(riWebLegendHeight(2000), line + 4 + line);

        // The counter carries on from the calls above, so differences are compared. A repeat of
        // width and scale adds nothing; a new scale at the same width adds one.
        const int before = detail::riWebLegendLayouts();
        QCOMPARE(riWebLegendHeight(2000), line + 4 + line);
        QCOMPARE(detail::riWebLegendLayouts(), before);
        QVERIFY(riWebLegendHeight(2000, 2.0) > line + 4 + line);
        QCOMPARE(detail::riWebLegendLayouts(), before + 1);

        // Hostile widths lay out as no width at all.
        const double none = riWebLegendHeight(0);
        // No width at all still gives a finite height, taller than the wrapped legend, since the
        // text then breaks as often as it can.
        QVERIFY(std::isfinite(none) && none > wrapped);
        QCOMPARE(riWebLegendHeight(kNaN), none);
        QCOMPARE(riWebLegendHeight(-1e300), none);
        QVERIFY(std::isfinite(riWebLegendHeight(1e300, kNaN)));
    }
};

// Gives the cases the application object that fonts and text layout need, and the .moc include
// below it completes the Q_OBJECT class defined here.
QTEST_MAIN(TestRiWebKit)
#include "tst_ri_web_kit.moc"
