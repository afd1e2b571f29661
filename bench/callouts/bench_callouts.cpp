// What saving staged built-in callouts costs the UI thread, what reading
// the callout rules costs, and how soon the conditional rule editor shows,
// each beside something it can be judged by:
//  - the clash check for 30 staged changes, beside a 16.7 ms frame;
//  - decoding the rules document into CalloutRulesState, beside
//    QJsonDocument reading the same bytes;
//  - the rule editor opened on the first two-condition rule, from the call
//    to the frame that shows it (median, p95), beside a 16.7 ms frame.
// All on the sample catalog and on one with every catalog rule, override,
// prompt, fact and item repeated ten times under new ids. The editor's
// figure needs a display (xvfb-run on a headless machine).
//
//   bench_callouts [rules.json] [rounds]
//
// Without a file the sample backend's callouts file is read; when that is
// missing too, a generated catalog of the same shape stands in (said so in
// the output).

#include "core/utils/json.h"
#include "data/models/callout_rules_state.h"
#include "presentation/providers/coach_callouts_provider.h"
#include "presentation/screens/coach_callouts/conditional/callouts_tab_controller.h"
#include "presentation/screens/coach_callouts/logic/callout_clash.h"
#include "presentation/screens/coach_callouts/logic/callout_text_rules.h"
#include "support/frame_bench.h"
#include "support/scripted_callouts_remote.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;
using namespace quorvalis::test;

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

// The entries of `list` again with `field` (when it is a text) suffixed.
void appendRenamed(Json &list, const Json &originals, const char *field, const std::string &suffix)
{
    for (Json entry : originals) {
        if (entry.contains(field) && entry[field].is_string())
            entry[field] = entry[field].get<std::string>() + suffix;
        list.push_back(entry);
    }
}

// Every rule, override, prompt, fact and item `times` times over, under new
// ids and keys.
Json repeated(const Json &document, int times)
{
    Json out = document;
    Json &rules = out["catalog"]["rules"];
    Json &prompts = out["user_rules"]["custom_prompts"];
    Json &conditionals = out["user_rules"]["conditional_prompts"];
    Json &overrides = out["user_rules"]["builtin_overrides"];
    Json &facts = out["fact_catalog"]["facts"];
    Json &items = out["fact_catalog"]["items"];
    const auto listOf = [](const Json &value) { return value.is_array() ? value : Json::array(); };
    const Json rules0 = listOf(rules);
    const Json prompts0 = listOf(prompts);
    const Json conditionals0 = listOf(conditionals);
    const Json facts0 = listOf(facts);
    const Json items0 = listOf(items);
    const Json overrides0 = overrides.is_object() ? overrides : Json::object();
    for (Json *list : { &rules, &prompts, &conditionals, &facts, &items })
        *list = listOf(*list);
    for (int copy = 1; copy < times; ++copy) {
        const std::string suffix = "_x" + std::to_string(copy);
        appendRenamed(rules, rules0, "id", suffix);
        appendRenamed(prompts, prompts0, "id", suffix);
        appendRenamed(conditionals, conditionals0, "id", suffix);
        appendRenamed(facts, facts0, "key", suffix);
        appendRenamed(items, items0, "key", suffix);
        for (const auto &[key, value] : overrides0.items())
            overrides[key + suffix] = value;
    }
    return out;
}

// The first conditional rule with two conditions or more, else the first.
QString ruleToEdit(const CalloutRulesState &state)
{
    for (const ConditionalPrompt &rule : state.conditionalPrompts) {
        if (rule.trigger.all.size() >= 2)
            return rule.id;
    }
    return state.conditionalPrompts.isEmpty() ? QString() : state.conditionalPrompts.first().id;
}

