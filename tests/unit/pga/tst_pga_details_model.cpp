/*
 * Exercises the decoding of PGA JSON documents into PGADetailsModel and the writing of that model
 * back through toJson. Each slot ending in _data fills a table, and Qt Test then runs the slot of
 * the same name once per row; rows are inline literals or generated files read from a directory
 * fixed at compile time. The checks move from single members to whole documents: defaults and
 * conversions, the role that selects the phase and metrics records, the two kinds of refusal,
 * round trips, and agreement between two ways of reading. The slots share no state, so none
 * depends on another having run.
 */
#include "core/utils/role_names.h"
#include "data/models/pga_detailed/pga_document_reader.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QThread>
#include <QThreadPool>

using namespace quorvalis;

namespace {

// Stops the whole run when a file cannot be opened instead of returning no bytes. Empty input is
// itself a format refusal, so a hostile file that could not be read would otherwise count as
// correctly refused.
QByteArray fixture(const QString &name)
{
    // The directory macro is joined to the slash as adjacent literals, so the build has to define
    // it as a quoted string, not as a bare path.
    QFile file(QStringLiteral(QUORVALIS_PGA_DOCUMENTS_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing generated document %s", qPrintable(name));
    return file.readAll();
}

// The written form of a decoded document, compact, so that key order and
// 50 against 50.0 both show.
QByteArray written(const PGADetailsModel &model)
{
    return toCompactJson(model.toJson());
}

// The two ways a decode can fail, as refusals() tells them apart: format means formatError is set,
// type means formatError is unset and typeError holds a reason.
enum class Refusal { format, type };

} // namespace

// Lets a test-data column hold a Refusal. The macro has to stand outside any namespace and ahead
// of the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(Refusal)

class TestPgaDetailsModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row: a document, a place in what toJson writes, and what must be
    // there. Reading and writing are checked together.
    void readAndWrite_data()
    {
        // The names and types here have to match the QFETCH lines in readAndWrite, and the order
        // has to match the values streamed by the row helper below.
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QByteArray>("pointer");
        QTest::addColumn<QByteArray>("expected");

        // The pointer is a JSON pointer into the written document, not the input. The two can
        // differ: a flat graph_info/gold in the input is looked up under graph_info/raw/gold.
        const auto row = [](const char *name, const char *document, const char *pointer, const char *expected) {
            QTest::newRow(name) << QByteArray(document) << QByteArray(pointer) << QByteArray(expected);
        };
        // Root, match facts, hero, graphs.
        row("empty status", "{}", "/status", "\"\"");
        row("empty hero number", "{}", "/hero_specific_info/GPM", "0");
        row("empty review", "{}", "/ai_phase_analysis",
            R"({"score_logic":"","attempt_count":0,"fallback":false,"generated_at":"","generation_status":"","is_fallback":false,"last_attempt_at":"","model":"","schema_version":0})");
        row("status lower-cased", R"({"status":"Failed","failure_display":"Replay unavailable"})", "/status",
            "\"failed\"");
        // count comes out as 1, not 0, when the input leaves it out, while the missing img_name
        // becomes an empty text.
        row("key items without metadata and _keys",
            R"({"key_items_timing":{"metadata":{},"_note":"x","bkb":{"id":116,"time":1250}}})", "/key_items_timing",
            R"({"bkb":{"id":116,"img_name":"","time":1250,"count":1}})");
        // An object where a plain value belongs is treated like a missing member, so id falls to 0
        // and count to its own default of 1. A key item that is itself no object is refused
        // instead, as a row of refusals_data shows.
        row("key item nested object is absent", R"({"key_items_timing":{"a":{"id":{"x":1},"count":{}}}})",
            "/key_items_timing/a", R"({"id":0,"img_name":"","time":0,"count":1})");
        // Each value becomes the text of its JSON form: 2.50 is read as a real and written "2.5",
        // and null becomes the word "null" instead of being dropped.
        row("level progress as text", R"({"level_progress":{"6":540,"7":null,"8":2.50}})", "/level_progress",
            R"({"6":"540","7":"null","8":"2.5"})");
        // A series directly under graph_info is read as if it stood under raw. Three elements go
        // in and two come out: null is dropped and 300.9 is cut to 300, not rounded to 301.
        row("flat graph drops nulls", R"({"graph_info":{"gold":[100,null,300.9]}})", "/graph_info/raw/gold",
            "[100,300]");
        // Unlike the raw series, a benchmark series must keep its length, since position carries
        // meaning. "12" is read as the number 12, and both "x" and null leave a null in their
        // place, so four elements stay four.
        row("benchmark gaps keep their place", R"({"graph_info":{"benchmarks":{"xp":[10,"12","x",null]}}})",
            "/graph_info/benchmarks/xp", "[10,12,null,null]");
        // Only an object gives an entry here. gold is the number 1 and net_worth is missing, so
        // both are written as null, while xp is filled in with an empty display_name.
        row("graph metadata benchmarks optional",
            R"({"graph_info":{"metadata":{"gold":{"display_name":"G"},"benchmarks":{"xp":{"tool_tip":"t"},"gold":1}}}})",
            "/graph_info/metadata/benchmarks",
            R"({"gold":null,"net_worth":null,"xp":{"display_name":"","tool_tip":"t"}})");
        row("flag yes", R"({"general_match_info":{"radiant_win":"yes"}})", "/general_match_info/radiant_win", "true");
        row("flag 0", R"({"general_match_info":{"radiant_win":0}})", "/general_match_info/radiant_win", "false");
        row("flag maybe", R"({"general_match_info":{"radiant_win":"maybe"}})", "/general_match_info/radiant_win",
            "false");
        // The id is odd and above 2^53 (9007199254740992), so a double cannot hold it and would
        // give 12345678901234568. The row fails if the value ever passes through floating point.
        row("17-digit match id exact", R"({"general_match_info":{"match_id":12345678901234567}})",
            "/general_match_info/match_id", "12345678901234567");
        // Digits in quotes are accepted as an id, again beyond what a double holds exactly. The
        // next row shows that text which is no number gives 0, not a refusal.
        row("steam id from text", R"({"hero_specific_info":{"steam_id":"76561198012345678"}})",
            "/hero_specific_info/steam_id", "76561198012345678");
        row("steam id not a number", R"({"hero_specific_info":{"steam_id":"abc"}})", "/hero_specific_info/steam_id",
            "0");
        // Two members named comparison_rank follow different rules: the hero's keeps any value as
        // text, so 3 becomes "3", while the match's is an integer, so 3.9 in the next row becomes
        // 3.
        row("hero rank any-text", R"({"hero_specific_info":{"comparison_rank":3}})",
            "/hero_specific_info/comparison_rank", "\"3\"");
        row("match rank integer", R"({"general_match_info":{"comparison_rank":3.9}})",
            "/general_match_info/comparison_rank", "3");
        // This row and the next guard one member that keeps the kind of number it was given. They
        // can only tell 50 from 50.0 because the comparison is made on compact text.
        row("integer stays apart from real", R"({"total_hero_healing_done":50})", "/total_hero_healing_done", "50");
        row("real stays apart from integer", R"({"total_hero_healing_done":50.0})", "/total_hero_healing_done", "50.0");
        // 18446744073709551616 is one more than an unsigned 64-bit integer can hold. This member
        // accepts it as a real, whereas the same number in match_id or in a raw series is refused.
        row("2^64 as a real", R"({"general_match_info":{"combined_score":18446744073709551616}})",
            "/general_match_info/combined_score", "1.8446744073709552e+19");
        // Review, session stats, summary, universal metrics.
        row("review not an object", R"({"ai_phase_analysis":"pending"})", "/ai_phase_analysis/attempt_count", "0");
        // Null and empty entries vanish from the list and the number 3 is kept as "3", so four
        // entries become two.
        row("review list texts", R"({"ai_phase_analysis":{"0_10_min":{"did_well":["a",null,"",3]}}})",
            "/ai_phase_analysis/0_10_min/did_well", R"(["a","3"])");
        row("review any-text number", R"({"ai_phase_analysis":{"0_10_min":{"key_stat":{"value":512}}}})",
            "/ai_phase_analysis/0_10_min/key_stat", R"({"interpretation":"","name":"","value":"512"})");
        // The text is made from the parsed number, not copied from the input: 61.00 loses one zero
        // but keeps ".0", which still marks it as a real.
        row("review any-text keeps real spelling", R"({"ai_phase_analysis":{"score_logic":61.00}})",
            "/ai_phase_analysis/score_logic", "\"61.0\"");
        // key_stat is the text "x" and not an object, so the member is left out altogether, while
        // concern is an object and gets an empty note. The lists and scores are written even
        // though the input has none.
        row("review phase only when present",
            R"({"ai_phase_analysis":{"0_10_min":{"key_stat":"x","concern":{"name":"n","value":9}}}})",
            "/ai_phase_analysis/0_10_min",
            R"({"areas_for_improvement":[],"did_well":[],"concern":{"name":"n","value":"9","note":""},"score":0.0,"score_justification":"","score_logic":""})");
        // fallback and is_fallback are separate members, so setting the first must leave the
        // second false.
        row("two fallback spellings", R"({"ai_phase_analysis":{"fallback":"yes"}})", "/ai_phase_analysis/is_fallback",
            "false");
        // Here a number in quotes is read, "12.5" giving 12.5, and a value of the wrong kind such
        // as true gives 0.0. The review score is stricter and refuses text.
        row("key stat lenient numbers", R"({"summary":{"key_stats":[{"raw":"12.5","benchmark":true}]}})",
            "/summary/key_stats/0", R"({"benchmark":0.0,"delta_percent":0.0,"raw":12.5,"stat":"","type":""})");
        // Only numeric entries survive and each becomes a real, so 3 is written as 3.0. The key
        // metadata is left out even when its value is a number, because that name is reserved.
        row("number map", R"({"universal_metrics":{"combat_effectiveness":{"kda":3,"note":"x","metadata":1}}})",
            "/universal_metrics/combat_effectiveness", R"({"kda":3.0})");
        row("session stats of empty input", R"({"session_screen":{}})", "/session_screen/kills",
            R"({"benchmark":0,"raw":0})");
        row("session metadata null", R"({"session_screen":{}})", "/session_screen/metadata", "null");
        // Phases.
        row("empty phases", R"({"phase_wise_stats":{}})", "/phase_wise_stats/10-30_min",
            R"({"Empty":"Match ended before this phase"})");
        // The late phase is accepted under two keys but written under 30+_min only. The next two
        // rows fix the choice between them: the first spelling wins when both hold a phase, and a
        // null there counts as missing.
        row("late phase second spelling", R"({"phase_wise_stats":{"30_plus_min":{"lane_result":"won"}}})",
            "/phase_wise_stats/30+_min", R"({"lane_result":"won"})");
        row("late phase first spelling wins",
            R"({"phase_wise_stats":{"30+_min":{"lane_result":"a"},"30_plus_min":{"lane_result":"b"}}})",
            "/phase_wise_stats/30+_min", R"({"lane_result":"a"})");
        row("late phase null falls back", R"({"phase_wise_stats":{"30+_min":null,"30_plus_min":{"lane_result":"b"}}})",
            "/phase_wise_stats/30+_min", R"({"lane_result":"b"})");
        // The presence of the key error is enough to empty the phase; its null value does not
        // matter and lh_10 is discarded. The next row shows the same for Empty, which works even
        // when set to false.
        row("error phase is empty", R"({"phase_wise_stats":{"0-10_min":{"error":null,"lh_10":3}}})",
            "/phase_wise_stats/0-10_min", R"({"Empty":"Match ended before this phase"})");
        row("Empty false is empty", R"({"phase_wise_stats":{"0-10_min":{"Empty":false}}})",
            "/phase_wise_stats/0-10_min", R"({"Empty":"Match ended before this phase"})");
        // The marker also counts when it sits inside hero_damage_dealt: the whole phase becomes
        // empty, not just that member.
        row("damage Empty is empty",
            R"({"phase_wise_stats":{"0-10_min":{"hero_damage_dealt":{"Empty":1},"lh_10":"x"}}})",
            "/phase_wise_stats/0-10_min", R"({"Empty":"Match ended before this phase"})");
        // A phase holding only metadata has no figures, yet it does not get the empty marker,
        // since that would lose the metadata.
        row("phase of metadata only", R"({"phase_wise_stats":{"0-10_min":{"metadata":{"_description":"d"}}}})",
            "/phase_wise_stats/0-10_min", R"({"metadata":{"_description":"d"}})");
        // Metadata of the wrong kind becomes an empty object, not an absent one, so the key is
        // still written.
        row("phase metadata not an object", R"({"phase_wise_stats":{"0-10_min":{"lh_10":1,"metadata":"x"}}})",
            "/phase_wise_stats/0-10_min", R"({"lh_10":1,"metadata":{}})");
        // gpm_diff belongs to the laning record alone. The next row gives the same member to the
        // late phase, where it is dropped and only lh_10 remains.
        row("laning member in laning", R"({"phase_wise_stats":{"0-10_min":{"gpm_diff":120.5}}})",
            "/phase_wise_stats/0-10_min", R"({"gpm_diff":120.5})");
        row("laning member not in late game", R"({"phase_wise_stats":{"30+_min":{"gpm_diff":120.5,"lh_10":1}}})",
            "/phase_wise_stats/30+_min", R"({"lh_10":1})");
        // objective_focus is dropped because it contains Empty, even though kills is set beside
        // it, and death_situation is dropped because it is text. Neither spoils the rest of the
        // phase.
        row("objective focus with Empty",
            R"({"phase_wise_stats":{"30+_min":{"lh_10":1,"objective_focus":{"Empty":true,"kills":3},"death_situation":"x"}}})",
            "/phase_wise_stats/30+_min", R"({"lh_10":1})");
        // No position is given, so the carry record is used. The number 5 in place of the object
        // yields a complete record of defaults, not a refusal; an entry of death_logs that is no
        // object is refused.
        row("carry buyback of a non-object", R"({"phase_wise_stats":{"30+_min":{"buyback_readiness":5}}})",
            "/phase_wise_stats/30+_min/buyback_readiness",
            R"({"total_deaths":0,"buyback_status":{"had_buyback":0,"used_buyback":0},"death_logs":[]})");
        // The time 1920.7 is cut to 1920 and "yes" counts as true. buyback_time stays null when
        // missing, which keeps "no buyback time" apart from a buyback at 0.
        row("buyback death log",
            R"({"phase_wise_stats":{"30+_min":{"buyback_readiness":{"death_logs":[{"death_time":1920.7,"had_buyback":"yes"}]}}}})",
            "/phase_wise_stats/30+_min/buyback_readiness/death_logs",
            R"([{"death_time":1920,"had_buyback":true,"used_buyback":false,"buyback_time":null}])");
        // With Empty present the other members are ignored, so total_deaths is 0 and not 4.
        row("buyback Empty wins",
            R"({"phase_wise_stats":{"30+_min":{"buyback_readiness":{"Empty":1,"total_deaths":4}}}})",
            "/phase_wise_stats/30+_min/buyback_readiness/total_deaths", "0");
        row("mid objective damage only set ones",
            R"({"hero_specific_info":{"position":"mid"},"phase_wise_stats":{"30+_min":{"objective_damage":{"building_damage":4200}}}})",
            "/phase_wise_stats/30+_min", R"({"objective_damage":{"building_damage":4200}})");
        // Counts are integers, so 1.0 is written as 1, and the runes keep the order of the input:
        // Haste stays before Arcane although it sorts after it.
        row("mid rune breakdown",
            R"({"hero_specific_info":{"position":"mid"},"phase_wise_stats":{"0-10_min":{"runes_secured_0_10":{"rune_breakdown":{"Haste":2,"Arcane":1.0}}}}})",
            "/phase_wise_stats/0-10_min/runes_secured_0_10/rune_breakdown", R"({"Haste":2,"Arcane":1})");
        row("soft support integer truncated",
            R"({"hero_specific_info":{"position":"soft_support"},"phase_wise_stats":{"30+_min":{"kills_30_plus":2.8}}})",
            "/phase_wise_stats/30+_min", R"({"kills_30_plus":2})");
        // An entry given as plain text stands for both names and gets purchase time 0. The
        // position "pos 4" is what selects the soft support record, as roleSelection_data lists.
        row("save item as text",
            R"({"hero_specific_info":{"position":"pos 4"},"phase_wise_stats":{"10-30_min":{"save_items_on_allies":{"items_purchased":["item_x"]}}}})",
            "/phase_wise_stats/10-30_min/save_items_on_allies/items_purchased",
            R"([{"internal_name":"item_x","item":"item_x","purchase_time":0}])");
        // For this role buyback_readiness is read in the late phase only, so the middle phase
        // drops it and keeps lane_result.
        row("hard support late-only buyback",
            R"({"hero_specific_info":{"position":"hard support"},"phase_wise_stats":{"10-30_min":{"lane_result":"won","buyback_readiness":{}}}})",
            "/phase_wise_stats/10-30_min", R"({"lane_result":"won"})");
        row("hard support shrine in its phase",
            R"({"hero_specific_info":{"position":"5"},"phase_wise_stats":{"0-10_min":{"shrine_of_wisdom_time":[420]},"10-30_min":{"lane_result":"won","shrine_of_wisdom_time":[420]}}})",
            "/phase_wise_stats",
            R"({"0-10_min":{"shrine_of_wisdom_time":[420]},"10-30_min":{"lane_result":"won","shrine_of_wisdom_time":[420]},"30+_min":{"Empty":"Match ended before this phase"}})");
        // A series that is no list becomes an empty one, but a null inside a proper list is
        // refused, as the row "farm series null element" requires.
        row("farm series not a list",
            R"({"phase_wise_stats":{"10-30_min":{"farming_velocity":{"hero":{"gold":"x"}}}}})",
            "/phase_wise_stats/10-30_min/farming_velocity/hero/gold", "[]");
        // Role metrics.
        row("empty core metrics", "{}", "/role_wise_metrics",
            R"({"scaling_and_farming_efficiency_score":null,"relative_core_impact_score":null,"resilience_score":null,"early_game_impact_score":null})");
        // Negative scores are raised to zero, so -2.5 is written as 0.0. Text in the same member
        // is a type refusal.
        row("negative early impact", R"({"role_wise_metrics":{"early_game_impact_score":-2.5}})",
            "/role_wise_metrics/early_game_impact_score", "0.0");
        // The hard support record writes only what is set, unlike the core record above, which
        // writes its missing scores as null. vision is a list here and so counts as not set.
        row("hard support set members only",
            R"({"hero_specific_info":{"position":"Pos 5"},"role_wise_metrics":{"vision":[],"combat_score":61}})",
            "/role_wise_metrics", R"({"combat_score":61.0})");
        // Metric names are lower-cased, KDA becoming kda, and _description serves as the tool tip
        // when tool_tip is missing. The top-level _description is kept under its own name.
        row("metadata tooltip fallback",
            R"({"role_wise_metrics":{"metadata":{"_description":"d","KDA":{"display_name":"K","_description":"t"}}}})",
            "/role_wise_metrics/metadata", R"({"_description":"d","kda":{"display_name":"K","tool_tip":"t"}})");
        // Objects nested in an entry become its children, with lower-cased names, and other
        // unknown members such as the text note are dropped.
        row("metadata children",
            R"({"role_wise_metrics":{"metadata":{"x":{"display_name":"X","Wards":{"tool_tip":"w"},"note":"n"}}}})",
            "/role_wise_metrics/metadata/x",
            R"({"display_name":"X","tool_tip":"","wards":{"display_name":"","tool_tip":"w"}})");
    }

    void readAndWrite()
    {
        QFETCH(QByteArray, document);
        QFETCH(QByteArray, pointer);
        QFETCH(QByteArray, expected);
        const PGADecodeResult result = decodePGADetails(document);
        QVERIFY2(result.ok(), qPrintable(result.typeError));
        const Json out = result.document->toJson();
        const Json::json_pointer at(pointer.toStdString());
        // Checked before the lookup because at() throws on a missing path; the dump shows the
        // whole output when the path is wrong.
        QVERIFY2(out.contains(at), out.dump().c_str());
        // The expected text is parsed and written again, so its spacing is free, but its key order
        // and its spelling of integers against reals still count.
        QCOMPARE(toCompactJson(out.at(at)), toCompactJson(*parseJson(expected)));
        // What was written reads back as the same document.
        const PGADecodeResult again = decodePGADetails(written(*result.document));
        QVERIFY(again.ok());
        QVERIFY(*again.document == *result.document);
    }

    // The phase record and the metrics record follow normalizeRole, the
    // views' mapping, so no listed spelling of a role falls back to carry.
    void roleSelection_data()
    {
        QTest::addColumn<QString>("position");
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("phaseRecord");
        QTest::addColumn<int>("metricsRecord");
        // The quotes around the row name keep leading and trailing spaces visible, which tell
        // "Soft Support " apart from the plain spelling.
        const auto row = [](const char *position, const char *role, int phase, int metrics) {
            QTest::addRow("'%s'", position)
                << QString::fromUtf8(position) << QString::fromUtf8(role) << phase << metrics;
        };
        // Phase: 0 carry, 1 mid, 2 offlane, 3 soft support, 4 hard support.
        // Metrics: 0 core, 1 soft support, 2 hard support.
        row("soft_support", "soft_support", 3, 1);
        row("4", "soft_support", 3, 1);
        row("  Pos 4 ", "soft_support", 3, 1);
        row("Soft Support ", "soft_support", 3, 1);
        row("Offlane Support", "soft_support", 3, 1);
        row("hard_support", "hard_support", 4, 2);
        row("5", "hard_support", 4, 2);
        row("SafeSupport", "hard_support", 4, 2);
        row("Safe Support", "hard_support", 4, 2);
        row("2", "mid", 1, 0);
        row("mid core", "mid", 1, 0);
        row("off", "offlane", 2, 0);
        row("pos 1", "carry", 0, 0);
        // A hyphen is not treated like a space or an underscore, so this spelling is not
        // recognised and falls to carry, as do a bare "support" and an empty position.
        row("Soft-Support", "carry", 0, 0);
        row("support", "carry", 0, 0);
        row("", "carry", 0, 0);
    }

    void roleSelection()
    {
        QFETCH(QString, position);
        QFETCH(QString, role);
        QFETCH(int, phaseRecord);
        QFETCH(int, metricsRecord);
        QCOMPARE(normalizeRole(position), role);
        Json document = Json::object();
        document["hero_specific_info"]["position"] = toStdString(position);
        // The phase needs one real member. An empty phase is stored without a record, and there
        // would be no alternative whose index could be checked.
        document["phase_wise_stats"]["0-10_min"]["lane_result"] = "won";
        const PGADecodeResult result = decodePGADetails(toCompactJson(document));
        QVERIFY(result.ok());
        QVERIFY(result.document->phase_wise_stats.laning.stats.has_value());
        // The numbers in the table are positions in the variants, so reordering the alternatives
        // breaks these checks even when the selection itself is right. The metrics record is
        // chosen from the position alone, as this document has no role_wise_metrics.
        QCOMPARE(int(result.document->phase_wise_stats.laning.stats->index()), phaseRecord);
        QCOMPARE(int(result.document->role_wise_metrics.metrics.index()), metricsRecord);
    }

    // A value of a kind its mode refuses ends the reading of the document;
    // bytes that are no document at all are the client's format error.
    void refusals_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Refusal>("refusal");
        const auto type
            = [](const char *name, const char *bytes) { QTest::newRow(name) << QByteArray(bytes) << Refusal::type; };
        // Raw series are strict about text where benchmark series are not: "2" is refused here,
        // while "12" is accepted as a benchmark.
        type("text in a raw series", R"({"graph_info":{"raw":{"gold":[1,"2"]}}})");
        type("raw not an object", R"({"graph_info":{"raw":[]}})");
        type("summary not an object", R"({"summary":"pending"})");
        type("key stat not an object", R"({"summary":{"key_stats":[1]}})");
        type("review score as text", R"({"ai_phase_analysis":{"0_10_min":{"score":"7"}}})");
        type("carry damage object", R"({"phase_wise_stats":{"30+_min":{"hero_damage_dealt":{"x":1}}}})");
        type("offlane cc as text",
            R"({"hero_specific_info":{"position":"offlane"},"phase_wise_stats":{"30+_min":{"cc_duration_dealt":"x"}}})");
        type("death log text", R"({"phase_wise_stats":{"30+_min":{"buyback_readiness":{"death_logs":["x"]}}}})");
        // A null count in this map ends the reading; it is neither skipped, as in a graph series,
        // nor turned into 0.
        type("rune count null",
            R"({"hero_specific_info":{"position":"mid"},"phase_wise_stats":{"0-10_min":{"runes_secured_0_10":{"rune_breakdown":{"Haste":null}}}}})");
        type("farm series null element",
            R"({"phase_wise_stats":{"10-30_min":{"farming_velocity":{"hero":{"gold":[100,null]}}}}})");
        type("farm side a list", R"({"phase_wise_stats":{"10-30_min":{"farming_velocity":{"hero":[]}}}})");
        type("xp progress number",
            R"({"hero_specific_info":{"position":"mid"},"phase_wise_stats":{"0-10_min":{"level_at_10":{"xp_progress_to_next_level":0.5}}}})");
        type("early impact text", R"({"role_wise_metrics":{"early_game_impact_score":"x"}})");
        type("role metadata text", R"({"role_wise_metrics":{"metadata":"x"}})");
        type("key item not an object", R"({"key_items_timing":{"a":1}})");
        type("hero text field number", R"({"hero_specific_info":{"hero":5}})");
        type("benchmark stat text", R"({"session_screen":{"kills":{"raw":"3"}}})");
        type("2^64 in integer mode", R"({"general_match_info":{"match_id":18446744073709551616}})");
        // 2^63 is one more than the largest signed 64-bit value, 9223372036854775807. It still
        // fits an unsigned integer, so this row tests a different limit from the 2^64 row above.
        type("2^63 in integer mode", R"({"general_match_info":{"match_id":9223372036854775808}})");
        type("2^64 in a raw series", R"({"graph_info":{"gold":[18446744073709551616]}})");
        // Takes a QByteArray, not a C string, because several rows are put together from repeated
        // bytes.
        const auto format = [](const char *name, QByteArray bytes) { QTest::newRow(name) << bytes << Refusal::format; };
        format("no bytes", QByteArray());
        // The largest double is about 1.8e308, so this number has no finite value, and it is
        // refused as a format error and not as a type error.
        format("1e400", R"({"total_hero_healing_done":1e400})");
        format("leading zero", R"({"general_match_info":{"match_id":0883596600}})");
        // Without the zero this is the 2^64 type refusal above. With it the bytes are not JSON at
        // all, so the syntax error has to be reported ahead of the range error.
        format("leading zero beyond 64 bits", R"({"graph_info":{"gold":[018446744073709551616]}})");
        format("not an object", "[{}]");
        format("text after the document", R"({"status":"pending"} x)");
        // Written as an ordinary literal because a raw string would keep \xff as four characters.
        // The byte 0xff occurs nowhere in valid UTF-8.
        format("invalid UTF-8", "{\"status\":\"\xff\"}");
        // The root object counts as a level, so 512 arrays inside it make 513.
        format("513 deep", "{\"a\":" + QByteArray(512, '[') + QByteArray(512, ']') + "}");
        format("600 deep", "{\"a\":" + QByteArray(600, '[') + QByteArray(600, ']') + "}");
        // 40 MB of valid JSON: over the cap, so never parsed.
        format("40 MB", "{\"a\":\"" + QByteArray(40 * 1024 * 1024, 'x') + "\"}");
        const QDir generated(QStringLiteral(QUORVALIS_PGA_DOCUMENTS_DIR));
        for (const QString &name : generated.entryList({ QStringLiteral("hostile_*.json") }, QDir::Files, QDir::Name)) {
            // The file name decides the expected refusal. A new hostile file whose name holds
            // neither of these parts is expected to fail as a format error.
            const bool typeError = name.contains(u"two_pow_64") || name.contains(u"text_in_raw_series");
            QTest::newRow(qPrintable(name)) << fixture(name) << (typeError ? Refusal::type : Refusal::format);
        }
    }

