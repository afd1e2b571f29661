/*
 * Feeds JSON text to CalloutRulesState::fromJson and checks what comes out, then checks the JSON
 * that the smaller model types write back. Tolerated input is a table in which each row pairs a
 * document with a callable that inspects the resulting state. Refused input is a second table,
 * whose rows must end in CalloutRulesTypeError. The remaining tests compare written JSON as exact
 * text, send triggers through writing and reading again, and try very deep and very long
 * documents.
 */
#include "data/models/callout_rules_state.h"

#include <QTest>

#include <functional>

using namespace quorvalis;

using StateCheck = std::function<void(const CalloutRulesState &)>;
// QtTest keeps column values in QVariant, so the std::function alias has to be a known metatype
// before addColumn and QFETCH can use it. The macro specialises a Qt template and therefore stands
// outside every namespace.
Q_DECLARE_METATYPE(StateCheck)

namespace {

// A fixture that does not parse ends the whole run through qFatal. A typing error in a row can
// therefore never pass for a document that the model itself refused.
Json parse(const char *text)
{
    auto json = parseJson(std::string_view(text));
    if (!json)
        qFatal("fixture is not JSON: %s", text);
    return *json;
}

// Dumps without indentation, so expected texts contain no spaces between tokens. They also list
// members out of alphabetical order, for example "type" before "rearm_seconds", which means that
// comparing the text pins the member order as well as the values.
std::string written(const Json &json)
{
    return json.dump();
}

// One conditional prompt whose trigger is `trigger`, as the backend nests it.
std::string withConditional(const std::string &prompt)
{
    // The text lands between the list brackets as it is, so one call can pass several objects
    // separated by commas. The row on enabled flags puts four prompts in this way.
    return R"({"user_rules": {"conditional_prompts": [)" + prompt + "]}}";
}

} // namespace

class TestCalloutRulesState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reading_data();
    void reading();
    void rejections_data();
    void rejections();
    void writtenForms();
    void writtenConditionRoundTrips();
    void hostileSizes();
};

