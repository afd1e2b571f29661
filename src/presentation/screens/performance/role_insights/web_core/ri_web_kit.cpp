/*
 * Holds the measuring and the maths behind a role web's legend, sector names, dashed circles and
 * breathing core. Arc text and dashed circles work in two steps: one function returns plain
 * positions and angles, and a painter function draws them. The breath's functions turn elapsed
 * time into a position and a position into a brightness, from which PerfCoreMetrics::resolve()
 * sizes the core's glows. The legend height is the one result kept between calls that can change,
 * so it sits behind a mutex; the easing curve and the still position are made once.
 */
#include "presentation/screens/performance/role_insights/web_core/ri_web_kit.h"

#include "core/theme/app_text_styles.h"
#include "presentation/screens/performance/role_insights/web/ri_web_geometry.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorvalis {

namespace {

constexpr double kLegendSwatchesAndGaps = 72.0;
constexpr double kLegendItemInset = 24.0;
constexpr double kLegendRunGap = 4.0;
// A sector name is a word or two; a hostile label is cut here rather than
// laid out glyph by glyph.
constexpr int kMaxArcGlyphs = 256;

double finiteOr(double value, double fallback)
{
    return std::isfinite(value) ? value : fallback;
}

QFont spaced(const QFont &font, double letterSpacing)
{
    QFont f = font;
    if (std::isfinite(letterSpacing))
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

// The font's size in pixels: a line at line height 1 is this high.
double fontPixels(const QFont &font)
{
    // pixelSize() is -1 for a font set in points, whose size is then converted: 9 pt at 96 DPI is
    // 12 px.
    if (font.pixelSize() > 0)
        return font.pixelSize();
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? std::round(screen->logicalDotsPerInchY()) : 96.0;
    return font.pointSizeF() * dpi / 72.0;
}

struct TextBox
{
    double width = 0.0;
    double height = 0.0;
};

// Wrapped as a Text with Text.Wrap lays it out: at word boundaries, or
// anywhere when a word alone is too wide.
TextBox layoutText(const QString &text, const QFont &font, double lineHeight, double maxWidth)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    TextBox box;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(maxWidth);
        box.width = std::max(box.width, line.naturalTextWidth());
        box.height += lineHeight > 0 ? lineHeight : line.height();
    }
    layout.endLayout();
    box.width = std::ceil(box.width);
    return box;
}

// One entry, for the last width, style and scale asked for; `width` stays empty until the first
// layout. The mutex guards the other fields.
struct LegendCache
{
    QMutex mutex;
    std::optional<double> width;
    TextStyle style;
    double scale = 1.0;
    double height = 0.0;
    int layouts = 0;
};

LegendCache &legendCache()
{
    static LegendCache cache;
    return cache;
}

// Splits text into what a reader sees as single characters, so an accent stays with its base
// letter when each piece is turned on its own.
QList<QString> graphemes(const QString &text)
{
    QList<QString> out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype previous = 0;
    for (qsizetype next = finder.toNextBoundary(); next != -1 && out.size() < kMaxArcGlyphs;
         next = finder.toNextBoundary()) {
        if (next > previous)
            out.append(text.mid(previous, next - previous));
        previous = next;
    }
    return out;
}

} // namespace

double riWebLegendHeight(double width, double textScale)
{
    const double w = std::isfinite(width) ? std::max(0.0, width) : 0.0;
    const double scale = std::isfinite(textScale) && textScale > 0 ? textScale : 1.0;
    const TextStyle style = AppTextStyles::smallAt(scale);
    LegendCache &cache = legendCache();
    QMutexLocker lock(&cache.mutex);
    if (cache.width && *cache.width == w && cache.style == style && cache.scale == scale)
        return cache.height;

    const QFont font = style.font();
    const double line = style.lineHeightPixels();
    const double itemMax = std::max(0.0, w - kLegendItemInset);
    const TextBox you = layoutText(QStringLiteral("Your performance"), font, line, itemMax);
    const TextBox bench = layoutText(QStringLiteral("Benchmark (average for your bracket)"), font, line, itemMax);
    // The items share a row only if both texts and the extra 72 fit: texts of 100 and 220 need
    // 392, so at 391 they stack, with the run gap between them.
    const double items = w < you.width + bench.width + kLegendSwatchesAndGaps
        ? you.height + kLegendRunGap + bench.height
        : std::max(you.height, bench.height);
    const TextBox note = layoutText(
        QStringLiteral("Higher is better for all stats. Lower-is-better stats are inverted."), font, line, w);
    const double height = items + kLegendRunGap + note.height;

    cache.width = w;
    cache.style = style;
    cache.scale = scale;
    cache.height = height;
    ++cache.layouts;
    return height;
}

