// The match history table as data: the whole-number id check that guards
// every route, the failure messages, the cells a match page becomes (read
// from JSON as the server sends it, hostile values included), what a row tap
// does, what a row reads as to assistive technology, the rows a quiet
// refresh keeps, the at-once page and the tab's view order; and the copied
// mark of the match id.

#include "core/utils/clock.h"
#include "presentation/screens/game_analysis/copyable_match_id.h"
#include "presentation/screens/game_analysis/game_history_data.h"
#include "presentation/screens/game_analysis/match_id.h"
#include "support/manual_clock.h"

#include <QTest>

#include <cmath>

using namespace quorvalis;
using namespace std::chrono_literals;

namespace {

// Expected player-facing texts, shared by the failure message and row tap tables. They are written
// out in full here instead of being read from the code under test, so any change of wording there
// makes a comparison fail and has to be repeated here on purpose.
const QString kUnavailable = QStringLiteral(
    "Replay unavailable. This match was likely a bot/practice game or custom lobby, which Valve doesn't store. "
    "Quorvalis can only analyze public Dota 2 matches.");
const QString kExpired = QStringLiteral(
    "Replay no longer available. Valve only keeps replays for about two weeks, so this match can't be analyzed.");
const QString kNotFound = QStringLiteral("Match not found. Steam couldn't find a replay for this match.");
const QString kRetrieval = QStringLiteral("Couldn't retrieve the replay from Steam. Please try again later.");
const QString kAbandoned = QStringLiteral("Match data unavailable. This match may have been abandoned.");
const QString kProcessing = QStringLiteral("The replay file couldn't be processed, so this match can't be analyzed.");
const QString kPlayer = QStringLiteral("You weren't found in this match's data, so it can't be analyzed.");
// The fallback text: expected for a reason that is absent, blank, unknown or in the wrong letter
// case.
const QString kGeneral = QStringLiteral("Analysis failed. Quorvalis couldn't analyze this match.");

// Goes through the model's own fromJson, so the tests that use it cover the reading of the
// server's JSON as well as the cells made from it.
GameAnalysisMatchModel matchFrom(const char *json)
{
    return GameAnalysisMatchModel::fromJson(Json::parse(json));
}

// Sets only the id and the status; every other field keeps the model's default. Meant for tests
// whose outcome depends on those two alone.
GameAnalysisMatchModel withId(const QString &id, const QString &status = QStringLiteral("completed"))
{
    GameAnalysisMatchModel m;
    m.matchId = id;
    m.status = status;
    return m;
}

// A key missing from the map reads as an empty text or as false, not as an error, so a renamed key
// shows up only where a non-empty or true value is expected.
QVariantMap cell(const QVariantList &row, int column)
{
    return row.at(column).toMap();
}

// Keeps order and duplicates, so comparing the result checks the sequence of the rows and not just
// which ids are present.
QStringList idsOf(const std::vector<GameAnalysisMatchModel> &matches)
{
    QStringList ids;
    for (const GameAnalysisMatchModel &m : matches)
        ids << m.matchId;
    return ids;
}

// Records what openGameHistoryMatch does through its callbacks, one list for each kind of effect,
// so a test can also check that the other effects did not happen.
struct Opened
{
    QStringList events;
    QStringList debug;
    QStringList notices;
    QStringList routes;
    // A count and not a flag, so telling the tour twice for one tap would show.
    int toldTour = 0;

    // The callbacks capture this object by pointer, so it has to stay alive and in place for as
    // long as the returned actions may be called.
    GameHistoryOpenActions actions()
    {
        GameHistoryOpenActions a;
        // Folds name and id into one text, such as "tbl_ganalysis=43". Other parameters of the
        // event are not recorded.
        a.logEvent = [this](const QString &name, const QVariantMap &p) {
            events << name + u'=' + p.value(QStringLiteral("match_id")).toString();
        };
        a.debug = [this](const QString &line) { debug << line; };
        a.notice = [this](const QString &text) { notices << text; };
        a.go = [this](const QString &location) { routes << location; };
        a.opened = [this] { ++toldTour; };
        return a;
    }
};

} // namespace

