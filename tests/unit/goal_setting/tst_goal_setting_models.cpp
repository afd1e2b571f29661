// The records of the coached session and the goals tab read from outside
// JSON: the coach's match-end body, the session-summary answer, benchmarks,
// meta and areas to focus. Each table row is a body the peer may send.

#include "core/network/static_data/shared_data_models.h"
#include "core/network/static_data/static_data_exception.h"
#include "data/models/areas_to_focus_response.h"
#include "data/models/match_end_model.h"
#include "data/models/model_format_error.h"
#include "data/models/session_analytics_model.h"

#include <QTest>

using namespace quorvalis;

namespace {

// Takes a C string so that a raw literal can be written inline at the call. The parse runs at run
// time, so a typo in such a literal shows up as a parse error when the test runs, not when it is
// built.
Json body(const char *text)
{
    return Json::parse(text);
}

QString reason(const std::optional<QString> &text)
{
    return text.value_or(QStringLiteral("<none>"));
}

// A missing score or rank prints as "-", so it can't be confused with a real 0. For example, score
// 0.7, rank 3 and of 40 give "{0.7 3/40}", while an untouched record gives "{- -/0 insufficient}".
QString metaText(const MetaSummary &meta)
{
    const QString score = meta.score ? QString::number(*meta.score) : QStringLiteral("-");
    const QString rank = meta.rank ? QString::number(*meta.rank) : QStringLiteral("-");
    return QStringLiteral("{%1 %2/%3%4}")
        .arg(
            score, rank, QString::number(meta.of), meta.insufficientData ? QStringLiteral(" insufficient") : QString());
}

// One line per file: each anchor with its meta and candidates, then the
// version block's parts.
QString similarText(const SimilarHeroesFile &file)
{
    QStringList parts;
    for (const SimilarAnchor &anchor : file.anchors) {
        QStringList candidates;
        // The integer id goes in by its own arg call, then the texts go in together in one pass.
        // Chained calls would treat a "%1" inside a hero name or a reason as a place marker.
        for (const SimilarCandidate &candidate : anchor.similar)
            candidates << QStringLiteral("%1 %2 (%3) %4")
                              .arg(candidate.heroId)
                              .arg(candidate.heroDisplay, candidate.reasons.join(u'|'), metaText(candidate.meta));
        parts << QStringLiteral("%1 %2 %3 [%4]")
                     .arg(anchor.heroId)
                     .arg(anchor.heroDisplay, metaText(anchor.meta), candidates.join(QStringLiteral("; ")));
    }
    const SharedDataVersion &version = file.dataVersion;
    // The shares are joined in the order in which the container yields them, and the expected
    // texts spell that order out. A container without a stable key order would make the comparison
    // unreliable.
    QStringList shares;
    if (version.corpus) {
        for (auto share = version.corpus->bracketShares.cbegin(); share != version.corpus->bracketShares.cend();
             ++share)
            shares << QStringLiteral("%1=%2").arg(share.key()).arg(share.value());
    }
    // This part is added even when there are no anchors, so a file with an empty heroes list still
    // gives a text. A corpus that is present but holds no shares prints an empty list after
    // "corpus:", which differs from "none". The time is turned to UTC first so that the result
    // does not depend on the machine's zone.
    parts << QStringLiteral("version %1 %2 %3 %4 patch:%5 corpus:%6 through:%7")
                 .arg(version.etag.value_or(QStringLiteral("-")),
                     version.generatedUtc ? version.generatedUtc->toUTC().toString(Qt::ISODate) : QStringLiteral("-"),
                     version.model.value_or(QStringLiteral("-")), version.vocab.value_or(QStringLiteral("-")),
                     version.patch ? QStringLiteral("yes") : QStringLiteral("no"),
                     version.corpus ? shares.join(u',') : QStringLiteral("none"),
                     version.corpus ? version.corpus->through.value_or(QStringLiteral("-")) : QStringLiteral("-"));
    return parts.join(QStringLiteral(" / "));
}

// "<type error>" when the reader refuses the body.
template<typename Read>
QString outcome(Read read)
{
    // The models under test refuse a body with one of two exception types, and both fold into one
    // marker so that a table can hold it as an expected value. Any other exception passes through
    // and fails the test.
    try {
        return read();
    } catch (const ModelFormatError &) {
        return QStringLiteral("<type error>");
    } catch (const StaticDataFormatError &) {
        return QStringLiteral("<type error>");
    }
}

} // namespace

