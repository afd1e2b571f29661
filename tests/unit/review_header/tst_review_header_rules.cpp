/*
 * Turns a loosely typed statistics map into the texts and layout numbers of a review header, and
 * checks them against fixed expectations. A map first passes through reviewHeaderStatsFrom, which
 * gives an optional; the tile, role and hero functions then read that optional and must cope with
 * it being empty. The width tests chain two functions as well: the band width is worked out first
 * and then decides between one row and two. The last test drives GameReviewHeaderData through
 * setStats, to show that the object handed to the view agrees with the free functions.
 */
#include "presentation/screens/game_analysis/review_header/game_review_header_data.h"
#include "presentation/screens/game_analysis/review_header/review_header_rules.h"

#include <QTest>

#include <limits>

using namespace quorvalis;

namespace {

// Stands for "no statistics held". It differs from the zeros and empty strings that a present but
// empty map gives.
const QString kDash = QStringLiteral("\u2014");

// Returned by value, so a test can overwrite entries without touching another test's input. The
// hero name starts in lower case and has a capital further on, which shows whether capitalising
// alters more than the first character.
QVariantMap statsMap()
{
    return {
        { "total_games", 143 },
        { "games_with_quorvalis", 37 },
        { "win_rate", 52.5 },
        { "avg_kda", "5.2 / 3.1 / 9.8" },
        { "avg_gpm", 512 },
        { "avg_xpm", 604 },
        { "most_played_role", "soft_support" },
        { "most_played_hero", QVariantMap { { "hero_id", 1 }, { "hero_name", "anti-Mage" }, { "matches", 12 } } },
    };
}

QStringList values(const QList<ReviewHeaderTile> &tiles)
{
    QStringList out;
    for (const ReviewHeaderTile &t : tiles)
        out.append(t.value);
    return out;
}

} // namespace

class TestReviewHeaderRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tilesInOrderWithTheirShares()
    {
        // The same path as in use: map to optional, optional to tiles. The tiles are then taken
        // apart into parallel lists, so that one comparison covers both content and order.
        const QList<ReviewHeaderTile> tiles = reviewHeaderTiles(reviewHeaderStatsFrom(statsMap()));
        QStringList titles;
        QList<int> one, two;
        for (const ReviewHeaderTile &t : tiles) {
            titles.append(t.title);
            one.append(t.flexOneRow);
            two.append(t.flexTwoRows);
        }
        QCOMPARE(titles, QStringList({ "total games", "games w/ quorvalis", "win rate", "avg KDA", "avg GPM", "avg XPM" }));
        QCOMPARE(one, QList<int>({ 12, 17, 10, 21, 9, 9 }));
        // The first three and the last three shares are the same triple, 21 + 17 + 10 = 48.
        // Changing a share in one half without the other breaks that match.
        QCOMPARE(two, QList<int>({ 21, 17, 10, 21, 17, 10 }));
        QCOMPARE(values(tiles), QStringList({ "143", "37", "52.5%", "5.2 / 3.1 / 9.8", "512", "604" }));
        // The title goes into the key unchanged, blank and capitals included, so rewording a title
        // also changes its key.
        QCOMPARE(tileKey("avg KDA"), QStringLiteral("ga-header-tile-avg KDA"));
    }

    void valuesWithoutAndWithOddStatistics()
    {
        // No answer held: every figure, the role and the hero are the mark.
        QCOMPARE(values(reviewHeaderTiles(std::nullopt)), QStringList(6, kDash));
        QCOMPARE(reviewMostPlayedRole(std::nullopt), kDash);
        QCOMPARE(reviewMostPlayedHero(std::nullopt), kDash);
        QVERIFY(!reviewHeaderStatsFrom(QVariant()).has_value());
        QVERIFY(!reviewHeaderStatsFrom(QVariant("stats")).has_value());
        // A list is refused even when its one element is a valid map; nothing is unwrapped.
        QVERIFY(!reviewHeaderStatsFrom(QVariantList { statsMap() }).has_value());

        // An empty stats object: zeros, the absent KDA as the data layer
        // writes it, empty role and hero.
        const auto empty = reviewHeaderStatsFrom(QVariantMap());
        QCOMPARE(values(reviewHeaderTiles(empty)), QStringList({ "0", "0", "0.0%", "0/0/0", "0", "0" }));
        QCOMPARE(reviewMostPlayedRole(empty), QString());

        // Hostile values render as text and never throw.
        QVariantMap hostile = statsMap();
        // Far beyond the range of qint64. The expected text is the largest qint64, and avg_gpm
        // below gives the smallest, so the conversion has to clamp.
        hostile["total_games"] = 1e300;
        hostile["games_with_quorvalis"] = "many";
        // A whole number where the fixture holds a fraction. It still reads "60.0%", so the
        // decimal comes from the formatting and not from the input's type.
        hostile["win_rate"] = 60;
        hostile["avg_gpm"] = -1e300;
        hostile["avg_xpm"] = QVariantList { 1 };
        hostile["avg_kda"] = QVariant();
        hostile["most_played_role"] = QString(10000, u'r');
        hostile["most_played_hero"] = "not an object";
        const auto odd = reviewHeaderStatsFrom(hostile);
        // A failed QVERIFY returns from the test, so the dereferences of odd below are not reached
        // with an empty optional.
        QVERIFY(odd.has_value());
        QCOMPARE(values(reviewHeaderTiles(odd)),
            QStringList({ QString::number(std::numeric_limits<qint64>::max()), "0", "60.0%", "0/0/0",
                QString::number(std::numeric_limits<qint64>::min()), "0" }));
        QCOMPARE(odd->mostPlayedHeroId, qint64(0));
        // The length survives in full: the rule raises the first character and does not shorten
        // the text.
        QCOMPARE(reviewMostPlayedRole(odd).size(), 10000);
        QCOMPARE(reviewMostPlayedRole(odd).front(), u'R');
    }

    void mostPlayedChangesOnlyTheFirstCharacter_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("shown");
        QTest::addRow("carry") << "carry" << "Carry";
        QTest::addRow("soft_support") << "soft_support" << "Soft_support";
        // Shows that the remaining characters are not lowered: "MID" must not become "Mid".
        QTest::addRow("already upper") << "MID" << "MID";
        QTest::addRow("empty") << "" << "";
    }
    void mostPlayedChangesOnlyTheFirstCharacter()
    {
        QFETCH(QString, role);
        QFETCH(QString, shown);
        QVariantMap map = statsMap();
        map["most_played_role"] = role;
        const auto stats = reviewHeaderStatsFrom(map);
        QCOMPARE(reviewMostPlayedRole(stats), shown);
        QCOMPARE(reviewMostPlayedHero(stats), QStringLiteral("Anti-Mage"));
    }

    void oneRowThreshold_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<qreal>("headerWidth");
        QTest::addColumn<qreal>("numberSize");
        QTest::addColumn<bool>("oneRow");
        // F = 1: 579 + 192 + 5 = 776 for the band, which is the header less
        // the 24 gap and the 320 card: a header of 1120.
        QTest::addRow("at the threshold") << true << 1120.0 << 24.0 << true;
        // 1119.99 - 24 - 320 = 775.99, just under the 776 needed, while the row above meets 776
        // exactly and passes. The limit is therefore inclusive.
        QTest::addRow("just below") << true << 1119.99 << 24.0 << false;
        QTest::addRow("wide enough, not desktop") << false << 1500.0 << 24.0 << false;
        // Largest type (F = 1.5): 868.5 + 197 = 1065.5 for the band.
        QTest::addRow("larger type, same header") << true << 1120.0 << 36.0 << false;
        // 1409.5 - 24 - 320 = 1065.5, exactly the width needed at number size 36, where F = 36 /
        // 24 = 1.5.
        QTest::addRow("larger type, wider header") << true << 1409.5 << 36.0 << true;
    }
    void oneRowThreshold()
    {
        QFETCH(bool, desktop);
        QFETCH(qreal, headerWidth);
        QFETCH(qreal, numberSize);
        QFETCH(bool, oneRow);
        // The rows give header widths, but the rule takes the band, so the gap and the card come
        // off first. The rows' figures hold for a gap of 24.
        const qreal band = reviewHeaderBandWidth(headerWidth, true, kReviewHeaderGap);
        QCOMPARE(reviewHeaderOneRow(desktop, band, numberSize), oneRow);
        QCOMPARE(GameReviewHeaderData::oneRow(desktop, band, numberSize), oneRow);
    }

    void bandWidthBesideOrAboveTheCard()
    {
        QCOMPARE(reviewHeaderBandWidth(1400, true, 24), 1056.0);
        QCOMPARE(reviewHeaderBandWidth(500, false, 24), 500.0);
        // 100 - 24 - 320 would be -244; the width stops at zero instead of going negative.
        QCOMPARE(reviewHeaderBandWidth(100, true, 24), 0.0);
    }

    void kdaSplits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("parts");
        QTest::addRow("blanks trimmed") << "5.2 / 3.1 / 9.8" << QStringList({ "5.2", "3.1", "9.8" });
        QTest::addRow("plain") << "5/3/9" << QStringList({ "5", "3", "9" });
        // An empty piece still counts as a part, so two slashes are enough whatever stands between
        // them.
        QTest::addRow("empty middle") << "1//2" << QStringList({ "1", "", "2" });
        QTest::addRow("one slash") << "5.2/3.1" << QStringList();
        QTest::addRow("three slashes") << "1/2/3/4" << QStringList();
        QTest::addRow("empty") << "" << QStringList();
        QTest::addRow("1,000 slashes") << QString(1000, u'/') << QStringList();
        QTest::addRow("no slash") << "n/a" << QStringList();
    }
    void kdaSplits()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, parts);
        const KdaFigure figure = kdaFigure(text);
        QCOMPARE(figure.parts, parts);
        // Anything but three parts is drawn as it came.
        QCOMPARE(figure.whole, text);
    }

    void headerDataForTheView()
    {
        GameReviewHeaderData data;
        QCOMPARE(data.mostPlayedRole(), kDash);
        QCOMPARE(data.kdaWhole(), kDash);
        QVERIFY(data.kdaParts().isEmpty());
        data.setStats(statsMap());
        QCOMPARE(data.kdaParts(), QStringList({ "5.2", "3.1", "9.8" }));
        const QVariantList tiles = data.tiles();
        // Checked before indexing, because a failure here leaves the test before tiles[2] is read.
        QCOMPARE(tiles.size(), 6);
        QCOMPARE(tiles[2].toMap().value("key").toString(), QStringLiteral("ga-header-tile-win rate"));
        QCOMPARE(tiles[2].toMap().value("value").toString(), QStringLiteral("52.5%"));
        // No hero table loaded: no picture, the plain fill.
        QVERIFY(data.heroIconUrl().isEmpty());
        // An invalid variant replaces the earlier map, so the first tile goes back to the dash and
        // does not keep "143".
        data.setStats(QVariant());
        QCOMPARE(data.tiles()[0].toMap().value("value").toString(), kDash);
    }
};

// No GUI application is started. The class carries Q_OBJECT inside a .cpp, so its generated moc
// file has to be included after it.
QTEST_GUILESS_MAIN(TestReviewHeaderRules)
#include "tst_review_header_rules.moc"
