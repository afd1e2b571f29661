/*
 * Checks how a stored rule condition turns into words and back into an editor draft. Phrases for a
 * fact or item pair an operator with a label and perhaps a fixed value, a default or a unit;
 * sentences and drafts are then checked against one small catalog. Where no phrase states a
 * condition exactly, the sentence falls back to the saved form and the draft keeps the original,
 * so nothing is reworded into a different rule. The last test pins the built-in templates, whose
 * values use the same condition type.
 */
#include "presentation/screens/coach_callouts/logic/callout_templates.h"
#include "presentation/screens/coach_callouts/logic/callout_vocabulary.h"

#include <QTest>

using namespace quorvalis;

namespace {

// Without a label the key stands in for it, so a test that sees the key in a result knows no
// wording was found for that fact.
CatalogFact fact(const QString &key, const QString &type, const QString &label = QString())
{
    CatalogFact f;
    f.key = key;
    f.type = type;
    f.label = label.isEmpty() ? key : label;
    return f;
}

// `active` decides which phrases an item gets: two about the inventory when false, five when true.
CatalogItem item(const QString &key, const QString &label, bool active)
{
    CatalogItem i;
    i.key = key;
    i.label = label;
    i.active = active;
    return i;
}

// The facts and items the sentences below are written against.
FactCatalog catalog()
{
    FactCatalog c;
    // hero.old_fact and the dagon item, used in the tables below, are absent here, so their rows
    // show how a subject outside the catalog is handled.
    c.facts = { fact(QStringLiteral("hero.health_percent"), QStringLiteral("number")),
        fact(QStringLiteral("player.gold"), QStringLiteral("number")),
        fact(QStringLiteral("map.clock_time"), QStringLiteral("duration")),
        fact(QStringLiteral("hero.respawn_seconds"), QStringLiteral("duration")),
        fact(QStringLiteral("map.daytime"), QStringLiteral("bool")),
        fact(QStringLiteral("hero.alive"), QStringLiteral("bool")),
        fact(QStringLiteral("hero.buyback_available"), QStringLiteral("bool")),
        fact(QStringLiteral("hero.smoked"), QStringLiteral("bool"), QStringLiteral("smoked")) };
    c.items = { item(QStringLiteral("manta"), QStringLiteral("Manta Style"), true),
        item(QStringLiteral("tango"), QStringLiteral("Tango"), false) };
    return c;
}

// The value's type is part of the condition: qint64 { 1 } and true are different alternatives, and
// the tables rely on that. Hence the spelled-out qint64 at the call sites.
RuleCondition condition(const QString &fact, const QString &op, std::variant<qint64, bool> value)
{
    return { fact, op, value };
}

QStringList labels(const QList<RulePhrase> &phrases)
{
    QStringList out;
    for (const RulePhrase &p : phrases)
        out << p.label;
    return out;
}

} // namespace

// addColumn and QFETCH store RuleCondition through the meta-type system. The macro has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(RuleCondition)

