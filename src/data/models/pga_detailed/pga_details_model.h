/*
 * Declares the records that hold one analysed match and how they are filled, written and compared.
 * The flat records, and nearly all of HeroSpecificInfo, take their fields from macro lists, so the
 * declaration and both conversions follow a single list. PGADetailsModel sits on top and holds its
 * parts by value. It is filled either from one complete Json or from a small Json plus
 * PGALargeMembers, whose callbacks supply the bulky members. The two series functions at the end
 * hold the element rules that both ways share.
 */
#pragma once

// The post-game analysis of one match: an immutable record tree read from
// the backend's document and written back, key for key, as the cached copy.

#include "data/models/pga_detailed/pga_review_records.h"
#include "data/models/pga_detailed/phase_wise_stats.h"

#include <functional>

namespace quorvalis {

// A row gives the kind of value, then the member name, then the JSON key. These two keys are
// capitalised, and JSON keys are case-sensitive, so "dire" would be a different key.
#define PGA_TEAM_WISE_SCORE(X) X(Real, Dire, "Dire") X(Real, Radiant, "Radiant")
// Paired with a PGA_FLAT_RECORD_IMPL line in the .cpp file that takes the same list; a new flat
// record needs both lines.
PGA_FLAT_RECORD(TeamWiseScore, PGA_TEAM_WISE_SCORE)

#define PGA_DETECTION_VISION(X)                                                                                        \
    X(Int, dust_purchased, "dust_purchased")                                                                           \
    X(Int, gem_purchased, "gem_purchased")                                                                             \
    X(Int, obs_dewarded, "obs_dewarded")                                                                               \
    X(Int, smoke_usage, "smoke_usage")                                                                                 \
    X(Int, total_obs_placed, "total_obs_placed")                                                                       \
    X(Int, total_sen_placed, "total_sen_placed")
PGA_FLAT_RECORD(DetectionVision, PGA_DETECTION_VISION)

#define PGA_METRIC_METADATA(X) X(Text, display_name, "display_name") X(Text, tool_tip, "tool_tip")
PGA_FLAT_RECORD(MetricMetadata, PGA_METRIC_METADATA)

struct GeneralMatchInfo
{
    QString benchmark_interval;
    // The numbers and the flag have initialisers because a plain double, qint64 or bool would
    // otherwise hold an indeterminate value in a default-built record.
    double combined_score = 0.0;
    // An integer here, whereas HeroSpecificInfo reads a key of the same name as text; the two are
    // separate values from separate blocks.
    qint64 comparison_rank = 0;
    qint64 dire_score = 0;
    QString duration_display;
    qint64 duration_seconds = 0;
    QString game_mode;
    QString lobby_type;
    // Read independently of the match_id in HeroSpecificInfo; fromJson does not compare the two,
    // so each keeps what its own block said.
    qint64 match_id = 0;
    qint64 radiant_score = 0;
    // A plain bool, so a loss for Radiant and a record that was never filled both read false.
    bool radiant_win = false;
    TeamWiseScore team_wise_score;

    static GeneralMatchInfo fromJson(const Json &object);
    Json toJson() const;
    // Doubles are compared exactly, with no tolerance: two scores that differ in the last bit make
    // the records unequal.
    bool operator==(const GeneralMatchInfo &) const = default;
};

// One entry of key_items_timing. The key it was filed under is not stored here but beside it in
// the OrderedMap, so an item passed around alone has lost its key.
struct KeyItem
{
    qint64 id = 0;
    QString img_name;
    qint64 time = 0;
    // One and not zero, matching what fromMembers uses for a missing count. Change both together,
    // or a default-built item and one read from an empty object stop being equal.
    qint64 count = 1;

