// The key-item timeline's arithmetic and view data: the two time texts, the
// placement passes that spread colliding tiles 54 px apart and pull crowded
// ones back inside the track, the phase markers, the tile's icon lookup and
// initials, the tooltip's area and its placement at both edges.

#include "core/utils/icon_helpers.h"
#include "presentation/screens/pga_detail/key_items/pga_key_item_timeline_model.h"
#include "presentation/screens/pga_detail/key_items/pga_key_item_timeline_rules.h"
#include "presentation/widgets/pga_v3/pga_v3_item_tile_rules.h"
#include "presentation/widgets/pga_v3/pga_v3_item_tip_layout.h"
#include "support/task_probe.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <limits>

using namespace quorvalis;

using Rules = PgaKeyItemTimelineRules;
using Positions = std::vector<double>;
using Times = std::vector<qint64>;
using Bounds = std::optional<QRectF>;

// Short names for the column types, registered so that vectors and optional rectangles can travel
// through the test tables; an empty Bounds stands for a rectangle that is not known.
Q_DECLARE_METATYPE(Positions)
Q_DECLARE_METATYPE(Times)
Q_DECLARE_METATYPE(Bounds)

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Builds the smallest document the timeline needs. The text passed in is pasted into the JSON as
// it stands, so it must be a complete object.
std::shared_ptr<const PGADetailsModel> document(const char *keyItems, qint64 duration)
{
    auto d = std::make_shared<PGADetailsModel>(
        PGADetailsModel::fromJson(Json::parse(std::string(R"({"key_items_timing":)") + keyItems + "}")));
    // The duration is not in the JSON and is set on the finished model. This has to happen here,
    // as callers get a pointer to const.
    d->general_match_info.duration_seconds = duration;
    return d;
}

} // namespace