// Every row here must be accepted. Taken together, the rows fix how lenient reading is: odd
// numbers and flags fall back to absent, zero or a default, while the kinds that are refused
// outright are listed in rejections_data.
void TestCalloutRulesState::reading_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<StateCheck>("check");

    QTest::addRow("empty object is an empty state") << QByteArray("{}") << StateCheck([](const CalloutRulesState &s) {
        QVERIFY(s.rules.isEmpty());
        QCOMPARE(s.factCatalog, FactCatalog {});
        QVERIFY(s.builtinOverrides.isEmpty());
        QVERIFY(s.customPrompts.isEmpty());
        QVERIFY(s.conditionalPrompts.isEmpty());
        QVERIFY(s.capabilities.isEmpty());
    });
    // A list is tolerated only in this place: the same mistake under "catalog" or "operators" is
    // refused. The rule r1 shows that reading goes on after the bad member.
    QTest::addRow("fact catalog that is a list is the empty catalog, the rest is read")
        << QByteArray(R"({"fact_catalog": [1, 2], "catalog": {"rules": [{"id": "r1"}]}})")
        << StateCheck([](const CalloutRulesState &s) {
               QCOMPARE(s.factCatalog, FactCatalog {});
               QCOMPARE(s.rules.size(), 1);
               QCOMPARE(s.rules[0].id, QStringLiteral("r1"));
           });
    // A null trigger counts as a missing one, and the default type "time" is what makes
    // isTimeBased true. fireTimes stays without a value, which differs from an empty list.
    QTest::addRow("rule defaults") << QByteArray(R"({"catalog": {"rules": [{"id": "r1", "trigger": null}]}})")
                                   << StateCheck([](const CalloutRulesState &s) {
                                          const CatalogRule &r = s.rules.at(0);
                                          QCOMPARE(r.role, QString());
                                          QCOMPARE(r.text, QString());
                                          QCOMPARE(r.trigger.type, QStringLiteral("time"));
                                          QVERIFY(r.isTimeBased());
                                          QVERIFY(!r.isCondition());
                                          QVERIFY(!r.timeEditable && !r.textEditable);
                                          QVERIFY(!r.trigger.fireTimes.has_value());
                                      });
    // Four elements go in and one rule comes out. Skipping applies to elements that are not
    // objects; an object without an id is refused instead.
    QTest::addRow("list elements that are not objects are skipped")
        << QByteArray(R"({"catalog": {"rules": [7, "x", null, {"id": "r2", "trigger": {"type": "condition"}}]}})")
        << StateCheck([](const CalloutRulesState &s) {
               QCOMPARE(s.rules.size(), 1);
               QVERIFY(s.rules[0].isCondition());
           });
    // Truncation goes toward zero, so -90.7 becomes -90, where rounding down would give -91. The
    // text "90" is not converted to a number.
    QTest::addRow("fractional time truncates, text time is absent")
        << QByteArray(R"({"catalog": {"rules": [{"id": "a", "trigger": {"at_time_seconds": 90.7}},
                                                {"id": "b", "trigger": {"at_time_seconds": "90"}},
                                                {"id": "c", "trigger": {"at_time_seconds": -90.7}}]}})")
        << StateCheck([](const CalloutRulesState &s) {
               QCOMPARE(s.rules[0].trigger.atTimeSeconds, std::optional<qint64>(90));
               QCOMPARE(s.rules[1].trigger.atTimeSeconds, std::nullopt);
               QCOMPARE(s.rules[2].trigger.atTimeSeconds, std::optional<qint64>(-90));
           });
    // Inside this list a wrong kind becomes 0 instead of disappearing, so five elements stay five
    // and each index keeps its meaning: 120.9 gives 120, while "x", true and the nested list give
    // 0. An empty list is kept as a present but empty value.
    QTest::addRow("fire times keep their places, odd elements read 0")
        << QByteArray(R"({"catalog": {"rules": [{"id": "a", "trigger": {"fire_times": [60, "x", 120.9, true, [[1]]]}},
                                                {"id": "b", "trigger": {"fire_times": []}}]}})")
        << StateCheck([](const CalloutRulesState &s) {
               QCOMPARE(s.rules[0].trigger.fireTimes, std::optional(QList<qint64> { 60, 0, 120, 0, 0 }));
               QCOMPARE(s.rules[1].trigger.fireTimes, std::optional(QList<qint64> {}));
           });
    // Permission to edit needs the JSON value true itself. The number 1, the text "true" and a
    // missing key all leave the flag off.
    QTest::addRow("editable flags are true only for true") << QByteArray(
        R"({"catalog": {"rules": [{"id": "a", "user_editable": {"time": true, "enabled": 1, "text": "true", "threshold": true}}]}})")
                                                           << StateCheck([](const CalloutRulesState &s) {
                                                                  const CatalogRule &r = s.rules[0];
                                                                  QVERIFY(r.timeEditable);
                                                                  QVERIFY(!r.enabledEditable);
                                                                  QVERIFY(!r.textEditable);
                                                                  QVERIFY(r.thresholdEditable);
                                                                  QVERIFY(!r.durationEditable);
                                                              });
    // The fallback to "all" depends on what remains after filtering. [5] holds no text and so ends
    // like an empty or missing list, while ["mid", 3, "carry"] loses only the 3 and keeps its
    // order.
    QTest::addRow("roles") << QByteArray(R"({"user_rules": {"custom_prompts": [{"id": "e", "roles": []},
                                                                              {"id": "f", "roles": [5]},
                                                                              {"id": "g", "roles": ["mid", 3, "carry"]},
                                                                              {"id": "h"}]}})")
                           << StateCheck([](const CalloutRulesState &s) {
                                  QCOMPARE(s.customPrompts[0].roles, QStringList { "all" });
                                  QCOMPARE(s.customPrompts[1].roles, QStringList { "all" });
                                  // The outer parentheses keep the comma inside the braces from
                                  // splitting the macro's arguments.
                                  QCOMPARE(s.customPrompts[2].roles, (QStringList { "mid", "carry" }));
                                  QCOMPARE(s.customPrompts[3].roles, QStringList { "all" });
                              });
    // This is the opposite rule to the editable flags: only the JSON value false switches a prompt
    // off, so "no" and 0 leave it on. A missing chime or quiet gate reads as off.
    QTest::addRow("enabled unless false") << QByteArray(
        withConditional(R"({"id": "a"}, {"id": "b", "enabled": "no"}, {"id": "c", "enabled": false},
                                         {"id": "d", "enabled": 0})")
            .c_str()) << StateCheck([](const CalloutRulesState &s) {
        QVERIFY(s.conditionalPrompts[0].enabled);
        QVERIFY(s.conditionalPrompts[1].enabled);
        QVERIFY(!s.conditionalPrompts[2].enabled);
        QVERIFY(s.conditionalPrompts[3].enabled);
        QVERIFY(!s.conditionalPrompts[0].chime && !s.conditionalPrompts[0].quietGate);
    });
    // An override field of the wrong kind becomes absent and takes no default, because absent
    // means that the built-in value is not overridden. The entry itself stays in the map even when
    // it is null or ends up empty, which is why the size is 4.
    QTest::addRow("override fields kept only in their own kind")
        << QByteArray(R"({"user_rules": {"builtin_overrides": {
                 "a": {"enabled": 1},
                 "b": {"text": 5},
                 "mid:c": null,
                 "d": {"enabled": false, "text": "Stack now", "at_time_seconds": 61.9, "value": "3", "duration_seconds": 4}}}})")
        << StateCheck([](const CalloutRulesState &s) {
               QCOMPARE(s.builtinOverrides.size(), 4);
               QCOMPARE(s.builtinOverrides["a"].enabled, std::nullopt);
               QVERIFY(s.builtinOverrides["a"].isEmpty());
               QVERIFY(s.builtinOverrides["b"].isEmpty());
               QVERIFY(s.builtinOverrides["mid:c"].isEmpty());
               const BuiltinOverride &d = s.builtinOverrides["d"];
               QCOMPARE(d.enabled, std::optional(false));
               QCOMPARE(d.text, std::optional(QStringLiteral("Stack now")));
               QCOMPARE(d.atTimeSeconds, std::optional<qint64>(61));
               QCOMPARE(d.value, std::nullopt);
               QCOMPARE(d.durationSeconds, std::optional<qint64>(4));
               // The dropped "value" leaves no key behind. Absent override fields are omitted,
               // whereas the trigger types write null for some of theirs.
               QCOMPARE(written(d.toJson()),
                   std::string(R"({"at_time_seconds":61,"enabled":false,"duration_seconds":4,"text":"Stack now"})"));
           });
    // QByteArray copies the characters, so the temporary string from withConditional may end with
    // this statement.
    QTest::addRow("conditional trigger from {} takes its defaults") << QByteArray(
        withConditional(R"({"id": "a", "trigger": {}})").c_str()) << StateCheck([](const CalloutRulesState &s) {
        const ConditionalTrigger &t = s.conditionalPrompts[0].trigger;
        QVERIFY(t.all.isEmpty());
        QCOMPARE(t.rearmSeconds, 120);
        QCOMPARE(t.maxFiresPerMatch, 5);
        QCOMPARE(t.durationSeconds, 0);
        QCOMPARE(t.fromSeconds, 0);
        QCOMPARE(t.toSeconds, std::nullopt);
        // An open end is written as an explicit null, so both keys of the window are present even
        // when toSeconds is unset.
        QCOMPARE(written(t.toJson()["active_window"]), std::string(R"({"from_seconds":0,"to_seconds":null})"));
    });
    // An empty object still counts as a condition, with an empty fact, so the size is 4. A text
    // value is not parsed: "30" reads as 0, while 1.9 truncates to 1.
    QTest::addRow("condition values") << QByteArray(withConditional(R"({"id": "a", "trigger": {"when": {"all": [
                 {"fact": "hero.dead", "value": true},
                 {"fact": "hero.hp_pct", "op": "lte", "value": "30"},
                 {"fact": "item.bkb.charges", "op": "gte", "value": 1.9},
                 {}]}}})")
                                                        .c_str())
                                      << StateCheck([](const CalloutRulesState &s) {
                                             const QList<RuleCondition> &all = s.conditionalPrompts[0].trigger.all;
                                             QCOMPARE(all.size(), 4);
                                             // Variant equality compares the held alternative as
                                             // well as the value, so this proves that true stayed
                                             // a bool and did not become the number 1.
                                             QCOMPARE(all[0].value, (std::variant<qint64, bool>(true)));
                                             QCOMPARE(all[0].op, QStringLiteral("eq"));
                                             QCOMPARE(all[1].value, (std::variant<qint64, bool>(qint64 { 0 })));
                                             QCOMPARE(all[2].value, (std::variant<qint64, bool>(qint64 { 1 })));
                                             QCOMPARE(all[3].fact, QString());
                                         });
    // A missing label falls back to the key, a missing group to "other" and a missing type to
    // "number". The odd elements in active_only and the empty operator list must not make the
    // catalog fail.
    QTest::addRow("fact catalog records and their defaults")
        << QByteArray(R"({"fact_catalog": {"version": "2", "operators": {"number": ["eq", "gte"], "bool": []},
                 "facts": [{"key": "hero.hp_pct", "min": 0, "max": 100, "instant": true, "description": "HP"},
                           {"key": "gold", "label": "Gold", "group": "economy", "type": "number"}],
                 "item_properties": [{"key": "charges", "label": "Charges", "active_only": [1, {"x": 2}]}],
                 "items": [{"key": "bkb"}, {"key": "blink", "label": "Blink Dagger", "active": true}]}})")
        << StateCheck([](const CalloutRulesState &s) {
               const FactCatalog &c = s.factCatalog;
               QCOMPARE(c.facts.size(), 2);
               QCOMPARE(c.facts[0].label, QStringLiteral("hero.hp_pct"));
               QCOMPARE(c.facts[0].group, QStringLiteral("other"));
               QCOMPARE(c.facts[0].type, QStringLiteral("number"));
               QCOMPARE(c.facts[0].max, std::optional<qint64>(100));
               QVERIFY(c.facts[0].instant);
               QCOMPARE(c.facts[1].group, QStringLiteral("economy"));
               QCOMPARE(c.itemProperties[0].key, QStringLiteral("charges"));
               QCOMPARE(c.items[0].label, QStringLiteral("bkb"));
               QVERIFY(!c.items[0].active);
               QVERIFY(c.items[1].active);
           });
    // Five elements leave two entries: 3 and null are dropped, and the repeated "chime" is folded
    // into one.
    QTest::addRow("capabilities keep texts only")
        << QByteArray(R"({"capabilities": ["builtin_text", 3, null, "chime", "chime"]})")
        << StateCheck([](const CalloutRulesState &s) {
               QCOMPARE(s.capabilities.size(), 2);
               QVERIFY(s.supports("builtin_text"));
               QVERIFY(s.supports("chime"));
               QVERIFY(!s.supports("role_scoped"));
               QVERIFY(!s.supports("quiet_gate"));
           });
    // Converting a double outside the target's range to an integer is undefined in C++, so the
    // range has to be checked before the conversion. 9.3e18 lies just above the largest qint64,
    // about 9.22e18, and 18446744073709551615 fits only an unsigned 64-bit number. Both become
    // absent and are neither wrapped nor clamped.
    QTest::addRow("numbers past 64 bits are absent, the limits themselves are kept")
        << QByteArray(R"({"catalog": {"rules": [
                 {"id": "a", "trigger": {"at_time_seconds": 1e300, "value": 18446744073709551615,
                                         "duration_seconds": 9223372036854775807, "rearm_seconds": -9223372036854775808,
                                         "max_fires_per_match": 9.3e18, "not_before_seconds": -1e19}}]}})")
        << StateCheck([](const CalloutRulesState &s) {
               const CalloutTrigger &t = s.rules[0].trigger;
               QCOMPARE(t.atTimeSeconds, std::nullopt);
               QCOMPARE(t.value, std::nullopt);
               QCOMPARE(t.durationSeconds, std::optional<qint64>(std::numeric_limits<qint64>::max()));
               QCOMPARE(t.rearmSeconds, std::optional<qint64>(std::numeric_limits<qint64>::min()));
               QCOMPARE(t.maxFiresPerMatch, std::nullopt);
               QCOMPARE(t.notBeforeSeconds, std::nullopt);
           });
}