namespace detail {
int riWebLegendLayouts()
{
    LegendCache &cache = legendCache();
    QMutexLocker lock(&cache.mutex);
    return cache.layouts;
}
} // namespace detail

QString riWebSectorName(
    const QString &label, const QFont &font, double letterSpacing, double startAngle, double endAngle, double radius)
{
    QString name = label;
    // The pair goes first, or it would become two spaces.
    name.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (const QChar breakChar : { QChar(u'\n'), QChar(u'\r'), QChar(0x2028), QChar(0x2029) })
        name.replace(breakChar, u' ');
    // These three names are shortened even when the full one would fit; the match is exact, so
    // case matters.
    if (name == QLatin1String("Support Contribution"))
        return QStringLiteral("SUPPORT");
    if (name == QLatin1String("Objective Impact"))
        return QStringLiteral("OBJECTIVE");
    if (name == QLatin1String("Other Stats"))
        return QStringLiteral("OTHER");

    const QString upper = name.toUpper();
    // Nine tenths of the arc's length: 1 radian at radius 100 leaves 90 px. A non-finite length
    // counts as 0, which cuts the name to its first word.
    const double available = finiteOr(0.9 * std::abs(endAngle - startAngle) * radius, 0.0);
    const double width = QFontMetricsF(spaced(font, letterSpacing)).horizontalAdvance(upper);
    if (width > available) {
        const qsizetype space = upper.indexOf(u' ');
        // A single word is returned whole even when it is too wide.
        return space < 0 ? upper : upper.left(space);
    }
    return upper;
}

QList<RiArcGlyph> riWebArcGlyphs(
    const QString &text, QPointF centre, const QFont &font, double letterSpacing, double radius, double angle)
{
    const QList<QString> characters = graphemes(text);
    if (characters.isEmpty() || !std::isfinite(radius) || !std::isfinite(angle) || !std::isfinite(centre.x())
        || !std::isfinite(centre.y()))
        return {};
    const QFontMetricsF metrics(spaced(font, letterSpacing));
    const double height = fontPixels(font);
    QList<double> widths;
    widths.reserve(characters.size());
    double total = 0.0;
    for (const QString &c : characters) {
        widths.append(metrics.horizontalAdvance(c));
        total += widths.last();
    }
    // Screen y points down, so a positive sine means the lower half of the circle. Text there runs
    // anticlockwise, which keeps it reading from left to right.
    const double d = std::sin(angle) > 0 ? -1.0 : 1.0;
    // On both halves a glyph's box lies between radius and radius + height, so advances are
    // measured along the middle of that band.
    const double r = radius + height / 2.0;
    if (!(r > 0) || !std::isfinite(r))
        return {};

    QList<RiArcGlyph> glyphs;
    glyphs.reserve(characters.size());
    // Backs up half the text's width to centre it on `angle`. With d = 1 and r = 100, two glyphs
    // 10 wide start at angle - 0.1 and land at angle - 0.05 and angle + 0.05.
    double a = angle - (total / 2.0) * d / r;
    for (qsizetype i = 0; i < characters.size(); ++i) {
        const double w = widths[i];
        a += d * (w / 2.0) / r;
        RiArcGlyph glyph;
        glyph.text = characters[i];
        glyph.position = centre + QPointF(radius * std::cos(a), radius * std::sin(a));
        glyph.rotation = a + d * std::numbers::pi / 2.0;
        glyph.size = QSizeF(w, height);
        // In the turned frame outward is down on the lower half and up on the upper one, so the
        // box starts at the circle or ends on it.
        glyph.topLeft = d < 0 ? QPointF(-w / 2.0, 0.0) : QPointF(-w / 2.0, -height);
        glyphs.append(glyph);
        a += d * (w / 2.0) / r;
    }
    return glyphs;
}