    static KeyItem fromJson(const Json &object);
    // The four members as found, a nested object already taken for absent.
    static KeyItem fromMembers(const Json &id, const Json &img_name, const Json &time, const Json &count);
    // Writes all four members whatever the source had: an item read from just an id of 5 goes out
    // with an empty img_name, time 0 and count 1.
    Json toJson() const;
    bool operator==(const KeyItem &) const = default;
};

// The list is expanded three times, in the struct, in fromJson and in toJson, so one new row adds
// the field, its read and its write together. Row order matters too, since it is the order of
// reading and so decides which of several bad members is reported. Each name must be unique and a
// valid C++ identifier. steam_id has no row because it is parsed by a rule of its own.
#define PGA_HERO_SPECIFIC_INFO(X)                                                                                      \
    X(Int, GPM, "GPM")                                                                                                 \
    X(Int, XPM, "XPM")                                                                                                 \
    X(Int, assists_at_10, "assists_at_10")                                                                             \
    X(Int, deaths_at_10, "deaths_at_10")                                                                               \
    X(Int, denies_at_10, "denies_at_10")                                                                               \
    X(Int, end_time, "end_time")                                                                                       \
    X(Int, facet_id, "facet_id")                                                                                       \
    X(Int, gold_difference_at_10, "gold_difference_at_10")                                                             \
    X(Int, hero_damage, "hero_damage")                                                                                 \
    X(Int, hero_healing, "hero_healing")                                                                               \
    X(Int, hero_id, "hero_id")                                                                                         \
    X(Int, kills_at_10, "kills_at_10")                                                                                 \
    X(Int, last_hits_at_10, "last_hits_at_10")                                                                         \
    X(Int, match_id, "match_id")                                                                                       \
    X(Int, net_worth, "net_worth")                                                                                     \
    X(Int, net_worth_difference_at_10, "net_worth_difference_at_10")                                                   \
    X(Int, player_assists, "player_assists")                                                                           \
    X(Int, player_deaths, "player_deaths")                                                                             \
    X(Int, player_kills, "player_kills")                                                                               \
    X(Int, start_time, "start_time")                                                                                   \
    X(Int, total_camps_stacked, "total_camps_stacked")                                                                 \
    X(Int, total_dh, "total_dh")                                                                                       \
    X(Int, total_lh, "total_lh")                                                                                       \
    X(Int, total_obs_placed, "total_obs_placed")                                                                       \
    X(Int, total_sen_placed, "total_sen_placed")                                                                       \
    X(Int, total_xp, "total_xp")                                                                                       \
    X(Int, tower_damage, "tower_damage")                                                                               \
    X(Int, watchers_captured, "watchers_captured")                                                                     \
    X(Real, GPM_efficiency, "GPM_efficiency")                                                                          \
    X(Real, KDA, "KDA")                                                                                                \
    X(Real, XPM_efficiency, "XPM_efficiency")                                                                          \
    X(Real, bps_score, "bps_score")                                                                                    \
    X(Real, bps_score_0_10, "bps_score_0_10")                                                                          \
    X(Real, bps_score_10_30, "bps_score_10_30")                                                                        \
    X(Real, bps_score_30_plus, "bps_score_30_plus")                                                                    \
    X(Real, damage_output_efficiency_score, "damage_output_efficiency_score")                                          \
    X(Real, das_score, "das_score")                                                                                    \
    X(Real, das_score_0_10, "das_score_0_10")                                                                          \
    X(Real, das_score_10_30, "das_score_10_30")                                                                        \
    X(Real, das_score_30_plus, "das_score_30_plus")                                                                    \
    X(Real, death_participation, "death_participation")                                                                \
    X(Real, dn_efficiency, "dn_efficiency")                                                                            \
    X(Real, game_score_contribution, "game_score_contribution")                                                        \
    X(Real, gold_efficiency, "gold_efficiency")                                                                        \
    X(Real, kill_participation, "kill_participation")                                                                  \
    X(Real, lh_efficiency, "lh_efficiency")                                                                            \
    X(Real, quorvalis_score, "quorvalis_score")                                                                        \
    X(Real, quorvalis_score_0_10, "quorvalis_score_0_10")                                                              \
    X(Real, quorvalis_score_10_30, "quorvalis_score_10_30")                                                            \
    X(Real, quorvalis_score_30_plus, "quorvalis_score_30_plus")                                                        \
    X(Real, objective_score, "objective_score")                                                                        \
    X(Real, team_score_contribution, "team_score_contribution")                                                        \
    X(Real, teamfight_participation, "teamfight_participation")                                                        \
    X(Real, xp_efficiency, "xp_efficiency")                                                                            \
    X(Text, actual_position, "actual_position")                                                                        \
    X(Text, facet_name, "facet_name")                                                                                  \
    X(Text, hero, "hero")                                                                                              \
    X(Text, lane_result, "lane_result")                                                                                \
    X(Text, player_team, "player_team")                                                                                \
    X(Text, position, "position")                                                                                      \
    X(Text, result, "result")                                                                                          \
    X(AnyText, comparison_rank, "comparison_rank")

// The role used for the phase and role records comes from the raw JSON "position", not from the
// position field here, so changing that field afterwards does not alter those records.
struct HeroSpecificInfo
{
    PGA_HERO_SPECIFIC_INFO(PGA_DECLARE_FIELD)
    // 123 and "123" both give 123; anything else 0.
    qint64 steam_id = 0;

    // Reads the listed members first and steam_id last. An unreadable steam_id text gives 0
    // without an error, while a listed member of a refused kind throws.
    static HeroSpecificInfo fromJson(const Json &object);
    Json toJson() const;
    bool operator==(const HeroSpecificInfo &) const = default;
};

// The display texts that go with the series in GraphInfo, under the same three metric names.
struct GraphMetadata
{
    // Stored under the key "_description"; the underscore belongs to the JSON key only.
    QString description;
    MetricMetadata gold;
    MetricMetadata net_worth;
    MetricMetadata xp;
    // Optional, so that a metric without benchmark texts can be told from one whose texts are
    // empty. The three raw records above cannot show that difference: a missing one is simply a
    // default record.
    std::optional<MetricMetadata> benchmark_gold;
    std::optional<MetricMetadata> benchmark_net_worth;
    std::optional<MetricMetadata> benchmark_xp;

