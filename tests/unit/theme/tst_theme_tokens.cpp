// Dimensions across window sizes, the palette's computed members and the
// alignment gradients' end points.
#include "core/theme/app_colors.h"
#include "core/theme/app_dimensions.h"
#include "core/theme/app_scale.h"
#include "core/theme/cut_shape_border_qml.h"

#include <QMetaProperty>
#include <QSignalSpy>
#include <QTest>

using namespace quorvalis;

namespace {

// One design value with the properties that share it. The axis selects the factor by which the
// value is multiplied for a given window.
struct Row
{
    // Split at single spaces into property names. A doubled or trailing space would yield an empty
    // name, which read() ends the run on.
    const char *names;
    // The size in the 1440 x 900 design window, where both factors are 1.
    qreal value;
    char axis; // w, h, t (text), r (radius)
};

// The design's dimension table, written out independently of the code.
constexpr Row kTable[] = {
    { "space2xs", 2, 'w' },
    { "spaceXs", 4, 'w' },
    { "spaceSm paddingSm", 8, 'w' },
    { "paddingSmR featureCardTitlePaddingHorizontal", 10, 'w' },
    { "spaceSmR", 11, 'w' },
    { "spaceMd paddingMd", 12, 'w' },
    { "tableIconWidth", 14, 'w' },
    { "spaceLg paddingLg", 16, 'w' },
    { "iconDropdownWidth", 18, 'w' },
    { "paddingLgR", 20, 'w' },
    { "spaceXl paddingXl featureCardGap", 24, 'w' },
    { "space2xl padding2xl", 32, 'w' },
    { "inputHeightSm", 40, 'w' },
    { "buttonHeightLg", 52, 'w' },
    { "space4xlR", 55, 'w' },
    { "paddingProfileEditDialog", 60, 'w' },
    { "appBarHeight", 64, 'w' },
    { "paddingAppBar", 120, 'w' },
    { "space6xl", 128, 'w' },
    { "sessionSummaryImageDimension", 140, 'w' },
    { "loginContentWidthDesktop", 305, 'w' },
    { "loginContentWidthMobile", 400, 'w' },
    { "loginInnerContainerWidthDesktop", 437, 'w' },
    { "emptyStateDescriptionWidth", 500, 'w' },
    { "loginInnerContainerWidthMobile", 550, 'w' },
    { "loginContainerWidthDesktop", 600, 'w' },
    { "loginContainerWidthMobile", 750, 'w' },
    { "height2xs", 2, 'h' },
    { "heightXs", 4, 'h' },
    { "heightSm paddingHeightSm", 8, 'h' },
    { "heightMd", 12, 'h' },
    { "tableIconHeight", 14, 'h' },
    { "heightLg paddingHeightLg", 16, 'h' },
    { "iconDropdownHeight", 18, 'h' },
    { "paddingHeightLgR", 20, 'h' },
    { "heightXl paddingHeightXl logoAppbarHeight", 24, 'h' },
    { "height28", 28, 'h' },
    { "height2xl emptyStateFeatureCardSpacing", 32, 'h' },
    { "profileSectionGap", 42, 'h' },
    { "height3xl paddingHeight3xl", 48, 'h' },
    { "paddingHeight5xl", 96, 'h' },
    { "height7xl", 160, 'h' },
    { "heroDialogAvatarSize", 282, 'h' },
    { "loginContainerHeight", 503, 'h' },
    { "fontMd", 13, 't' },
    { "fontLg", 17, 't' },
    { "font2xl", 23, 't' },
    { "radiusMd", 8, 'r' },
    { "radius10", 10, 'r' },
};

// Looks a dimension up by name through Qt's property system, so the table can drive the tests
// without a getter call per entry.
qreal read(const QObject &o, const QByteArray &name)
{
    const QVariant v = o.property(name.constData());
    // An unknown name gives an invalid QVariant, which toReal would turn into 0. Stopping here
    // names the misspelt entry instead of reporting a wrong value.
    if (!v.isValid())
        qFatal("no dimension %s", name.constData());
    return v.toReal();
}

} // namespace

