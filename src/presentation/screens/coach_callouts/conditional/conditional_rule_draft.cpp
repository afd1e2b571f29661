/*
 * Holds a conditional rule while it is edited and turns it into a checked result on save.
 * Condition rows start blank or come from an existing rule; edits to them pass through edited()
 * where the suggested timing may change, and conditionRows() describes them for the view. Timing
 * stays as typed text until save() parses it, so half-typed input is allowed meanwhile. save()
 * checks the message, conditions and timing in turn, stops at the first error, and only then fills
 * m_result and emits saved().
 */
#include "presentation/screens/coach_callouts/conditional/conditional_rule_draft.h"

#include "presentation/screens/coach_callouts/conditional/callout_subject_picker_model.h"
#include "presentation/screens/coach_callouts/logic/callout_text_rules.h"

#include <QRegularExpression>
#include <QVariantMap>

#include <algorithm>

namespace quorvalis {

namespace {

const QString kItem = QStringLiteral("item");
const QString kFact = QStringLiteral("fact");
const QString kDuration = QStringLiteral("duration");

// These limits are in seconds: the repeat gap runs from 0:30 to 60:00, the earliest start goes up
// to 90:00 and the hold up to 10:00. A new rule starts with a gap of 2:00.
constexpr qint64 kMinRearm = 30;
constexpr qint64 kMaxRearm = 3600;
constexpr qint64 kMaxNotBefore = 5400;
constexpr qint64 kMaxHold = 600;
constexpr qint64 kDefaultRearm = 120;
// A rule waiting for an item to be bought would fire at the horn, before
// anyone has bought it.
constexpr qint64 kNotInInventoryNotBefore = 600;

// Recognises the phrase by its data and not by its label, so rewording the label does not affect
// the suggested start time.
bool isNotInInventory(const RulePhrase &phrase)
{
    return phrase.itemProperty == QStringLiteral("in_inventory") && !phrase.takesValue() && !phrase.fixedValue;
}

// The pattern allows an optional sign and the digits 0 to 9 only; toLongLong() then rejects what
// does not fit 64 bits. " +5 " gives 5, while "1.5" and an empty text give none.
std::optional<qint64> wholeNumber(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    const QString trimmed = text.trimmed();
    if (!pattern.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QString boundText(std::optional<qint64> bound, bool duration)
{
    const qint64 value = bound.value_or(0);
    return duration ? formatMmss(value) : QString::number(value);
}

// What the duration pill shows for an untouched value: the phrase's default,
// else 0:00. A save takes what the pill shows.
QString shownDuration(const DraftCondition &draft, const RulePhrase &phrase)
{
    if (!draft.valueText.isEmpty())
        return draft.valueText;
    return phrase.defaultValue.value_or(QStringLiteral("0:00"));
}

// The result points into the given catalog and is null for an unknown key. pickSubject() copies
// the entry into its draft, so no draft depends on the pointer.
const CatalogFact *catalogFact(const FactCatalog &catalog, const QString &key)
{
    for (const CatalogFact &fact : catalog.facts)
        if (fact.key == key)
            return &fact;
    return nullptr;
}

const CatalogItem *catalogItem(const FactCatalog &catalog, const QString &key)
{
    for (const CatalogItem &item : catalog.items)
        if (item.key == key)
            return &item;
    return nullptr;
}

} // namespace

// Both automatic values start at 0:00, as do the hold and start fields of a new rule, so
// applyFactDefaults() first sees those fields as untouched. The picker is a child object and is
// deleted with the draft.
ConditionalRuleDraft::ConditionalRuleDraft(
    FactCatalog catalog, std::optional<ConditionalPrompt> existing, QSet<QString> capabilities, QObject *parent)
    : CalloutDraftBase(std::move(capabilities), parent)
    , m_catalog(std::move(catalog))
    , m_existing(std::move(existing))
    , m_autoHold(formatMmss(0))
    , m_autoNotBefore(formatMmss(0))
    , m_picker(new CalloutSubjectPickerModel(m_catalog, this))
{
    if (m_existing) {
        const ConditionalTrigger &trigger = m_existing->trigger;
        for (const RuleCondition &condition : trigger.all)
            m_conditions.append(draftFromCondition(m_catalog, condition));
        m_text = m_existing->text;
        m_roles = m_existing->roles;
        // Clamped to what an int can hold, not to the allowed count. A stored 0 therefore stays 0,
        // and save() refuses it until the stepper has corrected it.
        m_timesPerMatch = int(std::clamp<qint64>(trigger.maxFiresPerMatch, INT_MIN, INT_MAX));
        m_rearm = formatMmss(trigger.rearmSeconds);
        m_notBefore = formatMmss(trigger.fromSeconds);
        m_hold = formatMmss(trigger.durationSeconds);
        m_chime = m_existing->chime;
        m_quietGate = m_existing->quietGate;
        // Opens the advanced part when one of these settings differs from its default, so that it
        // is not hidden from the user. The repeat gap does not count here.
        m_advancedOpen = trigger.maxFiresPerMatch != 1 || trigger.fromSeconds != 0 || trigger.durationSeconds != 0;
    } else {
        m_rearm = formatMmss(kDefaultRearm);
        m_notBefore = formatMmss(0);
        m_hold = formatMmss(0);
    }
    // The editor needs at least one row to pick a subject in; removeCondition() keeps to the same
    // minimum.
    if (m_conditions.isEmpty())
        m_conditions.append(DraftCondition {});
    applyFactDefaults();
}

ConditionalRuleDraft::~ConditionalRuleDraft() = default;

QString ConditionalRuleDraft::title() const
{
    return isNew() ? QStringLiteral("Add conditional rule") : QStringLiteral("Edit conditional rule");
}

// Turns one row into a condition or, if that fails, into the message for the form. The variant's
// type tells the two apart, and save() passes the message to fail().
std::variant<RuleCondition, QString> ConditionalRuleDraft::toModel(const FactCatalog &catalog, const DraftCondition &draft)
{
    // A condition kept in its loaded form goes back unchanged and unchecked. It stays that way
    // until a new subject, phrase or value replaces it.
    if (draft.preserved)
        return *draft.preserved;
    const std::optional<RulePhrase> phrase = draft.phrase();
    if (!phrase)
        return QStringLiteral("Pick something for every condition.");
    RuleCondition condition;
    condition.op = phrase->op;
    std::optional<qint64> min;
    std::optional<qint64> max;
    if (draft.kind == kItem) {
        const QString property = phrase->itemProperty.value_or(QString());
        // The fact name joins the item's key and the property: key "a" with "in_inventory" gives
        // "item.a.in_inventory". The limits come from the catalog's property entry, and a property
        // not listed there has none.
        condition.fact = QStringLiteral("item.") + draft.item->key + QLatin1Char('.') + property;
        for (const CatalogItemProperty &p : catalog.itemProperties) {
            if (p.key == property) {
                min = p.min;
                max = p.max;
                break;
            }
        }
    } else {
        condition.fact = draft.fact->key;
        min = draft.fact->min;
        max = draft.fact->max;
    }
    // Such a phrase brings its own value, so nothing is parsed and the limits do not apply.
    if (!phrase->takesValue()) {
        condition.value = phrase->fixedValue;
        return condition;
    }
    const bool duration = phrase->valueKind == kDuration;
    std::optional<qint64> value;
    if (duration) {
        value = parseMmss(shownDuration(draft, *phrase));
        if (!value)
            return QStringLiteral("Enter a time as m:ss (e.g. 1:30).");
    } else {
        // Unlike a duration, a number does not fall back to the phrase's default. That default is
        // only the field's placeholder, so an empty field is an error here.
        value = wholeNumber(draft.valueText);
        if (!value)
            return QStringLiteral("Enter a whole number.");
    }
    // Both limits are inclusive and each applies only when set: with 0 to 100, the value 100
    // passes and 101 is refused.
    if ((min && *value < *min) || (max && *value > *max))
        return QStringLiteral("Value must be between ") + boundText(min, duration) + QStringLiteral(" and ")
            + boundText(max, duration) + QLatin1Char('.');
    condition.value = *value;
    return condition;
}

QVariantList ConditionalRuleDraft::conditionRows() const
{
    QVariantList rows;
    for (int i = 0; i < m_conditions.size(); ++i) {
        const DraftCondition &draft = m_conditions[i];
        QVariantMap row;
        row[QStringLiteral("connector")] = i == 0 ? QStringLiteral("If") : QStringLiteral("and if");
        SubjectMeta subject;
        if (draft.kind == kItem && draft.item)
            subject = subjectMetaForItem(*draft.item);
        else if (draft.kind == kFact && draft.fact)
            subject = subjectMetaForFact(*draft.fact);
        row[QStringLiteral("determiner")] = subject.determiner;
        // A row counts as filled only when the entry matching its kind is present; otherwise the
        // prompt to choose a subject is shown.
        const bool hasSubject = draft.kind == kItem ? draft.item.has_value() : draft.fact.has_value();
        row[QStringLiteral("hasSubject")] = hasSubject;
        row[QStringLiteral("subject")] = hasSubject ? subject.noun : QStringLiteral("choose a stat or item\u2026");
        row[QStringLiteral("raw")] = draft.preserved.has_value();
        row[QStringLiteral("rawText")] = draft.preserved ? rawConditionText(*draft.preserved) : QString();
        QVariantList menu;
        for (const RulePhrase &p : draft.phrases())
            menu.append(p.takesValue() ? p.label + QStringLiteral("\u2026") : p.label);
        row[QStringLiteral("phraseMenu")] = menu;
        const std::optional<RulePhrase> phrase = draft.phrase();
        row[QStringLiteral("hasPhrase")] = phrase.has_value();
        // choosePhrase() stores its index unchecked, so it is limited here: with three phrases, 5
        // becomes 2. For an empty menu the inner max turns -1 into 0, because std::clamp needs an
        // upper bound that is not below the lower one.
        row[QStringLiteral("phraseIndex")] = std::clamp(draft.phraseIndex, 0, std::max(0, int(menu.size()) - 1));
        row[QStringLiteral("phrase")] = phrase ? phrase->label : QString();
        row[QStringLiteral("valueKind")] = phrase ? phrase->valueKind : QStringLiteral("none");
        row[QStringLiteral("valueText")] = draft.valueText;
        row[QStringLiteral("durationShown")] = phrase ? shownDuration(draft, *phrase) : QString();
        row[QStringLiteral("placeholder")] = phrase ? phrase->defaultValue.value_or(QStringLiteral("value")) : QString();
        row[QStringLiteral("unit")] = phrase ? phrase->unit.value_or(QString()) : QString();
        // Changes with the row's position, kind or subject but not with the typed text, so typing
        // keeps the field's identity while a new subject gives it another.
        row[QStringLiteral("fieldKey")] = QStringLiteral("val_") + QString::number(i) + QLatin1Char('_') + draft.kind
            + QLatin1Char('_') + draft.subjectKey();
        row[QStringLiteral("removable")] = m_conditions.size() >= 2;
        rows.append(row);
    }
    return rows;
}

QStringList ConditionalRuleDraft::advisories() const
{
    // Flags rather than direct appends, so each advisory appears once however many conditions call
    // for it.
    bool instant = false;
    bool respawn = false;
    for (const DraftCondition &draft : m_conditions) {
        if (draft.kind != kFact || !draft.fact)
            continue;
        instant = instant || draft.fact->instant;
        respawn = respawn || draft.fact->key == QLatin1String("hero.respawn_seconds");
    }
    QStringList out;
    if (instant)
        out << kInstantAdvisory;
    if (respawn)
        out << kRespawnAdvisory;
    return out;
}

void ConditionalRuleDraft::setRearmText(const QString &text)
{
    if (text == m_rearm)
        return;
    m_rearm = text;
    Q_EMIT changed();
}

void ConditionalRuleDraft::setHoldText(const QString &text)
{
    if (text == m_hold)
        return;
    m_hold = text;
    Q_EMIT changed();
}

void ConditionalRuleDraft::setNotBeforeText(const QString &text)
{
    if (text == m_notBefore)
        return;
    m_notBefore = text;
    Q_EMIT changed();
}

void ConditionalRuleDraft::setAdvancedOpen(bool open)
{
    if (open == m_advancedOpen)
        return;
    m_advancedOpen = open;
    Q_EMIT changed();
}

// Describes the timing from the texts as typed. Three times with a gap of 2:00, a hold of 0:05 and
// a start of 10:00 gives "fires up to 3 times, every 2:00, holds 0:05 first, not before 10:00".
// The gap is left out for a rule that fires once.
QString ConditionalRuleDraft::timingSummary() const
{
    QString summary = m_timesPerMatch > 1
        ? QStringLiteral("fires up to ") + QString::number(m_timesPerMatch) + QStringLiteral(" times, every ") + m_rearm
        : QStringLiteral("fires once per match");
    QStringList parts;
    // Text that cannot be parsed counts as 0 here, so a half-typed hold or start is left out of
    // the summary; save() is what reports it.
    if (parseMmss(m_hold).value_or(0) > 0)
        parts << QStringLiteral("holds ") + m_hold + QStringLiteral(" first");
    if (parseMmss(m_notBefore).value_or(0) > 0)
        parts << QStringLiteral("not before ") + m_notBefore;
    if (!parts.isEmpty())
        summary += QStringLiteral(", ") + parts.join(QStringLiteral(", "));
    return summary;
}

// Only "gte" and "gt" on the clock count, since they set an earliest time. An upper limit on the
// clock does not hold the rule back at the start.
bool ConditionalRuleDraft::clockAlreadyGated() const
{
    for (const DraftCondition &draft : m_conditions) {
        if (draft.kind != kFact || !draft.fact || draft.fact->key != QLatin1String("map.clock_time"))
            continue;
        const std::optional<RulePhrase> phrase = draft.phrase();
        if (phrase && (phrase->op == QLatin1String("gte") || phrase->op == QLatin1String("gt")))
            return true;
    }
    return false;
}

QString ConditionalRuleDraft::notBeforeNote() const
{
    return clockAlreadyGated() ? QStringLiteral("Optional, a clock condition already limits this")
                               : QStringLiteral("At 0:00, from match start");
}

void ConditionalRuleDraft::pickSubject(int index, const QString &kind, const QString &key)
{
    if (index < 0 || index >= m_conditions.size())
        return;
    // Starts from a blank draft, so the old subject's phrase, value and preserved condition do not
    // carry over. An unknown key returns before the row is touched.
    DraftCondition draft;
    if (kind == kItem) {
        const CatalogItem *item = catalogItem(m_catalog, key);
        if (!item)
            return;
        draft.kind = kItem;
        draft.item = *item;
    } else {
        const CatalogFact *fact = catalogFact(m_catalog, key);
        if (!fact)
            return;
        draft.fact = *fact;
    }
    m_conditions[index] = draft;
    edited();
}

void ConditionalRuleDraft::choosePhrase(int index, int phraseIndex)
{
    if (index < 0 || index >= m_conditions.size())
        return;
    DraftCondition &draft = m_conditions[index];
    draft.phraseIndex = phraseIndex;
    // Without this toModel() would still return the loaded condition and ignore the new phrase.
    // The typed value is kept.
    draft.preserved.reset();
    edited();
}

void ConditionalRuleDraft::setValueText(int index, const QString &text)
{
    if (index < 0 || index >= m_conditions.size() || m_conditions[index].valueText == text)
        return;
    DraftCondition &draft = m_conditions[index];
    draft.valueText = text;
    const bool wasRaw = draft.preserved.has_value();
    draft.preserved.reset();
    const std::optional<RulePhrase> phrase = draft.phrase();
    // While a plain number is typed, conditionsChanged() stays silent, so its listeners need not
    // rebuild the rows at each keystroke. A row that was raw, lacks a phrase or shows a duration
    // does announce it, because more than the typed text may look different.
    if (wasRaw || !phrase || phrase->valueKind != QLatin1String("number"))
        Q_EMIT conditionsChanged();
    Q_EMIT changed();
}

void ConditionalRuleDraft::addCondition()
{
    if (!canAddCondition())
        return;
    // A blank row has no subject and suggests no timing, so the defaults need not be worked out
    // again as edited() would do.
    m_conditions.append(DraftCondition {});
    Q_EMIT conditionsChanged();
    Q_EMIT changed();
}

void ConditionalRuleDraft::removeCondition(int index)
{
    if (m_conditions.size() < 2 || index < 0 || index >= m_conditions.size())
        return;
    m_conditions.removeAt(index);
    // Going through edited() matters here: without the removed subject, the suggested hold or
    // start may drop.
    edited();
}

void ConditionalRuleDraft::stepTimesPerMatch(int delta)
{
    // The clamp also brings a loaded count back into range: from 0, a step either way gives 1. At
    // a limit the value stays the same and nothing is emitted.
    const int next = std::clamp(m_timesPerMatch + delta, 1, kMaxTimesPerMatch);
    if (next == m_timesPerMatch)
        return;
    m_timesPerMatch = next;
    Q_EMIT changed();
}

void ConditionalRuleDraft::edited()
{
    // Runs before the signals, so listeners already read the updated hold and start times.
    applyFactDefaults();
    Q_EMIT conditionsChanged();
    Q_EMIT changed();
}

void ConditionalRuleDraft::applyFactDefaults()
{
    // An existing rule's timing is the player's; only a new rule follows
    // what the catalog suggests for its subjects.
    if (!isNew())
        return;
    // The largest suggestion among the conditions wins and a missing one counts as 0: holds of 5
    // and 10 seconds give 10. Starting from 0 lets the values fall again when a subject is
    // replaced.
    qint64 hold = 0;
    qint64 notBefore = 0;
    for (const DraftCondition &draft : m_conditions) {
        if (draft.kind == kFact && draft.fact) {
            hold = std::max(hold, draft.fact->defaultDurationSeconds.value_or(0));
            notBefore = std::max(notBefore, draft.fact->defaultNotBeforeSeconds.value_or(0));
        } else if (draft.kind == kItem && draft.item) {
            const std::optional<RulePhrase> phrase = draft.phrase();
            if (phrase && isNotInInventory(*phrase))
                notBefore = std::max(notBefore, kNotInInventoryNotBefore);
        }
    }
    // A field follows the suggestion only while it still shows the last automatic text. With both
    // at "0:00", a value of 600 sets both to "10:00"; had the user typed "0:45", the field would
    // stay and only lastAuto would move on. Typing the automatic text by hand makes the field
    // follow again.
    const auto follow = [](QString &field, QString &lastAuto, qint64 value) {
        const QString next = formatMmss(value);
        if (field == lastAuto)
            field = next;
        lastAuto = next;
    };
    follow(m_hold, m_autoHold, hold);
    follow(m_notBefore, m_autoNotBefore, notBefore);
}

// Returns true only after every check has passed. A failed try leaves m_result as it was and does
// not emit saved().
bool ConditionalRuleDraft::save()
{
    const std::optional<QString> text = checkedText();
    if (!text)
        return false;
    QList<RuleCondition> conditions;
    for (const DraftCondition &draft : m_conditions) {
        // Rows are converted in order, so with several faulty ones the message concerns the first.
        std::variant<RuleCondition, QString> model = toModel(m_catalog, draft);
        if (const QString *error = std::get_if<QString>(&model)) {
            fail(*error);
            return false;
        }
        conditions.append(std::get<RuleCondition>(std::move(model)));
    }
    if (conditions.isEmpty()) {
        fail(QStringLiteral("Add at least one condition."));
        return false;
    }
    // Checked even for a rule that fires once, because the gap is stored in the trigger either
    // way.
    const std::optional<qint64> rearm = parseMmss(m_rearm);
    if (!rearm || *rearm < kMinRearm || *rearm > kMaxRearm) {
        fail(QStringLiteral("Repeat gap must be between 0:30 and 60:00."));
        return false;
    }
    // The game clock starts at 0:00: a negative start is no time either.
    const std::optional<qint64> notBefore = parseMmss(m_notBefore);
    if (!notBefore || *notBefore < 0 || *notBefore > kMaxNotBefore) {
        fail(QString::fromUtf8("\u201cDon't fire before\u201d must be m:ss."));
        return false;
    }
    const std::optional<qint64> hold = parseMmss(m_hold);
    // Unreadable text and a time out of range share one message; 10:00 itself is still accepted.
    if (!hold || *hold < 0 || *hold > kMaxHold) {
        fail(QString::fromUtf8("\u201cMust stay true for\u201d must be between 0:00 and 10:00."));
        return false;
    }
    // The stepper cannot leave this range, so this catches a count loaded from an existing rule
    // and never stepped.
    if (m_timesPerMatch < 1 || m_timesPerMatch > kMaxTimesPerMatch) {
        fail(QStringLiteral("Times per match must be between 1 and 20."));
        return false;
    }
    Result result;
    result.chime = m_chime;
    result.quietGate = m_quietGate;
    result.roles = m_roles;
    result.text = *text;
    result.trigger.all = conditions;
    result.trigger.rearmSeconds = *rearm;
    result.trigger.maxFiresPerMatch = m_timesPerMatch;
    result.trigger.durationSeconds = *hold;
    result.trigger.fromSeconds = *notBefore;
    result.trigger.toSeconds = std::nullopt;
    // Set before the signals, so a handler of saved() finds the finished result in place.
    m_result = std::move(result);
    Q_EMIT changed();
    Q_EMIT saved();
    return true;
}

} // namespace quorvalis
