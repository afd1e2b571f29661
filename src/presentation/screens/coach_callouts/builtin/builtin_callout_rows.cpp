/*
 * Turns a catalog rule, its optional override and the saving state into the finished texts and
 * flags of one row. The timed, smart and event builders each start from commonView, then add their
 * own tags, details and controls; toVariant flattens the result for QML. An override field wins
 * whenever it is present, even when it is zero, and the catalog value fills in otherwise. Nothing
 * here changes a rule or keeps state between calls, apart from a fixed table of event phrases.
 */
#include "builtin_callout_rows.h"

#include "presentation/screens/coach_callouts/logic/callout_text_rules.h"

#include <QHash>
#include <QVariantList>

#include <algorithm>
#include <limits>

namespace quorvalis {

namespace {

// Each part of a meta line brings this separator in front, so parts can be appended without
// checking whether one came before.
const QString kDot = QStringLiteral(" \u00B7 ");

// The fields every row derives alike.
BuiltinRowView commonView(const BuiltinRowInputs &in, BuiltinRowKind kind)
{
    BuiltinRowView v;
    v.kind = kind;
    v.ruleId = in.rule.id;
    v.title = humanizeRuleId(in.rule.id);
    // Only an explicit false in the override turns the row off; without an override it counts as
    // on.
    v.on = !(in.override && in.override->enabled == false);
    // An override object with nothing set does not count as a modification, so it offers no reset.
    v.modified = in.override && !in.override->isEmpty();
    v.pending = in.pending;
    v.words = in.override && in.override->text ? *in.override->text : in.rule.text;
    v.showEdit = in.canReword;
    v.showReset = v.modified;
    v.showSwitch = in.rule.enabledEditable;
    // While a save is running the row's controls are disabled; timedRowView repeats the check for
    // its stepper buttons.
    v.controlsEnabled = !in.saving;
    return v;
}

bool reworded(const BuiltinRowInputs &in) { return in.override && in.override->text.has_value(); }

CalloutRowTag plainTag(const QString &label) { return { label, false, false }; }
CalloutRowTag unsavedTag() { return { QStringLiteral("Unsaved"), true, false }; }

} // namespace

// The override is tested for presence, not for a non-zero value: with a default of 90 and an
// override of 0 the result is 0. The hold and threshold functions below follow the same rule.
qint64 effectiveCalloutTime(const CatalogRule &rule, const std::optional<BuiltinOverride> &override)
{
    if (override && override->atTimeSeconds)
        return *override->atTimeSeconds;
    return rule.trigger.atTimeSeconds.value_or(0);
}

qint64 effectiveCalloutHold(const CatalogRule &rule, const std::optional<BuiltinOverride> &override)
{
    if (override && override->durationSeconds)
        return *override->durationSeconds;
    return rule.trigger.durationSeconds.value_or(0);
}

qint64 effectiveCalloutThreshold(const CatalogRule &rule, const std::optional<BuiltinOverride> &override)
{
    if (override && override->value)
        return *override->value;
    return rule.trigger.value.value_or(0);
}

// The phrases are fragments: eventRowView puts "Plays " before them and a full stop after, so a
// new entry needs neither a capital nor an ending. The table is built once, on the first call, and
// an unlisted id gets the general phrase.
QString calloutEventMoment(const QString &ruleId)
{
    static const QHash<QString, QString> moments = [] {
        QHash<QString, QString> m;
        const auto put = [&m](std::initializer_list<const char *> ids, const QString &moment) {
            for (const char *id : ids)
                m.insert(QString::fromLatin1(id), moment);
        };
        put({ "block_pull_pos5", "block_pull_pos4", "block_pull_carry" }, QStringLiteral("when you arrive in your lane"));
        put({ "harass_pos5", "harass_pos4", "harass_carry" }, QStringLiteral("shortly after the lane-block reminder"));
        put({ "spell_harass_pos5", "spell_harass_pos4", "spell_harass_offlane" },
            QStringLiteral("when the enemy starts harassing you in lane"));
        put({ "lane_push_pos5", "lane_push_pos4", "lane_push_carry", "lane_push_offlane" },
            QStringLiteral("when your lane starts pushing forward"));
        put({ "mid_ask_support" }, QStringLiteral("if you fall behind on last hits in lane"));
        put({ "lasthit_good" }, QStringLiteral("at the lane checkpoints, when your last hits are on pace"));
        put({ "lasthit_behind" }, QStringLiteral("at the lane checkpoints, when your last hits fall behind"));
        put({ "roshan_spawn_imminent" }, QStringLiteral("about eight minutes after Roshan dies"));
        put({ "aegis_pickup_notice" }, QStringLiteral("just after someone else picks up the Aegis"));
        put({ "aegis_midpoint_reminder" }, QStringLiteral("three minutes after the Aegis is picked up"));
        put({ "tormentor_killed" }, QStringLiteral("just after Tormentor is killed"));
        put({ "shrine_midgame" }, QStringLiteral("with the mid-game Shrine of Wisdom spawns"));
        put({ "power_rune_reminder" },
            QStringLiteral("before each power rune from twelve minutes on, when you are near the river"));
        put({ "mid_rune_control" }, QStringLiteral("after your team misses three power runes in a row"));
        return m;
    }();
    return moments.value(ruleId, QStringLiteral("when the moment happens in game"));
}

QString calloutSmartNoun(const std::optional<QString> &fact)
{
    if (!fact)
        return QStringLiteral("value");
    // The general rule below would yield just "gold".
    if (*fact == QLatin1String("player.gold"))
        return QStringLiteral("unspent gold");
    // Keeps what follows the last dot, so "hero.health_percent" becomes "health percent". Without
    // a dot lastIndexOf returns -1, the start becomes 0 and the whole name is kept.
    QString noun = fact->mid(fact->lastIndexOf(QLatin1Char('.')) + 1);
    noun.replace(QLatin1Char('_'), QLatin1Char(' '));
    return noun;
}

QString calloutSmartOpWord(const std::optional<QString> &op)
{
    // A missing operator becomes an empty string and ends at "is", as does any operator not
    // listed. Strict and inclusive comparisons read alike.
    const QString o = op.value_or(QString());
    if (o == QLatin1String("gte") || o == QLatin1String("gt"))
        return QStringLiteral("goes over");
    if (o == QLatin1String("lte") || o == QLatin1String("lt"))
        return QStringLiteral("drops below");
    return QStringLiteral("is");
}

// The fire times move together with an overridden time. With a default of 120, an override of 90
// and times 120, 240, 360 and 480, the shift is -30 and the tag reads "4 times · 1:30, 3:30,
// 5:30…". An empty result tells the caller to add no tag.
QString calloutFireTimesTag(const CalloutTrigger &trigger, const std::optional<BuiltinOverride> &override)
{
    if (!trigger.fireTimes || trigger.fireTimes->isEmpty())
        return QString();
    const QList<qint64> &times = *trigger.fireTimes;
    qint64 shift = 0;
    // The shift stays 0 unless both the override and the default have a time. On overflow the
    // builtin stores a wrapped number, so it is replaced by the limit on the side of the true
    // difference.
    if (override && override->atTimeSeconds && trigger.atTimeSeconds
        && __builtin_sub_overflow(*override->atTimeSeconds, *trigger.atTimeSeconds, &shift))
        shift = *override->atTimeSeconds > *trigger.atTimeSeconds ? std::numeric_limits<qint64>::max()
                                                                  : std::numeric_limits<qint64>::min();
    QStringList shown;
    for (qsizetype i = 0; i < std::min<qsizetype>(3, times.size()); ++i) {
        qint64 moved = 0;
        // A sum that overflows has the sign of the shift: upward it stops at the largest value,
        // downward at 0, the same floor that the line below gives ordinary negative times.
        if (__builtin_add_overflow(times[i], shift, &moved))
            moved = shift > 0 ? std::numeric_limits<qint64>::max() : 0;
        shown.append(formatMmss(std::max<qint64>(0, moved)));
    }
    // The count covers the whole list although at most three times are shown; the ellipsis marks
    // the rest.
    return QString::number(times.size()) + QStringLiteral(" times") + kDot + shown.join(QStringLiteral(", "))
        + (times.size() > 3 ? QStringLiteral("\u2026") : QString());
}

// Tags are appended in the order they are to be listed. "Unsaved" and "Customised" exclude each
// other: a pending change shows the first, and the second appears only when nothing is pending.
BuiltinRowView timedRowView(const BuiltinRowInputs &in)
{
    BuiltinRowView v = commonView(in, BuiltinRowKind::Timed);
    const CalloutTrigger &t = in.rule.trigger;
    if (in.pending)
        v.tags.append(unsavedTag());
    if (t.countdown)
        v.tags.append(plainTag(QStringLiteral("Countdown")));
    // A zero or negative interval is treated as no repeat.
    if (t.repeatIntervalSeconds && *t.repeatIntervalSeconds > 0)
        v.tags.append(plainTag(QStringLiteral("Repeats ") + formatMmss(*t.repeatIntervalSeconds)));
    if (const QString fire = calloutFireTimesTag(t, in.override); !fire.isEmpty())
        v.tags.append(plainTag(fire));
    if (reworded(in))
        v.tags.append(plainTag(QStringLiteral("Reworded")));
    if (v.modified && !in.pending)
        v.tags.append(plainTag(QStringLiteral("Customised")));

    if (t.countdown)
        v.meta += kDot + QStringLiteral("spoken during the pre-horn countdown");
    // The catalog time is shown beside the stepper only when the override sets a time, even if
    // both are equal.
    if (in.override && in.override->atTimeSeconds && t.atTimeSeconds)
        v.meta += kDot + QStringLiteral("default ") + formatMmss(*t.atTimeSeconds);

    v.showStepper = in.rule.timeEditable;
    const qint64 time = effectiveCalloutTime(in.rule, in.override);
    v.stepperValue = formatMmss(time);
    // Stepping back needs a full nudge of room, so one press cannot take the time below zero.
    // There is no matching upper limit here.
    v.minusEnabled = !in.saving && time >= kCalloutNudgeSeconds;
    v.plusEnabled = !in.saving;
    return v;
}

BuiltinRowView smartRowView(const BuiltinRowInputs &in)
{
    BuiltinRowView v = commonView(in, BuiltinRowKind::Smart);
    const CalloutTrigger &t = in.rule.trigger;
    if (in.pending)
        v.tags.append(unsavedTag());
    v.tags.append(plainTag(QStringLiteral("Condition")));
    if (reworded(in))
        v.tags.append(plainTag(QStringLiteral("Reworded")));
    if (v.modified && !in.pending)
        v.tags.append(plainTag(QStringLiteral("Customised")));

    // The lead stops before the number because threshold and hold are separate fields, each with
    // its own editable flag. For "player.gold" with "gte" it reads "Speaks when unspent gold goes
    // over".
    v.sentenceLead
        = QStringLiteral("Speaks when ") + calloutSmartNoun(t.fact) + QLatin1Char(' ') + calloutSmartOpWord(t.op);
    v.thresholdText = QString::number(effectiveCalloutThreshold(in.rule, in.override));
    v.thresholdEditable = in.rule.thresholdEditable;
    v.holdText = formatMmss(effectiveCalloutHold(in.rule, in.override));
    v.holdEditable = in.rule.durationEditable;

    // A start below one second would say nothing useful, so it is left out.
    if (t.notBeforeSeconds && *t.notBeforeSeconds >= 1)
        v.meta += kDot + QStringLiteral("from ") + formatMmss(*t.notBeforeSeconds);
    if (t.rearmSeconds)
        v.meta += kDot + QStringLiteral("at most every ") + formatMmss(*t.rearmSeconds);
    // Changing either value shows both defaults, since they are read as a pair. With a default of
    // 2000 held for 30 seconds, changing only the hold still gives "default 2000 for 0:30". A
    // missing default counts as 0.
    if (in.override && (in.override->value || in.override->durationSeconds))
        v.meta += kDot + QStringLiteral("default ") + QString::number(t.value.value_or(0)) + QStringLiteral(" for ")
            + formatMmss(t.durationSeconds.value_or(0));
    return v;
}

BuiltinRowView eventRowView(const BuiltinRowInputs &in)
{
    BuiltinRowView v = commonView(in, BuiltinRowKind::Event);
    // The sentence about when the callout plays travels as the first tag, marked as info so the
    // view can tell it from the short labels.
    v.tags.append({ QStringLiteral("Plays ") + calloutEventMoment(in.rule.id) + QLatin1Char('.'), false, true });
    v.tags.append(plainTag(QStringLiteral("On event")));
    if (in.pending)
        v.tags.append(unsavedTag());
    if (reworded(in))
        v.tags.append(plainTag(QStringLiteral("Reworded")));
    // A row switched off but not yet saved shows "Unsaved" instead, so "Muted" describes only a
    // settled state.
    if (!v.on && !in.pending)
        v.tags.append(plainTag(QStringLiteral("Muted")));
    if (!in.scopeTag.isEmpty())
        v.tags.append(plainTag(in.scopeTag));
    return v;
}

// The map has the same keys for each kind of row; fields a builder did not set carry their
// defaults. The keys are plain strings, so the compiler will not notice when one no longer matches
// its reader.
QVariantMap BuiltinRowView::toVariant() const
{
    QVariantList tagList;
    for (const CalloutRowTag &tag : tags)
        tagList.append(QVariantMap {
            { QStringLiteral("label"), tag.label },
            { QStringLiteral("amber"), tag.amber },
            { QStringLiteral("info"), tag.info },
        });
    // Indexed by the enum's number, so the names must keep the order of BuiltinRowKind, and a new
    // kind needs a name here or the lookup runs past the end.
    static const char *const kinds[] = { "timed", "smart", "event" };
    return {
        { QStringLiteral("kind"), QString::fromLatin1(kinds[int(kind)]) },
        { QStringLiteral("ruleId"), ruleId },
        { QStringLiteral("title"), title },
        { QStringLiteral("on"), on },
        { QStringLiteral("modified"), modified },
        { QStringLiteral("pending"), pending },
        { QStringLiteral("words"), words },
        { QStringLiteral("tags"), tagList },
        { QStringLiteral("meta"), meta },
        { QStringLiteral("sentenceLead"), sentenceLead },
        { QStringLiteral("thresholdText"), thresholdText },
        { QStringLiteral("thresholdEditable"), thresholdEditable },
        { QStringLiteral("holdText"), holdText },
        { QStringLiteral("holdEditable"), holdEditable },
        { QStringLiteral("showEdit"), showEdit },
        { QStringLiteral("showReset"), showReset },
        { QStringLiteral("showSwitch"), showSwitch },
        { QStringLiteral("controlsEnabled"), controlsEnabled },
        { QStringLiteral("showStepper"), showStepper },
        { QStringLiteral("stepperValue"), stepperValue },
        { QStringLiteral("minusEnabled"), minusEnabled },
        { QStringLiteral("plusEnabled"), plusEnabled },
    };
}

} // namespace quorvalis
