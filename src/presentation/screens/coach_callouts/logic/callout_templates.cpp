/*
 * Builds the fixed list of starter callouts, each pairing a title and description with either a
 * ready custom prompt or a single-condition trigger. One helper fills only the prompt, the other
 * only roles, text and trigger, and whether the prompt is present is what isTimed() tests later.
 * The list is built once, on the first call, and handed out by const reference.
 */
#include "presentation/screens/coach_callouts/logic/callout_templates.h"

namespace quorvalis {

namespace {

// Without the last two arguments the callout has no repeat: the Tormentor entry passes only 1200,
// which is 20:00. The map-check entry passes 720, 300, 2400, that is, from 12:00, every 5:00,
// until 40:00. The prompt's id is left unset here.
CalloutTemplate timed(QString title, QString description, QString text, qint64 at,
    std::optional<qint64> every = std::nullopt, std::optional<qint64> until = std::nullopt)
{
    CustomPrompt prompt;
    prompt.text = std::move(text);
    prompt.trigger.type = QStringLiteral("time");
    prompt.trigger.atTimeSeconds = at;
    prompt.trigger.repeatIntervalSeconds = every;
    prompt.trigger.repeatUntilSeconds = until;
    prompt.roles = { QStringLiteral("all") };
    prompt.enabled = true;
    prompt.chime = false;
    prompt.quietGate = false;
    CalloutTemplate t;
    t.title = std::move(title);
    t.description = std::move(description);
    t.prompt = std::move(prompt);
    return t;
}

// Entries fill this by position, so { 300, 3, 15, 600 } means a rearm of 300 s, three fires, a
// hold of 15 s and a start at 600 s. Reordering the fields would still compile and quietly swap
// those meanings.
struct SmartTiming
{
    qint64 rearm;
    qint64 maxFires;
    qint64 hold;
    qint64 notBefore;
};

CalloutTemplate smart(QString title, QString description, QString text, QStringList roles, RuleCondition condition,
    SmartTiming timing)
{
    ConditionalTrigger trigger;
    trigger.all = { std::move(condition) };
    trigger.rearmSeconds = timing.rearm;
    trigger.maxFiresPerMatch = timing.maxFires;
    trigger.durationSeconds = timing.hold;
    trigger.fromSeconds = timing.notBefore;
    trigger.toSeconds = std::nullopt;
    CalloutTemplate t;
    t.title = std::move(title);
    t.description = std::move(description);
    t.roles = std::move(roles);
    t.text = std::move(text);
    t.trigger = std::move(trigger);
    return t;
}

} // namespace

const QList<CalloutTemplate> &kCalloutTemplates()
{
    static const QList<CalloutTemplate> list {
        timed(QStringLiteral("Tormentor check"), QStringLiteral("A reminder at twenty minutes, when Tormentor spawns."),
            QStringLiteral("tormentor is up, plan it with your team"), 1200),
        timed(QStringLiteral("Shrine of Wisdom rotations"),
            QStringLiteral("From the second shrine on, every seven minutes until late game."),
            QStringLiteral("shrine of wisdom is coming up, be ready to rotate"), 820, 420, 2400),
        timed(QStringLiteral("Map-check habit"), QStringLiteral("Every five minutes from twelve minutes on."),
            QStringLiteral("check the map and count the missing heroes"), 720, 300, 2400),
        smart(QStringLiteral("Sitting on gold"),
            QStringLiteral("Speaks when you hold a big pile of unspent gold in the mid game."),
            QStringLiteral("you are sitting on a lot of gold, spend it"), { QStringLiteral("all") },
            { QStringLiteral("player.gold"), QStringLiteral("gte"), qint64 { 2500 } }, { 300, 3, 15, 600 }),
        smart(QStringLiteral("Last-hit pace check"),
            QStringLiteral("Speaks after ten minutes if your last hits are behind pace (cores)."),
            QStringLiteral("your last hits are low, focus on farming"), { QStringLiteral("carry"), QStringLiteral("mid") },
            { QStringLiteral("player.last_hits"), QStringLiteral("lt"), qint64 { 40 } }, { 600, 2, 0, 600 }),
    };
    return list;
}

} // namespace quorvalis