void riWebArcText(QPainter &painter, const QString &text, QPointF centre, const QFont &font, double letterSpacing,
    const QColor &color, double radius, double angle)
{
    const QList<RiArcGlyph> glyphs = riWebArcGlyphs(text, centre, font, letterSpacing, radius, angle);
    if (glyphs.isEmpty())
        return;
    painter.save();
    painter.setFont(spaced(font, letterSpacing));
    painter.setPen(color);
    for (const RiArcGlyph &glyph : glyphs) {
        painter.save();
        painter.translate(glyph.position);
        painter.rotate(glyph.rotation * 180.0 / std::numbers::pi);
        painter.drawText(
            QRectF(glyph.topLeft, glyph.size), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, glyph.text);
        painter.restore();
    }
    painter.restore();
}

QList<RiDashArc> riWebDashArcs(double radius, double dash, double gap)
{
    const double period = dash + gap;
    if (!std::isfinite(radius) || !(radius > 0) || !std::isfinite(period) || !(period > 0) || !(dash > 0))
        return {};
    // Only whole periods count: radius 50, dash 3 and gap 5 give 314.16 / 8, so 39 dashes, each
    // 0.06 radians long and starting 0.16 after the last. The 2.16 px left over widens the final
    // gap.
    const double whole = std::floor(2.0 * std::numbers::pi * radius / period);
    // Capped before the cast, since converting a double too large for an int is undefined.
    const int count = std::isfinite(whole) ? int(std::min<double>(whole, kRiMaxDashes)) : kRiMaxDashes;
    QList<RiDashArc> arcs;
    arcs.reserve(count);
    for (int i = 0; i < count; ++i)
        arcs.append({ i * period / radius, dash / radius });
    return arcs;
}

void riWebDashedCircle(QPainter &painter, QPointF centre, const QPen &pen, double radius, double dash, double gap)
{
    const QList<RiDashArc> arcs = riWebDashArcs(radius, dash, gap);
    if (arcs.isEmpty())
        return;
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    constexpr double toDegrees = 180.0 / std::numbers::pi;
    // Qt's arc angles run anticlockwise; screen angles clockwise.
    QPainterPath path;
    for (const RiDashArc &arc : arcs) {
        // Moves without drawing, so that no line joins one dash to the next.
        path.arcMoveTo(box, -arc.start * toDegrees);
        path.arcTo(box, -arc.start * toDegrees, -arc.sweep * toDegrees);
    }
    painter.save();
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

double riWebEaseInOutSine(double t)
{
    if (!(t > 0))
        return 0.0;
    if (t >= 1)
        return 1.0;
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.445, 0.05), QPointF(0.55, 0.95), QPointF(1, 1));
        return c;
    }();
    return curve.valueForProgress(t);
}

double riWebBreathAt(double t)
{
    return 0.15 + 0.85 * riWebEaseInOutSine(t);
}

// Finds by halving the position where the breath is 0.8, since 0.15 + 0.85 * (0.65 / 0.85) = 0.8.
// This relies on the easing curve rising throughout; 40 rounds narrow the interval to 2^-40.
double riWebBreathStillT()
{
    static const double still = [] {
        const double target = 0.65 / 0.85;
        double lo = 0.0;
        double hi = 1.0;
        for (int round = 0; round < 40; ++round) {
            const double m = (lo + hi) / 2.0;
            if (riWebEaseInOutSine(m) >= target)
                hi = m;
            else
                lo = m;
        }
        return (lo + hi) / 2.0;
    }();
    return still;
}

RiBreathPhase riWebBreathAdvance(RiBreathPhase from, double elapsedMs)
{
    const double t = std::clamp(finiteOr(from.t, 0.0), 0.0, 1.0);
    if (!std::isfinite(elapsedMs) || elapsedMs <= 0)
        return { t, from.forward };
    // A point on a triangle wave of period 2: rising on [0, 1), falling on
    // [1, 2).
    const double start = from.forward ? t : 2.0 - t;
    // Rising from 0.75 for half of kRiBreathMs gives 1.25, returned as 0.75 falling. Falling from
    // 0.25 for the same time gives 1.75 + 0.5, which wraps to 0.25 rising. A long gap between
    // ticks folds away in the same way.
    const double phase = std::fmod(start + elapsedMs / kRiBreathMs, 2.0);
    if (phase < 1.0)
        return { phase, true };
    return { 2.0 - phase, false };
}

