// The tour's stop list and copy: the order and flags other parts compare
// against, the bundled texts, and the lookup errors.

#include "presentation/widgets/tour/content/goals_tour.h"
#include "presentation/widgets/tour/tour_copy.h"
#include "presentation/widgets/tour/tour_stops.h"

#include <QTest>
#include <qcorotask.h>

#include <stdexcept>

using namespace quorvalis;

namespace {

// The reset has to come first: load() keeps a document that is already there, so without it a text
// swapped in by a test would stay.
void loadBundledCopy()
{
    TourCopy::useDocumentForTesting({});
    QCoro::waitFor(TourCopy::load());
}

// Gives the message of the logic_error thrown by the call, or an empty string if it returns
// normally. Exceptions of other types pass through and fail the test.
QString errorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const std::logic_error &error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

} // namespace

// The copy is one document shared by all tests, and several of them replace it. For that reason
// init() restores the bundled one before each test and each row.
class TestTourStops : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { loadBundledCopy(); }
    // No init() follows the last test, so its replaced document is put back here.
    void cleanupTestCase() { loadBundledCopy(); }

    // A row's position in the table is the stop index, so the order of the rows is part of what is
    // tested.
    void stops_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("anchor");
        QTest::addColumn<int>("placement");
        QTest::addColumn<bool>("skippable");
        QTest::addColumn<bool>("scroll");
        QTest::addColumn<bool>("action");
        QTest::addColumn<QString>("button");
        // Placements travel as int, which spares the enum a metatype of its own.
        constexpr int W = int(TourPlacement::welcomeModal), B = int(TourPlacement::belowAnchor),
                      C = int(TourPlacement::centered);
        // An empty anchor means that the stop points at nothing on screen, as for the welcome
        // stop.
        struct Row
        {
            const char *title;
            const char *anchor;
            int placement;
            bool skip, scroll, action;
            const char *button;
        };
        // Written from the stop table, not from the holders.
        const Row rows[] = {
            { "Welcome To Quorvalis", "", W, true, false, false, "Next" },
            { "Performance Profile", "tour_tab_pp", B, true, false, false, "Next" },
            { "You", "tour_pp_avatar", B, true, true, false, "Next" },
            { "Performance Summary", "tour_pp_ai_summary", C, true, true, false, "Next" },
            { "Strengths & Areas to Improve", "tour_pp_strengths", C, true, true, false, "Next" },
            { "Your Top Picks", "tour_pp_top_picks", C, true, true, false, "Next" },
            { "Try a Coached Session", "tour_pp_start_coached_session", B, true, true, true, "Next" },
            { "Goal Setting", "tour_tab_goal_setting", B, true, false, false, "Next" },
            { "Suggested Goal Setting", "tour_goals_suggested_tab", B, true, true, false, "Next" },
            { "Comfort Heroes", "tour_goals_comfort_heroes", C, true, true, false, "Next" },
            { "Custom Goal Setting", "tour_goals_custom_tab", B, true, true, false, "Next" },
            { "Pick a Role", "tour_goals_custom_carry_selector", C, true, false, false, "Next" },
            { "Meta Picks for This Role", "tour_goals_meta_picks", C, true, true, false, "Next" },
            { "Areas to Focus On", "tour_goals_areas_to_focus", C, true, true, false, "Next" },
            { "Launch your game", "tour_goals_launch_game_button", B, false, true, true, "Continue Tour" },
            { "Session Summary", "tour_session_summary", C, true, true, false, "Next" },
            { "Session Matches", "tour_session_match_card", C, true, true, false, "Next" },
            { "View Full Match Analysis", "tour_session_view_full_match", C, true, true, false, "Next" },
            { "Game Analysis", "tour_tab_game_analysis", B, true, false, false, "Next" },
            { "Match History", "tour_ga_match_history", C, true, true, true, "Next" },
            { "Debrief", "tour_pga_debrief_tab", B, true, true, false, "Next" },
            { "Match Summary", "tour_pga_match_summary", C, true, true, false, "Next" },
            { "Early Game", "tour_pga_early_game", C, true, true, false, "Next" },
            { "Scorecard", "tour_pga_scorecard_tab", B, false, true, false, "Next" },
            { "Voice Change", "tour_settings_voice_change", B, true, true, false, "Next" },
            { "Voice Feedback", "tour_settings_voice_feedback", B, true, true, false, "Next" },
            { "Voice Volume", "tour_settings_voice_volume", B, true, true, false, "Next" },
            { "Role Override Hotkeys", "tour_settings_role_hotkeys", C, true, true, false, "Next" },
            { "App Updates", "tour_settings_app_updates", C, true, true, false, "Next" },
            { "Troubleshooting", "tour_settings_troubleshooting", C, true, true, false, "Next" },
            { "Delete My Account", "tour_settings_delete_account", C, false, true, false, "Got It" },
        };
        // A stop added or removed without its row here stops the build, rather than leaving a stop
        // untested.
        static_assert(std::size(rows) == kTourStopCount);
        for (int i = 0; i < kTourStopCount; ++i) {
            const Row &r = rows[i];
            // The index leads the row name, as in "14 Launch your game", which also keeps names
            // unique.
            QTest::addRow("%d %s", i, r.title)
                << i << QString::fromUtf8(r.title) << QString::fromUtf8(r.anchor) << r.placement << r.skip << r.scroll
                << r.action << QString::fromUtf8(r.button);
        }
    }

    void stops()
    {
        QFETCH(int, index);
        const QList<TourStop> &list = kTourStops();
        // Checked before at(), which must not be called with an index past the end.
        QCOMPARE(list.size(), kTourStopCount);
        const TourStop &stop = list.at(index);
        // The stored index must equal the position, since other code compares against the number
        // while the tests look stops up by position.
        QCOMPARE(stop.index, index);
        QTEST(stop.title, "title");
        QVERIFY(!stop.body.isEmpty());
        QFETCH(QString, anchor);
        if (anchor.isEmpty()) {
            QVERIFY(stop.anchorKeys.isEmpty());
            QVERIFY(!stop.primaryAnchorKey());
        } else {
            // Exactly one key is expected, and the primary key must be that same one.
            QCOMPARE(stop.anchorKeys, (QList<TourAnchorKey> { { anchor } }));
            QCOMPARE(stop.primaryAnchorKey()->label, anchor);
        }
        QTEST(int(stop.placement), "placement");
        QTEST(stop.skippable, "skippable");
        QTEST(stop.scrollAnchorIntoView, "scroll");
        QTEST(stop.actionDriven, "action");
        QTEST(stop.primaryButtonLabel, "button");
    }

    void bundledTextsAsWritten()
    {
        const QList<TourStop> &list = kTourStops();
        QCOMPARE(list.at(0).body,
            QStringLiteral(
                "We turn every Dota 2 match into coaching — we analyze your games, spot your gaps, and guide "
                "you live in the next one. Hit Next for a quick tour (replay anytime from Settings)."));
        // A blank line separates the paragraphs of the launch text. The exact count of two catches
        // a lost or an additional break.
        const QStringList launch = list.at(14).body.split(QStringLiteral("\n\n"));
        QCOMPARE(launch.size(), 2);
        QCOMPARE(launch.first(), QStringLiteral("Click here to launch Dota 2 and play a coached match."));
        QVERIFY(launch.last().startsWith(QStringLiteral("IMPORTANT: The roles you selected here do not transfer")));
        QVERIFY(launch.last().contains(QStringLiteral("Ctrl+Shift+[1-5] hotkeys")));
        QCOMPARE(list.at(29).body,
            QStringLiteral("If something goes wrong with the app or during a match, click \"Report Issues\" here — "
                           "we'll get your logs and use them to analyze and fix the problem."));
        // Every key a stop uses is a placeable key, and so is the goals header.
        for (const TourStop &stop : list) {
            // A stop whose label is not in the known set would name an anchor that no widget can
            // be matched with.
            for (const TourAnchorKey &key : stop.anchorKeys)
                QVERIFY2(isTourAnchorLabel(key.label), qPrintable(key.label));
        }
        QVERIFY(isTourAnchorLabel(GoalsTour::header().label));
        // One letter more than the real "tour_tab_pp", so a check by prefix would be caught here.
        QVERIFY(!isTourAnchorLabel(QStringLiteral("tour_tab_ppx")));
        // The welcome stop has no key, which takes one away, and the goals header, used by no stop
        // in the table, adds one: 31 - 1 + 1 = 31.
        QCOMPARE(tourAnchorKeys().size(), kTourStopCount - 1 + 1);
    }

    // Loading when a document is already present must leave it alone. If load() decoded again, the
    // title would be the bundled "Welcome To Quorvalis" and not "Swapped".
    void loadDecodesOnce()
    {
        TourCopy::useDocumentForTesting("{\"welcome\": {\"title\": \"Swapped\", \"body\": \"b\"}}");
        QCoro::waitFor(TourCopy::load());
        QCOMPARE(TourCopy::title(QStringLiteral("welcome")), QStringLiteral("Swapped"));
    }

    // The messages are compared in full, so a change of wording in the lookup has to be repeated
    // here.
    void lookupErrors_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("message");
        // An empty document stands for the unloaded state. It gives the same message as an entry
        // of the wrong type in the next row.
        QTest::addRow("before the copy is loaded")
            << QByteArray()
            << "TourCopy: missing entry \"welcome\" in tour_copy_data. Did you forget to call "
               "TourCopy.load() during app startup, or did you rename a stop without updating the JSON?";
        QTest::addRow("an entry that is not an object") << QByteArray("{\"welcome\": \"Welcome\"}")
                                                        << "TourCopy: missing entry \"welcome\" in tour_copy_data. Did "
                                                           "you forget to call TourCopy.load() during app startup, or "
                                                           "did you rename a stop without updating the JSON?";
        // The entry exists and is an object, so this reaches the check of the field and not the
        // one for a missing entry.
        QTest::addRow("a title that is not text")
            << QByteArray("{\"welcome\": {\"title\": 7, \"body\": \"b\"}}")
            << "TourCopy: entry \"welcome\" is missing required string field \"title\" in tour_copy_data.";
        // Title and body are valid here, so the first lookup passes and the error comes from the
        // label. Its message also names the type found.
        QTest::addRow("a label that is a number")
            << QByteArray("{\"welcome\": {\"title\": \"t\", \"body\": \"b\", \"primary_button_label\": 3}}")
            << "TourCopy: entry \"welcome\" field \"primary_button_label\" must be a string (got number) in "
               "tour_copy_data.";
    }

    void lookupErrors()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, message);
        // Replaces the bundled copy that init() has just loaded for this row.
        TourCopy::useDocumentForTesting(document);
        // The first lookup that throws ends the call, so in the first three rows the title decides
        // the message and primaryButton() is not reached.
        const QString error = errorOf([] {
            TourCopy::title(QStringLiteral("welcome"));
            TourCopy::primaryButton(QStringLiteral("welcome"));
        });
        QCOMPARE(error, message);
        // Building the stop list from the same document must throw as well, instead of producing
        // stops with blank texts.
        QCOMPARE(errorOf([] { buildTourStops(); }).isEmpty(), false);
    }

    // A label is optional: a missing field and an explicit null both fall back to "Next". Another
    // type, such as the number in lookupErrors_data(), is an error.
    void absentOrNullLabelIsNext()
    {
        TourCopy::useDocumentForTesting("{\"a\": {\"title\": \"t\", \"body\": \"b\"}, \"b\": {\"title\": \"t\", "
                                        "\"body\": \"b\", \"primary_button_label\": null}}");
        QCOMPARE(TourCopy::primaryButton(QStringLiteral("a")), QStringLiteral("Next"));
        QCOMPARE(TourCopy::primaryButton(QStringLiteral("b")), QStringLiteral("Next"));
    }
};

QTEST_GUILESS_MAIN(TestTourStops)
#include "tst_tour_stops.moc"