// Qt Test calls each private slot as a test and pairs a slot with the one of the same name ending
// in _data, running it once per row. The class has no data members, so slots and rows share no
// state and can be added or reordered freely. A row's name is what a failure report shows, so keep
// names distinct within a table.
class TestGoalSettingModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void matchEndChecks_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("malformed");
        // Where the malformed column holds a real reason, this column is left empty, because the
        // test does not compare it for those rows.
        QTest::addColumn<QString>("rejected");
        // The id 0 guards against a plain truth test on the id: zero is a usable number, while
        // null and blank text count as missing.
        QTest::addRow("number id is well formed")
            << QByteArray(R"({"match_id":0,"session_data":{"result":"win"}})") << "<none>"
            << "<none>";
        QTest::addRow("blank id") << QByteArray(R"({"match_id":"   ","session_data":{}})") << "missing match_id"
                                  << "";
        QTest::addRow("null id") << QByteArray(R"({"match_id":null,"session_data":{}})") << "missing match_id"
                                 << "";
        // A body that is no object at all is reported through the same reason as a missing id, so
        // the check has to cope with a list without throwing.
        QTest::addRow("array body") << QByteArray(R"([1,2])") << "missing match_id"
                                    << "";
        QTest::addRow("list session_data")
            << QByteArray(R"({"match_id":"7","session_data":[]})") << "missing session_data"
            << "";
        QTest::addRow("text session_data")
            << QByteArray(R"({"match_id":"7","session_data":"x"})") << "missing session_data"
            << "";
        // The status is decisive: with "recovered_after_restart" the stats are rejected even
        // though a result of "win" is there.
        QTest::addRow("recovered beats a result")
            << QByteArray(R"({"match_id":"7","session_data":{"status":"recovered_after_restart","result":"win"}})")
            << "<none>"
            << "status=recovered_after_restart";
        // Presence matters here, not truth. A Win of false is a lost match with a known result, so
        // it must not be taken for a missing one.
        QTest::addRow("Win false is a result")
            << QByteArray(R"({"match_id":"7","session_data":{"Win":false}})") << "<none>"
            << "<none>";
        // Empty text counts as no value, unlike the number 0 a few rows below, which counts as a
        // result.
        QTest::addRow("empty Win, no result") << QByteArray(R"({"match_id":"7","session_data":{"Win":""}})") << "<none>"
                                              << "no result";
        QTest::addRow("blank result, no Win")
            << QByteArray(R"({"match_id":"7","session_data":{"result":"  "}})") << "<none>"
            << "no result";
        QTest::addRow("Win 0 is present") << QByteArray(R"({"match_id":"7","session_data":{"Win":0}})") << "<none>"
                                          << "<none>";
        QTest::addRow("nothing at all") << QByteArray(R"({"match_id":"7","session_data":{}})") << "<none>"
                                        << "no result";
    }

    void matchEndChecks()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, malformed);
        QFETCH(QString, rejected);
        const Json payload = Json::parse(json.toStdString());
        QCOMPARE(reason(MatchEndModel::malformedReason(payload)), malformed);
        // The stats check is asked only about bodies that passed the first check, the order in
        // which the two are meant to be used here.
        if (malformed == u"<none>")
            QCOMPARE(reason(MatchEndModel::statsRejectionReason(payload)), rejected);
    }

    // Whatever form the outcome arrives in, the model holds exactly "Win" or "Loss" in these rows.
    // Text it does not recognise, such as "Victory" or "1", ends as "Loss".
    void matchEndResult_data()
    {
        QTest::addColumn<QByteArray>("sessionData");
        QTest::addColumn<QString>("result");
        QTest::addRow("Win false") << QByteArray(R"({"Win":false})") << "Loss";
        QTest::addRow("Win true") << QByteArray(R"({"Win":true})") << "Win";
        QTest::addRow("Win text won") << QByteArray(R"({"Win":"won"})") << "Win";
        QTest::addRow("Win text 1") << QByteArray(R"({"Win":"1"})") << "Loss";
        QTest::addRow("WON with spaces") << QByteArray(R"({"result":"  WON "})") << "Win";
        QTest::addRow("Victory") << QByteArray(R"({"result":"Victory"})") << "Loss";
        // Together with the next two rows this fixes when Win is consulted: for an empty or null
        // result, but not for one made of spaces. The two spaces are a value, match no winning
        // word and give "Loss" although Win is true.
        QTest::addRow("spaces do not fall back to Win") << QByteArray(R"({"result":"  ","Win":true})") << "Loss";
        QTest::addRow("empty result falls back") << QByteArray(R"({"result":"","Win":true})") << "Win";
        QTest::addRow("null result falls back") << QByteArray(R"({"result":null,"Win":"win"})") << "Win";
    }

    void matchEndResult()
    {
        QFETCH(QByteArray, sessionData);
        QFETCH(QString, result);
        // The rows carry just the session_data part, and the envelope with a fixed id is built
        // here.
        Json payload = Json::object();
        payload["match_id"] = "1";
        payload["session_data"] = Json::parse(sessionData.toStdString());
        QCOMPARE(MatchEndModel::fromJson(payload).result, result);
    }

    void matchEndMembers()
    {
        // Several members come under two keys, and the first one wins unless it is null. Kills 3.9
        // is cut to 3 and "kill" 9 is ignored, deaths null falls through to "death" 1, and the
        // null duration falls through to game_time.
        const MatchEndModel model = MatchEndModel::fromJson(body(R"({"match_id":7712,"session_data":{
            "hero_id":74,"game_time":1834,"duration_seconds":null,"kills":3.9,"kill":9,"deaths":null,"death":1,
            "assist":12,"kill_participant":66.5,"death_participant":0,"facet_selected":"x","is_radiant":"no",
            "networth":15000,"lasthit":210,"date":42,"role":"Mid"}})"));
        QCOMPARE(model.matchId, QStringLiteral("7712"));
        QCOMPARE(model.heroId, 74);
        QCOMPARE(model.durationSeconds, 1834);
        // 1834 seconds are 30 minutes (1800) and 34 seconds.
        QCOMPARE(model.gameDuration(), QStringLiteral("30:34"));
        QCOMPARE(model.kdaString(), QStringLiteral("3/1/12"));
        // Percentages are rounded for display, so 66.5 shows as 67%, whereas the kill count above
        // is truncated.
        QCOMPARE(model.killParticipantString(), QStringLiteral("67%"));
        QCOMPARE(model.deathParticipantString(), QStringLiteral("0%"));
        // The facet text "x" raises no error; the model ends up with facet 1 and the name
        // "Unknown".
        QCOMPARE(model.heroFacet, 1);
        QCOMPARE(model.facetSelected, QStringLiteral("Unknown"));
        QCOMPARE(model.isRadiant, false);
        QCOMPARE(model.netWorth, 15000);
        QCOMPARE(model.lastHits, 210);
        QCOMPARE(model.date, QStringLiteral("42"));
        // The body has neither a result nor a Win, so the summary line says "Loss".
        QCOMPARE(model.toString(), QStringLiteral("MatchSession(7712: 3/1/12, Loss, Mid, 30:34)"));

        // Text that cannot be read as yes or no leaves isRadiant at its default, true, while "no"
        // above and the number 0 below both read as false.
        const MatchEndModel defaults = MatchEndModel::fromJson(body(R"({"match_id":"9","session_data":{
            "is_radiant":"maybe"}})"));
        QCOMPARE(defaults.role, QStringLiteral("Unknown"));
        QCOMPARE(defaults.isRadiant, true);
        // This body has no match_id and still reads: a missing id is reported by malformedReason,
        // not by fromJson.
        QCOMPARE(MatchEndModel::fromJson(body(R"({"session_data":{"is_radiant":0}})")).isRadiant, false);
    }

    void matchEndDuration_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::addRow("under a minute") << qint64(59) << "00:59";
        // Minutes are not carried into hours: 6005 is 100 * 60 + 5, so the minute part simply
        // grows to three digits.
        QTest::addRow("over 99 minutes") << qint64(6005) << "100:05";
        // The seconds part wraps into 0 to 59: -5 modulo 60 is 55, and no minus sign reaches the
        // text.
        QTest::addRow("negative seconds stay positive") << qint64(-5) << "00:55";
    }

    void matchEndDuration()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        MatchEndModel model;
        model.durationSeconds = seconds;
        QCOMPARE(model.gameDuration(), text);
    }

    // Kinds the coach must not send for a number are refused, never
    // converted; a number beyond any integer is refused too instead of being
    // truncated into undefined behaviour.
    void matchEndTypeErrors_data()
    {
        QTest::addColumn<QByteArray>("sessionData");
        QTest::addRow("kills as digits text") << QByteArray(R"({"kills":"3"})");
        QTest::addRow("hero id as list") << QByteArray(R"({"hero_id":[1]})");
        // The second-choice key is held to the same kinds as the first, so an object under "kill"
        // is refused even though "kills" is absent.
        QTest::addRow("fallback key as object") << QByteArray(R"({"kill":{}})");
        QTest::addRow("participation as text") << QByteArray(R"({"kill_participant":"50"})");
        QTest::addRow("1e300 kills") << QByteArray(R"({"kills":1e300})");
        QTest::addRow("-1e300 duration") << QByteArray(R"({"duration_seconds":-1e300})");
        // 2^63 is one more than the largest qint64, yet that largest value rounds to exactly 2^63
        // when turned into a double. A range check written as "not greater than max" in doubles
        // would let this number through.
        QTest::addRow("2^63 as a real") << QByteArray(R"({"net_worth":9223372036854775808.0})");
        // This value fits an unsigned 64-bit integer but not a signed one. A plain conversion
        // would wrap it round to -1 instead of refusing it.
        QTest::addRow("2^64-1 unsigned") << QByteArray(R"({"xpm":18446744073709551615})");
    }

    void matchEndTypeErrors()
    {
        QFETCH(QByteArray, sessionData);
        Json payload = Json::object();
        payload["match_id"] = "1";
        payload["session_data"] = Json::parse(sessionData.toStdString());
        QVERIFY_THROWS_EXCEPTION(ModelFormatError, MatchEndModel::fromJson(payload));
        // The largest integers still read.
        payload["session_data"] = body(R"({"kills":9223372036854775807,"deaths":-9.2e18})");
        // The counterpart to the refusals: the bounds must not be drawn so tight that the exact
        // maximum fails. The deaths value of -9.2e18 is a real number just inside the lower limit
        // of about -9.22e18, and it must not throw either.
        QCOMPARE(MatchEndModel::fromJson(payload).kills, std::numeric_limits<qint64>::max());
    }

    void sessionAnswer_data()
    {
        QTest::addColumn<QByteArray>("answer");
        // Holds the session id and the summary joined by "|", so a lone "|" means that the answer
        // was accepted and both are empty.
        QTest::addColumn<QString>("expected");
        QTest::addRow("no result") << QByteArray(R"({"status":"complete","task_id":"t"})") << "|";
        // A number in place of the summary is turned into text, and a null id reads as empty;
        // neither refuses the answer.
        QTest::addRow("summary as number, null id")
            << QByteArray(R"({"result":{"llm_summary":42,"session_id":null}})") << "|42";
        QTest::addRow("id and summary") << QByteArray(R"({"result":{"session_id":"s1","llm_summary":"Good"}})")
                                        << "s1|Good";
        QTest::addRow("result as list") << QByteArray(R"({"result":[]})") << "<type error>";
        QTest::addRow("comparison element a number")
            << QByteArray(R"({"result":{"benchmark_comparisons":[1]}})") << "<type error>";
        // Null stands for an absent list here, while a list that holds a wrong element is refused.
        QTest::addRow("comparisons null") << QByteArray(R"({"result":{"benchmark_comparisons":null}})") << "|";
        QTest::addRow("comparison value text")
            << QByteArray(R"({"result":{"benchmark_comparisons":[{"user_avg":"1"}]}})") << "<type error>";
        QTest::addRow("game analysis holds a text")
            << QByteArray(R"({"result":{"game_analysis":["x"]}})") << "<type error>";
        QTest::addRow("game stats text") << QByteArray(R"({"result":{"game_analysis":[{"stats":{"kda":"high"}}]}})")
                                         << "<type error>";
        QTest::addRow("roles played numbers")
            << QByteArray(R"({"result":{"session_overview":{"roles_played":{"carry":2}}}})") << "|";
        // Null is not accepted everywhere: as a count inside roles_played it is a type error,
        // unlike the null list above.
        QTest::addRow("roles played null value")
            << QByteArray(R"({"result":{"session_overview":{"roles_played":{"carry":null}}}})") << "<type error>";
        QTest::addRow("wins as text") << QByteArray(R"({"result":{"session_overview":{"wins":"2"}}})")
                                      << "<type error>";
        QTest::addRow("overview as list") << QByteArray(R"({"result":{"session_overview":[]}})") << "<type error>";
        QTest::addRow("averages text") << QByteArray(R"({"result":{"session_averages":{"xpm":"5"}}})")
                                       << "<type error>";
        // A list in place of this object is passed over, while session_overview as a list is
        // refused. Once it is an object, its entries are checked strictly, as the next two rows
        // show.
        QTest::addRow("hero utilization list ignored") << QByteArray(R"({"result":{"hero_utilization":[]}})") << "|";
        QTest::addRow("hero utilization value number")
            << QByteArray(R"({"result":{"hero_utilization":{"Axe":3}}})") << "<type error>";
        QTest::addRow("hero utilization avg text")
            << QByteArray(R"({"result":{"hero_utilization":{"Axe":{"avg_performance":{"kda":"x"}}}}})")
            << "<type error>";
        // These members accept any JSON kind, so a list, an object and a number in them must not
        // refuse the answer.
        QTest::addRow("any-typed members pass") << QByteArray(
            R"({"result":{"steam_id":[1],"analysis_timestamp":{},"session_overview":{"primary_role":5}}})")
                                                << "|";
        QTest::addRow("answer a list") << QByteArray(R"([])") << "<type error>";
    }

    void sessionAnswer()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, expected);
        // Parsing happens outside outcome, so a syntax slip in a row cannot pass for an expected
        // "<type error>".
        const Json json = Json::parse(answer.toStdString());
        QCOMPARE(outcome([&json] {
            const SessionAnalyticsModel model = SessionAnalyticsModel::fromJson(json);
            return model.result.sessionId + u'|' + model.result.summary;
        }),
            expected);
    }

    void benchmark()
    {
        // An empty object is a valid body and must equal a default-built record, with every number
        // at zero.
        const BenchmarGCSModel empty = BenchmarGCSModel::fromJson(Json::object());
        QCOMPARE(empty, BenchmarGCSModel {});
        QCOMPARE(empty.kda, 0.0);
        // Null and unknown members are tolerated in a body, while text in place of a number, or a
        // list as the body, is refused further down.
        const BenchmarGCSModel model = BenchmarGCSModel::fromJson(body(R"({"net_worth":2650,"xp_per_min":null,
            "stuns":1.5,"unknown":"x"})"));
        QCOMPARE(model.netWorth, 2650.0);
        QCOMPARE(model.stuns, 1.5);
        // Lookup by name goes by the JSON key, not the C++ member name. An unknown name gives no
        // value instead of 0, so a caller can tell it from a real zero.
        QCOMPARE(model.value(QStringLiteral("net_worth")), 2650.0);
        QCOMPARE(model.value(QStringLiteral("netWorth")), std::nullopt);
        QCOMPARE(model.toString(), QStringLiteral("BenchmarkModel(netWorth: 2650.0, kda: 0.0, xpm: 0.0, gpm: 0.0)"));
        QVERIFY_THROWS_EXCEPTION(StaticDataFormatError, BenchmarGCSModel::fromJson(body(R"({"kda":"1.2"})")));
        QVERIFY_THROWS_EXCEPTION(StaticDataFormatError, BenchmarGCSModel::fromJson(body(R"([])")));
    }

    void metaModel()
    {
        const MetaDataModel empty = MetaDataModel::fromJson(Json::object());
        QVERIFY(empty.game.isEmpty());
        QVERIFY(!empty.updatedAt);
        QVERIFY(empty.metaHeroes.isEmpty());
        QVERIFY(empty.coachingData.drevan.heroesToAvoid.isEmpty());
        QVERIFY(!empty.dataAvailable);
        // Written without a time, read back without one.
        QVERIFY(!empty.toJson().contains("updated_at"));
        // Writing and reading back must give an equal record. With no time set, the key has to be
        // left out, since an empty one would not mean the same.
        QCOMPARE(MetaDataModel::fromJson(empty.toJson()), empty);

        const MetaDataModel full = MetaDataModel::fromJson(body(R"({"game":"dota2","version":"7.37",
            "updated_at":"2026-01-10T00:00:00Z","selected_role":"1","meta_heroes":{"mid":["11"],"carry":["1","74"]},
            "coaching_data":{"drevan":{"low_rank_alternates":[8,"x"],"heroes_to_avoid":null}},"data_available":"yes"})"));
        QCOMPARE(full.heroesFor(QStringLiteral("carry")), QStringList({ "1", "74" }));
        QCOMPARE(full.heroesFor(QStringLiteral("offlane")), QStringList());
        // The roles keep the order of the body. Sorted by key, "carry" would come before "mid" and
        // this comparison would fail.
        QCOMPARE(full.metaHeroes.first().first, QStringLiteral("mid"));
        // Numbers in the alternates list become text, but in meta_heroes a number among the ids is
        // refused, as the loop below checks.
        QCOMPARE(full.coachingData.drevan.lowRankAlternates, QStringList({ "8", "x" }));
        QVERIFY(full.dataAvailable);
        QVERIFY(full.updatedAt);
        QCOMPARE(MetaDataModel::fromJson(full.toJson()), full);
        // A time that is text but no date costs just the time: the rest of the body is still read
        // and updatedAt stays unset. A time of another kind, like the 17 in the loop below,
        // refuses the whole body.
        QVERIFY(MetaDataModel::fromJson(body(R"({"updated_at":"not a date","data_available":1})")).dataAvailable);
        QVERIFY(!MetaDataModel::fromJson(body(R"({"updated_at":"not a date"})")).updatedAt);

        // The body itself is handed to QVERIFY2 as the message, so a failure names the entry of
        // the list that was not refused.
        for (const char *bad : { R"({"game":5})", R"({"meta_heroes":[]})", R"({"meta_heroes":{"carry":[1]}})",
                 R"({"meta_heroes":{"carry":"1"}})", R"({"coaching_data":[]})", R"({"coaching_data":{"drevan":1}})",
                 R"({"coaching_data":{"drevan":{"heroes_to_avoid":"x"}}})", R"({"updated_at":17})" })
            QVERIFY2(outcome([bad] { return MetaDataModel::fromJson(body(bad)).game; }) == u"<type error>", bad);
    }

    void areasToFocus()
    {
        const AreasToFocusResponse response = AreasToFocusResponse::fromJson(body(R"({"goals":{
            "carry":{"focus_areas":["farm",3],"games_analyzed":"12","personalized":1},"mid":7},
            "steam_id":"765","success":"true"})"));
        // The role "mid" is dropped because its value is a number, not an object, and the rest of
        // the answer survives. A failed comparison also leaves the function here, before goalsFor
        // is dereferenced for "carry" below.
        QCOMPARE(response.roles(), QStringList { QStringLiteral("carry") });
        QCOMPARE(response.goalsFor(QStringLiteral("carry"))->focusAreas, QStringList({ "farm", "3" }));
        QCOMPARE(response.goalsFor(QStringLiteral("carry"))->gamesAnalyzed, 12);
        QVERIFY(response.goalsFor(QStringLiteral("carry"))->personalized);
        QVERIFY(response.success);
        QCOMPARE(AreasToFocusResponse::fromJson(response.toJson()), response);
        // Count text that holds digits is converted, as "12" was above; text without a number
        // falls back to 0 and raises nothing.
        const RoleGoals defaults = RoleGoals::fromJson(body(R"({"games_analyzed":"many"})"));
        QCOMPARE(defaults.gamesAnalyzed, 0);
        QVERIFY(!defaults.personalized);
        // The tolerance has limits: a steam_id given as a number is refused, not turned into text,
        // and so are goals and focus_areas of the wrong kind.
        for (const char *bad :
            { R"({"goals":[]})", R"({"steam_id":765})", R"({"goals":{"carry":{"focus_areas":"x"}}})" })
            QVERIFY2(
                outcome([bad] { return AreasToFocusResponse::fromJson(body(bad)).steamId; }) == u"<type error>", bad);
    }

    // Each row: a similar-heroes file and what it reads as, anchors in hero
    // id order. Only the two top-level checks fail a file.
    void similarHeroes_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char *name, const char *file, const char *expected) {
            QTest::newRow(name) << QByteArray(file) << QString::fromUtf8(expected);
        };
        // The version part when no member of the block could be read. It is also the complete
        // expected text for a file without anchors, as there is nothing to join it to.
        const char *noVersion = "version - - - - patch:no corpus:none through:-";
        row("empty heroes", R"({"heroes":[]})", noVersion);
        // Two anchors with one hero id leave a single entry, taken from the later one: "B"
        // replaces "A".
        row("later anchor of a hero wins",
            R"({"heroes":[{"hero_id":7,"hero_display":"A"},{"hero_id":7,"hero_display":"B"}]})",
            "7 B {- -/0 insufficient} [] / version - - - - patch:no corpus:none through:-");
        // An id must come out as a positive whole number. The text "12" qualifies; 0, -3, "x", a
        // missing id and entries that are no objects are skipped without failing the file. The two
        // spaces after 12 in the expected text surround an empty display name.
        row("id as text, unusable ids skipped",
            R"({"heroes":[{"hero_id":"12"},{"hero_id":0},{"hero_id":-3},{"hero_id":"x"},{"hero_display":"no id"},5,"x"]})",
            "12  {- -/0 insufficient} [] / version - - - - patch:no corpus:none through:-");
        row("reasons trimmed, blanks and non-texts dropped",
            R"({"heroes":[{"hero_id":1,"similar":[{"hero_id":2,"reasons":[" ",5,"  same lane  ",null]},{"hero_id":0},3]}]})",
            "1  {- -/0 insufficient} [2  (same lane) {- -/0 insufficient}] / version - - - - patch:no corpus:none "
            "through:-");
        row("similar not a list", R"({"heroes":[{"hero_id":1,"similar":{"hero_id":2}}]})",
            "1  {- -/0 insufficient} [] / version - - - - patch:no corpus:none through:-");
        // Number texts are converted and rank 3.9 is cut to 3. Without a flag, a score makes the
        // meta sufficient. Hero 2 has no score but says false outright, so the flag wins; hero 3
        // has no readable meta and stays insufficient.
        row("meta with a score is sufficient",
            R"({"heroes":[{"hero_id":1,"meta":{"score":"0.7","rank":3.9,"of":"40"},"similar":[{"hero_id":2,"meta":{"insufficient_data":false}},{"hero_id":3,"meta":"x"}]}]})",
            "1  {0.7 3/40} [2  () {- -/0}; 3  () {- -/0 insufficient}] / version - - - - patch:no corpus:none "
            "through:-");
        row("meta flag unreadable falls back",
            R"({"heroes":[{"hero_id":1,"meta":{"score":1,"insufficient_data":"maybe"}}]})",
            "1  {1 -/0} [] / version - - - - patch:no corpus:none through:-");
        // Names are trimmed and lowercased, so "Divine " and "DIVINE" meet under one key and the
        // later 0.25 replaces 0.4. Shares must lie within 0 to 1, both 1.2 and -0.1 drop out, and
        // 1 itself is kept. The text "0.5" converts, while a boolean, other text and a blank name
        // are dropped.
        row("bracket shares filtered",
            R"({"heroes":[],"data_version":{"corpus":{"bracket_shares":{"Divine ":0.4,"legend":1.2,"herald":-0.1,"crusader":true,"archon":"0.5","guardian":"x","  ":0.1,"DIVINE":0.25,"ancient":1},"through":"2026-01-10"}}})",
            "version - - - - patch:no corpus:ancient=1,archon=0.5,divine=0.25 through:2026-01-10");
        // Each part of the block stands alone: an empty model reads as absent and a corpus that is
        // a list reads as none, while the parts beside them are kept.
        row("version block parts",
            R"({"heroes":[],"data_version":{"etag":"e1","generated_utc":"2026-01-10T08:00:00Z","model":"","vocab":"v3","patch":{"patch":"7.38"},"corpus":[]}})",
            "version e1 2026-01-10T08:00:00Z - v3 patch:yes corpus:none through:-");
        row("version time unparseable", R"({"heroes":[],"data_version":{"generated_utc":20260110,"patch":"7.38"}})",
            noVersion);
        row("version block as text", R"({"heroes":[],"data_version":"2026.01"})", noVersion);
        // From here on the expected text is the message of the exception, so rewording those
        // messages means changing these rows too.
        row("not an object", R"([{"heroes":[]}])", "similar is not an object");
        row("heroes missing", R"({"schema":"similar_heroes_v1"})", "similar has no heroes list");
        row("heroes not a list", R"({"heroes":{"1":{}}})", "similar has no heroes list");
    }

    void similarHeroes()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, expected);
        QString read;
        // A refusal puts its message into the same string as a successful reading, so one
        // comparison covers both and a row can't pass by throwing when it should read.
        try {
            read = similarText(SimilarHeroesFile::fromJson(Json::parse(file.constData())));
        } catch (const StaticDataFormatError &error) {
            read = error.message();
        }
        QCOMPARE(read, expected);
    }

    void similarHeroesTopLevel()
    {
        const SimilarHeroesFile file = SimilarHeroesFile::fromJson(body(
            R"({"contract_version":"1","schema":"similar_heroes_v1","role_name":"carry","role":"x","top_n":5,"heroes":[]})"));
        // The version arrives as text and is stored as a number.
        QCOMPARE(file.contractVersion, 1);
        QCOMPARE(file.schema, QStringLiteral("similar_heroes_v1"));
        QCOMPARE(file.roleName, QStringLiteral("carry"));
        // Header members of the wrong kind fall back to empty and do not fail the file. The heroes
        // list has to stay in this body, because leaving it out is refused.
        const SimilarHeroesFile blank = SimilarHeroesFile::fromJson(body(R"({"schema":7,"role_name":"","heroes":[]})"));
        QCOMPARE(blank.contractVersion, 0);
        QVERIFY(blank.schema.isEmpty() && blank.roleName.isEmpty());
    }
};

// Supplies main with a core application and no GUI, so the tests need no display. The .moc include
// after it is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestGoalSettingModels)
#include "tst_goal_setting_models.moc"
