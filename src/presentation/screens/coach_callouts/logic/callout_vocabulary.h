#pragma once

// The words the rule editors build and read conditions with: for each fact
// or item of the coach's catalog a subject and the phrases that may follow
// it, the picker label, one sentence per saved condition, and the reading
// of a saved condition back into an editable selection.
//
// A saved condition may have been written by another client or before the
// coach changed its catalog. When no phrase reproduces it exactly, it is
// shown raw and kept as it is, so a rule is never shown or sent back as
// something it does not say.

#include "data/models/callout_rules_state.h"

#include <QList>
#include <QString>

#include <optional>

namespace quorvalis {

struct RulePhrase
{
    QString label;
    // "eq", "lt", "gt" or "gte".
    QString op;
    // Item phrases only: the item property the condition reads.
    std::optional<QString> itemProperty;
    // "none" (the phrase fixes the value), "duration" (m:ss, saved in whole
    // seconds) or "number".
    QString valueKind = QStringLiteral("none");
    std::optional<QString> defaultValue;
    std::optional<QString> unit;
    // What a "none" phrase saves.
    bool fixedValue = true;

    bool takesValue() const { return valueKind != QLatin1String("none"); }
    bool operator==(const RulePhrase &) const = default;
};

struct SubjectMeta
{
    QString noun;
    // "my", "the" or empty.
    QString determiner;
    bool operator==(const SubjectMeta &) const = default;
};

QList<RulePhrase> phrasesForFact(const CatalogFact &fact);
QList<RulePhrase> phrasesForItem(const CatalogItem &item);
SubjectMeta subjectMetaForFact(const CatalogFact &fact);
SubjectMeta subjectMetaForItem(const CatalogItem &item);
QString pickerLabelForFact(const CatalogFact &fact);

// One sentence for a saved condition ("my health drops below 30%").
QString describeCondition(const FactCatalog &catalog, const RuleCondition &condition);

// "<fact> <op> <value>", the form of a condition no phrase reproduces.
QString rawConditionText(const RuleCondition &condition);

// One condition of the rule editor.
struct DraftCondition
{
    // "fact" or "item".
    QString kind = QStringLiteral("fact");
    std::optional<CatalogItem> item;
    std::optional<CatalogFact> fact;
    int phraseIndex = 0;
    // m:ss for durations, a whole number for numbers, as typed or picked.
    QString valueText;
    // The saved condition this draft was read from when no phrase
    // reproduces it; it is sent back as it is until the player edits the
    // condition.
    std::optional<RuleCondition> preserved;

    // The subject's phrase list (empty without a subject).
    QList<RulePhrase> phrases() const;
    // The entry at the phrase index clamped to the list; none for an empty
    // list.
    std::optional<RulePhrase> phrase() const;
    QString subjectKey() const;
    bool operator==(const DraftCondition &) const = default;
};

// Reads a saved condition back into the editor's selection.
DraftCondition draftFromCondition(const FactCatalog &catalog, const RuleCondition &condition);

namespace callout_vocabulary_detail {
// Minutes, ":" and two digits of seconds, for the non-negative values used
// here.
QString fmtMmss(qint64 seconds);
} // namespace callout_vocabulary_detail

} // namespace quorvalis