class TestCalloutVocabulary : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void factPhrases()
    {
        // An unlisted bool fact still reads as a switch; an unlisted number
        // suggests 0 and has no unit.
        const QList<RulePhrase> unknownBool = phrasesForFact(fact(QStringLiteral("hero.smoked"), QStringLiteral("bool")));
        QCOMPARE(labels(unknownBool), QStringList({ QStringLiteral("is on"), QStringLiteral("is off") }));
        // A switch phrase carries its own truth value, so "is off" means eq false and needs no
        // value from the user.
        QCOMPARE(unknownBool[1].fixedValue, false);
        QCOMPARE(unknownBool[1].op, QStringLiteral("eq"));

        // "float" gets the same pair of phrases as an unlisted number.
        const QList<RulePhrase> unknownNumber = phrasesForFact(fact(QStringLiteral("hero.armor"), QStringLiteral("float")));
        QCOMPARE(labels(unknownNumber), QStringList({ QStringLiteral("drops below"), QStringLiteral("reaches") }));
        QCOMPARE(unknownNumber[0].defaultValue, QStringLiteral("0"));
        // No unit is an absent value, not an empty string.
        QCOMPARE(unknownNumber[0].unit, std::nullopt);
        QCOMPARE(unknownNumber[1].op, QStringLiteral("gte"));

        const QList<RulePhrase> health = phrasesForFact(fact(QStringLiteral("hero.health_percent"), QStringLiteral("number")));
        // A listed fact brings its own suggestion and unit, where an unlisted number suggests 0
        // and has none.
        QCOMPARE(health[1].defaultValue, QStringLiteral("30"));
        QCOMPARE(health[1].unit, QStringLiteral("%"));

        const QList<RulePhrase> clock = phrasesForFact(fact(QStringLiteral("map.clock_time"), QStringLiteral("duration")));
        // The clock offers a single phrase, and its default is written as m:ss because the fact is
        // a duration.
        QCOMPARE(clock.size(), 1);
        QCOMPARE(clock[0].op, QStringLiteral("gte"));
        QCOMPARE(clock[0].defaultValue, QStringLiteral("10:00"));

        const QList<RulePhrase> respawn = phrasesForFact(fact(QStringLiteral("hero.respawn_seconds"), QStringLiteral("duration")));
        // Same type as the clock but different phrases, so wording is chosen by key before type.
        // "is longer than" is strict (gt), unlike "reaches" (gte).
        QCOMPARE(labels(respawn), QStringList({ QStringLiteral("drops below"), QStringLiteral("is longer than") }));
        QCOMPARE(respawn[1].op, QStringLiteral("gt"));
    }

    void itemPhrases()
    {
        QCOMPARE(labels(phrasesForItem(item(QStringLiteral("tango"), QStringLiteral("Tango"), false))),
            QStringList({ QStringLiteral("in inventory"), QStringLiteral("not in inventory") }));
        const QList<RulePhrase> active = phrasesForItem(item(QStringLiteral("manta"), QStringLiteral("Manta"), true));
        // The order of the phrases matters to the checks below, which pick them by index.
        QCOMPARE(active.size(), 5);
        QCOMPARE(active[3].itemProperty, QStringLiteral("seconds_since_last_use"));
        QCOMPARE(active[3].defaultValue, QStringLiteral("1:30"));
        QCOMPARE(active[4].itemProperty, QStringLiteral("cooldown"));
        QCOMPARE(active[4].op, QStringLiteral("gt"));
    }

    void subjectsAndPickerLabels()
    {
        // The determiner is empty, which lets the sentence read "it is nighttime" instead of "my
        // it".
        QCOMPARE(subjectMetaForFact(fact(QStringLiteral("map.daytime"), QStringLiteral("bool"))),
            (SubjectMeta { QStringLiteral("it"), QString() }));
        QCOMPARE(subjectMetaForFact(fact(QStringLiteral("hero.stunned"), QStringLiteral("bool"))),
            (SubjectMeta { QStringLiteral("hero"), QStringLiteral("my") }));
        // A fact with no wording of its own uses its catalog label as the subject.
        QCOMPARE(subjectMetaForFact(fact(QStringLiteral("x.y"), QStringLiteral("number"), QStringLiteral("Tower HP"))),
            (SubjectMeta { QStringLiteral("Tower HP"), QStringLiteral("my") }));
        // The picker's label is separate from the sentence wording: here it explains the state in
        // brackets. Facts without one show the catalog label.
        QCOMPARE(pickerLabelForFact(fact(QStringLiteral("hero.break"), QStringLiteral("bool"))),
            QStringLiteral("broken (passives off)"));
        QCOMPARE(pickerLabelForFact(fact(QStringLiteral("x.y"), QStringLiteral("number"), QStringLiteral("Tower HP"))),
            QStringLiteral("Tower HP"));
    }

    // A sentence is built from determiner, subject, phrase and value. For hero.health_percent lt
    // 30 that gives "my", "health", "drops below" and "30%", the unit coming from the phrase.
    void sentences_data()
    {
        QTest::addColumn<RuleCondition>("condition");
        QTest::addColumn<QString>("sentence");
        // The tag is passed as an argument to "%s", so a percent sign in a tag wouldn't be read as
        // a format.
        const auto row = [](const char *tag, RuleCondition c, const char *sentence) {
            QTest::addRow("%s", tag) << c << QString::fromUtf8(sentence);
        };
        row("number with unit", condition("hero.health_percent", "lt", qint64 { 30 }), "my health drops below 30%");
        row("number", condition("player.gold", "gte", qint64 { 2500 }), "my unspent gold reaches 2500");
        // 600 seconds are shown as 600 / 60 = 10:00, since the clock is a duration.
        row("clock", condition("map.clock_time", "gte", qint64 { 600 }), "the game clock passes 10:00");
        row("no determiner", condition("map.daytime", "eq", false), "it is nighttime");
        row("alive false", condition("hero.alive", "eq", false), "my hero is dead");
        // The fact key has three parts: "item", the item's key and a property. The catalog
        // supplies the label "Manta Style" for the middle one.
        row("item duration", condition("item.manta.seconds_since_last_use", "gte", qint64 { 180 }),
            "my Manta Style has been unused for 3:00");
        // The value false selects the phrase and isn't printed.
        row("item flag", condition("item.tango.in_inventory", "eq", false), "my Tango not in inventory");
        // With the fact gone from the catalog the key alone is shown, without operator or value.
        row("unknown fact", condition("hero.old_fact", "gte", qint64 { 3 }), "hero.old_fact");
        // For a missing item the sentence keeps its shape, with the raw item key and property in
        // place of their wording.
        row("unknown item", condition("item.dagon.in_inventory", "eq", true), "my dagon in_inventory");
        // Conditions no phrase says: shown as saved, never as a phrase that
        // claims something else.
        row("truth no phrase carries", condition("hero.buyback_available", "eq", false),
            "hero.buyback_available eq false");
        // Health is offered with lt and gte, so gt has no phrase even though the fact is known.
        row("operator outside the phrases", condition("hero.health_percent", "gt", qint64 { 50 }),
            "hero.health_percent gt 50");
        row("truth on a number fact", condition("player.gold", "gte", true), "player.gold gte true");
        // The number 1 isn't taken for true, so "is alive" must not appear.
        row("number on a bool fact", condition("hero.alive", "eq", qint64 { 1 }), "hero.alive eq 1");
        // The saved form prints the bare 30, not 0:30.
        row("item operator outside", condition("item.manta.cooldown", "lt", qint64 { 30 }), "item.manta.cooldown lt 30");
        // Tango is inactive in the catalog, and the cooldown properties belong to active items.
        row("property an inactive item lacks", condition("item.tango.off_cooldown", "eq", true),
            "item.tango.off_cooldown eq true");
        row("negative clock", condition("map.clock_time", "gte", qint64 { -90 }), "the game clock passes -1:30");
        row("huge number", condition("player.gold", "gte", std::numeric_limits<qint64>::max()),
            "my unspent gold reaches 9223372036854775807");
        row("most negative duration", condition("map.clock_time", "gte", std::numeric_limits<qint64>::min()),
            "the game clock passes -153722867280912930:08");
        // Four parts don't fit the item pattern, so the key is treated as an unknown fact.
        row("four-part item key", condition("item.a.b.c", "eq", true), "item.a.b.c");
    }

    void sentences()
    {
        QFETCH(RuleCondition, condition);
        QFETCH(QString, sentence);
        QCOMPARE(describeCondition(catalog(), condition), sentence);
    }

    // `preserved` tells whether the draft has to carry the original condition along. It is true
    // where the phrase and value shown in the editor would not rebuild exactly what was saved.
    void readBack_data()
    {
        QTest::addColumn<RuleCondition>("condition");
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<QString>("valueText");
        QTest::addColumn<bool>("preserved");
        const auto row = [](const char *tag, RuleCondition c, const char *phrase, const char *value, bool kept) {
            QTest::addRow("%s", tag) << c << QString::fromUtf8(phrase) << QString::fromUtf8(value) << kept;
        };
        row("alive false", condition("hero.alive", "eq", false), "is dead", "false", false);
        row("number", condition("player.gold", "gte", qint64 { 2500 }), "reaches", "2500", false);
        row("clock", condition("map.clock_time", "gte", qint64 { 600 }), "passes", "10:00", false);
        row("item duration", condition("item.manta.cooldown", "gt", qint64 { 45 }), "is on cooldown longer than", "0:45",
            false);
        row("item not in inventory", condition("item.manta.in_inventory", "eq", false), "not in inventory", "false",
            false);
        // The only phrase for this fact means true, so the editor shows "is ready" for a stored
        // false; `preserved` holds the real meaning.
        row("truth no phrase carries", condition("hero.buyback_available", "eq", false), "is ready", "false", true);
        // The phrase shown uses lt while the saved operator is gt, so building the condition from
        // the phrase would reverse it.
        row("operator outside", condition("hero.health_percent", "gt", qint64 { 50 }), "drops below", "50", true);
        // The value is written as m:ss even though the operator doesn't fit, unlike the saved form
        // in the sentence, which prints 30.
        row("item operator outside", condition("item.manta.cooldown", "lt", qint64 { 30 }), "is on cooldown longer than",
            "0:30", true);
        // Without a catalog entry there is no phrase, and the value is kept as plain text.
        row("unknown fact", condition("hero.old_fact", "gte", qint64 { 3 }), "", "3", true);
        row("unknown item", condition("item.dagon.in_inventory", "eq", true), "", "true", true);
    }

    void readBack()
    {
        QFETCH(RuleCondition, condition);
        QFETCH(QString, phrase);
        QFETCH(QString, valueText);
        QFETCH(bool, preserved);
        const DraftCondition draft = draftFromCondition(catalog(), condition);
        // phrase() can be empty, as for subjects missing from the catalog, so it is tested before
        // it is dereferenced.
        QCOMPARE(draft.phrase() ? draft.phrase()->label : QString(), phrase);
        QCOMPARE(draft.valueText, valueText);
        QCOMPARE(draft.preserved.has_value(), preserved);
        if (preserved)
            QCOMPARE(*draft.preserved, condition);
        // The kind follows from the key's prefix, so an item missing from the catalog still reads
        // as an item.
        QCOMPARE(draft.kind, condition.fact.startsWith(QLatin1String("item.")) ? QStringLiteral("item") : QStringLiteral("fact"));
    }

    void templates()
    {
        const QList<CalloutTemplate> &list = kCalloutTemplates();
        QStringList titles;
        QList<bool> timed;
        for (const CalloutTemplate &t : list) {
            titles << t.title;
            timed << t.isTimed();
            QVERIFY(!t.description.isEmpty());
            // A timed template's prompt is a new one, for every role.
            if (t.isTimed()) {
                // An empty id marks the prompt as new, so adopting the template creates one
                // instead of editing.
                QVERIFY(t.prompt->id.isEmpty());
                QCOMPARE(t.prompt->trigger.type, QStringLiteral("time"));
                QVERIFY(!t.prompt->trigger.countdown);
                QCOMPARE(t.prompt->roles, QStringList { QStringLiteral("all") });
                QVERIFY(t.prompt->enabled && !t.prompt->chime && !t.prompt->quietGate);
            } else {
                QVERIFY(t.trigger && !t.trigger->toSeconds);
            }
        }
        // The checks below pick templates by position, so inserting or reordering one means
        // changing their indexes as well as these lists.
        QCOMPARE(titles,
            QStringList({ QStringLiteral("Tormentor check"), QStringLiteral("Shrine of Wisdom rotations"),
                QStringLiteral("Map-check habit"), QStringLiteral("Sitting on gold"),
                QStringLiteral("Last-hit pace check") }));
        QCOMPARE(timed, QList<bool>({ true, true, true, false, false }));
        // Both calls must give the same object: the list is built once and returned by reference,
        // which keeps references into it valid.
        QCOMPARE(&kCalloutTemplates(), &list);

        const CalloutTrigger &shrine = list[1].prompt->trigger;
        // As clock times: first at 13:40 (820 s), then every 7:00 (420 s) until 40:00 (2400 s).
        QCOMPARE(shrine.atTimeSeconds, 820);
        QCOMPARE(shrine.repeatIntervalSeconds, 420);
        QCOMPARE(shrine.repeatUntilSeconds, 2400);
        QCOMPARE(list[0].prompt->trigger.repeatIntervalSeconds, std::nullopt);

        const CalloutTemplate &pace = list[4];
        QCOMPARE(pace.roles, QStringList({ QStringLiteral("carry"), QStringLiteral("mid") }));
        QCOMPARE(pace.trigger->all, QList<RuleCondition> { condition("player.last_hits", "lt", qint64 { 40 }) });
        QCOMPARE(pace.trigger->maxFiresPerMatch, 2);
        // The rule waits until 10:00. Without this bound "fewer than 40 last hits" would already
        // hold at the start of a match.
        QCOMPARE(pace.trigger->fromSeconds, 600);
        QCOMPARE(pace.trigger->rearmSeconds, 600);
        QCOMPARE(pace.trigger->durationSeconds, 0);
        const ConditionalTrigger &gold = *list[3].trigger;
        QCOMPARE(gold.all, QList<RuleCondition> { condition("player.gold", "gte", qint64 { 2500 }) });
        QCOMPARE(gold.rearmSeconds, 300);
        QCOMPARE(gold.maxFiresPerMatch, 3);
        // The gold must stay at 2500 or more for 15 seconds, while the pace check above needs no
        // holding time.
        QCOMPARE(gold.durationSeconds, 15);
    }
};

QTEST_GUILESS_MAIN(TestCalloutVocabulary)
#include "tst_callout_vocabulary.moc"
