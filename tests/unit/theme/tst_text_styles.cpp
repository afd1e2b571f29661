// The type ramp's values, the fixed and post-game scales, and that every
// style lands on an embedded face rather than a system fallback.
#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/ds_type.h"
#include "core/theme/font_registry.h"
#include "core/theme/pga_v3_text_styles.h"
#include "core/theme/tabular_layout.h"

#include <QFile>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QRawFont>
#include <QTest>

using namespace quorvalis;

namespace {

// Pairs each style with the name that becomes its row tag in the embedded-face test, so a failure
// points at the style by name. Nothing here finds new styles by itself: one is covered only once
// it has an entry in this list.
QList<std::pair<QString, TextStyle>> everyStyle()
{
    // A fractional factor makes sizes that fall between whole pixels, such as 11 * 1.25 = 13.75
    // for the eyebrow, so the size check also has rounding to cope with. The DsType entries take
    // no factor.
    const qreal f = 1.25;
    QList<std::pair<QString, TextStyle>> all = {
        { "eyebrowAt", AppTextStyles::eyebrowAt(1) },
        { "chipAt", AppTextStyles::chipAt(1) },
        { "controlAt", AppTextStyles::controlAt(1) },
        { "titleAt", AppTextStyles::titleAt(1) },
        { "headlineAt", AppTextStyles::headlineAt(1) },
        { "numberLgAt", AppTextStyles::numberLgAt(1) },
        { "numberXlAt", AppTextStyles::numberXlAt(1) },
        { "scoreAt", AppTextStyles::scoreAt(1) },
        { "smallAt", AppTextStyles::smallAt(1) },
        { "bodyAt", AppTextStyles::bodyAt(1) },
        { "bodyStrongAt", AppTextStyles::bodyStrongAt(1) },
        { "numberAt", AppTextStyles::numberAt(1) },
        { "codeAt", AppTextStyles::codeAt(1) },
        { "attributionText", AppTextStyles::attributionText(f) },
        { "button", AppTextStyles::button(f) },
        { "buttonLarge", AppTextStyles::buttonLarge(f) },
        { "buttonSmall", AppTextStyles::buttonSmall(f) },
        { "emptyStateTitle", AppTextStyles::emptyStateTitle(f) },
        { "factionWinrateTitle", AppTextStyles::factionWinrateTitle(f) },
        { "hoverTooltipStats", AppTextStyles::hoverTooltipStats(f) },
        { "hoverTooltipStatsHighlight", AppTextStyles::hoverTooltipStatsHighlight(f) },
        { "hoverTooltipTitle", AppTextStyles::hoverTooltipTitle(f) },
        { "profileDropdownMenuItem", AppTextStyles::profileDropdownMenuItem(f) },
        { "profileLastPlayed", AppTextStyles::profileLastPlayed(f) },
        { "profilePlayerName", AppTextStyles::profilePlayerName(f) },
        { "profileRankBadge", AppTextStyles::profileRankBadge(f) },
        { "roleCardStatLabel", AppTextStyles::roleCardStatLabel(f) },
        { "roleCardStatValue", AppTextStyles::roleCardStatValue(f) },
        { "roleCardTitle", AppTextStyles::roleCardTitle(f) },
        { "scoreDatePrimary", AppTextStyles::scoreDatePrimary(f) },
        { "scoreDateSecondary", AppTextStyles::scoreDateSecondary(f) },
        { "selectRoleText", AppTextStyles::selectRoleText(f) },
        { "sessionHeading", AppTextStyles::sessionHeading(f) },
        { "sessionHeadingSubTitle", AppTextStyles::sessionHeadingSubTitle(f) },
        { "sessionSummaryContent", AppTextStyles::sessionSummaryContent(f) },
        { "sessionSummaryTitle", AppTextStyles::sessionSummaryTitle(f) },
        { "summaryCardTitle", AppTextStyles::summaryCardTitle(f) },
        { "tooltipScore", AppTextStyles::tooltipScore(f) },
        { "trendAnlaysisContent", AppTextStyles::trendAnlaysisContent(f) },
        { "trendAnlaysisToolTipScore", AppTextStyles::trendAnlaysisToolTipScore(f) },
        { "DsType.small", DsType::small() },
        { "DsType.smallTabular", DsType::smallTabular() },
        { "DsType.body", DsType::body() },
        { "DsType.eyebrow", DsType::eyebrow() },
        { "DsType.title", DsType::title() },
        { "DsType.numberLg", DsType::numberLg() },
        { "DsType.headline", DsType::headline() },
        { "DsType.score", DsType::score() },
        { "DsType.scoreDisplay", DsType::scoreDisplay() },
        { "Pga.label", PgaV3TextStyles::label(f) },
        { "Pga.body", PgaV3TextStyles::body(f) },
        { "Pga.pill", PgaV3TextStyles::pill(f, AppColors::positive) },
        { "Pga.number", PgaV3TextStyles::number(f) },
        { "Pga.numberMd", PgaV3TextStyles::numberMd(f) },
        { "Pga.numberLg", PgaV3TextStyles::numberLg(f) },
        { "Pga.numberXl", PgaV3TextStyles::numberXl(f) },
    };
    return all;
}

} // namespace

