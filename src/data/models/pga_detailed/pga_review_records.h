/*
 * Declares the value types that carry parts of the analysis document between JSON and typed
 * members. The structs spelled out here each pair a static fromJson with a const toJson, and the
 * smaller ones nest in the larger: a phase analysis holds up to three AiPhase objects, each with
 * an optional key stat and concern, and a Summary holds a list of KeyStat. Equality is memberwise,
 * so a difference in one bookkeeping field such as attempt_count makes two records unequal.
 */
#pragma once

// The AI review of the three phases, the session-screen stats, the summary
// and the universal metrics of the analysis document.

#include "data/models/pga_detailed/role_wise_metrics.h"

namespace quorvalis {

// Each row gives a kind, a member and its JSON key. PGA_FLAT_RECORD receives the whole list, so
// the fields are changed here and not in a struct body.
#define PGA_AI_KEY_STAT(X)                                                                                             \
    X(AnyText, interpretation, "interpretation") X(AnyText, name, "name") X(AnyText, value, "value")
PGA_FLAT_RECORD(AiKeyStat, PGA_AI_KEY_STAT)

#define PGA_AI_CONCERN(X) X(AnyText, name, "name") X(AnyText, value, "value") X(AnyText, note, "note")
PGA_FLAT_RECORD(AiConcern, PGA_AI_CONCERN)

struct AiPhase
{
    std::vector<QString> areas_for_improvement;
    std::vector<QString> did_well;
    // Optional, so a phase without a key stat differs from one whose key stat has blank texts. The
    // score has no such state: it is 0.0 until set.
    std::optional<AiKeyStat> key_stat;
    std::optional<AiConcern> concern;
    double score = 0.0;
    QString score_justification;
    QString score_logic;

    static AiPhase fromJson(const Json &object);
    Json toJson() const;
    bool operator==(const AiPhase &) const = default;
};

struct AiPhaseAnalysisModel
{
    std::optional<AiPhase> laning;
    std::optional<AiPhase> mid_game;
    std::optional<AiPhase> late_game;
    QString score_logic;
    qint64 attempt_count = 0;
    // Independent of is_fallback: setting one flag leaves the other as it was.
    bool fallback = false;
    QString generated_at;
    QString generation_status;
    bool is_fallback = false;
    QString last_attempt_at;
    QString model;
    qint64 schema_version = 0;

    // Returns a const reference, so a caller that wants to fill in a review must start from a
    // copy.
    static const AiPhaseAnalysisModel &emptyReview();
    static AiPhaseAnalysisModel fromJson(const Json &object);
    Json toJson() const;
    bool operator==(const AiPhaseAnalysisModel &) const = default;
};

// Rows carry no type because each stat becomes a BenchmarkStat.
#define PGA_SESSION_SCREEN_STATS(X)                                                                                    \
    X(assists, "assists")                                                                                              \
    X(death_participation, "death_participation")                                                                      \
    X(deaths, "deaths")                                                                                                \
    X(denies, "denies")                                                                                                \
    X(kill_participation, "kill_participation")                                                                        \
    X(kills, "kills")                                                                                                  \
    X(last_hits, "last_hits")                                                                                          \
    X(net_worth, "net_worth")                                                                                          \
    X(observer_wards_placed, "observer_wards_placed")                                                                  \
    X(sentry_wards_placed, "sentry_wards_placed")                                                                      \
    X(xpm, "xpm")

struct SessionScreen
{
// Turns the row X(kills, "kills") into "BenchmarkStat kills;" and drops the key. The row list
// itself stays defined for further expansions.
#define PGA_SESSION_STAT_MEMBER(member, key) BenchmarkStat member;
    PGA_SESSION_SCREEN_STATS(PGA_SESSION_STAT_MEMBER)
#undef PGA_SESSION_STAT_MEMBER
    std::optional<Json> metadata;

    static SessionScreen fromJson(const Json &object);
    Json toJson() const;
    bool operator==(const SessionScreen &) const = default;
};

struct KeyStat
{
    double benchmark = 0.0;
    // Stored as its own number, so changing raw or benchmark does not update it.
    double delta_percent = 0.0;
    double raw = 0.0;
    QString stat;
    QString type;

    static KeyStat fromJson(const Json &object);
    Json toJson() const;
    bool operator==(const KeyStat &) const = default;
};

struct Summary
{
    QString defining_statement;
    QString text;
    std::vector<KeyStat> key_stats;

    static Summary fromJson(const Json &object);
    Json toJson() const;
    bool operator==(const Summary &) const = default;
};

struct UniversalMetrics
{
    pga::OrderedMap<double> combat_effectiveness;
    pga::OrderedMap<double> economic_efficiency;
    double strategic_decision_making = 0.0;
    // Starts as an empty object, whereas SessionScreen can record that it has no metadata.
    Json metadata = Json::object();

    static UniversalMetrics fromJson(const Json &object);
    Json toJson() const;
    bool operator==(const UniversalMetrics &) const = default;
};

} // namespace quorvalis
