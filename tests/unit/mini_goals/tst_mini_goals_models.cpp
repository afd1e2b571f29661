// The mini-goals document read from the statistics service's JSON: which
// answers are documents at all, what a malformed run or match becomes, and
// the counts and outcome of one goal in the latest run.

#include "data/models/mini_goals/mini_goals_models.h"
#include "data/models/model_format_error.h"

#include <QTest>

using namespace quorvalis;

namespace {

// A run as "goal,goal|hits;hits" with each match's hits as key=1/0/?.
QString describe(const MiniGoalRun &run)
{
    QStringList matches;
    // A match without hits still adds an empty text, so the semicolons show how many matches there
    // are: three matches of which only the first has hits give "a=1;;". A hit without a value
    // prints as ?, which keeps unknown apart from false.
    for (const MiniGoalMatch &match : run.matches) {
        QStringList hits;
        for (const auto &[goal, hit] : match.hits)
            hits << goal + u'=' + (!hit ? u'?' : *hit ? u'1' : u'0');
        matches << hits.join(u',');
    }
    return run.goals.join(u',') + u'|' + matches.join(u';');
}

// "R/H role:runs ..." and the latest run of every role that has one; or
// "refused" when the reader throws.
QString describe(const QByteArray &text)
{
    const std::optional<Json> json = parseJson(text);
    // Stops the whole program, so that a typing error in a row cannot pass for a document that the
    // reader refused.
    if (!json)
        qFatal("a row's document is not JSON: %s", text.constData());
    // Only ModelFormatError counts as a refusal. Any other exception leaves this function and
    // fails the test.
    try {
        const MiniGoalsDocument document = MiniGoalsDocument::fromJson(*json);
        QStringList parts { QStringLiteral("%1/%2").arg(document.rules.runLength).arg(document.rules.hitsToAchieve) };
        for (const auto &[role, runs] : document.roles) {
            parts << QStringLiteral("%1:%2").arg(role).arg(runs.size());
            // A role with an empty list has no latest run and prints its count alone, as in
            // "mid:0".
            if (const MiniGoalRun *latest = document.latestRunFor(role))
                parts << describe(*latest);
        }
        return parts.join(u' ');
    } catch (const ModelFormatError &) {
        return QStringLiteral("refused");
    }
}

MiniGoalRun runOf(const QByteArray &text)
{
    return MiniGoalRun::fromJson(*parseJson(text));
}

} // namespace

class TestMiniGoalsModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void documents_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("expected");

        const auto row = [](const char *name, const char *text, const char *expected) {
            QTest::newRow(name) << QByteArray(text) << QString::fromUtf8(expected);
        };
        // Printing mid before carry shows that the roles are not sorted by name. The count of
        // carry is 2, but only its second run is printed.
        row("whole document, roles in document order, the last run is the latest",
            R"({"schema_version":2,"steam_id":76561198000000042,"rules":{"run_length":10,"hits_to_achieve":5},
                "roles":{"mid":[{"goals":["obs_placed"],"matches":[]}],
                         "carry":[{"goals":["old"],"matches":[]},
                                  {"goals":["last_hits_at_10","kills"],"started_at":"2026-12-01T10:00:00Z",
                                   "matches":[{"match_id":81,"hits":{"last_hits_at_10":true,"kills":false}}]}]}})",
            "10/5 mid:1 obs_placed| carry:2 last_hits_at_10,kills|last_hits_at_10=1,kills=0");
        row("no schema_version", R"({"roles":{"carry":[]}})", "refused");
        // The member has to be present, but its value is not looked at: even null will do.
        row("schema_version of any value", R"({"schema_version":null,"roles":{}})", "10/5");
        row("no roles", R"({"schema_version":1})", "refused");
        row("roles a list", R"({"schema_version":1,"roles":[]})", "refused");
        row("not an object", R"([{"schema_version":1,"roles":{}}])", "refused");

        // Rules that are absent or of the wrong kind give a run length of 10 and 5 hits.
        row("rules absent", R"({"schema_version":1,"roles":{}})", "10/5");
        row("rules a list", R"({"schema_version":1,"rules":[3,3],"roles":{}})", "10/5");
        // Each rule falls back by itself, so the bad run length does not cost the valid 3.
        row("run length 0 takes the default, hits 3 kept",
            R"({"schema_version":1,"rules":{"run_length":0,"hits_to_achieve":3},"roles":{}})", "10/3");
        row("negative and null take the default",
            R"({"schema_version":1,"rules":{"run_length":-4,"hits_to_achieve":null},"roles":{}})", "10/5");
        // The fraction is cut before the check for a positive value: 7.9 becomes 7, while 0.5
        // becomes 0 and so takes the default 5.
        row("decimals truncated", R"({"schema_version":1,"rules":{"run_length":7.9,"hits_to_achieve":0.5},"roles":{}})",
            "7/5");
        // Large values are clamped to the greatest int. Plain narrowing would turn
        // 18446744073709551615 into -1, which would then take the default.
        row("beyond an int",
            R"({"schema_version":1,"rules":{"run_length":1e300,"hits_to_achieve":18446744073709551615},"roles":{}})",
            "2147483647/2147483647");
        // A text or a bool refuses the whole document, although null or a negative number in the
        // same place only takes the default.
        row("run length a text", R"({"schema_version":1,"rules":{"run_length":"10"},"roles":{}})", "refused");
        row("hits a bool", R"({"schema_version":1,"rules":{"hits_to_achieve":true},"roles":{}})", "refused");

        // A role with a value of the wrong kind disappears, whereas one with an empty list stays,
        // with 0 runs.
        row("a role mapped to a text is absent", R"({"schema_version":1,"roles":{"carry":"soon","mid":[]}})",
            "10/5 mid:0");
        row("runs that are not objects are skipped",
            R"({"schema_version":1,"roles":{"offlane":[1,"x",{"goals":["stacks"]},null]}})", "10/5 offlane:1 stacks|");
        // Goals that are not texts keep their place, written as JSON would write them. Of the five
        // matches 7 and [] are dropped; the other three are objects and stay, two of them with no
        // hits.
        row("goals as texts, matches that are not objects skipped",
            R"({"schema_version":1,"roles":{"carry":[{"goals":["a",3,null,true],
                "matches":[7,{"hits":{"a":true}},[],{"hits":[]},{"match_id":5}]}]}})",
            "10/5 carry:1 a,3,null,true|a=1;;");
        // The run itself is kept with both parts empty, hence the bare bar after the count of 1.
        row("goals and matches of the wrong kind are empty",
            R"({"schema_version":1,"roles":{"carry":[{"goals":"a","matches":{"hits":{}}}]}})", "10/5 carry:1 |");
        // Only a JSON true or false is an answer. Anything else is unknown and must not turn into
        // a miss, as the difference between c=? and d=0 shows.
        row("a hit that is no JSON bool is unknown",
            R"({"schema_version":1,"roles":{"carry":[{"goals":["a"],"matches":[{"hits":{"a":"true","b":1,"c":null,"d":false}}]}]}})",
            "10/5 carry:1 a|a=?,b=?,c=?,d=0");
    }

    void documents()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, expected);
        QCOMPARE(describe(text), expected);
    }

    void latestRun()
    {
        const MiniGoalsDocument document = MiniGoalsDocument::fromJson(*parseJson(QByteArray(
            R"({"schema_version":1,"roles":{"carry":[{"goals":["a"]},{"goals":["b"]}],"mid":[],"offlane":"x"}})")));
        QVERIFY(document.latestRunFor(QStringLiteral("carry")));
        QCOMPARE(document.latestRunFor(QStringLiteral("carry"))->goals, QStringList { QStringLiteral("b") });
        // No latest run covers three cases: the list is empty, the role was dropped for holding a
        // text, or the document never named it.
        QVERIFY(!document.latestRunFor(QStringLiteral("mid")));
        QVERIFY(!document.latestRunFor(QStringLiteral("offlane")));
        QVERIFY(!document.latestRunFor(QStringLiteral("hard_support")));
    }

    void matchHits()
    {
        const MiniGoalRun run = runOf(R"({"matches":[{"hits":{"a":true,"b":"yes"}},{"hits":{"a":false}}]})");
        QCOMPARE(run.matches[0].hitFor(QStringLiteral("a")), std::optional<bool>(true));
        QCOMPARE(run.matches[1].hitFor(QStringLiteral("a")), std::optional<bool>(false));
        // A hit that is no bool and a goal missing from the match both give no value, so a caller
        // cannot tell them apart.
        QCOMPARE(run.matches[0].hitFor(QStringLiteral("b")), std::nullopt);
        QCOMPARE(run.matches[1].hitFor(QStringLiteral("b")), std::nullopt);
    }

    void outcomes_data()
    {
        QTest::addColumn<QByteArray>("hits");
        QTest::addColumn<int>("runLength");
        QTest::addColumn<int>("hitsToAchieve");
        QTest::addColumn<int>("expectedHits");
        QTest::addColumn<int>("gamesLeft");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<QString>("outcome");

        // Each character one match's hit for the goal: 1 true, 0 false, t the
        // text "true", n null, - the goal absent.
        const auto row = [](const char *name, const char *hits, int length, int needed, int count, int left,
                             bool complete, const char *outcome) {
            QTest::newRow(name) << QByteArray(hits) << length << needed << count << left << complete
                                << QStringLiteral("MiniGoalOutcome.") + QLatin1String(outcome);
        };
        row("no match yet", "", 10, 5, 0, 10, false, "inProgress");
        // The goal is achieved as soon as the hits suffice, although five games are left and the
        // run is not complete.
        row("5 hits in 5 matches", "11111", 10, 5, 5, 5, false, "achieved");
        // Missed before the run ends: 2 hits and 2 games left can reach 4 at most, short of 5.
        row("2 hits after 8 of 10", "11000000", 10, 5, 2, 2, false, "missed");
        // 3 hits and 2 games left can still make exactly 5, so the goal stays open.
        row("3 hits after 8 of 10: every match left must hit", "11100000", 10, 5, 3, 2, false, "inProgress");
        row("texts, nulls and absent goals are no hits", "1ttnn-1000", 10, 3, 2, 0, true, "missed");
        // Twelve matches in a run of 10 leave 0 games, not -2, and the hits in matches 11 and 12
        // still count.
        row("more matches than the run length", "000000000011", 10, 2, 2, 0, true, "achieved");
        row("the whole run played, one short", "1111000000", 10, 5, 4, 0, true, "missed");
        row("a run of one", "0", 1, 1, 0, 0, true, "missed");
    }

    void outcomes()
    {
        QFETCH(QByteArray, hits);
        QFETCH(int, runLength);
        QFETCH(int, hitsToAchieve);
        QFETCH(int, expectedHits);
        QFETCH(int, gamesLeft);
        QFETCH(bool, complete);
        QFETCH(QString, outcome);

        // Created as an array outright, so that the row without matches passes an empty list and
        // not null.
        Json matches = Json::array();
        for (const char c : hits) {
            // Every match carries a hit for another goal, which must not be counted for g. It also
            // keeps the hits object present when g itself is left out.
            Json match = { { "hits", { { "other", true } } } };
            if (c != '-')
                match["hits"]["g"] = c == '1' ? Json(true) : c == '0' ? Json(false) : c == 't' ? Json("true") : Json();
            matches.push_back(match);
        }
        const MiniGoalRun run = MiniGoalRun::fromJson({ { "goals", { "g" } }, { "matches", matches } });
        const MiniGoalRules rules { runLength, hitsToAchieve };
        // Every match counts as played, including those where the goal is unknown or absent.
        QCOMPARE(run.gamesPlayed(), int(hits.size()));
        QCOMPARE(run.hitsFor(QStringLiteral("g")), expectedHits);
        QCOMPARE(run.gamesLeft(rules), gamesLeft);
        QCOMPARE(run.isComplete(rules), complete);
        QCOMPARE(miniGoalOutcomeText(run.outcomeFor(QStringLiteral("g"), rules)), outcome);
    }

    // The caps hold on the bytes: a body one byte past the size is refused
    // however it would parse, and nesting past the depth before any value
    // is built.
    void replyBytes()
    {
        // Trailing spaces do not change what the JSON means, so they bring the body to exactly the
        // cap. One space more is then refused for its size alone.
        QByteArray atCap = R"({"schema_version":1,"roles":{}})";
        atCap.append(QByteArray(kMaxMiniGoalsDocumentBytes - atCap.size(), ' '));
        QVERIFY(readMiniGoalsJson(atCap).is_object());
        QVERIFY_THROWS_EXCEPTION(ModelFormatError, readMiniGoalsJson(atCap + ' '));

        // 512 nested lists are the deepest accepted; the next line goes one deeper and must throw.
        QVERIFY(readMiniGoalsJson(QByteArray(512, '[') + QByteArray(512, ']')).is_array());
        QVERIFY_THROWS_EXCEPTION(ModelFormatError, readMiniGoalsJson(QByteArray(513, '[') + QByteArray(513, ']')));
        // 1e400 does not fit a double and is refused while reading. The 1e300 in the rules rows
        // does fit, so it gets as far as being clamped.
        QVERIFY_THROWS_EXCEPTION(ModelFormatError, readMiniGoalsJson(R"({"rules":{"run_length":1e400}})"));
        QVERIFY_THROWS_EXCEPTION(ModelFormatError, readMiniGoalsJson(R"({"schema_version":1,"roles":{)"));
        // A body of nothing but whitespace is read as null and does not throw, unlike the
        // truncated one above.
        QVERIFY(readMiniGoalsJson(" \r\n").is_null());
    }
};

// Runs the tests with a core application object but no GUI. The moc file is included after it
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestMiniGoalsModels)
#include "tst_mini_goals_models.moc"