// The dimension tests each build their own AppScale and then an AppDimensions on top of it, so no
// window size leaks from one test to the next. The scale is declared first and so outlives the
// dimensions that were made from it.
class TestThemeTokens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The factors are window size over design size, for example 1800 / 1440 = 1.25 and 1125 / 900
    // = 1.25. The minimum window shrinks both to about 0.889, and an empty size must leave them at
    // 1 and not bring everything to zero.
    void dimensionsFollowTheirAxis_data()
    {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<qreal>("wf");
        QTest::addColumn<qreal>("hf");
        QTest::addRow("design 1440x900") << QSizeF(1440, 900) << 1.0 << 1.0;
        QTest::addRow("wider 1800x900") << QSizeF(1800, 900) << 1.25 << 1.0;
        QTest::addRow("taller 1440x1125") << QSizeF(1440, 1125) << 1.0 << 1.25;
        QTest::addRow("minimum 1280x800") << QSizeF(1280, 800) << 1280.0 / 1440 << 800.0 / 900;
        QTest::addRow("empty keeps design") << QSizeF(0, 0) << 1.0 << 1.0;
    }

    // Checks each table entry in each window. Here the window size is set before the dimensions
    // exist; growingOneAxisChangesOnlyThatAxis covers a resize afterwards.
    void dimensionsFollowTheirAxis()
    {
        QFETCH(QSizeF, window);
        QFETCH(qreal, wf);
        QFETCH(qreal, hf);
        AppScale scale(nullptr);
        scale.setWindowSize(window);
        AppDimensions dims(scale);
        for (const Row &row : kTable) {
            // Text follows the width, and a radius follows the smaller factor. At 1800 x 900 a
            // text size of 13 becomes 16.25, while a radius of 8 stays 8 because min(1.25, 1) is
            // 1.
            const qreal factor = row.axis == 'w' ? wf : row.axis == 'h' ? hf : row.axis == 't' ? wf : std::min(wf, hf);
            for (const QByteArray &name : QByteArray(row.names).split(' '))
                QVERIFY2(qFuzzyCompare(read(dims, name), row.value * factor), name.constData());
        }
    }

    // Repeats one case with plain numbers and the C++ getters, so it depends neither on the table
    // nor on lookup by name: 16 * 1.25 = 20 and 64 * 1.25 = 80, with heights and radii unchanged.
    void widthFactorOfOneQuarterMore()
    {
        AppScale scale(nullptr);
        scale.setWindowSize({ 1800, 900 });
        AppDimensions dims(scale);
        QCOMPARE(dims.spaceLg(), 20.0);
        QCOMPARE(dims.heightLg(), 16.0);
        QCOMPARE(dims.appBarHeight(), 80.0);
        QCOMPARE(dims.radiusMd(), 8.0);
    }

    // Works against the direction of the table tests: they start from the table, this starts from
    // the class. A new dimension property fails here until the table has a row for it.
    void everyDimensionIsInTheTable()
    {
        AppScale scale(nullptr);
        AppDimensions dims(scale);
        // A set, so a name written twice in the table counts once.
        QSet<QByteArray> known;
        for (const Row &row : kTable) {
            for (const QByteArray &name : QByteArray(row.names).split(' '))
                known.insert(name);
        }
        // Starting at propertyOffset leaves out inherited properties such as QObject's objectName,
        // which are not dimensions.
        const QMetaObject *mo = dims.metaObject();
        int count = 0;
        for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i, ++count)
            QVERIFY2(known.contains(mo->property(i).name()), mo->property(i).name());
        // Every property was found in the table, so equal counts mean that the table holds no
        // extra names either.
        QCOMPARE(count, known.size());
    }

    // Resizes a live AppDimensions in width only and checks both the values and the number of
    // notifications.
    void growingOneAxisChangesOnlyThatAxis()
    {
        AppScale scale(nullptr);
        AppDimensions dims(scale);
        // The spy has to be in place before the resize, since it records only signals sent after
        // it is made.
        QSignalSpy changed(&dims, &AppDimensions::changed);
        const qreal appBar = dims.appBarHeight(), button = dims.buttonHeightLg(), input = dims.inputHeightSm();
        const qreal heightLg = dims.heightLg(), height3xl = dims.height3xl(), radius = dims.radiusMd();

        scale.setWindowSize({ 1700, 900 });
        // One signal covers the whole resize, however many dimensions changed.
        QCOMPARE(changed.count(), 1);
        QVERIFY(dims.appBarHeight() > appBar);
        QVERIFY(dims.buttonHeightLg() > button);
        QVERIFY(dims.inputHeightSm() > input);
        // The literal 16 counts on the design size being the starting state; 1700 / 1440 brings it
        // to about 18.9.
        QVERIFY(dims.spaceLg() > 16);
        QCOMPARE(dims.heightLg(), heightLg);
        QCOMPARE(dims.height3xl(), height3xl);
        // The height factor is still 1 and is the smaller of the two, so it holds the radius in
        // place.
        QCOMPARE(dims.radiusMd(), radius);

        // Setting the same size again must stay silent, so the count remains 1.
        scale.setWindowSize({ 1700, 900 });
        QCOMPARE(changed.count(), 1);
    }

    // Separates two operations: withOpacity sets the alpha outright, so 0.2 gives 0.2 * 255 = 51,
    // while withAlphaScaled multiplies the alpha already there.
    void opacityReplacesAlpha()
    {
        QCOMPARE(withOpacity(AppColors::accentGlow, 1.0).alpha(), 255);
        QCOMPARE(withOpacity(AppColors::accentGlow, 0.2).alpha(), 51);
        // Replacing the alpha with 0.5 would give about 128. The expected 70 is half of the
        // colour's own alpha of about 140.
        QCOMPARE(withAlphaScaled(AppColors::accentGlow, 0.5).alpha(), 70);
        // Kept as 0.001 in the 16-bit channel; an 8-bit painter rounds it to 0.
        QVERIFY(qAbs(AppColors::hoverTargetTransparent().alphaF() - 0.001) < 1e-4);
        QCOMPARE(AppColors::hoverTargetTransparent().alpha(), 0);
        // rgb() reports full alpha whatever the colour holds, so this compares the hue and leaves
        // opacity out.
        QCOMPARE(AppColors::mostRecentGraphGradientEnd().rgb(), QColor::fromRgb(0x070D16).rgb());
    }

    void sessionSingleMatchGradient_data()
    {
        QTest::addColumn<bool>("isLoss");
        QTest::addColumn<QRgb>("hue");
        QTest::addColumn<qreal>("startOpacity");
        QTest::addRow("loss") << true << QRgb(0xEF4444) << 0.2;
        QTest::addRow("win") << false << QRgb(0x489766) << 0.4;
    }

    // Both stops carry the same hue and only the opacity falls to 0, so the fade passes through no
    // other colour.
    void sessionSingleMatchGradient()
    {
        QFETCH(bool, isLoss);
        QFETCH(QRgb, hue);
        QFETCH(qreal, startOpacity);
        const AppGradient g = AppColors::sessionSingleMatchGradient(isLoss);
        QCOMPARE(g.stops.size(), 2);
        QCOMPARE(g.stops[0].first, 0.1445);
        QCOMPARE(g.stops[1].first, 0.7832);
        // The mask drops the alpha byte, because the expected hue is written without one.
        QCOMPARE(g.stops[0].second.rgb() & 0xFFFFFF, hue);
        QCOMPARE(g.stops[1].second.rgb() & 0xFFFFFF, hue);
        // QColor keeps alpha in 16 bits, so 0.2 comes back slightly off; the tolerance is wider
        // than one such step.
        QVERIFY(qAbs(g.stops[0].second.alphaF() - startOpacity) < 1e-4);
        QCOMPARE(g.stops[1].second.alpha(), 0);
    }

    // Alignment runs from -1 to 1 across the box, with 0 at its centre. Here the centre is (110,
    // 70) and the half sizes are 100 and 50, so (-0.8, -0.6) lands on (30, 40). Values beyond 1
    // are not clamped: -1.33 gives 110 - 133 = -23, left of the box.
    void gradientEndPoints_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<QPointF>("alignment");
        QTest::addColumn<QPointF>("point");
        const QRectF box(10, 20, 200, 100);
        QTest::addRow("top-left") << box << QPointF(-1, -1) << QPointF(10, 20);
        QTest::addRow("bottom-right") << box << QPointF(1, 1) << QPointF(210, 120);
        QTest::addRow("centre") << box << QPointF(0, 0) << QPointF(110, 70);
        QTest::addRow("session start") << box << QPointF(-0.8, -0.6) << QPointF(30, 40);
        QTest::addRow("session end") << box << QPointF(0.8, 0.6) << QPointF(190, 100);
        QTest::addRow("container start, outside") << box << QPointF(-1.33, 0) << QPointF(-23, 70);
        QTest::addRow("container end") << box << QPointF(0.74, 0) << QPointF(184, 70);
    }

    void gradientEndPoints()
    {
        QFETCH(QRectF, rect);
        QFETCH(QPointF, alignment);
        QFETCH(QPointF, point);
        const QPointF p = AppGradient::pointAt(rect, alignment);
        QVERIFY2(qAbs(p.x() - point.x()) < 1e-9 && qAbs(p.y() - point.y()) < 1e-9,
            qPrintable(QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y())));
    }

    // Uses a box that is not square, so that swapped width and height would show in the final
    // stop.
    void linearGradientUsesTheEndPoints()
    {
        const QRectF box(0, 0, 400, 100);
        const QLinearGradient g = AppColors::glassDefaultGradient().toLinearGradient(box);
        QCOMPARE(g.start(), QPointF(0, 0));
        QCOMPARE(g.finalStop(), QPointF(400, 100));
        QCOMPARE(g.stops().size(), 2);
        QCOMPARE(g.stops()[0].second.rgb() & 0xFFFFFF, QRgb(0x808080));
    }

    void shapesGetTheSamePathAsPainters()
    {
        // The cut is 6 wide and 11 high and takes the top-left and bottom-right corners. That
        // gives the start at x = 6 and the points 40 - 11 = 29 and 100 - 6 = 94.
        QCOMPARE(CutShapeBorderQml::svgPath({ 0, 0, 100, 40 }, { 6, 11 }),
            QStringLiteral("M6 0 L100 0 L100 29 L94 40 L0 40 L0 11 Z"));
        // The last argument moves the outline inwards by 1 on each side. With a cut of zero the
        // path has just four corners and no doubled points.
        QCOMPARE(
            CutShapeBorderQml::svgPath({ 0, 0, 100, 40 }, { 0, 0 }, 1), QStringLiteral("M1 1 L99 1 L99 39 L1 39 Z"));
    }

    // Order is part of the contract: the white shadow comes first and the blue one second, so
    // swapping them fails even though the set is the same.
    void profileImageShadowsInOrder()
    {
        const BoxShadows s = AppColors::profileImageBoxShadows();
        QCOMPARE(s.size(), 2);
        QCOMPARE(s[0].color, AppColors::profileImageWhiteShadow());
        QCOMPARE(s[0].blurRadius, 5.2);
        QCOMPARE(s[1].color, AppColors::profileImageBlueShadow());
        QCOMPARE(s[1].spreadRadius, 4.0);
        QCOMPARE(s[1].offset, QPointF(0, 1));
    }
};

// Colours, gradients and numbers are plain values that need no window system, so a core
// application is enough. A test that looks up fonts would need QTEST_MAIN.
QTEST_GUILESS_MAIN(TestThemeTokens)
#include "tst_theme_tokens.moc"
