// What saving staged built-in callouts costs the UI thread, and what reading
// the callout rules costs, each beside something it can be judged by:
//  - the clash check for 30 staged changes, beside a 16.7 ms frame;
//  - decoding the rules document into CalloutRulesState, beside
//    QJsonDocument reading the same bytes.
// Both on the sample catalog and on one with every catalog rule, override
// and prompt repeated ten times under new ids.
//
//   bench_callouts [rules.json] [rounds]
//
// Without a file the sample backend's callouts file is read; when that is
// missing too, a generated catalog of the same shape stands in (said so in
// the output).

#include "core/utils/json.h"
#include "data/models/callout_rules_state.h"
#include "presentation/screens/coach_callouts/logic/callout_clash.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace quorvalis;

namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr double kFrameMs = 16.7;

template<typename F>
double medianMs(int rounds, F &&work)
{
    std::vector<double> times;
    times.reserve(std::size_t(rounds));
    for (int i = 0; i < rounds; ++i) {
        const auto start = SteadyClock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// A catalog shaped like the sample one: timed, smart and event rules over
// the roles, a few overrides and custom prompts.
Json generatedRules()
{
    const char *const roles[] = { "Carry", "Mid", "Offlane", "Soft Support", "Hard Support", "All Roles" };
    Json rules = Json::array();
    for (int i = 0; i < 36; ++i) {
        Json trigger;
        const int kind = i % 3;
        if (kind == 0) {
            trigger = { { "type", "time" }, { "at_time_seconds", 60 + i * 45 } };
            if (i % 4 == 0)
                trigger["repeat_interval_seconds"] = 300;
        } else if (kind == 1) {
            trigger = { { "type", "condition" }, { "fact", "player.gold" }, { "op", "gte" }, { "value", 1500 },
                { "duration_seconds", 10 } };
        } else {
            trigger = { { "type", "event" } };
        }
        rules.push_back({ { "id", "rule_" + std::to_string(i) }, { "role", roles[i % 6] },
            { "text", "Check the minimap and your lane" }, { "trigger", trigger },
            { "user_editable", { { "time", true }, { "enabled", true }, { "text", true } } } });
    }
    Json prompts = Json::array();
    for (int i = 0; i < 8; ++i)
        prompts.push_back({ { "id", "p" + std::to_string(i) }, { "text", "Buy wards now" },
            { "trigger", { { "type", "time" }, { "at_time_seconds", 300 + i * 240 }, { "repeat_interval_seconds", 600 } } },
            { "roles", Json::array({ "all" }) } });
    return { { "catalog", { { "version", "1" }, { "rules", rules } } },
        { "user_rules",
            { { "builtin_overrides", { { "rule_0", { { "at_time_seconds", 75 } } } } }, { "custom_prompts", prompts } } },
        { "capabilities", Json::array({ "builtin_text", "role_scoped" }) } };
}

// Every rule, override and prompt `times` times over, under new ids.
Json repeated(const Json &document, int times)
{
    Json out = document;
    Json &rules = out["catalog"]["rules"];
    Json &prompts = out["user_rules"]["custom_prompts"];
    Json &overrides = out["user_rules"]["builtin_overrides"];
    const Json rules0 = rules;
    const Json prompts0 = prompts.is_array() ? prompts : Json::array();
    const Json overrides0 = overrides.is_object() ? overrides : Json::object();
    for (int copy = 1; copy < times; ++copy) {
        const std::string suffix = "_x" + std::to_string(copy);
        for (Json rule : rules0) {
            rule["id"] = rule["id"].get<std::string>() + suffix;
            rules.push_back(rule);
        }
        for (Json prompt : prompts0) {
            if (prompt.contains("id") && prompt["id"].is_string())
                prompt["id"] = prompt["id"].get<std::string>() + suffix;
            prompts.push_back(prompt);
        }
        for (const auto &[key, value] : overrides0.items())
            overrides[key + suffix] = value;
    }
    return out;
}

// 30 staged changes: timed rules moved 20 s later, then other rules
// switched off, as a player's session of edits would leave them.
StagedBuiltinOverrides stagedChanges(const CalloutRulesState &rules)
{
    StagedBuiltinOverrides staged;
    for (const CatalogRule &rule : rules.rules) {
        if (staged.size() >= 30)
            break;
        if (rule.isTimeBased() && !rule.trigger.countdown && rule.trigger.atTimeSeconds) {
            BuiltinOverride moved;
            moved.atTimeSeconds = *rule.trigger.atTimeSeconds + 20;
            staged.append({ rule.id, moved });
        }
    }
    for (const CatalogRule &rule : rules.rules) {
        if (staged.size() >= 30)
            break;
        if (!rule.isTimeBased()) {
            BuiltinOverride off;
            off.enabled = false;
            staged.append({ rule.id, off });
        }
    }
    return staged;
}

void measure(const char *name, const std::string &bytes, int rounds)
{
    const QByteArray raw = QByteArray::fromStdString(bytes);
    CalloutRulesState state;
    const double decodeMs = medianMs(rounds, [&] {
        const std::optional<Json> json = parseJson(std::string_view(bytes));
        state = CalloutRulesState::fromJson(json.value_or(Json()));
    });
    const double qjsonMs = medianMs(rounds, [&] {
        const QJsonDocument document = QJsonDocument::fromJson(raw);
        if (document.isNull())
            std::printf("QJsonDocument refused the document\n");
    });
    const StagedBuiltinOverrides staged = stagedChanges(state);
    qsizetype found = 0;
    const double clashMs = medianMs(rounds, [&] { found = findBuiltinSaveClashes(staged, state).size(); });

    std::printf("%s: %lld rules, %lld prompts, %lld bytes\n", name, qlonglong(state.rules.size()),
        qlonglong(state.customPrompts.size()), qlonglong(bytes.size()));
    std::printf("  findBuiltinSaveClashes, %lld staged: %.3f ms (%lld clashes); ratio to a 16.7 ms frame %.3f\n",
        qlonglong(staged.size()), clashMs, qlonglong(found), clashMs / kFrameMs);
    std::printf("  decode into CalloutRulesState: %.3f ms; QJsonDocument on the same bytes: %.3f ms; ratio %.3f\n",
        decodeMs, qjsonMs, qjsonMs > 0 ? decodeMs / qjsonMs : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(QUORVALIS_SAMPLE_CALLOUTS);
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50;

    Json sample;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        const std::optional<Json> parsed = parseJson(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        if (!parsed) {
            std::fprintf(stderr, "%s is not JSON\n", qPrintable(path));
            return 1;
        }
        sample = *parsed;
        std::printf("catalog: %s\n", qPrintable(path));
    } else {
        sample = generatedRules();
        std::printf("catalog: generated (no %s)\n", qPrintable(path));
    }
    try {
        measure("sample", sample.dump(), rounds);
        measure("10x", repeated(sample, 10).dump(), rounds);
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "the catalog was refused: %s\n", failure.what());
        return 1;
    }
    return 0;
}