double riWebSigma(double x)
{
    return std::isfinite(x) ? std::clamp(x, 0.01, 64.0) : 0.01;
}

bool riWebUsableRect(const QRectF &rect)
{
    return std::isfinite(rect.left()) && std::isfinite(rect.top()) && std::isfinite(rect.right())
        && std::isfinite(rect.bottom()) && rect.left() < rect.right() && rect.top() < rect.bottom();
}

// Measures the core in units of R / 112; empty when the paint size or the radius is not finite and
// positive. The paint size is only checked and sets no measure. Size 280 with margin 28 gives R =
// 112 and unit 1: hub 33.6, core disc 29.1, ring 30.1.
std::optional<PerfCoreMetrics> PerfCoreMetrics::resolve(const RiRadarGeometry &geometry,
    const std::optional<QRectF> &logoSource, QSizeF paintSize, bool still, double breath)
{
    if (!std::isfinite(paintSize.width()) || !std::isfinite(paintSize.height()) || !(paintSize.width() > 0)
        || !(paintSize.height() > 0))
        return std::nullopt;
    const double R = geometry.size / 2.0 - geometry.margin;
    const QPointF c(geometry.size / 2.0, geometry.size / 2.0);
    if (!std::isfinite(R) || !(R > 0) || !std::isfinite(c.x()))
        return std::nullopt;
    const double u = R / 112.0;
    if (!std::isfinite(u) || !(u > 0))
        return std::nullopt;

    PerfCoreMetrics m;
    m.center = c;
    m.unit = u;
    m.hubRadius = 0.3 * R;
    m.coreRadius = 0.3 * R - 4.5 * u;
    m.ringRadius = 0.3 * R - 3.5 * u;
    if (!(m.coreRadius > 0) || !(m.ringRadius > 0))
        return std::nullopt;

    m.breath = std::isfinite(breath) ? std::clamp(breath, 0.0, 1.0) : kRiStillBreath;
    // Undoes the 0.15 .. 1 range of riWebBreathAt(): breath 0.575 is progress 0.5, so swell 1.01
    // and glow 0.7. A still core keeps swell 1 and glows by its breath.
    m.progress = std::clamp((m.breath - 0.15) / 0.85, 0.0, 1.0);
    m.swell = still ? 1.0 : 0.92 + 0.18 * m.progress;
    m.glow = still ? m.breath : 0.4 + 0.6 * m.progress;
    const double s = m.swell;
    m.haloWidth = 14.0 * u * s;
    m.haloSigma = riWebSigma(22.0 * u * s);
    m.innerGlowWidth = 6.0 * u;
    m.innerGlowSigma = riWebSigma(10.0 * u);
    m.ringWidth = 1.25 * u;
    m.bloomRadius = 0.72 * m.coreRadius * s;
    m.markGlowSigma = riWebSigma(6.0 * u);
    m.markShadowDy = 0.5 * u;
    m.markShadowOpacity = 0.6;

    // Without a usable logo the core still resolves, and the mark's rectangles are not set.
    if (logoSource && riWebUsableRect(*logoSource)) {
        // The height is fixed and the width follows the logo's shape: a 100 x 50 source at unit 1
        // becomes 76 x 38.
        const double h = 38.0 * u;
        const double w = h * (logoSource->width() / logoSource->height());
        const QRectF mark(c.x() - w / 2.0, c.y() - h / 2.0, w, h);
        if (riWebUsableRect(mark)) {
            m.markRect = mark;
            // A Gaussian blur has all but faded at three sigmas, so the glow gets that much room
            // on each side: 18 at unit 1, which turns 76 x 38 into 112 x 74.
            const double glowGrow = 3.0 * m.markGlowSigma;
            const QRectF glow = mark.adjusted(-glowGrow, -glowGrow, glowGrow, glowGrow);
            if (riWebUsableRect(glow))
                m.markGlowRect = glow;
            const QRectF light = mark.adjusted(-2.0 * u, -2.0 * u, 2.0 * u, 2.0 * u);
            if (riWebUsableRect(light))
                m.markLightRect = light;
        }
    }
    return m;
}

} // namespace quorvalis