// The conditional rules tab over a provider holding `state`, its rule editor
// opened on `ruleId` and timed to the frame that shows it, then closed,
// `rounds` times. Missed when the editor never shows.
Figures editorOpening(const CalloutRulesState &state, const QString &ruleId, int rounds)
{
    auto remote = std::make_shared<ScriptedCalloutsRemote>();
    remote->state = state;
    CoachCalloutsProvider provider(remote);
    provider.updateAuth(QStringLiteral("bench-token"));
    CalloutsTabController::installCollaborators({ &provider, nullptr });
    Figures figures { 0, 0, rounds, false };
    if (std::unique_ptr<QQuickView> view = showView(QUrl::fromLocalFile(QStringLiteral(QUORVALIS_RULE_EDITOR_SHEET)))) {
        QQuickItem *root = view->contentItem();
        const auto shown = [root](const char *name) {
            QQuickItem *item = sheet_probe::findItem(root, QString::fromLatin1(name));
            return item && item->isVisible();
        };
        QQuickItem *tab = sheet_probe::findItem(root, QStringLiteral("conditional-rules-tab"));
        FrameProbe::settle(1000);
        if (tab && provider.hasRules()) {
            FrameProbe probe(view.get(), kFrameLimitMs);
            figures = timed(
                rounds,
                [&](int) {
                    const double ms = probe.timeToShownFrame(
                        [&] { QMetaObject::invokeMethod(tab, "openBuilder", Q_ARG(QString, ruleId)); },
                        [&] { return shown("conditional-rule-save"); });
                    // The dialog is a popup, not an item: found among the host's
                    // children. Closed, it is destroyed before the next opening, so
                    // the next frame counted is the new editor's.
                    QObject *host = view->rootObject();
                    const QString dialogName = QStringLiteral("conditional-rule-dialog");
                    for (QObject *dialog : host->findChildren<QObject *>(dialogName))
                        QMetaObject::invokeMethod(dialog, "finish", Q_ARG(QVariant, QVariant()));
                    const QDeadlineTimer gone(2000);
                    while (!host->findChildren<QObject *>(dialogName).isEmpty() && !gone.hasExpired()) {
                        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                    }
                    return host->findChildren<QObject *>(dialogName).isEmpty() ? ms : -1.0;
                },
                150);
        }
    }
    CalloutsTabController::installCollaborators({});
    return figures;
}

// 30 staged changes: timed rules moved 20 s later, then other rules
// switched off, then callouts for every role muted for one role at a time
// (a catalog of fewer rules still stages 30), as a player's session of
// edits would leave them.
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
    for (const CalloutRole &role : kCalloutRoles) {
        for (const CatalogRule &rule : rules.rules) {
            if (staged.size() >= 30)
                return staged;
            if (builtinRoleKey(rule.role) == u"all") {
                BuiltinOverride off;
                off.enabled = false;
                staged.append({ role.key + u':' + rule.id, off });
            }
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

    const QString ruleId = ruleToEdit(state);
    const int openings = std::min(rounds, 30);
    const Figures editor = ruleId.isEmpty() ? Figures { 0, 0, openings, false } : editorOpening(state, ruleId, openings);
    if (!editor.measured) {
        std::printf("  rule editor: not measured (%s)\n",
            ruleId.isEmpty() ? "no conditional rule to open" : "the rules tab did not show its rules");
        return;
    }
    std::printf("  rule editor open to first frame, %lld facts, %lld items, %d openings: median %.2f ms, p95 %.2f ms",
        qlonglong(state.factCatalog.facts.size()), qlonglong(state.factCatalog.items.size()), openings,
        editor.median, editor.p95);
    if (editor.missed > 0)
        std::printf(" (%d missed: never shown within %d ms, or never closed)", editor.missed, kFrameLimitMs);
    std::printf("; ratio to a 16.7 ms frame: median %.2f, p95 %.2f\n", editor.median / kFrameMs, editor.p95 / kFrameMs);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Animations at rest, as in the other frame figures: the cost of the
    // opening, not of its transition.
    MotionEnvironment::instance().setForeground(false);
    if (!FontRegistry::registerAppFonts())
        std::printf("the app's fonts could not be had; the editor is drawn in the defaults\n");
    std::printf("platform: %s\n", qPrintable(QGuiApplication::platformName()));
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(QUORVALIS_SAMPLE_CALLOUTS);
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50;

    Json sample;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        // A catalog far past any real one is not read whole.
        const QByteArray bytes = file.read(64 * 1024 * 1024);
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