    static GraphMetadata fromJson(const Json &object);
    Json toJson() const;
    bool operator==(const GraphMetadata &) const = default;
};

// The raw and benchmark series can differ in length and alignment, because nulls are dropped from
// the raw ones only. With raw gold [100, null, 300] and benchmark gold [90, null, 280], index 1
// holds 300 in the first and a gap in the second. Check each vector's own size before indexing,
// and do not pair the two by position unless the raw list is known to have had no nulls.
struct GraphInfo
{
    // Empty for a missing member, for one that is no list and for an empty list alike; the record
    // does not tell these apart.
    std::vector<qint64> gold;
    std::vector<qint64> net_worth;
    std::vector<qint64> xp;
    // Gaps keep their place.
    std::vector<std::optional<qint64>> benchmark_gold;
    std::vector<std::optional<qint64>> benchmark_net_worth;
    std::vector<std::optional<qint64>> benchmark_xp;
    // Filled even when the document has no metadata, in which case it is read from an empty
    // object.
    GraphMetadata metadata;

    // Takes the raw series from a "raw" object when there is one, else from the object itself. A
    // "raw", "benchmarks" or "metadata" that is neither null nor an object throws.
    static GraphInfo fromJson(const Json &object);
    // Writes the raw series twice, flat and under "raw", with equal contents.
    Json toJson() const;
    bool operator==(const GraphInfo &) const = default;
};

struct PGADetailsModel;

// The three members that make up nearly all of a large document, each read
// by whoever holds the parse: the reply reader walks them straight from it,
// so their megabytes never become a Json value first.
struct PGALargeMembers
{
    // PGADetailsModel::fromJson calls each callback once, at its member's turn. All three must be
    // set, since calling an empty std::function throws std::bad_function_call, which a handler for
    // ModelFormatError does not catch. A callback reports a bad member by throwing
    // ModelFormatError, which passes through fromJson to the caller.
    std::function<GraphInfo()> graph_info;
    // Runs after hero_specific_info has been read and before level_progress.
    std::function<pga::OrderedMap<KeyItem>()> key_items_timing;
    // Runs late, after summary and total_hero_healing_done; only the review is read after it.
    std::function<UniversalMetrics()> universal_metrics;
};

// fromJson fills every part whatever the status says, so a pending document still yields a
// complete record with defaults where members were missing. The status tests below are what tell
// it from a finished one.
struct PGADetailsModel
{
    // In lower case when filled by fromJson. Code that sets it by hand must keep to that, as
    // "Failed" would satisfy neither isPending nor isFailed.
    QString status;
    QString failure_display;
    QString failure_reason;
    DetectionVision detection_vision;
    GeneralMatchInfo general_match_info;
    GraphInfo graph_info;
    HeroSpecificInfo hero_specific_info;
    // Entries are appended in the order the parse gives them, with repeated keys already merged
    // before that, so the filling code makes no search for duplicates.
    pga::OrderedMap<KeyItem> key_items_timing;
    // Each level is held as text, whether the document gave a number or a string.
    pga::OrderedMap<QString> level_progress;
    // Besides its own JSON, this record and role_wise_metrics are given the role from
    // hero_specific_info, so neither can be read again from its own block alone.
    PhaseWiseStatsModel phase_wise_stats;
    RoleWiseMetricsModel role_wise_metrics;
    SessionScreen session_screen;
    Summary summary;
    // An integer or a real, as the backend wrote it.
    Json total_hero_healing_done = Json(0);
    UniversalMetrics universal_metrics;
    AiPhaseAnalysisModel ai_phase_analysis;

    // An exact, case-sensitive match; a status other than "pending" and "failed" makes both tests
    // false.
    bool isPending() const { return status == u"pending"; }
    bool isFailed() const { return status == u"failed"; }
    bool isPendingOrFailed() const { return isPending() || isFailed(); }

    // Throws ModelFormatError for a member of a kind its mode refuses.
    static PGADetailsModel fromJson(const Json &object);
    // The same, with the large members from `large` and the rest from
    // `object`, read in the same order, so the first refused member is too.
    static PGADetailsModel fromJson(const Json &object, const PGALargeMembers &large);
    // Entries left out while reading, such as "metadata" or keys that start with an underscore in
    // key_items_timing and level_progress, do not come back here.
    Json toJson() const;
    // Covers every member, the long series and item maps included, so comparing two equal large
    // documents walks all their elements.
    bool operator==(const PGADetailsModel &) const = default;
};

// The parse as a free function, for the background worker.
PGADetailsModel parsePGADetailsForCompute(const Json &object);

namespace pga {

// One element of a raw graph series: nothing for null, else an integer (a
// non-number is a type error).
std::optional<qint64> rawSeriesElement(const Json &element, const char *key);
// One element of a benchmark series: a number truncated, a decimal text
// parsed, anything else a gap. Never fails.
std::optional<qint64> benchmarkSeriesElement(const Json &element);

} // namespace pga

} // namespace quorvalis
