// The profile and the match history page read from the statistics service's
// bytes: each table row is a document the service may send and what the
// written form then holds, so reading and writing are checked together.

#include "data/models/game_analysis/game_analysis_models.h"
#include "data/models/model_format_error.h"
#include "data/models/player_stats/player_stats_reader.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QThread>
#include <QThreadPool>

using namespace quorvalis;

namespace {

QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(QUORVALIS_PLAYER_DOCUMENTS_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing generated document %s", qPrintable(name));
    return file.readAll();
}

// The value at `pointer` in a written form, compact, or "<absent>".
QByteArray at(const Json &written, const QByteArray &pointer)
{
    const Json::json_pointer place(pointer.toStdString());
    return written.contains(place) ? toCompactJson(written.at(place)) : QByteArray("<absent>");
}

QByteArray expectedText(const QByteArray &expected)
{
    return expected == "<absent>" ? expected : toCompactJson(*parseJson(expected));
}

enum class Refusal { format, type };

template<typename Result>
void checkRefusal(const Result &result, Refusal refusal)
{
    QVERIFY(!result.ok());
    if (refusal == Refusal::type) {
        QVERIFY(!result.formatError);
        QVERIFY(!result.typeError.isEmpty());
    } else {
        QVERIFY2(result.formatError, qPrintable(result.typeError));
        QCOMPARE(result.formatError->type, HttpUnderlyingError::Type::format);
        QVERIFY(result.formatError->message.startsWith(u"FormatException: "));
    }
}

// Bytes that are no document, whichever reader gets them.
void formatRows()
{
    const auto format = [](const char *name, QByteArray bytes) { QTest::newRow(name) << bytes << Refusal::format; };
    format("no bytes", QByteArray());
    format("null body", "null");
    format("not an object", "[{}]");
    format("1e400", R"({"rank_info":1e400,"pagination":{"total":1e400}})");
    format("leading zero", R"({"rank_info":0883596600,"pagination":{"total":0883596600}})");
    format("leading zero beyond 64 bits",
        R"({"rank_info":018446744073709551616,"pagination":{"total":-018446744073709551616}})");
    format("text after the document", R"({"player_name":"x"} y)");
    format("invalid UTF-8", "{\"player_name\":\"\xff\"}");
    format("bad atom in an unread member", R"({"unknown":{"a":[tru]}})");
    format("bad atom in a raw object", R"({"stat_classification":{"window":nul}})");
    format("truncated", R"({"stat_classification":{"window":50,)");
    format("513 deep", "{\"x\":" + QByteArray(512, '[') + QByteArray(512, ']') + "}");
    format("600 deep", "{\"stat_classification\":{\"a\":" + QByteArray(600, '[') + QByteArray(600, ']') + "}}");
    // 40 MB of valid JSON: over the transport's cap, so never parsed.
    format("40 MB", "{\"player_name\":\"" + QByteArray(40 * 1024 * 1024, 'x') + "\"}");
    const QDir generated(QStringLiteral(QUORVALIS_PLAYER_DOCUMENTS_DIR));
    for (const QString &name : generated.entryList({ QStringLiteral("hostile_*.json") }, QDir::Files, QDir::Name))
        QTest::newRow(qPrintable(name)) << fixture(name) << Refusal::format;
}

} // namespace

Q_DECLARE_METATYPE(Refusal)

class TestPlayerDataModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void profileReadAndWrite_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QByteArray>("pointer");
        QTest::addColumn<QByteArray>("expected");
        const auto row = [](const char *name, const char *document, const char *pointer, const char *expected) {
            QTest::newRow(name) << QByteArray(document) << QByteArray(pointer) << QByteArray(expected);
        };
        row("empty texts and numbers", "{}", "/player_name", R"("")");
        row("empty rank", "{}", "/rank_info", "0");
        row("empty steam id", "{}", "/player_steam_id", "null");
        row("empty insights", "{}", "/ai_insights", R"({"performance_summary":""})");
        row("empty factions", "{}", "/faction_winrates",
            R"({"radiant":{"games":0,"win_rate_percentage":0.0,"wins":0},"dire":{"games":0,"win_rate_percentage":0.0,"wins":0}})");
        row("empty metrics", "{}", "/quorvalis_metrics",
            R"({"avg_quorvalis_score":0.0,"last_quorvalis_score":0.0,"quorvalis_improvement_percentage":0,"hidden":false})");
        row("empty overview", "{}", "/overview_summary",
            R"({"avg_game_duration_formatted":"","current_streak":"","last_match_date":0,"total_losses":0,"total_matches_analyzed":0,"total_wins":0,"win_rate_percentage":0.0})");
        row("empty roles", "{}", "/role_distribution", "{}");
        row("empty lists", "{}", "/match_trends", "[]");
        row("no raw classification", "{}", "/stat_classification", "<absent>");
        row("no raw insights", "{}", "/ai_insights_raw", "<absent>");
        row("rank as text", R"({"rank_info":"5"})", "/rank_info", "5");
        row("rank as real", R"({"rank_info":5.9})", "/rank_info", "5");
        row("rank as a word", R"({"rank_info":"gold"})", "/rank_info", "0");
        row("rank beyond 64 bits", R"({"rank_info":18446744073709551616})", "/rank_info", "0");
        row("decimal written as a real", R"({"quorvalis_metrics":{"avg_quorvalis_score":7,"hidden":"Yes"}})",
            "/quorvalis_metrics",
            R"({"avg_quorvalis_score":7.0,"last_quorvalis_score":0.0,"quorvalis_improvement_percentage":0,"hidden":true})");
        row("improvement as received", R"({"quorvalis_metrics":{"quorvalis_improvement_percentage":-12.345}})",
            "/quorvalis_metrics/quorvalis_improvement_percentage", "-12.345");
        row("improvement keeps 50.0", R"({"quorvalis_metrics":{"quorvalis_improvement_percentage":50.0}})",
            "/quorvalis_metrics/quorvalis_improvement_percentage", "50.0");
        row("17-digit steam id exact", R"({"player_steam_id":76561198012345678})", "/player_steam_id",
            "76561198012345678");
        row("steam id as text", R"({"player_steam_id":"76561198012345678"})", "/player_steam_id",
            R"("76561198012345678")");
        row("role win rate n/a left out", R"({"role_distribution":{"carry":{"games":"3","win_rate":"n/a"}}})",
            "/role_distribution/Carry", R"({"games":3,"heroes":[],"percentage":0.0})");
        row("role win rate kept", R"({"role_distribution":{"mid":{"win_rate":"55.5"}}})",
            "/role_distribution/Mid/win_rate", "55.5");
        row("soft support in capitals with underscore", R"({"role_distribution":{"SOFT_Support":{"games":4}}})",
            "/role_distribution/Soft Support/games", "4");
        row("hard support with a blank", R"({"role_distribution":{"hard support":{"games":2}}})",
            "/role_distribution/Hard Support/games", "2");
        row("role not an object", R"({"role_distribution":{"offlane":5,"Mid":[]}})", "/role_distribution", "{}");
        row("later spelling wins", R"({"role_distribution":{"Carry":{"games":1},"carry":{"games":2}}})",
            "/role_distribution/Carry/games", "2");
        row("unknown role ignored", R"({"role_distribution":{"support":{"games":1}}})", "/role_distribution", "{}");
        row("role hero", R"({"role_distribution":{"Carry":{"heroes":[{"hero_id":"8","avg_kills":"7.5"}]}}})",
            "/role_distribution/Carry/heroes/0",
            R"({"avg_assists":0.0,"avg_deaths":0.0,"avg_denies":0.0,"avg_gpm":0.0,"avg_hero_damage":0.0,"avg_kills":7.5,"avg_last_hits":0.0,"avg_net_worth":0.0,"avg_tower_damage":0.0,"avg_xpm":0.0,"win_rate":0.0,"games_played":0,"hero_id":8})");
        row("most played short keys and roles",
            R"({"most_played_heroes":[{"avg_k":3,"roles":["carry","mid"],"kda":"3/1/4"}]})", "/most_played_heroes/0",
            R"({"attack_type":"","roles":["carry","mid"],"avg_k":3.0,"avg_d":0.0,"avg_a":0.0,"avg_denies":0.0,"avg_gpm":0.0,"avg_hero_damage":0.0,"avg_last_hits":0.0,"avg_net_worth":0.0,"avg_tower_damage":0.0,"avg_xpm":0.0,"avg_quorvalis_score":0.0,"games_played":0,"hero":"","hero_id":0,"kda":"3/1/4","win_rate":0.0})");
        row("trend as received",
            R"({"match_trends":[{"match_id":123,"gpm":50.0,"xpm":600,"quorvalis_score":null,"result":1,"start_time":1767225600}]})",
            "/match_trends/0",
            R"({"gpm":50.0,"hero_id":null,"match_id":"123","quorvalis_score":null,"result":"1","start_time":1767225600,"xpm":600,"coached":false})");
        row("trend beyond 64 bits as a real", R"({"match_trends":[{"gpm":18446744073709551616}]})",
            "/match_trends/0/gpm", "1.8446744073709552e+19");
        row("coached TRUE", R"({"match_trends":[{"coached":"TRUE"}]})", "/match_trends/0/coached", "true");
        row("coached 1", R"({"match_trends":[{"coached":1}]})", "/match_trends/0/coached", "true");
        row("coached yes", R"({"match_trends":[{"coached":"yes"}]})", "/match_trends/0/coached", "false");
        row("coached padded", R"({"match_trends":[{"coached":" true"}]})", "/match_trends/0/coached", "false");
        row("insights roles", R"({"ai_insights":{"performance_summary":"ok","mid":{"strengths":["farm"]}}})",
            "/ai_insights", R"({"performance_summary":"ok","mid":{"strengths":["farm"],"areas_to_improve":[]}})");
        row("insights raw from the structured key",
            R"({"ai_insights":{"insights_v2":{"carry":{}},"performance_summary":"ok"}})", "/ai_insights_raw",
            R"({"insights_v2":{"carry":{}},"performance_summary":"ok"})");
        row("insights raw key preferred", R"({"ai_insights_raw":{"v":2},"ai_insights":{"v":1}})", "/ai_insights_raw",
            R"({"v":2})");
        row("unknown members ignored", R"({"extra":{"deep":[1,2,{"x":null}]},"player_name":"P"})", "/player_name",
            R"("P")");
        row("repeated member, the last wins", R"({"player_name":"A","player_name":"B"})", "/player_name", R"("B")");
    }

    void profileReadAndWrite()
    {
        QFETCH(QByteArray, document);
        QFETCH(QByteArray, pointer);
        QFETCH(QByteArray, expected);
        const PlayerStatsDecodeResult result = decodePlayerStats(document);
        QVERIFY2(result.ok(), qPrintable(result.typeError));
        QCOMPARE(at(result.document->toJson(), pointer), expectedText(expected));
        // The tree reader gives the same record as the byte reader.
        const Json parsed = *parseJson(document);
        QCOMPARE(toCompactJson(PlayerStatsResponseModel::fromJson(parsed).toJson()),
            toCompactJson(result.document->toJson()));
    }

    void profileRefusals_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Refusal>("refusal");
        const auto type
            = [](const char *name, const char *bytes) { QTest::newRow(name) << QByteArray(bytes) << Refusal::type; };
        type("name a number", R"({"player_name":42})");
        type("photo a list", R"({"player_photo":[]})");
        type("insights a text", R"({"ai_insights":"x"})");
        type("insights summary a number", R"({"ai_insights":{"performance_summary":5}})");
        type("role strengths a text", R"({"ai_insights":{"carry":{"strengths":"x"}}})");
        type("strength not a text", R"({"ai_insights":{"carry":{"strengths":[1]}}})");
        type("raw insights a text", R"({"ai_insights_raw":"x"})");
        type("classification a list", R"({"stat_classification":[]})");
        type("trends an object", R"({"match_trends":{}})");
        type("trend not an object", R"({"match_trends":[1]})");
        type("hero roles not texts", R"({"most_played_heroes":[{"roles":[1]}]})");
        type("overview a list", R"({"overview_summary":[]})");
        type("overview streak a number", R"({"overview_summary":{"current_streak":3}})");
        type("faction side a text", R"({"faction_winrates":{"radiant":"x"}})");
        type("role heroes not objects", R"({"role_distribution":{"carry":{"heroes":[1]}}})");
        type("roles a list", R"({"role_distribution":[]})");
        formatRows();
    }

    void profileRefusals()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Refusal, refusal);
        checkRefusal(decodePlayerStats(bytes), refusal);
        if (refusal == Refusal::type)
            QVERIFY_THROWS_EXCEPTION(ModelFormatError, PlayerStatsResponseModel::fromJsonString(bytes));
    }

    // The deepest document the cap lets through still reads, in a member
    // that is only checked, in a read one and in a raw object.
    void depthCapIsInclusive()
    {
        const QByteArray unread
            = "{\"x\":" + QByteArray(kMaxJsonDepth - 1, '[') + QByteArray(kMaxJsonDepth - 1, ']') + "}";
        QVERIFY(decodePlayerStats(unread).ok());
        QVERIFY(decodeGameAnalysisPage(unread).ok());
        const QByteArray read
            = "{\"player_steam_id\":" + QByteArray(kMaxJsonDepth - 1, '[') + QByteArray(kMaxJsonDepth - 1, ']') + "}";
        QVERIFY(decodePlayerStats(read).ok());
        const QByteArray raw = "{\"stat_classification\":{\"a\":" + QByteArray(kMaxJsonDepth - 2, '[')
            + QByteArray(kMaxJsonDepth - 2, ']') + "}}";
        const PlayerStatsDecodeResult result = decodePlayerStats(raw);
        QVERIFY(result.ok());
        QCOMPARE(result.document->statClassification->text.size(), size_t(raw.size() - 24));
    }

    // The raw objects come back byte for byte: key order, blanks, 50.0 and
    // escapes as the service wrote them.
    void rawObjectsWrittenVerbatim()
    {
        const QByteArray classification = R"({ "window" : 50.0, "b":1, "a" : {"x":"\u00e9\n"} ,"b":2 })";
        const QByteArray insights = R"({"insights_v2":{"carry":{"strengths":[{"headline":"h"}]}}, "z":1e2})";
        const QByteArray document = "{\"stat_classification\" :  " + classification + " \n,\"ai_insights\":" + insights
            + ",\"player_name\":\"P\"}";
        const PlayerStatsDecodeResult result = decodePlayerStats(document);
        QVERIFY(result.ok());
        QCOMPARE(QByteArray::fromStdString(result.document->statClassification->text), classification);
        QCOMPARE(QByteArray::fromStdString(result.document->aiInsightsRaw->text), insights);
        const QByteArray written = result.document->toJsonString();
        QVERIFY(
            written.endsWith(",\"stat_classification\":" + classification + ",\"ai_insights_raw\":" + insights + "}"));
        const PlayerStatsDecodeResult again = decodePlayerStats(written);
        QVERIFY(again.ok());
        QCOMPARE(again.document->toJsonString(), written);
        QCOMPARE(again.document->playerName, QStringLiteral("P"));
    }

    // Reading the written form gives back every field, with one difference:
    // a profile without insights comes back with the written structured
    // insights as its raw insights.
    void profileRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<bool>("hadInsights");
        QTest::newRow("no insights") << QByteArray(R"({"player_name":"P","rank_info":7})") << false;
        QTest::newRow("complete") << fixture(QStringLiteral("profile_complete.json")) << true;
        QTest::newRow("3 MB") << fixture(QStringLiteral("profile_realistic_3mb.json")) << true;
    }

    void profileRoundTrip()
    {
        QFETCH(QByteArray, document);
        QFETCH(bool, hadInsights);
        const PlayerStatsDecodeResult first = decodePlayerStats(document);
        QVERIFY2(first.ok(), qPrintable(first.typeError));
        QCOMPARE(first.document->aiInsightsRaw != nullptr, hadInsights);
        const QByteArray written = first.document->toJsonString();
        const PlayerStatsDecodeResult second = decodePlayerStats(written);
        QVERIFY2(second.ok(), qPrintable(second.typeError));
        // From the second reading on, the written form is stable.
        const QByteArray rewritten = second.document->toJsonString();
        QCOMPARE(decodePlayerStats(rewritten).document->toJsonString(), rewritten);
        if (hadInsights)
            QCOMPARE(rewritten, written);
        Json before = first.document->toJson();
        const Json after = second.document->toJson();
        if (!hadInsights) {
            QVERIFY(!before.contains("ai_insights_raw"));
            QCOMPARE(toCompactJson(after.at("ai_insights_raw")), QByteArray(R"({"performance_summary":""})"));
            before["ai_insights_raw"] = after.at("ai_insights_raw");
        }
        QCOMPARE(toCompactJson(after), toCompactJson(before));
    }

    void generatedProfileHoldsItsParts()
    {
        const PlayerStatsDecodeResult result = decodePlayerStats(fixture(QStringLiteral("profile_complete.json")));
        QVERIFY(result.ok());
        const PlayerStatsResponseModel &profile = *result.document;
        QCOMPARE(profile.playerSteamId.get<qint64>(), 76561198012345678);
        QCOMPARE(profile.matchTrends->size(), size_t(50));
        QCOMPARE(profile.mostPlayedHeroes->size(), size_t(7));
        // "Carry", then "carry" later in the document.
        QVERIFY(profile.roleDistribution->carry && profile.roleDistribution->softSupport
            && profile.roleDistribution->offlane && profile.roleDistribution->hardSupport);
        QVERIFY(profile.statClassification->parse()->contains("carry"));
        QVERIFY(profile.aiInsightsRaw->parse()->contains("insights_v2"));
        QVERIFY(profile.aiInsights->carry && !profile.aiInsights->carry->strengths.isEmpty());
        QCOMPARE(profile.quorvalisMetrics->quorvalisImprovementPercentage.get<double>(), -12.345);
    }

    void copyWithKeepsTheNestedObjects()
    {
        const PlayerStatsDecodeResult result = decodePlayerStats(fixture(QStringLiteral("profile_complete.json")));
        QVERIFY(result.ok());
        const PlayerStatsResponseModel &profile = *result.document;
        auto trends = std::make_shared<const MatchTrendList>(MatchTrendList(1));
        const PlayerStatsResponseModel copy = profile.copyWith(trends);
        QCOMPARE(copy.matchTrends, trends);
        QCOMPARE(copy.statClassification, profile.statClassification);
        QCOMPARE(copy.aiInsightsRaw, profile.aiInsightsRaw);
        QCOMPARE(copy.roleDistribution, profile.roleDistribution);
        QCOMPARE(copy.aiInsights, profile.aiInsights);
        QCOMPARE(copy.mostPlayedHeroes, profile.mostPlayedHeroes);
        QCOMPARE(copy.overviewSummary, profile.overviewSummary);
        QCOMPARE(profile.copyWith(nullptr).matchTrends, profile.matchTrends);
    }

    void roleAverageWinRate()
    {
        const PlayerStatsDecodeResult result = decodePlayerStats(
            R"({"role_distribution":{"mid":{"heroes":[{"win_rate":40},{"win_rate":"61"}]},"carry":{}}})");
        QVERIFY(result.ok());
        QCOMPARE(result.document->roleDistribution->mid->averageWinRate(), 50.5);
        QCOMPARE(result.document->roleDistribution->carry->averageWinRate(), 0.0);
        QVERIFY(!result.document->roleDistribution->carry->winRate);
    }

    void matchReadAndWrite_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QByteArray>("pointer");
        QTest::addColumn<QByteArray>("expected");
        const auto row = [](const char *name, const char *document, const char *pointer, const char *expected) {
            QTest::newRow(name) << QByteArray(document) << QByteArray(pointer) << QByteArray(expected);
        };
        row("empty page", "{}", "",
            R"({"matches":[],"pagination":{"has_more":false,"limit":20,"offset":0,"total":0},"recent_20":{"wins":0,"losses":0,"win_rate":0.0,"quorvalis_score_trend":[]},"stats":{"avg_gpm":0,"avg_xpm":0,"avg_kda":"0/0/0","games_with_quorvalis":0,"most_played_hero":{"hero_id":0,"hero_name":"","matches":0},"most_played_role":"","overall_score":0.0,"total_games":0,"win_rate":0.0},"steam_id":"","state":"","data_status":{"matches_analyzed":0,"matches_failed":0,"matches_pending":0,"total_matches":0}})");
        row("empty match", R"({"matches":[{}]})", "/matches/0",
            R"({"match_id":"","hero_id":0,"hero_name":"","role":"","facet":null,"result":"","duration":"","kills":0,"deaths":0,"assists":0,"kda":"","gpm":0,"xpm":0,"net_worth":0,"quorvalis_score":0.0,"start_time":0,"coached":false,"is_radiant":false,"status":"","failure_reason":null})");
        row("match id a number", R"({"matches":[{"match_id":123,"hero_name":7,"facet":5}]})", "/matches/0/match_id",
            R"("123")");
        row("text form of any value", R"({"matches":[{"hero_name":7,"facet":true,"duration":12.5}]})",
            "/matches/0/facet", R"("true")");
        const auto kills = [&row](const char *name, const char *value, const char *expected) {
            row(name, (QByteArray(R"({"matches":[{"kills":)") + value + "}]}").constData(), "/matches/0/kills",
                expected);
        };
        kills("kills text", R"("7")", "7");
        kills("kills padded text", R"(" 7 ")", "7");
        kills("kills word", R"("seven")", "0");
        kills("kills decimal text", R"("7.5")", "0");
        kills("kills real truncated", "7.9", "7");
        kills("kills negative real truncated", "-7.9", "-7");
        kills("kills largest integer", "9223372036854775807", "9223372036854775807");
        kills("kills 2^63", "9223372036854775808", "0");
        kills("kills 2^64", "18446744073709551616", "0");
        kills("kills 1e19", "1e19", "0");
        kills("kills -1e300", "-1e300", "0");
        kills("kills a flag", "true", "0");
        kills("kills a list", "[7]", "0");
        const auto score = [&row](const char *name, const char *value, const char *expected) {
            row(name, (QByteArray(R"({"matches":[{"quorvalis_score":)") + value + "}]}").constData(),
                "/matches/0/quorvalis_score", expected);
        };
        score("score integer", "7", "7.0");
        score("score text", R"("6.5")", "6.5");
        score("score word", R"("high")", "0.0");
        score("score infinite text", R"("inf")", "0.0");
        const auto coached = [&row](const char *name, const char *value, const char *expected) {
            row(name, (QByteArray(R"({"matches":[{"coached":)") + value + "}]}").constData(), "/matches/0/coached",
                expected);
        };
        coached("coached TRUE", R"("TRUE")", "true");
        coached("coached 1", "1", "true");
        coached("coached 0.5", "0.5", "true");
        coached("coached text 1", R"("1")", "true");
        coached("coached yes", R"("yes")", "false");
        coached("coached padded", R"(" true")", "false");
        row("counts leniently",
            R"({"data_status":{"matches_analyzed":"57","matches_failed":"x","matches_pending":1.9}})", "/data_status",
            R"({"matches_analyzed":57,"matches_failed":0,"matches_pending":1,"total_matches":0})");
        row("paging leniently", R"({"pagination":{"has_more":"yes","limit":null,"offset":"20","total":60.5}})",
            "/pagination", R"({"has_more":true,"limit":20,"offset":20,"total":60})");
        row("score trend elements", R"({"recent_20":{"quorvalis_score_trend":["x",5,"6.5",null]}})",
            "/recent_20/quorvalis_score_trend", "[0.0,5.0,6.5,0.0]");
        row("stats texts",
            R"({"stats":{"avg_kda":"6/4/9","most_played_role":"mid","most_played_hero":{"hero_id":"8"}}})",
            "/stats/most_played_hero", R"({"hero_id":8,"hero_name":"","matches":0})");
    }

    void matchReadAndWrite()
    {
        QFETCH(QByteArray, document);
        QFETCH(QByteArray, pointer);
        QFETCH(QByteArray, expected);
        const GameAnalysisDecodeResult result = decodeGameAnalysisPage(document);
        QVERIFY2(result.ok(), qPrintable(result.typeError));
        QCOMPARE(at(result.document->toJson(), pointer), expectedText(expected));
        const GameAnalysisResponseModel again
            = GameAnalysisResponseModel::fromJsonString(result.document->toJsonString());
        QVERIFY(again == *result.document);
    }

    void pageRefusals_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Refusal>("refusal");
        const auto type
            = [](const char *name, const char *bytes) { QTest::newRow(name) << QByteArray(bytes) << Refusal::type; };
        type("matches an object", R"({"matches":{}})");
        type("match not an object", R"({"matches":[1]})");
        type("pagination a list", R"({"pagination":[]})");
        type("recent a text", R"({"recent_20":"x"})");
        type("stats a number", R"({"stats":1})");
        type("most played hero a list", R"({"stats":{"most_played_hero":[]}})");
        type("score trend an object", R"({"recent_20":{"quorvalis_score_trend":{}}})");
        type("data status a list", R"({"data_status":[]})");
        type("steam id a number", R"({"steam_id":76561198012345678})");
        type("state a flag", R"({"state":true})");
        type("average kda a number", R"({"stats":{"avg_kda":6}})");
        type("most played role a list", R"({"stats":{"most_played_role":[]}})");
        type("most played hero name a number", R"({"stats":{"most_played_hero":{"hero_name":5}}})");
        formatRows();
    }

    void pageRefusals()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Refusal, refusal);
        checkRefusal(decodeGameAnalysisPage(bytes), refusal);
    }

    void unrecordedReplays_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("noReplay");
        QTest::addColumn<bool>("won");
        QTest::newRow("failed, never recorded") << "FAILED"
                                                << "replay_never_recorded"
                                                << "Won" << true << true;
        QTest::newRow("reason in capitals") << "failed"
                                            << "REPLAY_NEVER_RECORDED"
                                            << "won" << false << true;
        QTest::newRow("other reason") << "failed"
                                      << "parse_error"
                                      << "win" << false << false;
        QTest::newRow("no reason") << "failed"
                                   << ""
                                   << "lost" << false << false;
        QTest::newRow("pending") << "pending"
                                 << "replay_never_recorded"
                                 << "WON" << false << true;
    }

    void unrecordedReplays()
    {
        QFETCH(QString, status);
        QFETCH(QString, reason);
        QFETCH(QString, result);
        QFETCH(bool, noReplay);
        QFETCH(bool, won);
        Json match = Json { { "status", toStdString(status) }, { "result", toStdString(result) } };
        if (!reason.isEmpty())
            match["failure_reason"] = toStdString(reason);
        const GameAnalysisMatchModel model = GameAnalysisMatchModel::fromJson(match);
        QCOMPARE(model.hasNoReplay(), noReplay);
        QCOMPARE(model.isWon(), won);
    }

    // Every generated page, read, written and read again, is the same page
    // and the same text; the two unrecorded replays never reach a list.
    void generatedPagesRoundTrip_data()
    {
        QTest::addColumn<int>("offset");
        for (int offset : { 0, 20, 40 })
            QTest::addRow("offset %d", offset) << offset;
    }

    void generatedPagesRoundTrip()
    {
        QFETCH(int, offset);
        const GameAnalysisDecodeResult first
            = decodeGameAnalysisPage(fixture(QStringLiteral("history_page_%1.json").arg(offset)));
        QVERIFY2(first.ok(), qPrintable(first.typeError));
        const QByteArray text = first.document->toJsonString();
        const GameAnalysisDecodeResult second = decodeGameAnalysisPage(text);
        QVERIFY(second.ok());
        QVERIFY(*second.document == *first.document);
        QCOMPARE(second.document->toJsonString(), text);
        const GameAnalysisResponseModel &page = *first.document;
        QCOMPARE(page.matches.size(), size_t(20));
        QCOMPARE(page.pagination.offset, offset);
        QCOMPARE(page.pagination.hasMore, offset < 40);
        const auto shown = GameAnalysisMatchModel::withoutUnrecordedReplays(page.matches);
        QCOMPARE(shown.size(), size_t(offset == 0 ? 18 : 20));
        if (offset == 0) {
            QCOMPARE(shown[2].matchId, page.matches[3].matchId);
            QCOMPARE(page.matches[13].matchId, QStringLiteral("8200000013"));
            QCOMPARE(page.matches[14].kills, 7);
            QCOMPARE(page.matches[8].failureReason, QStringLiteral("parse_error"));
        }
    }

    void decodesRunOnAWorker()
    {
        QThreadPool pool;
        QFuture<PlayerStatsDecodeResult> profile
            = decodePlayerStatsInBackground(fixture(QStringLiteral("profile_realistic_3mb.json")), &pool);
        QFuture<GameAnalysisDecodeResult> page
            = decodeGameAnalysisPageInBackground(fixture(QStringLiteral("history_page_0.json")), &pool);
        profile.waitForFinished();
        page.waitForFinished();
        QVERIFY(profile.result().ok() && page.result().ok());
        QVERIFY(profile.result().decodedOn && profile.result().decodedOn != QThread::currentThread());
        QVERIFY(page.result().decodedOn && page.result().decodedOn != QThread::currentThread());
    }
};

QTEST_GUILESS_MAIN(TestPlayerDataModels)
#include "tst_player_data_models.moc"