void TestCalloutRulesState::reading()
{
    QFETCH(QByteArray, document);
    QFETCH(StateCheck, check);
    const CalloutRulesState state = CalloutRulesState::fromJson(parse(document.constData()));
    // A failed check inside the callable returns from the callable only, though QtTest still
    // records it for the row. Keep this call last, since statements after it would run even after
    // a failure.
    check(state);
}

// All rows expect the same exception, so a document is all they need. The pattern is that
// containers and texts of the wrong kind are refused, as are rules without an id and facts without
// a key.
void TestCalloutRulesState::rejections_data()
{
    QTest::addColumn<QByteArray>("document");

    QTest::addRow("top level list") << QByteArray("[]");
    QTest::addRow("rule without id") << QByteArray(R"({"catalog": {"rules": [{"text": "x"}]}})");
    QTest::addRow("rule id that is a number") << QByteArray(R"({"catalog": {"rules": [{"id": 7}]}})");
    QTest::addRow("catalog that is a list") << QByteArray(R"({"catalog": [{"rules": []}]})");
    QTest::addRow("rules that is an object") << QByteArray(R"({"catalog": {"rules": {"id": "a"}}})");
    // A number is not turned into text, so version 3 is refused where "3" would be of the right
    // kind.
    QTest::addRow("catalog version that is a number") << QByteArray(R"({"catalog": {"version": 3}})");
    QTest::addRow("rule section that is a list")
        << QByteArray(R"({"catalog": {"rules": [{"id": "a", "section": []}]}})");
    QTest::addRow("rule role that is a number") << QByteArray(R"({"catalog": {"rules": [{"id": "a", "role": 1}]}})");
    QTest::addRow("trigger that is a text")
        << QByteArray(R"({"catalog": {"rules": [{"id": "a", "trigger": "time"}]}})");
    QTest::addRow("user_editable that is a list")
        << QByteArray(R"({"catalog": {"rules": [{"id": "a", "user_editable": [true]}]}})");
    QTest::addRow("fire_times that is a number")
        << QByteArray(R"({"catalog": {"rules": [{"id": "a", "trigger": {"fire_times": 60}}]}})");
    QTest::addRow("trigger description that is an object")
        << QByteArray(R"({"catalog": {"rules": [{"id": "a", "trigger": {"description": {}}}]}})");
    QTest::addRow("user_rules that is a text") << QByteArray(R"({"user_rules": "none"})");
    // Null is accepted as an empty override in reading_data, but any other value that is not an
    // object, such as 1, is refused.
    QTest::addRow("override that is a number") << QByteArray(R"({"user_rules": {"builtin_overrides": {"a": 1}}})");
    QTest::addRow("overrides that is a list") << QByteArray(R"({"user_rules": {"builtin_overrides": []}})");
    QTest::addRow("roles that is a text")
        << QByteArray(R"({"user_rules": {"custom_prompts": [{"id": "a", "roles": "mid"}]}})");
    QTest::addRow("prompt text that is true")
        << QByteArray(R"({"user_rules": {"custom_prompts": [{"id": "a", "text": true}]}})");
    QTest::addRow("when that is a list") << QByteArray(
        withConditional(R"({"id": "a", "trigger": {"when": []}})").c_str());
    QTest::addRow("active_window that is a number")
        << QByteArray(withConditional(R"({"id": "a", "trigger": {"active_window": 5}})").c_str());
    // Within one condition the two fields differ: an op of the wrong kind is refused, while a
    // value of the wrong kind reads as 0.
    QTest::addRow("condition op that is a number")
        << QByteArray(withConditional(R"({"id": "a", "trigger": {"when": {"all": [{"op": 1}]}}})").c_str());
    QTest::addRow("fact without key") << QByteArray(R"({"fact_catalog": {"facts": [{"label": "x"}]}})");
    QTest::addRow("fact description that is a number")
        << QByteArray(R"({"fact_catalog": {"facts": [{"key": "k", "description": 1}]}})");
    QTest::addRow("item property type that is a list")
        << QByteArray(R"({"fact_catalog": {"item_properties": [{"key": "k", "type": []}]}})");
    // An empty list per operator type is accepted elsewhere, so it is the kind that counts here
    // and not the content.
    QTest::addRow("operators value that is not a list")
        << QByteArray(R"({"fact_catalog": {"operators": {"number": "eq"}}})");
    QTest::addRow("operators that is a list") << QByteArray(R"({"fact_catalog": {"operators": ["eq"]}})");
    QTest::addRow("capabilities that is a text") << QByteArray(R"({"capabilities": "chime"})");
}

