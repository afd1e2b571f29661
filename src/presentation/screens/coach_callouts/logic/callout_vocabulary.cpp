/*
 * Turns rule conditions into readable sentences and into editable drafts, with the fact catalog
 * giving the subject and a phrase list the wording. exactPhrase finds the first phrase whose
 * operator and value kind fit the condition; describeCondition renders it, and draftFromCondition
 * stores its position as phraseIndex. A condition that no phrase expresses gets plainer words in a
 * sentence and is kept whole in the draft's preserved field. Because drafts hold positions, a
 * subject's phrase list must come out in the same order each time it is built.
 */
#include "presentation/screens/coach_callouts/logic/callout_vocabulary.h"

#include <QHash>
#include <QStringList>

namespace quorvalis {

namespace {

const QString kNone = QStringLiteral("none");
// Does double duty: phrasesForFact compares it with a catalog fact's type, and phrases carry it as
// their valueKind. Changing the string would stop duration facts from being recognised.
const QString kDuration = QStringLiteral("duration");
const QString kNumber = QStringLiteral("number");
const QString kMy = QStringLiteral("my");

// A phrase that carries its own answer: the operator is eq and the bool sits in fixedValue, which
// reproduces() compares with the saved flag. Nothing is typed in, so no value kind, default or
// unit is set.
RulePhrase fixedPhrase(const QString &label, bool value)
{
    RulePhrase p;
    p.label = label;
    p.op = QStringLiteral("eq");
    p.fixedValue = value;
    return p;
}

RulePhrase valuePhrase(const QString &label, const QString &op, const QString &kind,
    std::optional<QString> defaultValue, std::optional<QString> unit = std::nullopt)
{
    RulePhrase p;
    p.label = label;
    p.op = op;
    p.valueKind = kind;
    p.defaultValue = std::move(defaultValue);
    p.unit = std::move(unit);
    return p;
}

// A fact with a single phrase can express only true. A saved hero.stunned eq false therefore finds
// no match in exactPhrase: it is shown as "hero.stunned eq false", and a draft keeps it in
// preserved. Bool facts missing from this table get the on/off pair from phrasesForFact.
const QHash<QString, QList<RulePhrase>> &boolPhrases()
{
    static const QHash<QString, QList<RulePhrase>> table {
        { QStringLiteral("hero.alive"),
            { fixedPhrase(QStringLiteral("is alive"), true), fixedPhrase(QStringLiteral("is dead"), false) } },
        { QStringLiteral("hero.buyback_available"), { fixedPhrase(QStringLiteral("is ready"), true) } },
        { QStringLiteral("hero.aghanims_scepter"), { fixedPhrase(QStringLiteral("has Aghanim's Scepter"), true) } },
        { QStringLiteral("hero.aghanims_shard"), { fixedPhrase(QStringLiteral("has Aghanim's Shard"), true) } },
        { QStringLiteral("hero.stunned"), { fixedPhrase(QStringLiteral("is stunned"), true) } },
        { QStringLiteral("hero.silenced"), { fixedPhrase(QStringLiteral("is silenced"), true) } },
        { QStringLiteral("hero.muted"), { fixedPhrase(QStringLiteral("is muted"), true) } },
        { QStringLiteral("hero.disarmed"), { fixedPhrase(QStringLiteral("is disarmed"), true) } },
        { QStringLiteral("hero.has_debuff"), { fixedPhrase(QStringLiteral("has a debuff"), true) } },
        { QStringLiteral("hero.break"), { fixedPhrase(QStringLiteral("is broken"), true) } },
        { QStringLiteral("map.daytime"),
            { fixedPhrase(QStringLiteral("is daytime"), true), fixedPhrase(QStringLiteral("is nighttime"), false) } },
    };
    return table;
}

struct NumberDefault
{
    QString value;
    std::optional<QString> unit;
};

// Both number phrases of a fact share its default, so 30 is offered with "drops below" and with
// "reaches" alike. The unit is written straight after the number, so it must bring any space it
// needs.
const QHash<QString, NumberDefault> &numberDefaults()
{
    const QString percent = QStringLiteral("%");
    static const QHash<QString, NumberDefault> table {
        { QStringLiteral("hero.health_percent"), { QStringLiteral("30"), percent } },
        { QStringLiteral("hero.mana_percent"), { QStringLiteral("25"), percent } },
        { QStringLiteral("hero.level"), { QStringLiteral("6"), std::nullopt } },
        { QStringLiteral("hero.xp"), { QStringLiteral("5000"), std::nullopt } },
        { QStringLiteral("hero.buyback_cost"), { QStringLiteral("1500"), std::nullopt } },
        { QStringLiteral("player.gold"), { QStringLiteral("2000"), std::nullopt } },
        { QStringLiteral("player.kills"), { QStringLiteral("5"), std::nullopt } },
        { QStringLiteral("player.deaths"), { QStringLiteral("3"), std::nullopt } },
        { QStringLiteral("player.assists"), { QStringLiteral("10"), std::nullopt } },
        { QStringLiteral("player.gpm"), { QStringLiteral("500"), std::nullopt } },
        { QStringLiteral("player.xpm"), { QStringLiteral("500"), std::nullopt } },
        { QStringLiteral("player.last_hits"), { QStringLiteral("80"), std::nullopt } },
        { QStringLiteral("player.denies"), { QStringLiteral("15"), std::nullopt } },
        { QStringLiteral("player.kill_streak"), { QStringLiteral("3"), std::nullopt } },
    };
    return table;
}

// Supplies the start of each sentence. map.daytime has an empty determiner so that it reads "it is
// daytime", with no "my" or "the" in front.
const QHash<QString, SubjectMeta> &factSubjects()
{
    static const QHash<QString, SubjectMeta> table = [] {
        const QString my = QStringLiteral("my");
        const QString the = QStringLiteral("the");
        QHash<QString, SubjectMeta> t {
            { QStringLiteral("hero.health_percent"), { QStringLiteral("health"), my } },
            { QStringLiteral("hero.mana_percent"), { QStringLiteral("mana"), my } },
            { QStringLiteral("hero.level"), { QStringLiteral("level"), my } },
            { QStringLiteral("hero.xp"), { QStringLiteral("total XP"), my } },
            { QStringLiteral("hero.buyback_cost"), { QStringLiteral("buyback cost"), my } },
            { QStringLiteral("hero.buyback_cooldown"), { QStringLiteral("buyback cooldown"), my } },
            { QStringLiteral("hero.respawn_seconds"), { QStringLiteral("respawn timer"), my } },
            { QStringLiteral("hero.alive"), { QStringLiteral("hero"), my } },
            { QStringLiteral("hero.buyback_available"), { QStringLiteral("buyback"), my } },
            { QStringLiteral("player.gold"), { QStringLiteral("unspent gold"), my } },
            { QStringLiteral("player.kills"), { QStringLiteral("kills"), my } },
            { QStringLiteral("player.deaths"), { QStringLiteral("deaths"), my } },
            { QStringLiteral("player.assists"), { QStringLiteral("assists"), my } },
            { QStringLiteral("player.gpm"), { QStringLiteral("GPM"), my } },
            { QStringLiteral("player.xpm"), { QStringLiteral("XPM"), my } },
            { QStringLiteral("player.last_hits"), { QStringLiteral("last hits"), my } },
            { QStringLiteral("player.denies"), { QStringLiteral("denies"), my } },
            { QStringLiteral("player.kill_streak"), { QStringLiteral("kill streak"), my } },
            { QStringLiteral("map.clock_time"), { QStringLiteral("game clock"), the } },
            { QStringLiteral("map.daytime"), { QStringLiteral("it"), QString() } },
            { QStringLiteral("map.ward_purchase_cooldown"), { QStringLiteral("ward cooldown"), the } },
        };
        // These share one noun because their phrases already name the state, as in "my hero is
        // stunned". The picker shows no phrase, so pickerLabels gives each of them a distinct
        // name.
        for (const char *key : { "hero.aghanims_scepter", "hero.aghanims_shard", "hero.stunned", "hero.silenced",
                 "hero.muted", "hero.disarmed", "hero.has_debuff", "hero.break" })
            t.insert(QString::fromLatin1(key), { QStringLiteral("hero"), my });
        return t;
    }();
    return table;
}

const QHash<QString, QString> &pickerLabels()
{
    static const QHash<QString, QString> table {
        { QStringLiteral("hero.alive"), QStringLiteral("hero alive / dead") },
        { QStringLiteral("hero.buyback_available"), QStringLiteral("buyback ready") },
        { QStringLiteral("hero.aghanims_scepter"), QStringLiteral("Aghanim's Scepter owned") },
        { QStringLiteral("hero.aghanims_shard"), QStringLiteral("Aghanim's Shard owned") },
        { QStringLiteral("hero.stunned"), QStringLiteral("stunned") },
        { QStringLiteral("hero.silenced"), QStringLiteral("silenced") },
        { QStringLiteral("hero.muted"), QStringLiteral("muted") },
        { QStringLiteral("hero.disarmed"), QStringLiteral("disarmed") },
        { QStringLiteral("hero.has_debuff"), QStringLiteral("has debuff") },
        { QStringLiteral("hero.break"), QStringLiteral("broken (passives off)") },
        { QStringLiteral("map.daytime"), QStringLiteral("day / night") },
    };
    return table;
}

// The pointer leads into the catalog's own list and is valid only while that list lives unchanged.
// draftFromCondition copies the fact out, so a draft does not depend on it.
const CatalogFact *findFact(const FactCatalog &catalog, const QString &key)
{
    for (const CatalogFact &fact : catalog.facts)
        if (fact.key == key)
            return &fact;
    return nullptr;
}

const CatalogItem *findItem(const FactCatalog &catalog, const QString &key)
{
    for (const CatalogItem &item : catalog.items)
        if (item.key == key)
            return &item;
    return nullptr;
}

const bool *flagOf(const RuleCondition &condition) { return std::get_if<bool>(&condition.value); }
const qint64 *numberOf(const RuleCondition &condition) { return std::get_if<qint64>(&condition.value); }

// A phrase reproduces a saved condition when saving that phrase (with the
// saved value typed in) gives back the same operator and the same kind of
// value.
bool reproduces(const RulePhrase &phrase, const RuleCondition &condition)
{
    if (phrase.op != condition.op)
        return false;
    // A fixed phrase must agree with the flag itself, or "is alive" and "is dead" would both
    // match, since both use eq. A phrase that takes a value accepts any number, because the number
    // is carried separately as text.
    if (!phrase.takesValue()) {
        const bool *flag = flagOf(condition);
        return flag && *flag == phrase.fixedValue;
    }
    return numberOf(condition) != nullptr;
}

// Gives the position of the first match, or none. Item callers must pass the property: "in
// inventory" and "is off cooldown" are both eq true, and only the property tells them apart.
std::optional<int> exactPhrase(const QList<RulePhrase> &phrases, const RuleCondition &condition,
    const std::optional<QString> &itemProperty = std::nullopt)
{
    for (int i = 0; i < phrases.size(); ++i) {
        if (itemProperty && phrases[i].itemProperty != itemProperty)
            continue;
        if (reproduces(phrases[i], condition))
            return i;
    }
    return std::nullopt;
}

// An item condition reads "item.<item key>.<property>".
struct ItemKey
{
    QString item;
    QString property;
};

std::optional<ItemKey> itemKeyOf(const QString &fact)
{
    const QStringList parts = fact.split(QLatin1Char('.'));
    // Exactly three parts are needed: "item.a.b.c" is no item condition, and the callers go on to
    // look it up as a fact. split keeps empty parts, so "item..x" passes with an empty item key.
    if (parts.size() != 3 || parts[0] != QLatin1String("item"))
        return std::nullopt;
    return ItemKey { parts[1], parts[2] };
}

QString joinSentence(const SubjectMeta &subject, const QString &label, const QString &value)
{
    // value brings its own leading space or is empty, so it is appended directly. Trimming removes
    // the space that an empty determiner leaves in front.
    return (subject.determiner + QLatin1Char(' ') + subject.noun + QLatin1Char(' ') + label + value).trimmed();
}

QString valueWords(const RuleCondition &condition)
{
    if (const bool *flag = flagOf(condition))
        return *flag ? QStringLiteral("true") : QStringLiteral("false");
    // Relies on the value being a qint64 whenever it is not a bool; get_if gives null for any
    // other type.
    return QString::number(*numberOf(condition));
}

} // namespace

namespace callout_vocabulary_detail {

QString fmtMmss(qint64 seconds)
{
    // Unsigned so that the most negative value has a magnitude too.
    const quint64 magnitude = seconds < 0 ? 0 - quint64(seconds) : quint64(seconds);
    const quint64 rest = magnitude % 60;
    // Only the seconds are padded: 90 gives "1:30". The sign is written separately because -5 has
    // zero minutes to carry it and must still read "-0:05".
    return (seconds < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / 60) + QLatin1Char(':')
        + (rest < 10 ? QStringLiteral("0") : QString()) + QString::number(rest);
}

} // namespace callout_vocabulary_detail

using callout_vocabulary_detail::fmtMmss;

QList<RulePhrase> phrasesForFact(const CatalogFact &fact)
{
    if (fact.type == QLatin1String("bool")) {
        const auto known = boolPhrases().constFind(fact.key);
        if (known != boolPhrases().constEnd())
            return *known;
        return { fixedPhrase(QStringLiteral("is on"), true), fixedPhrase(QStringLiteral("is off"), false) };
    }
    if (fact.type == kDuration) {
        // Has to come before the general duration pair, because the clock offers only "passes"
        // (gte). A saved clock condition with another operator thus has no exact phrase.
        if (fact.key == QLatin1String("map.clock_time"))
            return { valuePhrase(QStringLiteral("passes"), QStringLiteral("gte"), kDuration, QStringLiteral("10:00")) };
        return { valuePhrase(QStringLiteral("drops below"), QStringLiteral("lt"), kDuration, QStringLiteral("0:15")),
            valuePhrase(QStringLiteral("is longer than"), QStringLiteral("gt"), kDuration, QStringLiteral("1:00")) };
    }
    // Reached for every type other than bool and duration. A fact without an entry starts from "0"
    // and has no unit.
    const NumberDefault defaults = numberDefaults().value(fact.key, { QStringLiteral("0"), std::nullopt });
    return { valuePhrase(QStringLiteral("drops below"), QStringLiteral("lt"), kNumber, defaults.value, defaults.unit),
        valuePhrase(QStringLiteral("reaches"), QStringLiteral("gte"), kNumber, defaults.value, defaults.unit) };
}

QList<RulePhrase> phrasesForItem(const CatalogItem &item)
{
    const QString inInventory = QStringLiteral("in_inventory");
    RulePhrase in = fixedPhrase(QStringLiteral("in inventory"), true);
    in.itemProperty = inInventory;
    RulePhrase out = fixedPhrase(QStringLiteral("not in inventory"), false);
    out.itemProperty = inInventory;
    // The cooldown and last-use phrases are added for active items only. Both lists begin with the
    // same two entries, so positions 0 and 1 mean the same for every item; a new phrase put before
    // them would shift those positions.
    if (!item.active)
        return { in, out };
    RulePhrase ready = fixedPhrase(QStringLiteral("is off cooldown"), true);
    ready.itemProperty = QStringLiteral("off_cooldown");
    RulePhrase unused
        = valuePhrase(QStringLiteral("has been unused for"), QStringLiteral("gte"), kDuration, QStringLiteral("1:30"));
    unused.itemProperty = QStringLiteral("seconds_since_last_use");
    RulePhrase cooling = valuePhrase(
        QStringLiteral("is on cooldown longer than"), QStringLiteral("gt"), kDuration, QStringLiteral("0:30"));
    cooling.itemProperty = QStringLiteral("cooldown");
    return { in, out, ready, unused, cooling };
}

SubjectMeta subjectMetaForFact(const CatalogFact &fact)
{
    const auto known = factSubjects().constFind(fact.key);
    if (known != factSubjects().constEnd())
        return *known;
    return { fact.label, kMy };
}

SubjectMeta subjectMetaForItem(const CatalogItem &item) { return { item.label, kMy }; }

QString pickerLabelForFact(const CatalogFact &fact) { return pickerLabels().value(fact.key, fact.label); }

QString rawConditionText(const RuleCondition &condition)
{
    return condition.fact + QLatin1Char(' ') + condition.op + QLatin1Char(' ') + valueWords(condition);
}

QString describeCondition(const FactCatalog &catalog, const RuleCondition &condition)
{
    if (const std::optional<ItemKey> key = itemKeyOf(condition.fact)) {
        const CatalogItem *item = findItem(catalog, key->item);
        // The item is not in the catalog, so its key and property stand in for label and phrase.
        // Operator and value are left out of the sentence.
        if (!item)
            return joinSentence({ key->item, kMy }, key->property, QString());
        const QList<RulePhrase> phrases = phrasesForItem(*item);
        const std::optional<int> index = exactPhrase(phrases, condition, key->property);
        if (!index)
            return rawConditionText(condition);
        const RulePhrase &phrase = phrases[*index];
        // Every item phrase that takes a value is a duration, so m:ss is used without a type
        // check. The dereference holds because reproduces() matches such a phrase only when the
        // condition has a number.
        const QString value = phrase.takesValue() ? QLatin1Char(' ') + fmtMmss(*numberOf(condition)) : QString();
        return joinSentence(subjectMetaForItem(*item), phrase.label, value);
    }
    const CatalogFact *fact = findFact(catalog, condition.fact);
    if (!fact)
        return condition.fact;
    const QList<RulePhrase> phrases = phrasesForFact(*fact);
    const std::optional<int> index = exactPhrase(phrases, condition);
    if (!index)
        return rawConditionText(condition);
    const RulePhrase &phrase = phrases[*index];
    QString value;
    if (phrase.takesValue()) {
        const qint64 number = *numberOf(condition);
        // The leading space separates the value from the label. hero.health_percent lt 30 matches
        // "drops below" and gives " 30%", so the sentence reads "my health drops below 30%"; a
        // duration of 75 gives " 1:15".
        value = fact->type == kDuration ? QLatin1Char(' ') + fmtMmss(number)
                                        : QLatin1Char(' ') + QString::number(number) + phrase.unit.value_or(QString());
    }
    return joinSentence(subjectMetaForFact(*fact), phrase.label, value);
}

QList<RulePhrase> DraftCondition::phrases() const
{
    // kind decides whether item or fact is read. While that one is not chosen the list is empty,
    // and phrase() then gives none.
    if (kind == QLatin1String("item"))
        return item ? phrasesForItem(*item) : QList<RulePhrase>();
    return fact ? phrasesForFact(*fact) : QList<RulePhrase>();
}

std::optional<RulePhrase> DraftCondition::phrase() const
{
    const QList<RulePhrase> list = phrases();
    if (list.isEmpty())
        return std::nullopt;
    // An index past the end is clamped to the last phrase: 4 with two phrases gives 1. The empty
    // check above is needed because the upper bound would otherwise be -1, below the lower one.
    return list[qBound(0, phraseIndex, int(list.size()) - 1)];
}

QString DraftCondition::subjectKey() const
{
    if (kind == QLatin1String("item"))
        return item ? item->key : QString();
    return fact ? fact->key : QString();
}

DraftCondition draftFromCondition(const FactCatalog &catalog, const RuleCondition &condition)
{
    DraftCondition draft;
    QList<RulePhrase> phrases;
    std::optional<int> index;
    if (const std::optional<ItemKey> key = itemKeyOf(condition.fact)) {
        draft.kind = QStringLiteral("item");
        if (const CatalogItem *item = findItem(catalog, key->item)) {
            draft.item = *item;
            phrases = phrasesForItem(*item);
            index = exactPhrase(phrases, condition, key->property);
            // Falls back to the first phrase for the same property, so the draft opens near the
            // saved meaning. A cooldown lt 20 on an active item lands on "is on cooldown longer
            // than" (gt) at index 4, and only preserved still records the lt.
            if (!index) {
                for (int i = 0; i < phrases.size() && !index; ++i)
                    if (phrases[i].itemProperty == key->property)
                        index = i;
                draft.preserved = condition;
            }
        } else {
            draft.preserved = condition;
        }
    } else if (const CatalogFact *fact = findFact(catalog, condition.fact)) {
        draft.fact = *fact;
        phrases = phrasesForFact(*fact);
        index = exactPhrase(phrases, condition);
        if (!index)
            draft.preserved = condition;
    } else {
        draft.preserved = condition;
    }
    // Index 0 can mean that the first phrase matched or that nothing did; preserved is set only
    // when no phrase matched exactly.
    draft.phraseIndex = index.value_or(0);
    // The empty check guards the subscript when the fact or item is unknown. The text follows the
    // chosen phrase: 20 under a duration phrase becomes "0:20", while under other phrases it stays
    // "20" and a flag becomes "true" or "false".
    const bool duration = !phrases.isEmpty() && phrases[draft.phraseIndex].valueKind == kDuration;
    if (duration && numberOf(condition))
        draft.valueText = fmtMmss(*numberOf(condition));
    else
        draft.valueText = valueWords(condition);
    return draft;
}

} // namespace quorvalis