// Qt Test pairs each slot ending in _data with the test of the same name and runs that test once
// for each row added. The column names and types given there must match the QFETCH lines of the
// test. Slots without such a partner run once.
class TestGameHistoryData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Accepted ids consist of ASCII digits only and fit in a signed 64-bit number. The id becomes
    // the last part of a route, so anything else could change which page the route points to.
    void matchIdCheck_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("whole");
        QTest::addRow("plain") << QStringLiteral("7654321098") << true;
        QTest::addRow("zero") << QStringLiteral("0") << true;
        // This is 2^63 - 1, the largest qint64. The next row is one higher and must be refused,
        // not wrapped round or clamped.
        QTest::addRow("largest 64-bit") << QStringLiteral("9223372036854775807") << true;
        QTest::addRow("one past 64-bit") << QStringLiteral("9223372036854775808") << false;
        QTest::addRow("twenty digits") << QStringLiteral("12345678901234567890") << false;
        QTest::addRow("empty") << QString() << false;
        QTest::addRow("letters") << QStringLiteral("abcdef") << false;
        // Appended to "/postgame-game-analysis/", this text would lead out of that path.
        QTest::addRow("path up") << QStringLiteral("../settings") << false;
        QTest::addRow("slash") << QStringLiteral("1/2") << false;
        QTest::addRow("query") << QStringLiteral("12?tab=x") << false;
        // QString::toLongLong skips surrounding blanks and takes a sign, so a successful
        // conversion alone is not enough to pass this row and the next three.
        QTest::addRow("leading blank") << QStringLiteral(" 12") << false;
        QTest::addRow("trailing blank") << QStringLiteral("12 ") << false;
        QTest::addRow("plus") << QStringLiteral("+12") << false;
        QTest::addRow("minus") << QStringLiteral("-12") << false;
        QTest::addRow("exponent") << QStringLiteral("1e5") << false;
        // QChar::isDigit says yes to these digits and to the fullwidth ones below, so the check
        // has to compare with '0' to '9' itself.
        QTest::addRow("other digits") << QStringLiteral("\u0661\u0662") << false;
        QTest::addRow("fullwidth digits") << QStringLiteral("\uFF11\uFF12") << false;
    }
    void matchIdCheck()
    {
        QFETCH(QString, text);
        QFETCH(bool, whole);
        const std::optional<qint64> value = parseGameHistoryMatchId(text);
        // Tests for presence and not for the number, because "0" is a valid id whose value would
        // read as false.
        QCOMPARE(value.has_value(), whole);
        // The value is read only where one must exist; a mismatch has already left the test at the
        // line above. Printing the number must give back the very same text, which works because
        // no accepted row has leading zeros.
        if (whole)
            QCOMPARE(QString::number(*value), text);
    }

    void failureMessages_data()
    {
        QTest::addColumn<std::optional<QString>>("reason");
        QTest::addColumn<QString>("message");
        // The reason doubles as the row's name. It is passed as an argument to "%s" so that its
        // characters are never read as a format.
        const auto add = [](const char *reason, const QString &message) {
            QTest::addRow("%s", reason) << std::optional<QString>(QString::fromUtf8(reason)) << message;
        };
        // Several server reasons share one message; each spelling has its own row, so dropping one
        // from the mapping is noticed.
        add("replay_never_recorded", kUnavailable);
        add("bot_match_unavailable", kUnavailable);
        add("replay_expired", kExpired);
        add("replay_unavailable_or_expired", kExpired);
        add("match_not_found", kNotFound);
        add("opendota_not_found", kNotFound);
        add("gc_retries_exhausted", kRetrieval);
        add("gc_service_permanent_error", kRetrieval);
        add("match_data_unavailable", kAbandoned);
        add("dem_processing_failed", kProcessing);
        add("parser_failed", kProcessing);
        add("player_not_found", kPlayer);
        // Blanks are trimmed; letter case is not folded.
        add(" parser_failed ", kProcessing);
        // Tabs and line breaks count as blanks too.
        add("\treplay_never_recorded\n", kUnavailable);
        // Unlike the match status, the reason is matched by exact letter case, so this falls
        // through to the general text.
        add("PARSER_FAILED", kGeneral);
        add("parser failed", kGeneral);
        add("", kGeneral);
        add("   ", kGeneral);
        add("something_new", kGeneral);
        // Added by hand because the helper always makes an optional that holds a text, even an
        // empty one.
        QTest::addRow("none") << std::optional<QString>() << kGeneral;
    }
    void failureMessages()
    {
        QFETCH(std::optional<QString>, reason);
        QFETCH(QString, message);
        QCOMPARE(replayFailureMessage(reason), message);
    }

    // The coached flag and the score as the server may send them.
    void cellsFromServerForms_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("coached");
        QTest::addColumn<QString>("score");
        // A whole score gains one decimal, 7 to "7.0", while the next row's 6.25 keeps both of its
        // own. The coached flag is yes for true, for a nonzero number and for the texts "true" in
        // any case and "1".
        QTest::addRow("coached true") << QByteArray(R"({"coached":true,"quorvalis_score":7})") << "Yes" << "7.0";
        QTest::addRow("coached 2") << QByteArray(R"({"coached":2,"quorvalis_score":6.25})") << "Yes" << "6.25";
        QTest::addRow("coached TRUE") << QByteArray(R"({"coached":"TRUE"})") << "Yes" << "0.0";
        QTest::addRow("coached 1 text") << QByteArray(R"({"coached":"1"})") << "Yes" << "0.0";
        // Only particular texts count as true; "yes" is not one of them.
        QTest::addRow("coached yes") << QByteArray(R"({"coached":"yes"})") << "No" << "0.0";
        QTest::addRow("coached 0") << QByteArray(R"({"coached":0})") << "No" << "0.0";
        QTest::addRow("coached absent") << QByteArray(R"({})") << "No" << "0.0";
        QTest::addRow("score as text") << QByteArray(R"({"quorvalis_score":"8.5"})") << "No" << "8.5";
        // Text that is no number falls back to zero, just as an absent score does.
        QTest::addRow("score not a number") << QByteArray(R"({"quorvalis_score":"high"})") << "No" << "0.0";
        // Switches to exponent form, so the cell does not fill with some three hundred digits.
        QTest::addRow("score huge") << QByteArray(R"({"quorvalis_score":1e300})") << "No" << "1.0e+300";
        QTest::addRow("score hugely negative") << QByteArray(R"({"quorvalis_score":-1e300})") << "No" << "-1.0e+300";
    }
    void cellsFromServerForms()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, coached);
        QFETCH(QString, score);
        // No profile score is given, since only the texts of the coached and score cells are
        // checked here, not the arrow.
        const QVariantList row = GameHistoryData::row(matchFrom(json.constData()), std::nullopt);
        // Checked before the cells are indexed: a shorter row ends the test here instead of
        // reading past its end.
        QCOMPARE(row.size(), 8);
        QCOMPARE(cell(row, 5).value(QStringLiteral("text")).toString(), coached);
        QCOMPARE(cell(row, 6).value(QStringLiteral("text")).toString(), score);
    }

    void cellsOfOneMatch()
    {
        // The result is in capitals on purpose: the win check below has to ignore letter case.
        const GameAnalysisMatchModel match = matchFrom(R"({"match_id":"7654321098","hero_id":1,"hero_name":"Axe",
            "role":"offlane","facet":"","is_radiant":false,"result":"WON","duration":"41:07","kda":"10/2/7",
            "net_worth":12345,"coached":true,"quorvalis_score":6.5,"start_time":1700000000,"status":"completed"})");
        // The profile score equals the match score, so the arrow expected further down relies on a
        // tie counting as up.
        const QVariantList row = GameHistoryData::row(match, 6.5);
        QCOMPARE(cell(row, 0).value(QStringLiteral("heroName")).toString(), QStringLiteral("Axe"));
        QCOMPARE(cell(row, 0).value(QStringLiteral("matchId")).toString(), QStringLiteral("7654321098"));
        QCOMPARE(cell(row, 0).value(QStringLiteral("faction")).toString(), QStringLiteral("Dire"));
        QCOMPARE(cell(row, 0).value(QStringLiteral("factionLetter")).toString(), QStringLiteral("D"));
        // An empty facet shows no facet icon at all.
        QCOMPARE(cell(row, 0).value(QStringLiteral("hasFacet")).toBool(), false);
        QVERIFY(cell(row, 1).value(QStringLiteral("won")).toBool());
        QCOMPARE(cell(row, 2).value(QStringLiteral("text")).toString(), QStringLiteral("41:07"));
        QCOMPARE(cell(row, 3).value(QStringLiteral("text")).toString(), QStringLiteral("10/2/7"));
        QCOMPARE(cell(row, 4).value(QStringLiteral("text")).toString(), QStringLiteral("12345"));
        QVERIFY(cell(row, 6).value(QStringLiteral("up")).toBool());
        // TZ=UTC for this suite.
        QCOMPARE(cell(row, 7).value(QStringLiteral("date")).toString(), QStringLiteral("14 Nov 2023"));
        // 1700000000 is 22:13:20 UTC on 14 November 2023; the cell uses the 12-hour clock and
        // leaves out the seconds.
        QCOMPARE(cell(row, 7).value(QStringLiteral("time")).toString(), QStringLiteral("10:13 PM"));
        // Headers and cells must stay equal in number, as a row is read by column position; the
        // eight cells are counted in cellsFromServerForms.
        QCOMPARE(GameHistoryData::columns().size(), 8);
    }

    // The arrow points up when the score is at least the profile score, with an absent profile
    // score standing for zero. Values that are not finite never point up.
    void scoreArrow_data()
    {
        QTest::addColumn<double>("score");
        QTest::addColumn<std::optional<double>>("profile");
        QTest::addColumn<bool>("up");
        QTest::addRow("equal") << 6.5 << std::optional<double>(6.5) << true;
        QTest::addRow("just below") << 6.4 << std::optional<double>(6.5) << false;
        QTest::addRow("no profile, zero") << 0.0 << std::optional<double>() << true;
        QTest::addRow("no profile, negative") << -0.1 << std::optional<double>() << false;
        QTest::addRow("not a number") << std::nan("") << std::optional<double>(1.0) << false;
        // A plain "at least" comparison would give true for two equal infinities, so this row
        // shows that finiteness is tested separately.
        QTest::addRow("infinities") << HUGE_VAL << std::optional<double>(HUGE_VAL) << false;
    }
    void scoreArrow()
    {
        QFETCH(double, score);
        QFETCH(std::optional<double>, profile);
        QFETCH(bool, up);
        QCOMPARE(gameHistoryScoreUp(score, profile), up);
    }

    // Hostile values render as texts; nothing is refused or cut short here.
    void hostileMatchStillMakesARow()
    {
        const QString longName(10000, u'x');
        const QString slashes(1000, u'/');
        Json json = Json::object();
        // Making a row does not check the id; that is left to the tap, so a match with a bad id is
        // still listed.
        json["match_id"] = "../settings";
        json["hero_name"] = longName.toStdString();
        json["kda"] = slashes.toStdString();
        // The cast comes before the shift because shifting a plain int by 62 places is undefined.
        // The result, 4611686018427387904 seconds, still fits in a qint64 but has no date.
        json["start_time"] = qint64(1) << 62;
        json["hero_id"] = -1;
        // The smallest qint64 has no positive counterpart, so formatting that negated it first
        // would overflow.
        json["net_worth"] = std::numeric_limits<qint64>::min();
        const QVariantList row = GameHistoryData::row(GameAnalysisMatchModel::fromJson(json), 5.0);
        QCOMPARE(cell(row, 0).value(QStringLiteral("heroName")).toString(), longName);
        QCOMPARE(cell(row, 3).value(QStringLiteral("text")).toString(), slashes);
        QCOMPARE(cell(row, 4).value(QStringLiteral("text")).toString(), QString::number(std::numeric_limits<qint64>::min()));
        // A start time beyond any calendar: the missing-figure mark.
        QCOMPARE(cell(row, 7).value(QStringLiteral("date")).toString(), QStringLiteral("\u2014"));
        QCOMPARE(cell(row, 7).value(QStringLiteral("time")).toString(), QStringLiteral("\u2014"));
    }

    // The parts come in a fixed order: hero, result, date and time, match id, state of the
    // analysis. Result and status are read without regard to letter case.
    void accessibleNames_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("name");
        QTest::addRow("won, analysed")
            << QByteArray(R"({"match_id":"7712345672","hero_name":"Invoker","result":"WON","start_time":1772478344,)"
                          R"("status":"completed"})")
            << "Invoker, win, 2 Mar 2026 07:05 PM, match 7712345672, analysis ready";
        QTest::addRow("lost, failed in capitals")
            << QByteArray(R"({"match_id":"7712345673","hero_name":"Mars","result":"lost","start_time":1772481062,)"
                          R"("status":"FAILED"})")
            << "Mars, loss, 2 Mar 2026 07:51 PM, match 7712345673, analysis failed";
        QTest::addRow("pending, no name, no calendar day")
            << QByteArray(R"({"match_id":"abc","hero_name":"  ","result":"won","start_time":4611686018427387904,)"
                          R"("status":"Pending"})")
            << QStringLiteral("Unknown hero, win, \u2014 \u2014, match abc, analysis pending");
        // Hero name and id are each cut to 80 characters plus an ellipsis, unlike the visible
        // cell, which keeps all 10000. Start time 0 is a real date and not a missing one. With no
        // result or status sent, the name says loss and analysis ready.
        QTest::addRow("very long texts are cut short")
            << (R"({"match_id":")" + QByteArray(500, '7') + R"(","hero_name":")" + QByteArray(10000, 'x')
                   + R"(","start_time":0})")
            << QString(80, u'x') + QStringLiteral("\u2026, loss, 1 Jan 1970 12:00 AM, match ") + QString(80, u'7')
                + QStringLiteral("\u2026, analysis ready");
    }
    void accessibleNames()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, name);
        QCOMPARE(GameHistoryData::accessibleName(matchFrom(json.constData())), name);
    }

    // An empty route or notice means that none is expected. The rows fix the order of the checks:
    // count the tap, stop if the page is gone, refuse a bad id, show a failed match's notice, and
    // only then open.
    void rowTap_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("status");
        QTest::addColumn<std::optional<QString>>("reason");
        QTest::addColumn<bool>("mounted");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("rejected");
        // A typed empty optional, because the value streamed into a row must have exactly the type
        // of its column.
        const std::optional<QString> none;
        QTest::addRow("completed") << "7654321098" << "completed" << none << true
                                   << "/postgame-game-analysis/7654321098" << QString() << false;
        QTest::addRow("pending opens too") << "42" << "PENDING" << none << true << "/postgame-game-analysis/42"
                                           << QString() << false;
        QTest::addRow("failed, upper case, blanks") << "43" << "FAILED"
                                                    << std::optional<QString>(QStringLiteral(" parser_failed "))
                                                    << true << QString() << kProcessing << false;
        // Status and reason differ here: "FAILED" above is recognised in any case, but a reason in
        // capitals gets the general message.
        QTest::addRow("failed, upper-case reason") << "44" << "failed"
                                                   << std::optional<QString>(QStringLiteral("PARSER_FAILED")) << true
                                                   << QString() << kGeneral << false;
        QTest::addRow("letters") << "abcdef" << "completed" << none << true << QString() << QString() << true;
        QTest::addRow("path up") << "../settings" << "completed" << none << true << QString() << QString() << true;
        // Both a bad id and a failed status: the id is judged first, so only the debug line
        // appears and no notice.
        QTest::addRow("slash") << "1/2" << "failed" << none << true << QString() << QString() << true;
        // The tap is still counted, but with the page gone nothing else happens, not even a debug
        // line.
        QTest::addRow("page gone") << "45" << "completed" << none << false << QString() << QString() << false;
    }
    void rowTap()
    {
        QFETCH(QString, id);
        QFETCH(QString, status);
        QFETCH(std::optional<QString>, reason);
        QFETCH(bool, mounted);
        QFETCH(QString, route);
        QFETCH(QString, notice);
        QFETCH(bool, rejected);
        GameAnalysisMatchModel match = withId(id, status);
        match.failureReason = reason;
        Opened opened;
        openGameHistoryMatch(opened.actions(), match, mounted);
        // Counted first, whatever follows.
        QCOMPARE(opened.events, QStringList { QStringLiteral("tbl_ganalysis=") + id });
        QCOMPARE(opened.routes, route.isEmpty() ? QStringList() : QStringList { route });
        // The tour is told exactly once, and only when a route was taken; notices and refused ids
        // leave it at zero.
        QCOMPARE(opened.toldTour, route.isEmpty() ? 0 : 1);
        QCOMPARE(opened.notices, notice.isEmpty() ? QStringList() : QStringList { notice });
        QCOMPARE(opened.debug,
            rejected ? QStringList { QStringLiteral("[GameHistory] row tap ignored \u2014 invalid matchId \"") + id
                    + u'"' }
                     : QStringList());
    }

    void quietRefreshKeepsRowsById()
    {
        // Overlaps the fresh page in ids 5 and 4, while 3 and 2 exist only among the kept rows.
        const std::vector<GameAnalysisMatchModel> kept { withId("5"), withId("4"), withId("3"), withId("2") };
        GameAnalysisMatchModel updated = withId("4", QStringLiteral("failed"));
        const std::vector<GameAnalysisMatchModel> fresh { withId("6"), withId("5"), updated };
        // Fresh rows come first in their own order, then the kept rows whose ids are not among
        // them: 6, 5, 4 from the page, then 3 and 2. The last argument caps the length of the
        // merged list.
        const std::vector<GameAnalysisMatchModel> merged = mergeMatchesById(fresh, kept, 200);
        QCOMPARE(idsOf(merged), (QStringList { "6", "5", "4", "3", "2" }));
        // The fresh copy of a match wins.
        QCOMPARE(merged[2].status, QStringLiteral("failed"));
        // The cap counts fresh and kept rows together and cuts from the end, so with a limit of
        // four the oldest row, 2, is dropped.
        QCOMPARE(idsOf(mergeMatchesById(fresh, kept, 4)), (QStringList { "6", "5", "4", "3" }));
        // An empty fresh page does not clear the list.
        QCOMPARE(idsOf(mergeMatchesById({}, kept, 200)), idsOf(kept));
        // A page that repeats an id shows it once.
        QCOMPARE(idsOf(mergeMatchesById({ withId("1"), withId("1") }, {}, 200)), QStringList { "1" });
    }

    // A page is asked for at once only if fewer than seven rows are shown, the server has more and
    // no page is already on its way. Six and seven rows mark the two sides of the limit.
    void nextPageAtOnce_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("hasMore");
        QTest::addColumn<bool>("loadingMore");
        QTest::addColumn<bool>("loads");
        QTest::addRow("six rows, more") << 6 << true << false << true;
        QTest::addRow("none shown, more") << 0 << true << false << true;
        QTest::addRow("seven rows scroll") << 7 << true << false << false;
        QTest::addRow("no more") << 3 << false << false << false;
        // Without this condition a short list would ask for another page while the first request
        // is still running.
        QTest::addRow("already loading") << 3 << true << true << false;
    }
    void nextPageAtOnce()
    {
        QFETCH(int, rows);
        QFETCH(bool, hasMore);
        QFETCH(bool, loadingMore);
        QFETCH(bool, loads);
        QCOMPARE(loadsNextPageAtOnce(rows, hasMore, loadingMore), loads);
    }

    void viewOrder_data()
    {
        QTest::addColumn<std::optional<int>>("status");
        QTest::addColumn<GameAnalysisState>("state");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("view");
        const std::optional<int> none;
        // Statuses 15 and 16 lock the tab whatever the load is doing, so the status has to be
        // looked at before the loading and error states.
        QTest::addRow("private while loading") << std::optional<int>(15) << GameAnalysisState::loading << false
                                               << "locked";
        QTest::addRow("no match after failure") << std::optional<int>(16) << GameAnalysisState::error << false
                                                << "locked";
        // A status that is present but zero does not lock, so testing merely whether a status
        // exists would be wrong.
        QTest::addRow("status 0 loaded") << std::optional<int>(0) << GameAnalysisState::loaded << true << "content";
        QTest::addRow("first load failed") << none << GameAnalysisState::error << false << "error";
        // While a reload runs, the loading view wins even though an earlier answer is still held.
        QTest::addRow("reload with answer") << none << GameAnalysisState::loading << true << "loading";
        QTest::addRow("initial") << none << GameAnalysisState::initial << false << "loading";
        QTest::addRow("loaded") << none << GameAnalysisState::loaded << true << "content";
    }
    void viewOrder()
    {
        QFETCH(std::optional<int>, status);
        QFETCH(GameAnalysisState, state);
        QFETCH(bool, answer);
        QFETCH(QString, view);
        // Compared by name, so a failure prints readable views, and the naming function is covered
        // along with the choice.
        QCOMPARE(gameAnalysisViewName(chooseGameAnalysisView(status, state, answer)), view);
    }

    void copiedMarkLastsAfterTheLastTap()
    {
        // Time moves only when the test advances this clock, so nothing really waits. It is
        // declared before the id object and therefore outlives it.
        test::ManualClock clock;
        CopyableMatchId id;
        QStringList copied;
        id.setClock(clock);
        // Replaces the clipboard, as the system one needs a GUI application and this suite runs
        // without one.
        id.setClipboard([&copied](const QString &text) { copied << text; });
        id.copy(QStringLiteral("123"));
        QVERIFY(id.copied());
        clock.advance(1000ms);
        id.copy(QStringLiteral("123"));
        // The mark lasts 1400 ms from the latest tap. This moment is 2399 ms after the first tap,
        // so a timer that the second tap did not restart would already have cleared the mark.
        clock.advance(1399ms);
        QVERIFY(id.copied());
        clock.advance(1ms);
        QVERIFY(!id.copied());
        // A tap while the mark is still up copies again and does more than extend the mark.
        QCOMPARE(copied, (QStringList { "123", "123" }));
    }
};

// Starts a QCoreApplication only, so the tests run without a display. The moc file is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestGameHistoryData)
#include "tst_game_history_data.moc"