void TestCalloutRulesState::rejections()
{
    QFETCH(QByteArray, document);
    // Parsing happens before the macro, so the expected exception can come only from fromJson.
    const Json json = parse(document.constData());
    QVERIFY_THROWS_EXCEPTION(CalloutRulesTypeError, CalloutRulesState::fromJson(json));
}

void TestCalloutRulesState::writtenForms()
{
    // The braces fill the members in declared order: fact, op, value. Writing qint64 { 1 } selects
    // the integer alternative of the variant explicitly.
    const RuleCondition condition { QStringLiteral("item.bkb.charges"), QStringLiteral("gte"), qint64 { 1 } };
    QCOMPARE(written(condition.toJson()), std::string(R"({"fact":"item.bkb.charges","op":"gte","value":1})"));
    const RuleCondition flag { QStringLiteral("hero.dead"), QStringLiteral("eq"), true };
    QCOMPARE(written(flag.toJson()), std::string(R"({"fact":"hero.dead","op":"eq","value":true})"));

    // These numbers are positional: rearm 90, at most 3 fires, duration 2, window 600 to 1800.
    // Swapping two integer members in the struct would still compile, and the exact text below
    // would then reveal it.
    const ConditionalTrigger trigger { { condition, flag }, 90, 3, 2, 600, 1800 };
    QCOMPARE(written(trigger.toJson()),
        std::string(R"({"type":"condition","when":{"all":[{"fact":"item.bkb.charges","op":"gte","value":1},)"
                    R"({"fact":"hero.dead","op":"eq","value":true}]},"rearm_seconds":90,"max_fires_per_match":3,)"
                    R"("duration_seconds":2,"active_window":{"from_seconds":600,"to_seconds":1800}})"));
    // A default object writes every key and shows the same 120, 5 and 0 that reading an empty
    // trigger yields.
    QCOMPARE(written(ConditionalTrigger {}.toJson()),
        std::string(R"({"type":"condition","when":{"all":[]},"rearm_seconds":120,"max_fires_per_match":5,)"
                    R"("duration_seconds":0,"active_window":{"from_seconds":0,"to_seconds":null}})"));

    // Only the four timed keys travel, whatever else the trigger holds.
    CalloutTrigger timed;
    timed.atTimeSeconds = 90;
    timed.repeatUntilSeconds = 1200;
    timed.countdown = true;
    timed.fact = QStringLiteral("gold");
    timed.fireTimes = QList<qint64> { 1, 2 };
    // The unset repeat interval appears as null and is not left out, so a reader sees the same
    // four keys whichever fields are set.
    QCOMPARE(written(timed.toJson()),
        std::string(
            R"({"type":"time","at_time_seconds":90,"repeat_interval_seconds":null,"repeat_until_seconds":1200})"));
}

