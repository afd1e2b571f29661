#pragma once

// The vocabulary of the role insights panel: roles, verdicts, categories,
// the records the payload builds from a profile and the fixed stat tables.
// Every record is an immutable value made once; lists inside are never
// changed after construction, so views may share them by pointer.

#include <QColor>
#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace quorvalis {

struct MiniGoalsDocument;

// Declared orders matter: indices sort tabs, stats and sectors.
enum class RiRole { carry, mid, offlane, softSupport, hardSupport };
enum class RiVerdict { strength, inconsistent, areaToImprove };
enum class RiCategory { economy, heroImpact, objectiveImpact, survival, supportContribution, otherStats };
enum class RiTag { standout, solid, opportunity, critical };
enum class RiViewMode { performance, allStats };
enum class RiMiniGoalsState { loading, unavailable, none, running, complete };
enum class RiGoalEmphasis { plain, stat, value, benchmarkLink };
enum class RiBracketReason { folded, entry };
enum class RiBenchmarkShape { flat, slow, fast, plateau, coarse };

inline constexpr std::array kRiRoles { RiRole::carry, RiRole::mid, RiRole::offlane, RiRole::softSupport,
    RiRole::hardSupport };
inline constexpr std::array kRiCategories { RiCategory::economy, RiCategory::heroImpact, RiCategory::objectiveImpact,
    RiCategory::survival, RiCategory::supportContribution, RiCategory::otherStats };

namespace RiRoleX {
// "carry", "mid", "offlane", "soft_support", "hard_support".
QString key(RiRole role);
// "Carry", "Mid", "Offlane", "Soft Support", "Hard Support".
QString label(RiRole role);
// The role of a wire key, exactly as written; none for any other text.
std::optional<RiRole> fromKey(QStringView key);
} // namespace RiRoleX

namespace RiVerdictX {
// Exact match of "strength", "inconsistent", "area_to_improve".
std::optional<RiVerdict> fromKey(QStringView key);
QColor color(RiVerdict verdict);
// The verdict's name in the all-stats focus dock.
QString dockName(RiVerdict verdict);
} // namespace RiVerdictX

namespace RiCategoryX {
QString label(RiCategory category);
} // namespace RiCategoryX

struct RiTagCounts
{
    qint64 standout = 0;
    qint64 solid = 0;
    qint64 opportunity = 0;
    qint64 critical = 0;
};

// A stat's per-game ticks are drawn one per tagged game; a document can claim
// any count, so the drawn timeline stops here while the texts keep the counts.
inline constexpr int kRiMaxTimelineTicks = 500;

struct RiStat
{
    QString key;
    QString label;
    QString shortLabel;
    RiCategory category = RiCategory::otherStats;
    double score = 0.0;
    std::optional<RiVerdict> verdict;
    qint64 n = 0;
    qint64 goodPct = 0;
    qint64 badPct = 0;
    RiTagCounts tags;
    bool hasData = false;

    static RiStat noData(RiCategory category, QString key, QString label, QString shortLabel);

    // The verdict's colour; a light grey with data, a dark one without.
    QColor tone() const;
    // 100 - good - bad, clamped to 0..100.
    qint64 neutralPct() const;
    // The tagged games in a fixed shuffled order per key (FNV-1a seed, LCG
    // Fisher-Yates), at most kRiMaxTimelineTicks long.
    std::vector<RiTag> timeline() const;
};

using RiStatVector = std::vector<RiStat>;

struct RiRoleSheet
{
    qint64 gamesInWindow = 0;
    // The same stats as in allStats, in performance-group order.
    std::shared_ptr<const RiStatVector> perfStats = std::make_shared<const RiStatVector>();
    std::shared_ptr<const RiStatVector> allStats = std::make_shared<const RiStatVector>();
};

struct RiHeroTally
{
    qint64 heroId = 0;
    qint64 gamesPlayed = 0;
    double winRate = 0.0;

    qint64 wins() const;
    qint64 losses() const;
};

struct RiRoleSummary
{
    qint64 games = 0;
    std::optional<double> reportedWinRate;
    std::vector<RiHeroTally> heroes;

    qint64 countedGames() const;
    bool hasWinRate() const;
    double winRate() const;
    qint64 wins() const;
    qint64 losses() const;
    double shareOf(qint64 total) const;
};

struct RiCoachingBullet
{
    QString headline;
    QString explanation;
    std::optional<RiCategory> category;
};

struct RiRoleCoaching
{
    std::vector<RiCoachingBullet> strengths;
    std::vector<RiCoachingBullet> areasToImprove;
    std::vector<RiCoachingBullet> inconsistent;
};

struct RiCategoryGroup
{
    RiCategory category = RiCategory::otherStats;
    int start = 0;
    int end = 0;

