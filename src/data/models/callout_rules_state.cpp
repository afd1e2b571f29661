/*
 * Turns the callout rules document into typed records and writes the editable parts back.
 * CalloutRulesState::fromJson walks the catalog, the fact catalog and the user's rules, and each
 * record's fromJson reads its own fields through the small helpers at the top. Those helpers set
 * the tolerance: a text, list or object of the wrong kind generally throws CalloutRulesTypeError,
 * while a number or flag of the wrong kind falls back to unset or a default.
 */
#include "data/models/callout_rules_state.h"

#include <cmath>
#include <limits>

namespace quorvalis {

namespace {

const char *kindName(const Json &value)
{
    return value.type_name();
}

// Names the key, the wanted kind and the kind found, for example "id: expected a text, got null".
[[noreturn]] void reject(std::string_view key, const char *expected, const Json &value)
{
    throw CalloutRulesTypeError(std::string(key) + ": expected " + expected + ", got " + kindName(value));
}

// A record read from a value that must be an object; absent or null reads as
// the empty object.
const Json &objectOf(const Json &value, std::string_view key)
{
    // Static, because a reference to it is returned and has to outlive the call.
    static const Json empty = Json::object();
    if (value.is_null())
        return empty;
    if (!value.is_object())
        reject(key, "an object", value);
    return value;
}

const Json &member(const Json &object, std::string_view key)
{
    return jsonAt(object, key);
}

// A missing parent reads as an empty object, so nested lookups such as "when" then "all" need no
// null checks between them.
const Json &objectAt(const Json &object, std::string_view key)
{
    return objectOf(member(object, key), key);
}

// Elements that are not objects are skipped.
template<typename Record>
QList<Record> recordsAt(const Json &object, std::string_view key)
{
    const Json &value = member(object, key);
    QList<Record> records;
    if (value.is_null())
        return records;
    if (!value.is_array())
        reject(key, "a list", value);
    // Only the kind of the element is forgiven. In a list of a number and an object without its
    // required key, the number is skipped but the object throws, and that ends the whole read.
    for (const Json &element : value) {
        if (element.is_object())
            records.append(Record::fromJson(element));
    }
    return records;
}

// An absent key reads as null and is refused like any other kind; an empty text is accepted.
QString requiredText(const Json &object, std::string_view key)
{
    const Json &value = member(object, key);
    if (!value.is_string())
        reject(key, "a text", value);
    return toQString(value.get_ref<const std::string &>());
}

// Some callers drop the result and use the call only to refuse a value of the wrong kind.
std::optional<QString> optionalText(const Json &object, std::string_view key)
{
    const Json &value = member(object, key);
    if (value.is_null())
        return std::nullopt;
    if (!value.is_string())
        reject(key, "a text", value);
    return toQString(value.get_ref<const std::string &>());
}

// The fallback stands in for absent or null only; an empty text is kept as it is.
QString textOr(const Json &object, std::string_view key, const QString &fallback)
{
    return optionalText(object, key).value_or(fallback);
}

// Unlike the text helpers this does not throw: a value that is not a usable number reads as unset.
std::optional<qint64> intAt(const Json &object, std::string_view key)
{
    return calloutIntOrNull(member(object, key));
}

// Nothing but a real true counts, so 1 and "true" read as false.
bool trueOnlyIfTrue(const Json &object, std::string_view key)
{
    const Json &value = member(object, key);
    return value.is_boolean() && value.get<bool>();
}

// The opposite default: only a real false switches it off, so an absent key, null and 0 read as
// true.
bool trueUnlessFalse(const Json &object, std::string_view key)
{
    const Json &value = member(object, key);
    return !(value.is_boolean() && !value.get<bool>());
}

Json orNull(const std::optional<qint64> &value)
{
    return value ? Json(*value) : Json(nullptr);
}

} // namespace

// Accepts whole and fractional numbers and gives none for other kinds or values outside the range
// of qint64.
std::optional<qint64> calloutIntOrNull(const Json &value)
{
    // Has to be tested before the signed case, because the JSON library counts unsigned numbers as
    // integers too. Read as signed, 9223372036854775808 would wrap to a negative number; here it
    // gives none.
    if (value.is_number_unsigned()) {
        const auto u = value.get<quint64>();
        if (u > static_cast<quint64>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return static_cast<qint64>(u);
    }
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // 2^63: the first double no 64-bit integer holds.
        if (!std::isfinite(d) || std::fabs(d) >= 9223372036854775808.0)
            return std::nullopt;
        // Cuts towards zero, so 12.9 becomes 12 and -12.9 becomes -12. The test above must stay
        // first, since casting a double outside the integer's range is undefined.
        return static_cast<qint64>(std::trunc(d));
    }
    return std::nullopt;
}

QStringList calloutRolesFromJson(const Json &value)
{
    QStringList roles;
    if (!value.is_null()) {
        if (!value.is_array())
            reject("roles", "a list", value);
        for (const Json &element : value) {
            if (element.is_string())
                roles.append(toQString(element.get_ref<const std::string &>()));
        }
    }
    // An empty result means everyone: null, an empty list and a list holding only numbers all give
    // "all".
    if (roles.isEmpty())
        roles.append(QStringLiteral("all"));
    return roles;
}

CalloutTrigger CalloutTrigger::fromJson(const Json &json)
{
    const Json &o = objectOf(json, "trigger");
    CalloutTrigger t;
    // A trigger without a type is a time trigger, so an absent trigger object reads as a time
    // trigger with no time set.
    t.type = textOr(o, "type", QStringLiteral("time"));
    t.atTimeSeconds = intAt(o, "at_time_seconds");
    t.countdown = trueOnlyIfTrue(o, "countdown");
    t.repeatIntervalSeconds = intAt(o, "repeat_interval_seconds");
    t.repeatUntilSeconds = intAt(o, "repeat_until_seconds");
    // Absent leaves the field unset, while an empty list sets it to an empty one, so the two can
    // be told apart.
    const Json &fireTimes = member(o, "fire_times");
    if (!fireTimes.is_null()) {
        if (!fireTimes.is_array())
            reject("fire_times", "a list", fireTimes);
        QList<qint64> times;
        times.reserve(static_cast<qsizetype>(fireTimes.size()));
        // An unusable element becomes 0 instead of being dropped, which keeps count and positions:
        // 60, "x", 90.5 gives 60, 0, 90.
        for (const Json &element : fireTimes)
            times.append(calloutIntOrNull(element).value_or(0));
        t.fireTimes = std::move(times);
    }
    t.description = optionalText(o, "description");
    t.fact = optionalText(o, "fact");
    t.op = optionalText(o, "op");
    t.value = intAt(o, "value");
    t.durationSeconds = intAt(o, "duration_seconds");
    t.rearmSeconds = intAt(o, "rearm_seconds");
    t.maxFiresPerMatch = intAt(o, "max_fires_per_match");
    t.notBeforeSeconds = intAt(o, "not_before_seconds");
    return t;
}

// Writes the type and the three timing fields, with null for an unset one; the other fields that
// fromJson reads are not part of this form.
Json CalloutTrigger::toJson() const
{
    Json json = Json::object();
    json["type"] = toStdString(type);
    json["at_time_seconds"] = orNull(atTimeSeconds);
    json["repeat_interval_seconds"] = orNull(repeatIntervalSeconds);
    json["repeat_until_seconds"] = orNull(repeatUntilSeconds);
    return json;
}

// The value is either a flag or a whole number, and the JSON kind decides which.
RuleCondition RuleCondition::fromJson(const Json &json)
{
    const Json &o = objectOf(json, "condition");
    RuleCondition c;
    c.fact = textOr(o, "fact", QString());
    c.op = textOr(o, "op", QStringLiteral("eq"));
    const Json &value = member(o, "value");
    // Booleans are picked out first, because the number reader gives none for them and a true
    // would end as 0.
    if (value.is_boolean())
        c.value = value.get<bool>();
    else
        c.value = calloutIntOrNull(value).value_or(0);
    return c;
}

Json RuleCondition::toJson() const
{
    Json json = Json::object();
    json["fact"] = toStdString(fact);
    json["op"] = toStdString(op);
    // Writes the alternative that is held, so a flag stays a JSON boolean and does not become 0 or
    // 1.
    if (const bool *flag = std::get_if<bool>(&value))
        json["value"] = *flag;
    else
        json["value"] = std::get<qint64>(value);
    return json;
}

ConditionalTrigger ConditionalTrigger::fromJson(const Json &json)
{
    const Json &o = objectOf(json, "trigger");
    ConditionalTrigger t;
    // A missing "when" or "all" gives an empty list of conditions, not an error.
    t.all = recordsAt<RuleCondition>(objectAt(o, "when"), "all");
    // Unset limits get defaults here: 120 seconds to rearm, 5 fires per match, no required
    // duration and a window starting at 0. Only the window's end stays optional, and unset leaves
    // it open.
    t.rearmSeconds = intAt(o, "rearm_seconds").value_or(120);
    t.maxFiresPerMatch = intAt(o, "max_fires_per_match").value_or(5);
    t.durationSeconds = intAt(o, "duration_seconds").value_or(0);
    const Json &window = objectAt(o, "active_window");
    t.fromSeconds = intAt(window, "from_seconds").value_or(0);
    t.toSeconds = intAt(window, "to_seconds");
    return t;
}

Json ConditionalTrigger::toJson() const
{
    Json conditions = Json::array();
    for (const RuleCondition &condition : all)
        conditions.push_back(condition.toJson());
    Json json = Json::object();
    json["type"] = "condition";
    // The doubled braces make an object with the single key "all"; the JSON library reads a list
    // of name and value pairs that way.
    json["when"] = Json { { "all", std::move(conditions) } };
    json["rearm_seconds"] = rearmSeconds;
    json["max_fires_per_match"] = maxFiresPerMatch;
    json["duration_seconds"] = durationSeconds;
    Json window = Json::object();
    window["from_seconds"] = fromSeconds;
    // An open end is written as null, which the reader takes back as unset.
    window["to_seconds"] = orNull(toSeconds);
    json["active_window"] = std::move(window);
    return json;
}

CatalogRule CatalogRule::fromJson(const Json &json)
{
    const Json &o = objectOf(json, "rule");
    CatalogRule r;
    // The one field a rule cannot do without; the texts below fall back to empty.
    r.id = requiredText(o, "id");
    r.role = textOr(o, "role", QString());
    r.text = textOr(o, "text", QString());
    // Called for the check alone: a section that is neither text nor null refuses the rule, and
    // the value is not kept.
    optionalText(o, "section");
    r.trigger = CalloutTrigger::fromJson(member(o, "trigger"));
    // Editing is opt-in: without this object, or without a real true in it, the field stays
    // locked.
    const Json &editable = objectAt(o, "user_editable");
    r.timeEditable = trueOnlyIfTrue(editable, "time");
    r.enabledEditable = trueOnlyIfTrue(editable, "enabled");
    r.thresholdEditable = trueOnlyIfTrue(editable, "threshold");
    r.durationEditable = trueOnlyIfTrue(editable, "duration");
    r.textEditable = trueOnlyIfTrue(editable, "text");
    return r;
}

// An unset field means the built-in rule's own value stands. Wrong kinds are ignored here, text
// included, so a damaged field loses only its own override.
BuiltinOverride BuiltinOverride::fromJson(const Json &json)
{
    const Json &o = objectOf(json, "builtin_overrides");
    BuiltinOverride b;
    b.atTimeSeconds = intAt(o, "at_time_seconds");
    if (const Json &enabled = member(o, "enabled"); enabled.is_boolean())
        b.enabled = enabled.get<bool>();
    b.value = intAt(o, "value");
    b.durationSeconds = intAt(o, "duration_seconds");
    if (const Json &text = member(o, "text"); text.is_string())
        b.text = toQString(text.get_ref<const std::string &>());
    return b;
}

// Tests whether fields are set, not what they hold, so an override with enabled set to false is
// not empty.
bool BuiltinOverride::isEmpty() const
{
    return !atTimeSeconds && !enabled && !value && !durationSeconds && !text;
}

// Leaves unset fields out instead of writing null, so an empty override gives an empty object.
Json BuiltinOverride::toJson() const
{
    Json json = Json::object();
    if (atTimeSeconds)
        json["at_time_seconds"] = *atTimeSeconds;
    if (enabled)
        json["enabled"] = *enabled;
    if (value)
        json["value"] = *value;
    if (durationSeconds)
        json["duration_seconds"] = *durationSeconds;
    if (text)
        json["text"] = toStdString(*text);
    return json;
}

// One reader for both kinds of prompt; only the trigger's own fromJson differs. A prompt is
// enabled unless the document says false, while chime and quiet gate stay off unless it says true.
template<typename Trigger>
PlayerPrompt<Trigger> PlayerPrompt<Trigger>::fromJson(const Json &json)
{
    const Json &o = objectOf(json, "prompt");
    PlayerPrompt p;
    p.id = requiredText(o, "id");
    p.text = textOr(o, "text", QString());
    p.trigger = Trigger::fromJson(member(o, "trigger"));
    p.roles = calloutRolesFromJson(member(o, "roles"));
    p.enabled = trueUnlessFalse(o, "enabled");
    p.chime = trueOnlyIfTrue(o, "chime");
    p.quietGate = trueOnlyIfTrue(o, "quiet_gate");
    return p;
}

// The template's body is in this source file, so the two trigger types in use are instantiated
// here; a third would need its own line or fail to link.
template struct PlayerPrompt<CalloutTrigger>;
template struct PlayerPrompt<ConditionalTrigger>;

CatalogFact CatalogFact::fromJson(const Json &json)
{
    const Json &o = objectOf(json, "facts");
    CatalogFact f;
    f.key = requiredText(o, "key");
    // A fact without a label is shown under its key, which is known to be present by now.
    f.label = textOr(o, "label", f.key);
    f.group = textOr(o, "group", QStringLiteral("other"));
    f.type = textOr(o, "type", QStringLiteral("number"));
    optionalText(o, "description");
    // Both limits are optional and independent, and they are not compared with each other.
    f.min = intAt(o, "min");
    f.max = intAt(o, "max");
    f.defaultDurationSeconds = intAt(o, "default_duration_seconds");
    f.defaultNotBeforeSeconds = intAt(o, "default_not_before_seconds");
    f.instant = trueOnlyIfTrue(o, "instant");
    return f;
}

CatalogItemProperty CatalogItemProperty::fromJson(const Json &json)
{
    const Json &o = objectOf(json, "item_properties");
    CatalogItemProperty p;
    p.key = requiredText(o, "key");
    // The three texts are checked for their kind and then dropped; only the key and the limits are
    // kept.
    optionalText(o, "label");
    optionalText(o, "description");
    optionalText(o, "type");
    p.min = intAt(o, "min");
    p.max = intAt(o, "max");
    return p;
}

CatalogItem CatalogItem::fromJson(const Json &json)
{
    const Json &o = objectOf(json, "items");
    CatalogItem i;
    i.key = requiredText(o, "key");
    i.label = textOr(o, "label", i.key);
    // An item has to be marked active with a real true; a missing mark reads as inactive.
    i.active = trueOnlyIfTrue(o, "active");
    return i;
}

FactCatalog FactCatalog::fromJson(const Json &json)
{
    // A fact catalog of the wrong kind is no catalog, not a broken document.
    if (!json.is_object())
        return {};
    FactCatalog c;
    optionalText(json, "version");
    // The operators are checked and not stored: a value that is not a list throws under the
    // operator's own name.
    const Json &operators = objectAt(json, "operators");
    for (const auto &[name, list] : operators.items()) {
        if (!list.is_array())
            reject(name, "a list", list);
    }
    c.facts = recordsAt<CatalogFact>(json, "facts");
    c.itemProperties = recordsAt<CatalogItemProperty>(json, "item_properties");
    c.items = recordsAt<CatalogItem>(json, "items");
    return c;
}

CalloutRulesState CalloutRulesState::fromJson(const Json &json)
{
    // Stricter than the nested objects: null is refused as well, so an empty reply does not pass
    // for a state without rules.
    if (!json.is_object())
        reject("callout rules", "an object", json);
    CalloutRulesState s;
    const Json &catalog = objectAt(json, "catalog");
    optionalText(catalog, "version");
    s.rules = recordsAt<CatalogRule>(catalog, "rules");
    s.factCatalog = FactCatalog::fromJson(member(json, "fact_catalog"));

    const Json &userRules = objectAt(json, "user_rules");
    const Json &overrides = objectAt(userRules, "builtin_overrides");
    // A null entry is kept as an override with nothing set; an entry of any other kind but an
    // object throws.
    for (const auto &[id, entry] : overrides.items())
        s.builtinOverrides.insert(toQString(id), BuiltinOverride::fromJson(entry));
    s.customPrompts = recordsAt<CustomPrompt>(userRules, "custom_prompts");
    s.conditionalPrompts = recordsAt<ConditionalPrompt>(userRules, "conditional_prompts");

    const Json &capabilities = member(json, "capabilities");
    if (!capabilities.is_null()) {
        if (!capabilities.is_array())
            reject("capabilities", "a list", capabilities);
        // Entries that are not texts are skipped, so an unfamiliar form of capability does not
        // fail the document.
        for (const Json &name : capabilities) {
            if (name.is_string())
                s.capabilities.insert(toQString(name.get_ref<const std::string &>()));
        }
    }
    return s;
}

} // namespace quorvalis
