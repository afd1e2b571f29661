#pragma once

// The coach's callout rules as the backend and the coach hand them over:
// the catalog of built-in callouts, the facts that conditions may test, and
// the player's own overrides, conditional prompts and timed prompts.
//
// Reading is lenient about numbers and flags and strict about shapes: a
// nested record, a list or a text of the wrong kind rejects the whole
// document with CalloutRulesTypeError, so a half-read document never reaches
// the editor. Only triggers and conditions are written back, in the key
// order the backend stores.

#include "core/utils/json.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <variant>

namespace quorvalis {

// A value of the wrong kind in a callout rules document. The message names
// the key.
class CalloutRulesTypeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A whole number: integers as they are, a fraction truncated toward zero;
// text, flags, other kinds and numbers beyond 64 bits give nothing.
std::optional<qint64> calloutIntOrNull(const Json &value);
// Absent or null, an empty list or one without texts give ["all"]; texts are
// kept in order; a value that is not a list is rejected.
QStringList calloutRolesFromJson(const Json &value);

struct CalloutTrigger
{
    QString type = QStringLiteral("time");
    std::optional<qint64> atTimeSeconds;
    bool countdown = false;
    std::optional<qint64> repeatIntervalSeconds;
    std::optional<qint64> repeatUntilSeconds;
    // Absent stays absent (not empty); an element that is not a whole number
    // reads as 0.
    std::optional<QList<qint64>> fireTimes;
    std::optional<QString> description;
    std::optional<QString> fact;
    std::optional<QString> op;
    std::optional<qint64> value;
    std::optional<qint64> durationSeconds;
    std::optional<qint64> rearmSeconds;
    std::optional<qint64> maxFiresPerMatch;
    std::optional<qint64> notBeforeSeconds;

    static CalloutTrigger fromJson(const Json &json);
    // type, at_time_seconds, repeat_interval_seconds, repeat_until_seconds;
    // absent values as null.
    Json toJson() const;
    bool operator==(const CalloutTrigger &) const = default;
};

struct RuleCondition
{
    QString fact;
    QString op = QStringLiteral("eq");
    std::variant<qint64, bool> value = qint64 { 0 };

    static RuleCondition fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const RuleCondition &) const = default;
};

struct ConditionalTrigger
{
    QList<RuleCondition> all;
    qint64 rearmSeconds = 120;
    qint64 maxFiresPerMatch = 5;
    qint64 durationSeconds = 0;
    qint64 fromSeconds = 0;
    std::optional<qint64> toSeconds;

    static ConditionalTrigger fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const ConditionalTrigger &) const = default;
};

struct CatalogRule
{
    QString id;
    QString role;
    QString text;
    CalloutTrigger trigger;
    bool timeEditable = false;
    bool enabledEditable = false;
    bool thresholdEditable = false;
    bool durationEditable = false;
    bool textEditable = false;

    static CatalogRule fromJson(const Json &json);
    bool isTimeBased() const { return trigger.type == QLatin1String("time"); }
    bool isCondition() const { return trigger.type == QLatin1String("condition"); }
    bool operator==(const CatalogRule &) const = default;
};

struct BuiltinOverride
{
    std::optional<qint64> atTimeSeconds;
    std::optional<bool> enabled;
    std::optional<qint64> value;
    std::optional<qint64> durationSeconds;
    std::optional<QString> text;

    static BuiltinOverride fromJson(const Json &json);
    bool isEmpty() const;
    // Only the present fields, in declared order.
    Json toJson() const;
    bool operator==(const BuiltinOverride &) const = default;
};

template<typename Trigger>
struct PlayerPrompt
{
    QString id;
    QString text;
    Trigger trigger;
    QStringList roles { QStringLiteral("all") };
    bool enabled = true;
    bool chime = false;
    bool quietGate = false;

    static PlayerPrompt fromJson(const Json &json);
    bool operator==(const PlayerPrompt &) const = default;
};
using CustomPrompt = PlayerPrompt<CalloutTrigger>;
using ConditionalPrompt = PlayerPrompt<ConditionalTrigger>;

struct CatalogFact
{
    QString key;
    QString label;
    QString group = QStringLiteral("other");
    QString type = QStringLiteral("number");
    std::optional<qint64> min;
    std::optional<qint64> max;
    std::optional<qint64> defaultDurationSeconds;
    std::optional<qint64> defaultNotBeforeSeconds;
    bool instant = false;

    static CatalogFact fromJson(const Json &json);
    bool operator==(const CatalogFact &) const = default;
};

struct CatalogItemProperty
{
    QString key;
    std::optional<qint64> min;
    std::optional<qint64> max;

    static CatalogItemProperty fromJson(const Json &json);
    bool operator==(const CatalogItemProperty &) const = default;
};

struct CatalogItem
{
    QString key;
    QString label;
    bool active = false;

    static CatalogItem fromJson(const Json &json);
    bool operator==(const CatalogItem &) const = default;
};

struct FactCatalog
{
    QList<CatalogFact> facts;
    QList<CatalogItemProperty> itemProperties;
    QList<CatalogItem> items;

    static FactCatalog fromJson(const Json &json);
    bool operator==(const FactCatalog &) const = default;
};

struct CalloutRulesState
{
    QList<CatalogRule> rules;
    FactCatalog factCatalog;
    // Keyed by rule id, or "<role>:<rule id>" for role-scoped built-ins.
    QMap<QString, BuiltinOverride> builtinOverrides;
    QList<CustomPrompt> customPrompts;
    QList<ConditionalPrompt> conditionalPrompts;
    QSet<QString> capabilities;

    // Throws CalloutRulesTypeError for a rejected value.
    static CalloutRulesState fromJson(const Json &json);
    bool supports(const QString &name) const { return capabilities.contains(name); }
    bool operator==(const CalloutRulesState &) const = default;
};

} // namespace quorvalis