    friend bool operator==(const RiCategoryGroup &, const RiCategoryGroup &) = default;
};

struct RiGoalSegment
{
    QString text;
    RiGoalEmphasis emphasis = RiGoalEmphasis::plain;

    friend bool operator==(const RiGoalSegment &, const RiGoalSegment &) = default;
};

struct RiMiniGoal
{
    QString label;
    std::optional<QString> categoryLabel;
    std::vector<RiGoalSegment> sentence;
    qint64 hits = 0;
    qint64 hitsNeeded = 0;
    std::vector<std::optional<bool>> results;
    bool achieved = false;
    bool missed = false;
};

struct RoleInsightsData
{
    QString playerName = QStringLiteral("Player");
    QString rankName;
    qint64 window = 50;
    qint64 minGames = 5;
    // All five roles, always.
    std::map<RiRole, qint64> gamesByRole;
    // Only the roles found, keyed in declared role order.
    std::map<RiRole, RiRoleSheet> sheets;
    std::map<RiRole, RiRoleCoaching> coaching;
    std::map<RiRole, RiRoleSummary> summaries;
    qint64 totalMatchesAnalyzed = 0;

    // The five roles by games, most first; ties keep the declared order.
    std::vector<RiRole> rolesByGames() const;
    std::optional<RiRole> mostPlayedRole() const;
    qint64 lockGames(RiRole role) const;
    // The one lock rule: unlocked only with a sheet of at least minGames.
    bool isLocked(RiRole role) const;
    const RiRoleSheet *sheetFor(RiRole role) const;
};

// The stat tables: a key without a row gets its own key, its first four
// characters upper-cased, and otherStats.
QString riStatLabel(const QString &key);
QString riStatShortLabel(const QString &key);
RiCategory riStatCategory(const QString &key);
// Whether the key has a row at all.
bool riStatHasRow(const QString &key);
// "obs_placed" -> "observer_wards_placed", "sen_placed" -> "sentry_wards_placed".
std::optional<QString> riStatAliasTarget(const QString &key);
bool riIsAliasTarget(const QString &key);

// Runs of consecutive stats of one category.
std::vector<RiCategoryGroup> riGroupsOf(const RiStatVector &stats);

// What QML carries between the screen, the panel and the painters. Each
// holds its value by shared pointer and compares by identity, so a view can
// tell "the same object again" from new data without looking inside.
class RiDataHandle
{
    Q_GADGET
    QML_VALUE_TYPE(riDataHandle)
    Q_PROPERTY(bool valid READ valid)

public:
    RiDataHandle() = default;
    explicit RiDataHandle(std::shared_ptr<const RoleInsightsData> data) : m_data(std::move(data)) { }
    bool valid() const { return m_data != nullptr; }
    const std::shared_ptr<const RoleInsightsData> &data() const { return m_data; }
    friend bool operator==(const RiDataHandle &a, const RiDataHandle &b) { return a.m_data == b.m_data; }

private:
    std::shared_ptr<const RoleInsightsData> m_data;
};

class RiStatList
{
    Q_GADGET
    QML_VALUE_TYPE(riStatList)
    Q_PROPERTY(int count READ count)

public:
    RiStatList() = default;
    explicit RiStatList(std::shared_ptr<const RiStatVector> stats) : m_stats(std::move(stats)) { }
    int count() const { return m_stats ? int(m_stats->size()) : 0; }
    // Never null: an empty list when nothing was given.
    const RiStatVector &stats() const;
    const std::shared_ptr<const RiStatVector> &shared() const { return m_stats; }
    friend bool operator==(const RiStatList &a, const RiStatList &b) { return a.m_stats == b.m_stats; }

private:
    std::shared_ptr<const RiStatVector> m_stats;
};

class MiniGoalsHandle
{
    Q_GADGET
    QML_VALUE_TYPE(miniGoalsHandle)
    Q_PROPERTY(bool valid READ valid)

public:
    MiniGoalsHandle() = default;
    explicit MiniGoalsHandle(std::shared_ptr<const MiniGoalsDocument> document) : m_document(std::move(document)) { }
    bool valid() const { return m_document != nullptr; }
    const std::shared_ptr<const MiniGoalsDocument> &document() const { return m_document; }
    friend bool operator==(const MiniGoalsHandle &a, const MiniGoalsHandle &b) { return a.m_document == b.m_document; }

private:
    std::shared_ptr<const MiniGoalsDocument> m_document;
};

} // namespace quorvalis

Q_DECLARE_METATYPE(quorvalis::RiDataHandle)
Q_DECLARE_METATYPE(quorvalis::RiStatList)
Q_DECLARE_METATYPE(quorvalis::MiniGoalsHandle)