void TestCalloutRulesState::writtenConditionRoundTrips()
{
    // The negative value and the open window end are chosen on purpose: -5 must keep its sign, and
    // the written null must read back as an absent toSeconds.
    const ConditionalTrigger trigger { { { QStringLiteral("hero.hp_pct"), QStringLiteral("lt"), qint64 { -5 } } }, 30,
        1, 4, 0, std::nullopt };
    QCOMPARE(ConditionalTrigger::fromJson(trigger.toJson()), trigger);
    // Only timed fields are set here, because toJson drops the others and they could not come
    // back.
    CalloutTrigger timed;
    timed.atTimeSeconds = 300;
    timed.repeatIntervalSeconds = 60;
    QCOMPARE(CalloutTrigger::fromJson(timed.toJson()), timed);
}

void TestCalloutRulesState::hostileSizes()
{
    // Nesting beyond the parser's cap never reaches the model.
    const std::string deep = R"({"catalog": {"rules": [{"id": "a", "trigger": {"fire_times": [)"
        + std::string(100000, '[') + std::string(100000, ']') + "]}}]}}";
    // A parser that recursed through 100000 levels could exhaust the stack, so the refusal has to
    // arrive as an empty result.
    QVERIFY(!parseJson(deep).has_value());

    // Nesting the parser accepts is not walked: an unknown deep member is ignored,
    // a deep value where a number belongs reads as 0.
    const std::string accepted = R"({"extra": )" + std::string(400, '[') + std::string(400, ']')
        + R"(, "catalog": {"rules": [{"id": "a", "trigger": {"fire_times": [)" + std::string(400, '[')
        + std::string(400, ']') + "]}}]}}";
    const auto acceptedJson = parseJson(accepted);
    QVERIFY(acceptedJson.has_value());
    const CalloutRulesState state = CalloutRulesState::fromJson(*acceptedJson);
    // The list holds one element, itself 400 levels deep. It keeps its place as a single 0, just
    // like a shallow value of the wrong kind.
    QCOMPARE(state.rules.at(0).trigger.fireTimes, std::optional(QList<qint64> { 0 }));

    // A long list of non-records is skipped; a long list of times is kept whole.
    Json doc = Json::object();
    Json rules = Json::array();
    for (int i = 0; i < 200000; ++i)
        rules.push_back(i);
    // Each two-element brace list that starts with a text becomes an object member. The explicit
    // Json(...) around the vector keeps the 200000 sevens as one array value.
    rules.push_back(Json { { "id", "last" }, { "trigger", { { "fire_times", Json(std::vector<int>(200000, 7)) } } } });
    // Indexing creates the missing "catalog" object, and the move avoids copying the long list.
    doc["catalog"]["rules"] = std::move(rules);
    const CalloutRulesState big = CalloutRulesState::fromJson(doc);
    QCOMPARE(big.rules.size(), 1);
    QCOMPARE(big.rules[0].trigger.fireTimes->size(), 200000);
    QCOMPARE(big.rules[0].trigger.fireTimes->last(), 7);
}

QTEST_GUILESS_MAIN(TestCalloutRulesState)
#include "tst_callout_rules_state.moc"
