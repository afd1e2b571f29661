/*
 * Works out at which match seconds callouts fire and reports those that come too close together
 * for players who share a role. Custom prompts and catalog rules are expanded into fire times and
 * gathered in one pool of entries. findCalloutClashes compares one custom callout with that pool,
 * while findBuiltinSaveClashes compares each staged retiming of a built-in with it. Both finish in
 * dedupSort. Times are 64-bit seconds, and the arithmetic saturates or stops on overflow instead
 * of wrapping.
 */
#include "callout_clash.h"

#include "callout_text_rules.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>

namespace quorvalis {

namespace {

// Addition overflows only when both operands have the same sign, so the sign of b tells which end
// to clamp to.
qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

// Subtraction overflows only when the signs differ: a negative b means the true result is too
// large, a positive b that it is too small.
qint64 saturatingSub(qint64 a, qint64 b)
{
    qint64 difference = 0;
    if (!__builtin_sub_overflow(a, b, &difference))
        return difference;
    return b < 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

// |a - b| < limit without forming a difference that could overflow.
bool within(qint64 a, qint64 b, qint64 limit)
{
    const qint64 difference = saturatingSub(a, b);
    // Both bounds are strict: with a limit of 10, times 9 apart are near and times 10 apart are
    // not.
    return difference > -limit && difference < limit;
}

// The end is inclusive: start 0, interval 420 and end 1000 give 0, 420 and 840. A start after the
// end gives an empty list. Callers pass only a positive interval, because zero would repeat the
// same second until the cap is reached.
QList<qint64> expandRepeats(qint64 start, qint64 interval, qint64 end)
{
    QList<qint64> times;
    for (qint64 t = start; t <= end && times.size() < kCalloutFireTimeCap;) {
        times.append(t);
        // A step past the top of the clock ends the list.
        if (__builtin_add_overflow(t, interval, &t))
            break;
    }
    return times;
}

struct PoolEntry
{
    qint64 second = 0;
    QString label;
    QStringList roles;
    bool builtin = false;
    std::optional<qint64> defaultSecond;
    // The catalog id of a built-in entry, so one rule can be left out.
    QString ruleId;
};

// A staged entry takes precedence over a saved one. A staged entry without a value yields an empty
// override, not nullopt, so the saved override stays hidden and the rule is judged by its catalog
// times.
std::optional<BuiltinOverride> overrideFor(
    const QString &id, const StagedBuiltinOverrides &staged, const CalloutRulesState &rules)
{
    for (const auto &entry : staged) {
        if (entry.first == id)
            return entry.second.value_or(BuiltinOverride {});
    }
    const auto saved = rules.builtinOverrides.constFind(id);
    if (saved != rules.builtinOverrides.constEnd())
        return *saved;
    return std::nullopt;
}

QList<PoolEntry> buildPool(const CalloutRulesState &rules, const StagedBuiltinOverrides &staged,
    const std::optional<QString> &excludeCustomId)
{
    QList<PoolEntry> pool;
    for (const CustomPrompt &prompt : rules.customPrompts) {
        // The prompt being edited is left out, or its new times would clash with its own saved
        // ones.
        if (!prompt.enabled || (excludeCustomId && prompt.id == *excludeCustomId))
            continue;
        const QString label = QStringLiteral("\u201C") + prompt.text + QStringLiteral("\u201D");
        for (qint64 second : resolveCustomFireTimes(prompt.trigger))
            pool.append({ second, label, prompt.roles, false, std::nullopt, QString() });
    }
    for (const CatalogRule &rule : rules.rules) {
        if (!rule.isTimeBased())
            continue;
        const std::optional<BuiltinOverride> override = overrideFor(rule.id, staged, rules);
        if (override && override->enabled == false)
            continue;
        const QList<qint64> times
            = builtinFireTimes(rule, override ? override->atTimeSeconds : std::optional<qint64>());
        if (times.isEmpty())
            continue;
        const QString label = humanizeRuleId(rule.id) + QStringLiteral(" (") + rule.role + QStringLiteral(" built-in)");
        const QStringList roles { builtinRoleKey(rule.role) };
        // The entry holds the effective time in second but the catalog's own start in
        // defaultSecond, even when an override has moved the rule. findBuiltinSaveClashes needs
        // both.
        for (qint64 second : times)
            pool.append({ second, label, roles, true, rule.trigger.atTimeSeconds, rule.id });
    }
    return pool;
}

// Sorted and without repeats, for the nearest-time search.
QList<qint64> sortedUnique(QList<qint64> times)
{
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    return times;
}

// The list must be sorted. The search takes the first time that is not too early and checks that
// it is not too late; if that one is too late, so are those after it. With a window of 10 and
// second 100, low is 91, so from 80 and 95 it picks 95, which is near.
bool anyTimeNear(const QList<qint64> &sortedTimes, qint64 second)
{
    const qint64 low = saturatingSub(second, kCalloutClashWindowSeconds - 1);
    const auto it = std::lower_bound(sortedTimes.cbegin(), sortedTimes.cend(), low);
    return it != sortedTimes.cend() && within(*it, second, kCalloutClashWindowSeconds);
}

// First occurrence of each label at each second, then in time order; clashes
// at the same second keep the order they were found in.
QList<CalloutClash> dedupSort(const QList<CalloutClash> &found)
{
    QList<CalloutClash> kept;
    QSet<QPair<QString, qint64>> seen;
    for (const CalloutClash &clash : found) {
        if (seen.contains({ clash.label, clash.second }))
            continue;
        seen.insert({ clash.label, clash.second });
        kept.append(clash);
    }
    std::stable_sort(kept.begin(), kept.end(),
        [](const CalloutClash &a, const CalloutClash &b) { return a.second < b.second; });
    return kept;
}

} // namespace

QList<qint64> resolveCustomFireTimes(const CalloutTrigger &trigger)
{
    // A missing start counts as 0. A missing or non-positive interval means a single firing, and a
    // repeat without an end runs to the horizon.
    const qint64 start = trigger.atTimeSeconds.value_or(0);
    if (trigger.repeatIntervalSeconds && *trigger.repeatIntervalSeconds > 0)
        return expandRepeats(
            start, *trigger.repeatIntervalSeconds, trigger.repeatUntilSeconds.value_or(kCalloutHorizonSeconds));
    return { start };
}

QList<qint64> builtinFireTimes(const CatalogRule &rule, std::optional<qint64> overrideTime)
{
    const CalloutTrigger &trigger = rule.trigger;
    // Countdown rules give no times here, so buildPool adds no entries for them.
    if (!rule.isTimeBased() || trigger.countdown)
        return {};
    if (trigger.fireTimes && !trigger.fireTimes->isEmpty()) {
        // An override moves the whole listed series by the same amount: a catalog start of 300
        // moved to 330 turns 300 and 600 into 330 and 630. Without a catalog start there is
        // nothing to measure from, so the shift is 0.
        const qint64 shift
            = overrideTime && trigger.atTimeSeconds ? saturatingSub(*overrideTime, *trigger.atTimeSeconds) : 0;
        QList<qint64> times;
        times.reserve(trigger.fireTimes->size());
        for (qint64 listed : *trigger.fireTimes)
            times.append(std::max<qint64>(0, saturatingAdd(listed, shift)));
        return times;
    }
    const std::optional<qint64> start = overrideTime ? overrideTime : trigger.atTimeSeconds;
    if (!start)
        return {};
    if (trigger.repeatIntervalSeconds && *trigger.repeatIntervalSeconds > 0)
        return expandRepeats(*start, *trigger.repeatIntervalSeconds, kCalloutHorizonSeconds);
    return { *start };
}

QString builtinRoleKey(const QString &catalogRole)
{
    static const QHash<QString, QString> keys {
        { QStringLiteral("Carry"), QStringLiteral("carry") },
        { QStringLiteral("Mid"), QStringLiteral("mid") },
        { QStringLiteral("Offlane"), QStringLiteral("offlane") },
        { QStringLiteral("Soft Support"), QStringLiteral("soft_support") },
        { QStringLiteral("Hard Support"), QStringLiteral("hard_support") },
    };
    // A role outside the table becomes "all", which overlaps with everyone, so such a rule is
    // still compared with every callout.
    return keys.value(catalogRole, QStringLiteral("all"));
}

bool calloutRolesOverlap(const QStringList &a, const QStringList &b)
{
    const QString all = QStringLiteral("all");
    // An empty role list counts as everyone, just like "all".
    if (a.isEmpty() || b.isEmpty() || a.contains(all) || b.contains(all))
        return true;
    return std::any_of(a.cbegin(), a.cend(), [&b](const QString &key) { return b.contains(key); });
}

QList<CalloutClash> findCalloutClashes(const QStringList &roles, const QList<qint64> &fireTimes,
    const std::optional<QString> &editedId, const CalloutRulesState &rules)
{
    const QList<qint64> times = sortedUnique(fireTimes);
    QList<CalloutClash> found;
    // Nothing is staged here, so built-ins stand at their saved overrides or catalog times.
    for (const PoolEntry &entry : buildPool(rules, {}, editedId)) {
        if (calloutRolesOverlap(roles, entry.roles) && anyTimeNear(times, entry.second))
            found.append({ entry.label, entry.second });
    }
    return dedupSort(found);
}

QList<CalloutClash> findBuiltinSaveClashes(const StagedBuiltinOverrides &staged, const CalloutRulesState &rules)
{
    // One pool serves every staged entry: each would build the same one with
    // only its own rule left out.
    const QList<PoolEntry> pool = buildPool(rules, staged, std::nullopt);
    QList<CalloutClash> found;
    QSet<QString> checked;
    for (const auto &[id, override] : staged) {
        // Only entries that set a time and stay enabled are checked for clashes. The skipped ones
        // still count, since the pool was built from all staged entries.
        if (!override || override->isEmpty() || !override->atTimeSeconds || override->enabled == false)
            continue;
        // A key staged twice is checked once, with the value the pool holds.
        if (checked.contains(id))
            continue;
        checked.insert(id);
        const auto rule = std::find_if(
            rules.rules.cbegin(), rules.rules.cend(), [&id](const CatalogRule &r) { return r.id == id; });
        if (rule == rules.rules.cend() || !rule->isTimeBased() || rule->trigger.countdown)
            continue;
        const QList<qint64> times = sortedUnique(builtinFireTimes(*rule, override->atTimeSeconds));
        const QStringList roles { builtinRoleKey(rule->role) };
        const std::optional<qint64> ownDefault = rule->trigger.atTimeSeconds;
        const QString name = humanizeRuleId(id) + QStringLiteral(" \u2192 ");
        // The pool already holds the staged times, so two built-ins moved together are compared at
        // their new positions, and each can report the other.
        for (const PoolEntry &entry : pool) {
            if (entry.builtin && entry.ruleId == id)
                continue;
            if (!calloutRolesOverlap(roles, entry.roles) || !anyTimeNear(times, entry.second))
                continue;
            // Two built-ins whose catalog starts already lie close together are not reported,
            // wherever the overrides have put them. If either has no catalog start, the clash is
            // kept.
            if (entry.builtin && ownDefault && entry.defaultSecond
                && within(*ownDefault, *entry.defaultSecond, kCalloutDefaultProximitySeconds))
                continue;
            found.append({ name + entry.label, entry.second });
        }
    }
    return dedupSort(found);
}

QString calloutClashBody(qsizetype count)
{
    const QString others
        = count == 1 ? QStringLiteral("another callout") : QString::number(count) + QStringLiteral(" other callouts");
    return QStringLiteral("This reminder fires within ") + QString::number(kCalloutClashWindowSeconds)
        + QStringLiteral("s of ") + others
        + QStringLiteral(". The coach speaks one at a time, so overlapping ones are delayed.");
}

QString calloutClashMoreLine(qsizetype count)
{
    // The dialog's own rows cover this many clashes. With a row limit of 3, five clashes would
    // give "and 2 more".
    if (count <= kCalloutClashDialogRows)
        return QString();
    return QStringLiteral("and ") + QString::number(count - kCalloutClashDialogRows) + QStringLiteral(" more");
}

} // namespace quorvalis