    void refusals()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Refusal, refusal);
        const PGADecodeResult result = decodePGADetails(bytes);
        QVERIFY(!result.ok());
        if (refusal == Refusal::type) {
            // Exactly one kind of refusal may be reported, so a type error must leave formatError
            // unset.
            QVERIFY(!result.formatError);
            QVERIFY(!result.typeError.isEmpty());
        } else {
            // Has to come first, since the two checks after it look inside the optional.
            QVERIFY(result.formatError);
            QCOMPARE(result.formatError->type, HttpUnderlyingError::Type::format);
            QVERIFY(result.formatError->message.startsWith(u"FormatException: "));
        }
    }

    void depthCapIsInclusive()
    {
        // The deepest document the cap lets through still reads.
        const QByteArray deepest
            = "{\"a\":" + QByteArray(kMaxJsonDepth - 1, '[') + QByteArray(kMaxJsonDepth - 1, ']') + "}";
        // One level is the root object, hence kMaxJsonDepth - 1 arrays. The key "a" is one the
        // reader has no use for, so only the depth can decide the outcome.
        QVERIFY(decodePGADetails(deepest).ok());
    }

    // Every generated document, read, written and read again, is the same
    // document and the same text, key for key.
    void generatedDocumentsRoundTrip_data()
    {
        QTest::addColumn<QString>("name");
        const QDir generated(QStringLiteral(QUORVALIS_PGA_DOCUMENTS_DIR));
        const QStringList names = generated.entryList(
            { QStringLiteral("role_*.json"), QStringLiteral("realistic_*.json") }, QDir::Files, QDir::Name);
        // Fixes the number of generated documents, so a missing directory or file fails here
        // instead of quietly giving fewer rows. The number has to change whenever a role_ or
        // realistic_ document is added or removed.
        QCOMPARE(names.size(), 18);
        for (const QString &name : names)
            QTest::newRow(qPrintable(name)) << name;
    }

    void generatedDocumentsRoundTrip()
    {
        QFETCH(QString, name);
        const PGADecodeResult first = decodePGADetails(fixture(name));
        QVERIFY2(first.ok(), qPrintable(first.typeError));
        const QByteArray text = written(*first.document);
        const PGADecodeResult second = decodePGADetails(text);
        QVERIFY2(second.ok(), qPrintable(second.typeError));
        QVERIFY(*second.document == *first.document);
        // The text is compared as well as the records, so a change in key order or in the spelling
        // of a number shows up too.
        QCOMPARE(written(*second.document), text);
        // The records hold what the document held.
        const PGADetailsModel &model = *first.document;
        // The end of the file name says which state to expect. Names with neither ending pass
        // through here unchecked, and finished documents are handled below.
        if (name.endsWith(u"_pending.json"))
            QVERIFY(model.isPending());
        else if (name.endsWith(u"_failed.json"))
            QVERIFY(model.isFailed() && !model.failure_reason.isEmpty());
        if (name.endsWith(u"_finished.json")) {
            QVERIFY(!model.isPendingOrFailed());
            // Compares only the middle digits of the id. For 12345678901234567 the remainder is
            // 2345678901234567, and dividing by 1000 leaves 2345678901234, so the leading digit
            // and the last three may differ between documents.
            QCOMPARE(model.general_match_info.match_id % 10'000'000'000'000'000 / 1000, 2'345'678'901'234);
            QCOMPARE(model.hero_specific_info.steam_id, 76561198012345678);
            // Cuts the role out of the name after the five characters of "role_". In
            // role_soft_support_finished.json the ending starts at 17, so 17 - 5 = 12 characters
            // give soft_support.
            const QString role = name.mid(5, name.indexOf(u"_finished") - 5);
            // The order has to match the alternatives of the phase variant, the same numbering as
            // in roleSelection_data. A role missing from the list gives -1 and fails the
            // comparison.
            static const QStringList roles { QStringLiteral("carry"), QStringLiteral("mid"), QStringLiteral("offlane"),
                QStringLiteral("soft_support"), QStringLiteral("hard_support") };
            for (const PhaseData *phase : { &model.phase_wise_stats.laning, &model.phase_wise_stats.mid_game,
                     &model.phase_wise_stats.late_game }) {
                // Both optionals are checked before the next line reads through stats. A finished
                // document is expected to fill all three phases.
                QVERIFY(phase->stats && phase->metadata);
                QCOMPARE(int(phase->stats->index()), int(roles.indexOf(role)));
            }
            QVERIFY(model.ai_phase_analysis.laning && model.ai_phase_analysis.laning->key_stat);
            QCOMPARE(model.ai_phase_analysis.laning->key_stat->value, QStringLiteral("512"));
        }
    }

    // The reader walks its parse straight into the records; the Json road
    // (the bytes to a Json value, then fromJson) is the reference it must
    // match: the same document and text, or the same refusal and reason.
    void directWalkMatchesJsonRoad_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const auto row = [](const char *name, const QByteArray &bytes) { QTest::newRow(name) << bytes; };
        // Repeated keys keep their first place and their last value, at the
        // root, inside the large members and in their small objects.
        row("root graph repeated", R"({"graph_info":{"raw":[]},"status":"x","graph_info":{"gold":[7]}})");
        // The repeats sit between other keys, so a walk that appends to a series would give gold 1
        // and 2, where only the later list may remain.
        row("series repeated",
            R"({"graph_info":{"raw":{"gold":[1],"xp":[3],"gold":[2]},"benchmarks":{"xp":[1],"xp":[2]}}})");
        row("raw repeated", R"({"graph_info":{"raw":{"gold":[1]},"raw":null,"gold":[5]}})");
        // Both the item and a member inside it are repeated. The last id of "a" is an object,
        // which counts as missing, so neither 1 nor 3 may survive as its id.
        row("key items repeated", R"({"key_items_timing":{"a":{"id":1},"b":{"id":2},"a":{"id":3,"id":{"x":1}}}})");
        row("universal metadata repeated", R"({"universal_metrics":{"metadata":"x","metadata":{"k":{"a":1,"a":2}}}})");
        QByteArray many = "{\"key_items_timing\":{";
        QByteArray wide = "{\"universal_metrics\":{\"metadata\":{";
        for (int i = 0; i < 40; ++i) {
            // 40 entries over 25 names: k0 to k14 come twice and k15 to k24 once. For k0 the time
            // 25 replaces 0, yet the key keeps its place at the front.
            const QByteArray n = QByteArray::number(i % 25);
            many += QByteArray(i ? "," : "") + "\"k" + n + "\":{\"time\":" + QByteArray::number(i) + "}";
            wide += QByteArray(i ? "," : "") + "\"m" + n + "\":{\"display_name\":\"" + QByteArray::number(i) + "\"}";
        }
        row("many keys repeated", many + "}}");
        row("wide metadata repeated", wide + "}}}");
        // Each rule of the large members.
        row("series kinds", R"({"graph_info":{"gold":[1,null,2.9,-2.9,-0,1e-400,1E2],"net_worth":"x"}})");
        // Mixes what can stand in a benchmark list: numbers in quotes, one with a leading space,
        // other kinds, and two numbers outside the signed 64-bit range, 2^63 above and -9.3e18
        // below.
        row("benchmark kinds",
            R"({"graph_info":{"benchmarks":{"gold":[1,"12"," 3","x",1.5,true,[1],{},null,9223372036854775808,-9.3e18]}}})");
        row("series object element", R"({"graph_info":{"gold":[{}]}})");
        row("series unsigned element", R"({"graph_info":{"gold":[9223372036854775808]}})");
        // 9.3e18 lies just above 2^63, about 9.22e18, so cutting it to a signed 64-bit integer is
        // not possible, unlike the 2.9 in the first series row.
        row("series real beyond 64 bits", R"({"graph_info":{"xp":[9.3e18]}})");
        row("graph not an object", R"({"graph_info":[1]})");
        row("graph benchmarks not an object", R"({"graph_info":{"benchmarks":1}})");
        row("graph metadata not an object", R"({"graph_info":{"metadata":[]}})");
        row("graph metadata read",
            R"({"graph_info":{"metadata":{"raw":{"xp":{"display_name":"X"}},"benchmarks":{"xp":{}}}}})");
        row("key items not an object", R"({"key_items_timing":[1]})");
        row("key item kinds",
            R"({"key_items_timing":{"metadata":1,"_x":2,"a":{"id":2.5,"img_name":"i","count":null,"time":{}}}})");
        row("key item text id", R"({"key_items_timing":{"a":{"id":"1"}}})");
        row("key item number name", R"({"key_items_timing":{"a":{"img_name":1}}})");
        row("universal not an object", R"({"universal_metrics":1})");
        // Both members are wrong, so the row checks that the two ways of reading report the same
        // one.
        row("universal first error wins", R"({"universal_metrics":{"metadata":1,"strategic_decision_making":"x"}})");
        row("universal metadata null",
            R"({"universal_metrics":{"metadata":null,"combat_effectiveness":{"a":1,"b":"x"}}})");
        // The first refused member in reading order gives the reason.
        row("graph before key items", R"({"key_items_timing":{"a":1},"graph_info":{"gold":["x"]}})");
        // The members stand in the document in the opposite order to the one in which they are
        // read. A walk that reported errors in document order would name the phases instead of the
        // key items.
        row("key items before phases", R"({"phase_wise_stats":1,"key_items_timing":{"a":1}})");
        row("hero before key items", R"({"key_items_timing":{"a":1},"hero_specific_info":1})");
        row("universal after summary", R"({"universal_metrics":1,"summary":1})");
        row("unread members", R"({"extra":{"a":[1,2]},"status":"pending"})");
        // Bytes the direct parse refuses go the Json road.
        row("wide integer", R"({"general_match_info":{"combined_score":18446744073709551616}})");
        row("leading zero", R"({"total_hero_healing_done":01})");
        row("byte-order mark", "\xef\xbb\xbf{}");
        row("scalar root", "5");
        const QDir generated(QStringLiteral(QUORVALIS_PGA_DOCUMENTS_DIR));
        // Takes all generated documents, hostile ones included, so agreement is checked on refused
        // input as well as on valid input.
        for (const QString &name : generated.entryList({ QStringLiteral("*.json") }, QDir::Files, QDir::Name))
            row(qPrintable(name), fixture(name));
    }

    void directWalkMatchesJsonRoad()
    {
        QFETCH(QByteArray, bytes);
        const PGADecodeResult direct = decodePGADetails(bytes);
        QString reason;
        const std::optional<Json> json = readPgaJson(bytes, &reason);
        // Both ways must agree on whether the bytes are a document at all. When they are not,
        // there is no Json to read further, and the comparison ends with the return below.
        QCOMPARE(direct.formatError.has_value(), !json.has_value());
        if (!json)
            return;
        // The reference reports a refused value by throwing, while the decoder returns it as
        // typeError. The try block brings the two together: reaching the end means both accepted,
        // and the handler demands a refusal with the same message.
        try {
            const PGADetailsModel reference = parsePGADetailsForCompute(*json);
            QVERIFY2(direct.ok(), qPrintable(direct.typeError));
            QVERIFY(*direct.document == reference);
            QCOMPARE(written(*direct.document), written(reference));
        } catch (const ModelFormatError &error) {
            QVERIFY(!direct.ok());
            QCOMPARE(direct.typeError, error.message());
        }
    }

    void decodeRunsOnAWorker()
    {
        // A pool of its own keeps the test independent of the global one. Its destructor waits for
        // its threads, so no work outlives the function.
        QThreadPool pool;
        QFuture<PGADecodeResult> future
            = decodePGADetailsInBackground(fixture(QStringLiteral("realistic_2mb.json")), &pool);
        // Blocks without an event loop, which works because the decoding runs on a thread of the
        // pool and not on this one.
        future.waitForFinished();
        const PGADecodeResult result = future.result();
        QVERIFY(result.ok());
        // Needed before the next check, because a null pointer also differs from the current
        // thread and would pass it.
        QVERIFY(result.decodedOn != nullptr);
        QVERIFY(result.decodedOn != QThread::currentThread());
    }
};

// Supplies main with a core application only, so the tests run without a display. The .moc file is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPgaDetailsModel)
#include "tst_pga_details_model.moc"