// The registered fonts are state shared by the whole process. Qt Test runs initTestCase before the
// other slots, so each of them can rely on the embedded faces being there, and none may remove
// them.
class TestTextStyles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A failed check in initTestCase makes Qt Test skip the remaining tests, so a missing font is
    // reported once here and not as a long run of wrong families.
    void initTestCase() { QVERIFY(FontRegistry::registerAppFonts()); }

    // Checks that the four families are present and that registration can be repeated without
    // changing the result.
    void registeredFamilies()
    {
        // Kept as the state before the second registration, to compare with afterwards.
        const QStringList families = FontRegistry::loadedFamilies();
        QVERIFY2(families.contains(QStringLiteral("Rajdhani")), qPrintable(families.join(u',')));
        QVERIFY(families.contains(QStringLiteral("Geist")));
        QVERIFY(families.contains(QStringLiteral("Geist Mono")));
        QVERIFY(families.contains(QStringLiteral("Roboto Mono")));
        // A second call loads nothing again.
        QVERIFY(FontRegistry::registerAppFonts());
        // Comparing whole lists catches a family that was added twice or moved, which a contains
        // check would let through.
        QCOMPARE(FontRegistry::loadedFamilies(), families);
    }

    // The licence texts are read from the Qt resources compiled into the program, so the test
    // fails when one is dropped from them, even if it still lies in the source tree.
    void licencesTravelWithTheFonts()
    {
        for (const char *name : { ":/quorvalis/fonts/Rajdhani-OFL.txt", ":/quorvalis/fonts/Geist-OFL.txt",
                 ":/quorvalis/fonts/RobotoMono-OFL.txt" }) {
            QFile file(QString::fromLatin1(name));
            // The path is the failure message because the loop has no row tags to tell the three
            // files apart.
            QVERIFY2(file.open(QIODevice::ReadOnly), name);
            QVERIFY(file.readAll().contains("SIL Open Font License"));
        }
    }

    // Makes one row per style, so a bad style fails alone and the others still run.
    void everyStyleResolvesToAnEmbeddedFace_data()
    {
        QTest::addColumn<TextStyle>("style");
        // The list returned by everyStyle lives until the loop ends, so binding name and style by
        // reference is fine. addRow takes a printf-style format, hence the name goes in as an
        // argument.
        for (const auto &[name, style] : everyStyle())
            QTest::addRow("%s", qPrintable(name)) << style;
    }

    // Follows a style from its QFont to the font Qt really matched. The checks get narrower: not
    // the usual fallback, then some registered family, then the family this style asked for.
    void everyStyleResolvesToAnEmbeddedFace()
    {
        QFETCH(TextStyle, style);
        // QFontInfo describes the matched font, while QFont would only repeat the requested family
        // and hide a fallback.
        const QFontInfo info(style.font());
        QVERIFY2(!info.family().contains(QStringLiteral("DejaVu")), qPrintable(info.family()));
        QVERIFY2(FontRegistry::loadedFamilies().contains(info.family()), qPrintable(info.family()));
        // A prefix match accepts a matched name that is longer than the requested one. It would
        // also accept "Geist Mono" for "Geist", so the next comparison has to rule that out.
        QVERIFY2(info.family().startsWith(style.familyName()), qPrintable(info.family() + " vs " + style.familyName()));
        // Geist Mono must not be taken for Geist.
        QCOMPARE(info.family().startsWith(QStringLiteral("Geist Mono")), style.familyId == FontFamily::GeistMono);
        // The equality works in both directions: a Geist Mono style must be fixed pitch and any
        // other must not. A listed style in another fixed-pitch family would therefore fail here.
        QCOMPARE(info.fixedPitch(), style.familyId == FontFamily::GeistMono);
        // QFontInfo reports whole pixels, so half a pixel is the most that rounding to nearest can
        // cost. For 13.75 a result of 14 is off by 0.25 and passes, while 13 is off by 0.75 and
        // fails.
        QVERIFY(qAbs(info.pixelSize() - style.pixelSize) <= 0.5);
    }

    // The family travels as an int and is cast back in the test, which avoids declaring FontFamily
    // as a metatype for the column.
    void weightsPickTheirOwnFace_data()
    {
        QTest::addColumn<int>("family");
        QTest::addColumn<int>("weight");
        QTest::addColumn<QString>("styleName");
        QTest::addRow("Rajdhani 400") << int(FontFamily::Rajdhani) << 400 << "Regular";
        QTest::addRow("Rajdhani 500") << int(FontFamily::Rajdhani) << 500 << "Medium";
        QTest::addRow("Rajdhani 600") << int(FontFamily::Rajdhani) << 600 << "SemiBold";
        QTest::addRow("Rajdhani 700") << int(FontFamily::Rajdhani) << 700 << "Bold";
        QTest::addRow("Geist 400") << int(FontFamily::Geist) << 400 << "Regular";
        QTest::addRow("Geist 600") << int(FontFamily::Geist) << 600 << "SemiBold";
        QTest::addRow("Geist Mono 500") << int(FontFamily::GeistMono) << 500 << "Medium";
        QTest::addRow("Roboto Mono 400") << int(FontFamily::RobotoMono) << 400 << "Regular";
        QTest::addRow("Roboto Mono 500") << int(FontFamily::RobotoMono) << 500 << "Medium";
        QTest::addRow("Roboto Mono 700") << int(FontFamily::RobotoMono) << 700 << "Bold";
    }

    // Asks the registry for a family and weight, then looks at the physical face behind the
    // answer. This shows that a weight has its own font file and is not a neighbouring face.
    void weightsPickTheirOwnFace()
    {
        QFETCH(int, family);
        QFETCH(int, weight);
        QFETCH(QString, styleName);
        QFont font = FontRegistry::fontFor(FontFamily(family), weight);
        // The size has no bearing on which face is expected; a fixed one keeps the lookup
        // independent of any scale.
        font.setPixelSize(40);
        // QRawFont stands for one physical face, so its names come from the font that was loaded
        // and not from the request.
        const QRawFont raw = QRawFont::fromFont(font);
        // The face's own full name tells which file was picked.
        const QString described = raw.familyName() + u' ' + raw.styleName();
        // The weight may sit in either part: "Rajdhani SemiBold" with style "Regular" and
        // "Rajdhani" with style "SemiBold" both contain "SemiBold".
        QVERIFY2(described.contains(styleName), qPrintable(described));
    }

    // Pins the ramp at several factors. Pixel size and letter spacing grow with the factor, while
    // the line height is a ratio to the pixel size and stays the same.
    void rampAtScale()
    {
        const TextStyle title = AppTextStyles::titleAt(1);
        QCOMPARE(title.familyId, FontFamily::Rajdhani);
        QCOMPARE(title.pixelSize, 19.0);
        QCOMPARE(title.weight, 600);
        // The ratio gives a line of 19 * 23 / 19 = 23 pixels at factor 1.
        QCOMPARE(*title.lineHeight, 23.0 / 19);
        QCOMPARE(*title.letterSpacing, 0.0);
        QCOMPARE(title.color->rgba(), 0xFFC5DCFFu);

        // Doubling takes the size from 11 to 22 and the spacing from 1.54 to 3.08, but leaves the
        // ratio at 15 / 11.
        const TextStyle eyebrow2 = AppTextStyles::eyebrowAt(2);
        QCOMPARE(eyebrow2.pixelSize, 22.0);
        QVERIFY(qAbs(*eyebrow2.letterSpacing - 3.08) < 1e-9);
        QCOMPARE(*eyebrow2.lineHeight, 15.0 / 11);

        const TextStyle eyebrow = AppTextStyles::eyebrowAt(1.25);
        QCOMPARE(eyebrow.pixelSize, 13.75);
        // The line height in pixels is size times ratio: 13.75 * 15 / 11 = 18.75.
        QVERIFY(qAbs(eyebrow.lineHeightPixels() - 18.75) < 1e-9);
        QVERIFY(qAbs(*eyebrow.letterSpacing - 1.925) < 1e-9);

        QVERIFY(AppTextStyles::numberAt(1).tabular);
        // An unset spacing is a different state from the explicit 0.0 that the title carries, so
        // the optional itself is tested.
        QVERIFY(!AppTextStyles::bodyAt(1).letterSpacing.has_value());
        QCOMPARE(AppTextStyles::designTextTheme(1.5).bodyMedium.pixelSize, 13 * 1.5);
        QCOMPARE(AppTextStyles::designTextTheme(1).bodyLarge.color, AppColors::textPrimary);
        // Compares the whole style, so the theme entry may not differ from the ramp in any field
        // that equality covers.
        QCOMPARE(AppTextStyles::designTextTheme(1).labelSmall, AppTextStyles::eyebrowAt(1));
    }

    // A style without a colour must hand back the one it is given. Two different arguments show
    // that the result follows the argument and is not a constant; sessionHeading shows that a
    // style's own colour wins.
    void inheritingStylesTakeTheControlsColour()
    {
        const TextStyle button = AppTextStyles::button(1);
        QVERIFY(!button.hasColor());
        QCOMPARE(button.resolvedColor(AppColors::background), AppColors::background);
        QCOMPARE(button.resolvedColor(AppColors::textBody), AppColors::textBody);
        QCOMPARE(AppTextStyles::sessionHeading(1).resolvedColor(AppColors::background), AppColors::textBright);
    }

    void fixedScaleAndPostGame()
    {
        QCOMPARE(*DsType::eyebrow().color, AppColors::textMuted);
        // Tinting must change the colour and nothing else. Putting the default colour back
        // therefore has to give a style equal to the untinted one.
        TextStyle tinted = DsType::eyebrow(AppColors::positive);
        QCOMPARE(*tinted.color, AppColors::positive);
        tinted.color = AppColors::textMuted;
        QCOMPARE(tinted, DsType::eyebrow());
        // The count comes first because first() needs a non-empty list, and a failed QCOMPARE
        // leaves the test before reaching it.
        QCOMPARE(DsType::score().shadows.size(), 1);
        QCOMPARE(DsType::score().shadows.first().blurRadius, 12.0);

        QCOMPARE(PgaV3TextStyles::numberLg(1.25).pixelSize, 23 * 1.25);
        QCOMPARE(*PgaV3TextStyles::numberLg(1.25).color, AppColors::textPrimary);
        // The third argument replaces the base size of 23. The ratio stays at 27 / 23, so the line
        // grows with the override to about 47 pixels.
        QCOMPARE(PgaV3TextStyles::numberLg(1, std::nullopt, 40).pixelSize, 40.0);
        QCOMPARE(*PgaV3TextStyles::numberLg(1, std::nullopt, 40).lineHeight, 27.0 / 23);
    }

    // Checks that 13.75 pixels and 1.925 spacing survive the trip into QFont. In steps of 1/64,
    // 1.925 is 123.2 steps; storing 123 gives about 1.9219, well within the one step allowed.
    void fractionalSizesKeepTheirPixelSize()
    {
        const QFont font = AppTextStyles::eyebrowAt(1.25).font();
        QVERIFY(qAbs(QFontInfo(font).pixelSize() - 13.75) <= 0.5);
        // QFont keeps spacing in 1/64 pixel steps.
        QVERIFY(qAbs(font.letterSpacing() - 1.925) <= 1.0 / 64);
    }

    // Compares the narrowest and a wide digit, so that numbers do not shift sideways as their
    // digits change.
    void tabularDigitsShareOneCell()
    {
        const QFont font = AppTextStyles::numberLgAt(2).font();
        const TabularLayout ones = TabularLayout::layout(font, QStringLiteral("111"));
        const TabularLayout eights = TabularLayout::layout(font, QStringLiteral("888"));
        QCOMPARE(ones.width, eights.width);
        // The third glyph's position is checked besides the total, since equal widths alone would
        // not prove that the digits start at the same places.
        QCOMPARE(ones.glyphs[2].x, eights.glyphs[2].x);
        // Rajdhani's own figures are proportional, which is why cells exist.
        const QFontMetricsF metrics(font);
        // This is what gives the equalities above their meaning: if 1 and 8 had the same advance,
        // they would hold without any cells.
        QVERIFY(metrics.horizontalAdvance(u'1') < metrics.horizontalAdvance(u'8'));
        // Only digits get the shared cell. The point, at index 1 of four glyphs, keeps its natural
        // advance, and empty text has no width.
        const TabularLayout mixed = TabularLayout::layout(font, QStringLiteral("7.35"));
        QCOMPARE(mixed.glyphs.size(), 4);
        QCOMPARE(mixed.glyphs[1].width, metrics.horizontalAdvance(u'.'));
        QCOMPARE(TabularLayout::layout(font, QString()).width, 0.0);
    }
};

// Font lookup needs a GUI application object, which QTEST_MAIN creates before the tests run.
QTEST_MAIN(TestTextStyles)
#include "tst_text_styles.moc"