// The slots go from the pure rules up to the model that combines them: time texts, placement,
// markers, icons, tooltip, then the whole document. The icon table is shared static state:
// initTestCase() loads it before the first test and cleanupTestCase() clears it, so tests in
// between may read but not replace it.
class TestPgaV3KeyItems : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The reader has to be in place before initialize(), which loads the table through it. The
        // entries are chosen for the rows of the icon test, so an id changed here must change
        // there too.
        setIconAssetReader([](const QString &asset) -> QByteArray {
            if (asset == QLatin1String(KeyItemHelper::kAsset))
                return R"({"1": {"name": "Blink Dagger", "icon_url": "/items/blink.png"},
                           "116": {"name": "Black King Bar", "icon_url": "assets/items/bkb.png"},
                           "7": {"name": "Javelin", "icon_url": ""},
                           "8": {"name": "Javelin", "icon_url": "assets/items/javelin.png"},
                           "50": {"name": "Phase Boots", "icon_url": "/apps/images/items/phase_boots.png?t=1"},
                           "51": {"name": "Blink Dagger", "icon_url": "/items/blink.png?t=1593393829403"},
                           "52": {"name": "Nothing", "icon_url": "assets/../items/blink.png"}})";
            // A request for another asset fails loudly instead of returning an empty table.
            throw std::runtime_error("no such asset");
        });
        // Loading is a task, so it is driven to its end before the tests look anything up. If the
        // check after it fails, QtTest skips the test slots instead of reporting a failure for
        // each icon.
        test::runUntilDone(KeyItemHelper::initialize());
        QVERIFY(KeyItemHelper::isLoaded());
    }

    void cleanupTestCase()
    {
        // Empties the static table and then takes the reader out, so neither outlives this test
        // class.
        KeyItemHelper::reset();
        setIconAssetReader({});
    }

    // Both texts share the split into minutes and seconds and differ only in the padding of the
    // minutes. The columns stand side by side so that a change to one format cannot alter the
    // other unseen.
    void timeTextsPadTheMinutes_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("axis");
        // The tooltip's own format, without padded minutes.
        QTest::addColumn<QString>("tooltip");

        QTest::addRow("0") << qint64(0) << "00:00"
                           << "0:00";
        QTest::addRow("510") << qint64(510) << "08:30"
                             << "8:30";
        QTest::addRow("59") << qint64(59) << "00:59"
                            << "0:59";
        // 3725 = 62 * 60 + 5: minutes run past 59 in both formats, as there are no hours.
        QTest::addRow("3725") << qint64(3725) << "62:05"
                              << "62:05";
        // Minutes truncate toward zero, the seconds of the minute stay
        // non-negative.
        QTest::addRow("-5") << qint64(-5) << "00:55"
                            << "0:55";
    }

    void timeTextsPadTheMinutes()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, axis);
        QCOMPARE(Rules::_fmt(seconds), axis);
        QFETCH(QString, tooltip);
        // The tooltip formatter takes seconds as a double; whole seconds of this size convert
        // without loss.
        QCOMPARE(PgaV3Format::fmtTime(double(seconds)), tooltip);
    }

    void summaryNamesTheFirstAndLastPurchase()
    {
        QCOMPARE(Rules::_summary({}), QString());
        // With one item the first and the last purchase are the same, and both are still written.
        QCOMPARE(Rules::_summary({ { "a", 510, 1, 1 } }), QStringLiteral("FIRST @ 08:30 · LAST @ 08:30"));
        // The items come unsorted: the texts have to use the smallest and largest time, 125 s and
        // 2700 s, not the first and last entry.
        QCOMPARE(Rules::_summary({ { "late", 2700, 1, 1 }, { "early", 125, 2, 1 }, { "mid", 1260, 3, 2 } }),
            QStringLiteral("FIRST @ 02:05 · LAST @ 45:00"));
    }

    // The ideal place is time / duration * track, held within the track, where the track is the
    // width less one 48 px tile. A pass from the left then keeps 54 px to the tile before; a pass
    // from the right puts the last tile at the track's end at most and the others 54 px before
    // their right neighbour, but not below 0.
    void placementSpreadsAndPullsBackTiles_data()
    {
        QTest::addColumn<Times>("times");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<double>("width");
        QTest::addColumn<Positions>("expected");

        // Width 1048: track w = 1000.
        QTest::addRow("ideal places") << Times { 0, 500, 1000 } << qint64(1000) << 1048.0 << Positions { 0, 500, 1000 };
        QTest::addRow("same time: second 54 px right")
            << Times { 300, 300 } << qint64(1000) << 1048.0 << Positions { 300, 354 };
        // 1500 s of 1000 would stand at 1500 px; the place is held at 1000 before the tiles are
        // spread.
        QTest::addRow("after the end stands at the axis end")
            << Times { 100, 1500 } << qint64(1000) << 1048.0 << Positions { 100, 1000 };
        QTest::addRow("before the start stands at 0") << Times { -40 } << qint64(1000) << 1048.0 << Positions { 0 };
        // The first pass gives 990, 1044 and 1098. The second sets the last to 1000, then 1000 -
        // 54 = 946 and 946 - 54 = 892.
        QTest::addRow("crowded at the end pulled back in 54 px steps")
            << Times { 990, 995, 1000 } << qint64(1000) << 1048.0 << Positions { 892, 946, 1000 };
        // The track is 100 px. Going back from 100 gives 46, then -8 and -62, which are both held
        // at 0, so staying inside the track wins over the 54 px distance.
        QTest::addRow("too many for the track: leftmost held at 0")
            << Times { 1, 1, 1, 1 } << qint64(1000) << 48.0 + 100 << Positions { 0, 0, 46, 100 };
        // Without a duration the ideal place would be a division by zero, so there are no places
        // at all rather than tiles heaped at one end.
        QTest::addRow("duration 0 shows nothing") << Times { 10 } << qint64(0) << 1048.0 << Positions {};
        QTest::addRow("width 48 shows nothing") << Times { 10 } << qint64(1000) << 48.0 << Positions {};
        // The smallest whole width that still shows a tile: 1000 / 1000 * 1 = 1.
        QTest::addRow("width 49 has a 1 px track") << Times { 1000 } << qint64(1000) << 49.0 << Positions { 1 };
        QTest::addRow("NaN width shows nothing") << Times { 10 } << qint64(1000) << kNaN << Positions {};
        // An infinite width has to be turned away like NaN, or infinite places would reach the
        // tiles.
        QTest::addRow("infinite width shows nothing") << Times { 10 } << qint64(1000) << kInf << Positions {};
        QTest::addRow("no items") << Times {} << qint64(1000) << 1048.0 << Positions {};
    }

    void placementSpreadsAndPullsBackTiles()
    {
        QFETCH(Times, times);
        QFETCH(qint64, duration);
        QFETCH(double, width);
        QFETCH(Positions, expected);
        const Positions x = Rules::placement(times, duration, width);
        // The sizes are compared first, and a failure here leaves the slot, so the loop cannot
        // read past the end of the expected places.
        QCOMPARE(x.size(), expected.size());
        // An absolute tolerance instead of QCOMPARE, whose comparison of doubles is relative and
        // accepts nothing but exact zero where 0 is expected.
        for (std::size_t i = 0; i < x.size(); ++i)
            QVERIFY2(qAbs(x[i] - expected[i]) < 1e-9, qPrintable(QStringLiteral("tile %1 at %2").arg(i).arg(x[i])));
    }

    void manyItemsAtOneSecondStayInsideTheTrack()
    {
        // Round brackets matter: 5000 entries of the value 1, where braces would make a list of
        // the two numbers. The track is 1148 - 48 = 1100 px.
        const Positions x = Rules::placement(Times(5000, 1), 2052, 1148);
        QCOMPARE(x.size(), std::size_t(5000));
        QCOMPARE(x.back(), 1100.0);
        for (std::size_t i = 0; i < x.size(); ++i)
            QVERIFY(x[i] >= 0 && x[i] <= 1100);
        // Next to the end the 54 px step still holds. Since 20 * 54 = 1080 fits into 1100, the
        // last 21 tiles keep their distance and the other 4979 stand at 0.
        QCOMPARE(x[x.size() - 2], 1100.0 - 54);
        QCOMPARE(x.front(), 0.0);
    }

    // A marker needs a match longer than its time, so 600 s and 1800 s themselves do not bring a
    // new one. The centre is the place on the track plus 24, half a tile, which lines it up with
    // the middle of a tile bought at that second.
    void markersStandAtTenAndThirtyMinutes_data()
    {
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<Positions>("centres");

        QTest::addRow("600 s: none") << qint64(600) << Positions {};
        QTest::addRow("601 s: 10:00") << qint64(601) << Positions { 600.0 / 601 * 1000 + 24 };
        // At exactly 1800 s the second marker would fall on the end of the axis and is left out.
        QTest::addRow("1800 s: 10:00 only") << qint64(1800) << Positions { 600.0 / 1800 * 1000 + 24 };
        QTest::addRow("1801 s: both") << qint64(1801)
                                      << Positions { 600.0 / 1801 * 1000 + 24, 1800.0 / 1801 * 1000 + 24 };
        QTest::addRow("no duration: none") << qint64(0) << Positions {};
    }

    void markersStandAtTenAndThirtyMinutes()
    {
        QFETCH(qint64, duration);
        QFETCH(Positions, centres);
        // Vectors compare element by element without tolerance, so the expected centres are
        // written as the calculation itself rather than as rounded decimals.
        QCOMPARE(Rules::markers(duration, 1048), centres);
    }

    void dashesAreThreeOnThreeOff()
    {
        using Spans = std::vector<std::pair<double, double>>;
        // A dash starts every 6 px while there is height left: at 12 the second gap ends and no
        // empty third dash follows. The extra brackets keep the commas inside the braces from
        // splitting the macro's arguments.
        QCOMPARE(Rules::dashes(12), (Spans { { 0, 3 }, { 6, 9 } }));
        // The last dash ends at the line's end.
        QCOMPARE(Rules::dashes(8), (Spans { { 0, 3 }, { 6, 8 } }));
        QCOMPARE(Rules::dashes(60).size(), std::size_t(10));
        QCOMPARE(Rules::dashes(0), Spans {});
        QCOMPARE(Rules::dashes(-5), Spans {});
        // NaN fails every ordered comparison, so it must end up with the heights of zero and below
        // and give no dashes.
        QCOMPARE(Rules::dashes(kNaN), Spans {});
        // A height no texture reaches is drawn at the cap, not looped over.
        QCOMPARE(Rules::dashes(1e300).size(), std::size_t(Rules::kMaxDashHeight / Rules::kDashPeriod) + 1);
    }

    // The ids and names refer to the table installed in initTestCase(). A row gives the whole way
    // from an item to the address of its picture, with an empty address where there is none.
    void tileLooksTheIconUpByIdThenByName_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("url");

        // The id wins over the name: this name matches no entry and does no harm.
        QTest::addRow("by id") << qint64(116) << "anything"
                               << "qrc:/assets/items/bkb.png";
        QTest::addRow("leading slash dropped") << qint64(1) << ""
                                               << "qrc:/items/blink.png";
        // An unknown id leaves the search to the name, which is matched without regard to case.
        QTest::addRow("unknown id, name in any case") << qint64(99999) << "bLACK kING bAR"
                                                      << "qrc:/assets/items/bkb.png";
        // An entry without a picture falls through to the name.
        QTest::addRow("empty icon of the id") << qint64(7) << "Blink Dagger"
                                              << "qrc:/items/blink.png";
        QTest::addRow("neither") << qint64(99999) << "Relic of the Deep" << QString();
        // The tables also name pictures the app does not ship: no address, so
        // the tile shows its initials without trying to load one.
        QTest::addRow("named but not embedded") << qint64(50) << "Phase Boots" << QString();
        // The text from the question mark on is not part of a resource path; without the cut the
        // address would name no file.
        QTest::addRow("query dropped") << qint64(51) << ""
                                       << "qrc:/items/blink.png";
        // The entry's path contains a .. step. It is refused rather than resolved, although it
        // would lead to a picture that exists.
        QTest::addRow("no climbing out") << qint64(52) << "" << QString();
        QTest::addRow("id 0, no name") << qint64(0) << QString() << QString();
    }

    void tileLooksTheIconUpByIdThenByName()
    {
        QFETCH(qint64, id);
        QFETCH(QString, name);
        QFETCH(QString, url);
        // Two steps are checked as one: _assetPath() chooses the entry's path, then assetUrl()
        // turns it into a qrc address or an empty one.
        QCOMPARE(PgaV3ItemTileRules::assetUrl(PgaV3ItemTileRules::_assetPath(id, name)), url);
    }

    void initialsOfTheFirstTwoWords_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");

        QTest::addRow("three words") << "iron blade staff"
                                     << "IB";
        // One word gives one letter here, unlike heroInitials(), which takes two; the two
        // functions are not interchangeable.
        QTest::addRow("one word") << "Javelin"
                                  << "J";
        QTest::addRow("empty") << "" << QString();
        QTest::addRow("blanks only") << " \t " << QString();
        // Runs of blanks and tabs count as one separator and leading ones make no empty word, so
        // the letters are those of black and king.
        QTest::addRow("runs of white space") << "  black \t king  bar "
                                             << "BK";
        // Upper case has to work beyond ASCII: ñ and é become Ñ and É.
        QTest::addRow("non-ASCII") << "ñandu élan"
                                   << "ÑÉ";
        // \U takes exactly eight hex digits, so the x after it is a letter of the first word. The
        // initial before it needs two UTF-16 units and must not be cut in half.
        QTest::addRow("outside the basic plane") << "\U0001D4D0x y"
                                                 << "\U0001D4D0Y";
    }

    void initialsOfTheFirstTwoWords()
    {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QCOMPARE(PgaV3ItemTileRules::_initials(name), initials);
    }

    // The visible area is the 1440 x 900 window cut with the scroll view, then moved so that the
    // tile's top left corner is the origin. That is why the expected corners are negative: the
    // area starts left of and above the tile.
    void boundsAreTheVisibleAreaInTileCoordinates_data()
    {
        QTest::addColumn<Bounds>("tile");
        QTest::addColumn<Bounds>("scrollView");
        QTest::addColumn<Bounds>("expected");

        // Without the tile's box there is no origin to measure from, so the result is empty even
        // though the window's size is known.
        QTest::addRow("no tile box") << Bounds {} << Bounds {} << Bounds {};
        QTest::addRow("window only") << Bounds(QRectF(100, 200, 48, 48)) << Bounds {}
                                     << Bounds(QRectF(-100, -200, 1440, 900));
        QTest::addRow("scroll view inside the window")
            << Bounds(QRectF(100, 200, 48, 48)) << Bounds(QRectF(0, 150, 1440, 700))
            << Bounds(QRectF(-100, -50, 1440, 700));
        // Cut with the window, the view becomes (0, 150) with 1440 x 750, since 900 - 150 = 750
        // remain; less the tile's corner (100, 200) that is (-100, -50).
        QTest::addRow("scroll view reaching past the window")
            << Bounds(QRectF(100, 200, 48, 48)) << Bounds(QRectF(-16, 150, 1472, 2000))
            << Bounds(QRectF(-100, -50, 1440, 750));
        // The two do not overlap, and an empty area would leave the tooltip no room, so the scroll
        // view is ignored.
        QTest::addRow("scroll view outside the window: the window stays") << Bounds(
            QRectF(100, 200, 48, 48)) << Bounds(QRectF(1500, 0, 100, 100)) << Bounds(QRectF(-100, -200, 1440, 900));
        QTest::addRow("NaN tile corner counts as 0")
            << Bounds(QRectF(kNaN, 10, 48, 48)) << Bounds {} << Bounds(QRectF(0, -10, 1440, 900));
    }

    void boundsAreTheVisibleAreaInTileCoordinates()
    {
        QFETCH(Bounds, tile);
        QFETCH(Bounds, scrollView);
        QFETCH(Bounds, expected);
        QCOMPARE(PgaV3ItemTileRules::_measureBounds(tile, QSizeF(1440, 900), scrollView), expected);
    }

    // Positions are relative to the anchor's top left corner. The free place is x = 24 - width / 2
    // and y = -8 - height, so 100 x 30 stands at (-26, -38); the area less 4 px on each side then
    // limits it. The widest tip allowed is the area's width less 8, or unlimited without an area.
    void tipStaysInsideTheArea_data()
    {
        QTest::addColumn<Bounds>("bounds");
        QTest::addColumn<QSizeF>("tip");
        QTest::addColumn<QPointF>("position");
        QTest::addColumn<double>("maxWidth");

        // Over a 48 px anchor: centred, its bottom 8 px above the anchor.
        QTest::addRow("no bounds") << Bounds {} << QSizeF(100, 30) << QPointF(-26, -38) << kInf;
        QTest::addRow("room all round") << Bounds(QRectF(-500, -500, 1000, 1000)) << QSizeF(100, 30)
                                        << QPointF(-26, -38) << 992.0;
        // The anchor at the right edge: the tip ends 4 px inside.
        QTest::addRow("right edge") << Bounds(QRectF(-1392, -400, 1440, 900)) << QSizeF(100, 30)
                                    << QPointF(48 - 4 - 100, -38) << 1432.0;
        // The area starts at -2, so the tip may not start before -2 + 4 = 2 and moves right from
        // -26.
        QTest::addRow("left edge") << Bounds(QRectF(-2, -400, 1440, 900)) << QSizeF(100, 30) << QPointF(2, -38)
                                   << 1432.0;
        // The anchor at the top: pushed down to 4 px below the area's top,
        // over the anchor.
        QTest::addRow("top edge") << Bounds(QRectF(-500, -10, 1440, 900)) << QSizeF(100, 30) << QPointF(-26, -6)
                                  << 1432.0;
        // Both limits act independently: x = 48 - 4 - 100 = -56 from the right edge and y = 0 + 4
        // from the top.
        QTest::addRow("top-right corner")
            << Bounds(QRectF(-1392, 0, 1440, 900)) << QSizeF(100, 30) << QPointF(-56, 4) << 1432.0;
        // Narrower than the tip plus insets: held at the left inset.
        QTest::addRow("area narrower than the tip")
            << Bounds(QRectF(-10, -500, 60, 1000)) << QSizeF(100, 30) << QPointF(-6, -38) << 52.0;
        // 6 - 8 is negative, so the greatest width is held at 0. The right limit of 2 lies left of
        // the left limit of 4, and the left one wins.
        QTest::addRow("area narrower than the insets")
            << Bounds(QRectF(0, -500, 6, 1000)) << QSizeF(0, 30) << QPointF(4, -38) << 0.0;
        // With width and height taken as 0 the position is the bare starting point: the anchor's
        // middle, 8 px above it.
        QTest::addRow("non-finite tip size counts as 0") << Bounds {} << QSizeF(kNaN, kInf) << QPointF(24, -8) << kInf;
    }

    void tipStaysInsideTheArea()
    {
        QFETCH(Bounds, bounds);
        QFETCH(QSizeF, tip);
        QFETCH(QPointF, position);
        QFETCH(double, maxWidth);
        // The anchor is the 48 px tile; the area and this size are fixed when the layout is made,
        // and the tip's size comes later with the call.
        const PgaV3ItemTipLayout layout(bounds, 48);
        QCOMPARE(layout.tipPosition(tip), position);
        QCOMPARE(layout.maxTipWidth(), maxWidth);
    }

    // Equality must see both parts: a change of area by one pixel, of the anchor, or from a known
    // area to none makes a different layout.
    void tipLayoutsCompareByBoundsAndAnchor()
    {
        const PgaV3ItemTipLayout a(QRectF(0, 0, 10, 10), 48);
        QVERIFY(a == PgaV3ItemTipLayout(QRectF(0, 0, 10, 10), 48));
        QVERIFY(!(a == PgaV3ItemTipLayout(QRectF(0, 0, 10, 11), 48)));
        QVERIFY(!(a == PgaV3ItemTipLayout(QRectF(0, 0, 10, 10), 14)));
        QVERIFY(!(a == PgaV3ItemTipLayout(std::nullopt, 48)));
    }

    // Follows one model through a document, a repeated document, several widths and an empty
    // document. The order matters: later checks compare with the places and signal counts of
    // earlier steps.
    void modelReadsTheDocumentOnceAndMovesTilesWithTheWidth()
    {
        PgaKeyItemTimelineModel model;
        // The tester follows the model's signals and reports broken row or index rules as test
        // failures. It and the spies are attached before the first document so that they see the
        // first change too.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy moves(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy documents(&model, &PgaKeyItemTimelineModel::documentChanged);

        // The metadata entry has neither id nor time and must not count as an item. The duration
        // of 1801 s is just long enough for both markers.
        const PgaV3Document doc { document(R"({"metadata": {}, "bkb": {"id": 116, "time": 1260},
            "blink": {"id": 1, "time": 540, "count": 2}, "relic": {"id": 99999, "time": 540}})",
            1801) };
        model.setDocument(doc);
        model.setAvailableWidth(1048);
        QCOMPARE(model.itemCount(), 3);
        // The title counts entries, not pieces: blink has a count of 2 but adds one.
        QCOMPARE(model.title(), QStringLiteral("KEY ITEMS · 3"));
        QCOMPARE(model.summary(), QStringLiteral("FIRST @ 09:00 · LAST @ 21:00"));
        QCOMPARE(model.durationText(), QStringLiteral("30:01"));
        QVERIFY(model.shown());
        QCOMPARE(model.markers().size(), 2);
        QCOMPARE(model.rowCount(), 3);
        // Time order; equal times keep the document's order.
        const auto at = [&](int row, PgaKeyItemTimelineModel::Role role) { return model.data(model.index(row), role); };
        QCOMPARE(at(0, PgaKeyItemTimelineModel::NameRole).toString(), QStringLiteral("blink"));
        QCOMPARE(at(1, PgaKeyItemTimelineModel::NameRole).toString(), QStringLiteral("relic"));
        QCOMPARE(at(0, PgaKeyItemTimelineModel::CountRole).toLongLong(), 2);
        QCOMPARE(at(0, PgaKeyItemTimelineModel::TimeTextRole).toString(), QStringLiteral("09:00"));
        // The ideal place is 540 / 1801 * 1000, about 299.8 px, for both items of that second; the
        // second is pushed 54 px to the right.
        const double first = at(0, PgaKeyItemTimelineModel::TileXRole).toDouble();
        QCOMPARE(at(1, PgaKeyItemTimelineModel::TileXRole).toDouble(), first + 54);

        // The same document again reads nothing.
        const int resetsBefore = int(resets.size());
        // A new wrapper around the same model, as a repeated assignment would bring: neither a
        // document signal nor a reset may follow.
        model.setDocument(PgaV3Document { doc.model });
        QCOMPARE(documents.size(), 1);
        QCOMPARE(int(resets.size()), resetsBefore);

        // A new width moves the tiles in place.
        moves.clear();
        // The track shrinks from 1000 to 500 px and the first tile goes from about 299.8 to 149.9.
        // One dataChanged and no reset means the rows stay and only their places change.
        model.setAvailableWidth(548);
        QCOMPARE(int(resets.size()), resetsBefore);
        QCOMPARE(moves.size(), 1);
        QVERIFY(at(0, PgaKeyItemTimelineModel::TileXRole).toDouble() < first);

        // Too narrow for a tile: the rows go, the header stays.
        model.setAvailableWidth(40);
        // 40 px is less than a tile, so no track is left. itemCount() still counts the document's
        // items, while rowCount() counts the tiles to show.
        QVERIFY(!model.shown());
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.itemCount(), 3);
        QVERIFY(model.markers().isEmpty());
        // The unusable width is stored as 0, so later readers of the property do not meet a NaN.
        model.setAvailableWidth(kNaN);
        QCOMPARE(model.availableWidth(), 0.0);

        // A match without duration: the header shows, the timeline none.
        model.setAvailableWidth(1048);
        // The width is good again, so the missing duration alone has to hide the timeline. The
        // title and the summary do not depend on it.
        model.setDocument(PgaV3Document { document(R"({"a": {"id": 1, "time": 5}})", 0) });
        QCOMPARE(model.title(), QStringLiteral("KEY ITEMS · 1"));
        QCOMPARE(model.summary(), QStringLiteral("FIRST @ 00:05 · LAST @ 00:05"));
        QVERIFY(!model.shown());

        // A document without a model must clear what the last one left, its count and its summary
        // text.
        model.setDocument(PgaV3Document {});
        QCOMPARE(model.itemCount(), 0);
        QCOMPARE(model.summary(), QString());
    }
};

// Creates an application object before the slots run, so one exists while initTestCase() drives
// its loading task.
QTEST_MAIN(TestPgaV3KeyItems)
#include "tst_pga_v3_key_items.moc"
