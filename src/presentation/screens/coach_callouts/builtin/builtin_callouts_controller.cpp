/*
 * Turns the provider's catalog rules and overrides into the rows, segment counts and summary
 * figures the tab shows, and turns row actions back into staged overrides. Data runs in a circle:
 * an action finds its rule with ruleOf, builds a new BuiltinOverride and hands it to stage, and
 * the provider's changed signal brings control back to rebuild, which works out the whole view
 * state again from the provider. Actions that need a dialog are coroutines, so they check their
 * preconditions, copy what they need, wait, and then test that the controller still exists and
 * read the override afresh. Saving goes through a clash check first and reports its outcome on the
 * result line.
 */
#include "builtin_callouts_controller.h"

#include "core/utils/clock.h"
#include "core/utils/detached_task.h"
#include "presentation/providers/coach_callouts_provider.h"
#include "presentation/screens/coach_callouts/logic/callout_text_rules.h"

#include <QSet>

#include <algorithm>

namespace quorvalis {

namespace {

// Compared with a rule's role exactly. It is not among roleLabels, so it cannot be selected; rules
// carrying it are listed beside those of whichever role is selected.
const QString kAllRoles = QStringLiteral("All Roles");

struct KindInfo
{
    const char *kind;
    const char *label;
    const char *icon;
    const char *hint;
    const char *emptyTitle;
};

// The order here is the order of the segments and the meaning of selectedKindIndex. The loops and
// the counts array in this file are written for three entries, so adding a kind means changing
// each of those as well as kindOf.
const KindInfo kKinds[] = {
    { "timed", "Timed", "access_time", "Fixed clock moments. Re-time or mute them.", "No timed callouts for this role" },
    { "smart", "Smart", "rule", "React to the game state. Tune when they trigger.",
        "No smart callouts for this role yet" },
    { "events", "On events", "volume_up", "Fire when something happens. Mute the ones you don't want.",
        "No event callouts for this role" },
};

const KindInfo *kindInfo(const QString &kind)
{
    for (const KindInfo &k : kKinds) {
        if (kind == QLatin1String(k.kind))
            return &k;
    }
    return nullptr;
}

// "timed", "smart", "events", or empty for a rule the tab never lists.
QString kindOf(const CatalogRule &rule)
{
    const QString &type = rule.trigger.type;
    if (type == QLatin1String("time"))
        return QStringLiteral("timed");
    if (type == QLatin1String("condition"))
        return QStringLiteral("smart");
    if (type == QLatin1String("event") && !BuiltinCalloutsController::kHiddenEventIds.contains(rule.id))
        return QStringLiteral("events");
    return QString();
}

// Zero takes the plural too: "0 callouts", "1 callout", "2 callouts".
QString plural(int count) { return count == 1 ? QString() : QStringLiteral("s"); }

// A function-local static is built on first use, so install and installed work however early they
// are called. Until something is installed it holds no provider and empty dialog functions, which
// the controller has to tolerate.
BuiltinCalloutsCollaborators &installedCollaborators()
{
    static BuiltinCalloutsCollaborators collaborators;
    return collaborators;
}

} // namespace

// kindOf gives these event ids no kind. They therefore get no row and no share in the segment
// counts, and ruleOf does not find them, so an action naming one does nothing.
const QStringList BuiltinCalloutsController::kHiddenEventIds {
    QStringLiteral("detected_role"),
    QStringLiteral("preferred_role"),
    QStringLiteral("joined_late"),
    QStringLiteral("match_ended"),
    QStringLiteral("welcome"),
    QStringLiteral("hero_recommendation"),
    QStringLiteral("hero_recommendation_with_role"),
};

// Replaces the whole set. A controller copies the set when it is constructed, so one that already
// exists keeps the collaborators it started with.
void BuiltinCalloutsCollaborators::install(BuiltinCalloutsCollaborators collaborators)
{
    installedCollaborators() = std::move(collaborators);
}

const BuiltinCalloutsCollaborators &BuiltinCalloutsCollaborators::installed()
{
    return installedCollaborators();
}

BuiltinCalloutsController::BuiltinCalloutsController(QObject *parent)
    : BuiltinCalloutsController(installedCollaborators(), parent)
{ }

// The clock is read from m_c, not from the parameter, which has been moved from by then. This
// relies on m_c being declared before m_resultLine, since members are initialised in declaration
// order. The closing rebuild fills the view state at once, so a controller made after the rules
// were loaded does not wait for a signal.
BuiltinCalloutsController::BuiltinCalloutsController(BuiltinCalloutsCollaborators collaborators, QObject *parent)
    : QObject(parent), m_c(std::move(collaborators)),
      m_resultLine(std::make_unique<ResultLineController>(m_c.clock ? *m_c.clock : Clock::system()))
{
    if (m_c.provider)
        connect(m_c.provider, &CoachCalloutsProvider::changed, this, &BuiltinCalloutsController::rebuild);
    // The result line's changes are passed on as changed without a rebuild, because no row depends
    // on them.
    connect(m_resultLine.get(), &ResultLineController::changed, this, &BuiltinCalloutsController::changed);
    rebuild();
}

BuiltinCalloutsController::~BuiltinCalloutsController()
{
    m_resultLine->dispose();
}

QString BuiltinCalloutsController::roleKeyOf(const QString &roleLabel)
{
    const QString key = builtinRoleKey(roleLabel);
    return key;
}

QString BuiltinCalloutsController::summaryValueKey(int index)
{
    return QStringLiteral("callouts-summary-value-") + QString::number(index);
}

QString BuiltinCalloutsController::saveBarTextFor(int count)
{
    return QString::number(count) + QStringLiteral(" unsaved change") + plural(count)
        + QStringLiteral(" across all roles. Nothing is applied until you save.");
}

QString BuiltinCalloutsController::savedTextFor(int count)
{
    return QString::number(count) + QStringLiteral(" callout") + plural(count)
        + QStringLiteral(" saved. Applies from your next match.");
}

QStringList BuiltinCalloutsController::roleLabels() const
{
    return { QStringLiteral("Carry"), QStringLiteral("Mid"), QStringLiteral("Offlane"), QStringLiteral("Soft Support"),
        QStringLiteral("Hard Support") };
}

int BuiltinCalloutsController::selectedKindIndex() const
{
    for (int i = 0; i < 3; ++i) {
        if (m_kind == QLatin1String(kKinds[i].kind))
            return i;
    }
    // An unknown kind falls back to the first segment. selectKind refuses unknown kinds, so m_kind
    // should not get here unmatched.
    return 0;
}

QString BuiltinCalloutsController::kindHint() const
{
    const KindInfo *k = kindInfo(m_kind);
    return k ? QString::fromUtf8(k->hint) : QString();
}

// Gives text only when the rules are loaded and both lists are empty; one row for all roles is
// enough to suppress it. While loading or after an error it stays empty, so the tab does not claim
// a role has no callouts before that is known.
QString BuiltinCalloutsController::emptyTitle() const
{
    if (m_view != QLatin1String("content") || !m_roleRowViews.isEmpty() || !m_allRolesRowViews.isEmpty())
        return QString();
    const KindInfo *k = kindInfo(m_kind);
    return k ? QString::fromUtf8(k->emptyTitle) : QString();
}

// The count covers every staged change, not just those of the selected role or kind, so the bar
// stays up while the player moves between roles.
bool BuiltinCalloutsController::saveBarShown() const
{
    return m_view == QLatin1String("content") && m_c.provider && m_c.provider->pendingBuiltinCount() > 0;
}

QString BuiltinCalloutsController::saveBarText() const
{
    return saveBarTextFor(m_c.provider ? m_c.provider->pendingBuiltinCount() : 0);
}

bool BuiltinCalloutsController::saving() const
{
    return m_c.provider && m_c.provider->isSaving();
}

// Takes a label exactly as roleLabels spells it. An unknown label is ignored, and choosing the
// current one again skips the rebuild.
void BuiltinCalloutsController::selectRole(const QString &label)
{
    if (!roleLabels().contains(label) || label == m_role)
        return;
    m_role = label;
    rebuild();
}

void BuiltinCalloutsController::selectKind(const QString &kind)
{
    if (!kindInfo(kind) || kind == m_kind)
        return;
    m_kind = kind;
    rebuild();
}

void BuiltinCalloutsController::retry()
{
    if (m_c.provider)
        runDetached(m_c.provider->loadRules(true), QStringLiteral("callouts reload"));
}

// Finds a rule that the tab lists, under any role or kind, not just the current selection. The
// pointer leads into the provider's own list, so it must not be kept across a co_await: a reload
// in the meantime could replace that list. The tasks copy the rule for this reason. A non-null
// result also proves that the provider and its rules exist.
const CatalogRule *BuiltinCalloutsController::ruleOf(const QString &ruleId) const
{
    if (!m_c.provider || !m_c.provider->rules())
        return nullptr;
    const QList<CatalogRule> &rules = m_c.provider->rules()->rules;
    const auto it = std::find_if(rules.cbegin(), rules.cend(), [&ruleId](const CatalogRule &r) {
        return r.id == ruleId && !kindOf(r).isEmpty();
    });
    return it == rules.cend() ? nullptr : &*it;
}

// True when an event rule for all roles can also carry an override for a single role. Such a row
// has two possible keys, the plain rule id and the scoped key, and both reading and staging must
// choose between them.
bool BuiltinCalloutsController::isScopedEventRow(const CatalogRule &rule) const
{
    return rule.trigger.type == QLatin1String("event") && m_c.provider && m_c.provider->rules()
        && m_c.provider->rules()->supports(QStringLiteral("role_scoped")) && rule.role == kAllRoles;
}

// For the role "Carry" and a rule id "x" this gives "carry:x". It reads the role selected now, so
// code that has waited for a dialog builds the key from the role it remembered instead.
QString BuiltinCalloutsController::scopedKey(const QString &ruleId) const
{
    return roleKeyOf(m_role) + QLatin1Char(':') + ruleId;
}

std::optional<BuiltinOverride> BuiltinCalloutsController::effective(const QString &key) const
{
    return m_c.provider ? m_c.provider->effectiveOverride(key) : std::nullopt;
}

// The selected role's own override wins as a whole; its fields are not merged with those of the
// all-roles one. An empty scoped override counts as absent, so clearing it lets the all-roles
// override show again. With neither set, the result carries the plain id and no override.
BuiltinCalloutsController::Resolved BuiltinCalloutsController::resolveEvent(const CatalogRule &rule) const
{
    const QString scoped = scopedKey(rule.id);
    const std::optional<BuiltinOverride> own = effective(scoped);
    if (own && !own->isEmpty())
        return { scoped, own, true };
    return { rule.id, effective(rule.id), false };
}

// Needs a provider with loaded rules, which rebuild has checked before calling.
BuiltinRowView BuiltinCalloutsController::rowViewOf(const CatalogRule &rule) const
{
    const CoachCalloutsProvider &p = *m_c.provider;
    BuiltinRowInputs in;
    in.rule = rule;
    in.saving = p.isSaving();
    in.canReword = p.rules()->supports(QStringLiteral("builtin_text")) && rule.textEditable;
    if (isScopedEventRow(rule)) {
        const Resolved r = resolveEvent(rule);
        in.override = r.override;
        // Either key marks the row as pending. Looking just at the key in effect would miss a
        // staged clearing of the role's own override, since the row then resolves to the plain id.
        in.pending = p.isBuiltinPending(scopedKey(rule.id)) || p.isBuiltinPending(rule.id);
        if (r.scoped)
            in.scopeTag = m_role + QStringLiteral(" only");
        return eventRowView(in);
    }
    in.override = p.effectiveOverride(rule.id);
    in.pending = p.isBuiltinPending(rule.id);
    if (rule.trigger.type == QLatin1String("event"))
        return eventRowView(in);
    if (rule.isCondition())
        return smartRowView(in);
    return timedRowView(in);
}

// Recomputes everything from scratch, so no list can keep a row from an earlier role, kind or
// catalog. Each path ends in one changed signal, sent after all fields are set, so bindings do not
// read a half-built state.
void BuiltinCalloutsController::rebuild()
{
    m_roleRowViews.clear();
    m_allRolesRowViews.clear();
    m_roleRows.clear();
    m_allRolesRows.clear();
    m_kindSegments.clear();
    m_summary.clear();
    m_errorText.clear();

    CoachCalloutsProvider *p = m_c.provider;
    // Loading and error views appear only when there are no rules to show. A reload that is
    // running or has failed while rules are present leaves the content on screen.
    if (!p || !p->hasRules()) {
        if (p && p->isLoading())
            m_view = QStringLiteral("loading");
        else if (p && p->loadError())
            m_view = QStringLiteral("error");
        else
            m_view = QStringLiteral("none");
        m_errorText = p ? p->loadErrorText() : QString();
        Q_EMIT changed();
        return;
    }
    m_view = QStringLiteral("content");
    const CalloutRulesState &rules = *p->rules();

    // The summary figures cover the whole catalog, whatever role is selected, whereas counts
    // covers the selected role plus all roles. The customised figure takes in timed and smart
    // rules by id, and leaves event overrides out.
    int timed = 0;
    QSet<QString> customised;
    int counts[3] = { 0, 0, 0 };
    for (const CatalogRule &rule : rules.rules) {
        if (rule.isTimeBased())
            ++timed;
        if (rule.isTimeBased() || rule.isCondition()) {
            const std::optional<BuiltinOverride> o = p->effectiveOverride(rule.id);
            if (o && !o->isEmpty())
                customised.insert(rule.id);
        }
        const QString kind = kindOf(rule);
        if (kind.isEmpty())
            continue;
        const bool forRole = rule.role == m_role;
        const bool forAll = rule.role == kAllRoles;
        // Counted before the filter on the selected kind below, because every segment shows its
        // number, not just the open one. With two timed rules for Carry and three for all roles,
        // the timed segment reads 5 when Carry is selected.
        if (forRole || forAll) {
            for (int i = 0; i < 3; ++i) {
                if (kind == QLatin1String(kKinds[i].kind))
                    ++counts[i];
            }
        }
        if (kind != m_kind || (!forRole && !forAll))
            continue;
        const BuiltinRowView row = rowViewOf(rule);
        (forRole ? m_roleRowViews : m_allRolesRowViews).append(row);
        (forRole ? m_roleRows : m_allRolesRows).append(row.toVariant());
    }
    m_summary = { timed, int(customised.size()), int(rules.customPrompts.size()) };
    for (int i = 0; i < 3; ++i) {
        const KindInfo &k = kKinds[i];
        m_kindSegments.append(QVariantMap {
            { QStringLiteral("kind"), QString::fromLatin1(k.kind) },
            { QStringLiteral("label"),
                QString::fromUtf8(k.label) + QStringLiteral(" \u00B7 ") + QString::number(counts[i]) },
            { QStringLiteral("icon"), QString::fromLatin1(k.icon) },
            { QStringLiteral("key"), QStringLiteral("callouts-kind-") + QString::fromLatin1(k.kind) },
        });
    }
    Q_EMIT changed();
}

// The last gate for every change made here. A save may have begun while a dialog was open, after
// the task's own saving check, so the test is repeated at this point and the change is dropped.
void BuiltinCalloutsController::stage(const QString &key, const BuiltinOverride &value)
{
    if (!m_c.provider || m_c.provider->isSaving())
        return;
    m_c.provider->stageBuiltin(key, value);
}

qint64 BuiltinCalloutsController::timeLimitOf(const CatalogRule &rule)
{
    return rule.trigger.countdown ? kCountdownTimeLimit : kTimeLimit;
}

// Starts from the override in force so that a mute or new words survive a change of time. For a
// rule set at 300, choosing 300 again empties the field rather than storing 300.
void BuiltinCalloutsController::setTime(const CatalogRule &rule, qint64 seconds)
{
    BuiltinOverride next = effective(rule.id).value_or(BuiltinOverride {});
    next.atTimeSeconds = seconds == rule.trigger.atTimeSeconds ? std::nullopt : std::optional<qint64>(seconds);
    stage(rule.id, next);
}

void BuiltinCalloutsController::toggle(const QString &ruleId, bool on)
{
    runDetached(toggleTask(ruleId, on), QStringLiteral("callout switch"));
}

// The id is taken by value because the coroutine may outlive the caller's string; a reference
// would dangle after the first wait. The same holds for the other tasks.
QCoro::Task<> BuiltinCalloutsController::toggleTask(QString ruleId, bool on)
{
    const CatalogRule *found = ruleOf(ruleId);
    if (!found || saving() || !found->enabledEditable)
        co_return;
    const CatalogRule rule = *found;
    if (!isScopedEventRow(rule)) {
        BuiltinOverride next = effective(rule.id).value_or(BuiltinOverride {});
        // Switching on removes the field instead of storing true, so a rule that is on by default
        // ends up with nothing stored for its switch.
        next.enabled = on ? std::nullopt : std::optional<bool>(false);
        stage(rule.id, next);
        co_return;
    }
    // Switching on asks no scope question: the key the row resolves to now is the one that
    // receives the empty override, the role's own before the plain id.
    if (on) {
        stage(resolveEvent(rule).key, BuiltinOverride {});
        co_return;
    }
    // The controller can be destroyed while the dialog is open, so self is tested before any
    // member is used again. The function and the role are copied into the coroutine for the same
    // reason, and the role also because the player may select another one meanwhile.
    QPointer<BuiltinCalloutsController> self(this);
    const auto ask = m_c.askScope;
    const QString role = m_role;
    std::optional<QString> scope;
    if (ask)
        scope = co_await ask(QStringLiteral("Mute"), humanizeRuleId(rule.id), role);
    // Without an askScope function the scope stays empty and nothing is muted. A dismissed dialog
    // or an unexpected answer ends the same way.
    if (!self || !scope || (*scope != QLatin1String("this") && *scope != QLatin1String("all")))
        co_return;
    const QString key = *scope == QLatin1String("this") ? roleKeyOf(role) + QLatin1Char(':') + rule.id : rule.id;
    BuiltinOverride next;
    next.enabled = false;
    // Words already set under the chosen key are carried over, since staging hands over a complete
    // override and would otherwise lose them.
    if (const std::optional<BuiltinOverride> current = effective(key))
        next.text = current->text;
    stage(key, next);
}

void BuiltinCalloutsController::reset(const QString &ruleId)
{
    const CatalogRule *rule = ruleOf(ruleId);
    if (!rule)
        return;
    // Clears one key, the one in effect. For a row showing the role's own override, the all-roles
    // override stays and takes over.
    stage(isScopedEventRow(*rule) ? resolveEvent(*rule).key : rule->id, BuiltinOverride {});
}

// Accepts a step of plus or minus kCalloutNudgeSeconds and nothing else. The result is held
// between 0 and the limit: from 10 a step down gives 0, not -5, and with a limit of 5400 a step up
// from 5395 gives 5400.
void BuiltinCalloutsController::nudge(const QString &ruleId, int step)
{
    const CatalogRule *rule = ruleOf(ruleId);
    if (!rule || !rule->isTimeBased() || !rule->timeEditable
        || (step != kCalloutNudgeSeconds && step != -kCalloutNudgeSeconds))
        return;
    const qint64 current = effectiveCalloutTime(*rule, effective(rule->id));
    const qint64 limit = timeLimitOf(*rule);
    // Held near the range first, so a stored time far outside it cannot
    // overflow the step.
    const qint64 near = std::clamp<qint64>(current, -kCalloutNudgeSeconds, limit + kCalloutNudgeSeconds);
    const qint64 wanted = std::clamp<qint64>(near + step, 0, limit);
    if (wanted != current)
        setTime(*rule, wanted);
}

void BuiltinCalloutsController::pickTime(const QString &ruleId)
{
    runDetached(pickTimeTask(ruleId), QStringLiteral("callout time picker"));
}

QCoro::Task<> BuiltinCalloutsController::pickTimeTask(QString ruleId)
{
    const CatalogRule *found = ruleOf(ruleId);
    if (!found || !found->isTimeBased() || !found->timeEditable || saving() || !m_c.pickTime)
        co_return;
    const CatalogRule rule = *found;
    const qint64 limit = timeLimitOf(rule);
    const qint64 start = effectiveCalloutTime(rule, effective(rule.id));
    QPointer<BuiltinCalloutsController> self(this);
    const auto pick = m_c.pickTime;
    // The picker takes whole minutes, so a countdown limit of 90 seconds is passed as 1. An answer
    // such as 1:59, or 119, is therefore possible and the clamp below cuts it to 90.
    const std::optional<qint64> picked = co_await pick(humanizeRuleId(rule.id), start, int(limit / 60));
    if (!self || !picked)
        co_return;
    const qint64 value = std::clamp<qint64>(*picked, 0, limit);
    if (value != effectiveCalloutTime(rule, effective(rule.id)))
        setTime(rule, value);
}

void BuiltinCalloutsController::editHold(const QString &ruleId)
{
    runDetached(editHoldTask(ruleId), QStringLiteral("callout hold picker"));
}

QCoro::Task<> BuiltinCalloutsController::editHoldTask(QString ruleId)
{
    const CatalogRule *found = ruleOf(ruleId);
    if (!found || !found->isCondition() || !found->durationEditable || saving() || !m_c.pickTime)
        co_return;
    const CatalogRule rule = *found;
    const qint64 start = effectiveCalloutHold(rule, effective(rule.id));
    QPointer<BuiltinCalloutsController> self(this);
    const auto pick = m_c.pickTime;
    const std::optional<qint64> picked
        = co_await pick(humanizeRuleId(rule.id) + QStringLiteral(": must stay true for"), start, kHoldMaxMinutes);
    if (!self || !picked)
        co_return;
    // The wheel never goes below 0:00 or past its last minute; a scripted
    // answer may, and is held to the same range.
    const qint64 value = std::clamp<qint64>(*picked, 0, kHoldMaxMinutes * 60 + 59);
    // Read again after the wait, as the override may have changed while the picker was open. The
    // comparison and the staged value both build on this fresh copy.
    BuiltinOverride next = effective(rule.id).value_or(BuiltinOverride {});
    if (value == effectiveCalloutHold(rule, next))
        co_return;
    // A rule without a hold of its own counts as 0, so choosing 0 for it stores nothing.
    next.durationSeconds
        = value == rule.trigger.durationSeconds.value_or(0) ? std::nullopt : std::optional<qint64>(value);
    stage(rule.id, next);
}

void BuiltinCalloutsController::editThreshold(const QString &ruleId)
{
    runDetached(editThresholdTask(ruleId), QStringLiteral("callout threshold"));
}

QCoro::Task<> BuiltinCalloutsController::editThresholdTask(QString ruleId)
{
    const CatalogRule *found = ruleOf(ruleId);
    if (!found || !found->isCondition() || !found->thresholdEditable || saving() || !m_c.editThreshold)
        co_return;
    const CatalogRule rule = *found;
    const qint64 current = effectiveCalloutThreshold(rule, effective(rule.id));
    QPointer<BuiltinCalloutsController> self(this);
    const auto edit = m_c.editThreshold;
    const std::optional<qint64> entered = co_await edit(rule.id, current, rule.trigger.value.value_or(0));
    // An entry outside 0 to kThresholdMax is dropped, not clamped as times and holds are, so the
    // player's threshold stays as it was.
    if (!self || !entered || *entered < 0 || *entered > kThresholdMax)
        co_return;
    BuiltinOverride next = effective(rule.id).value_or(BuiltinOverride {});
    if (*entered == effectiveCalloutThreshold(rule, next))
        co_return;
    next.value = *entered == rule.trigger.value ? std::nullopt : entered;
    stage(rule.id, next);
}

void BuiltinCalloutsController::reword(const QString &ruleId)
{
    runDetached(rewordTask(ruleId), QStringLiteral("callout reword"));
}

// Can wait twice, first for the words and then, for a scoped event row, for the scope. Each wait
// is followed by its own test of self, and both dialog functions are copied before the first one.
// Nothing is staged until both answers are in, so dismissing the second dialog discards the new
// words as well.
QCoro::Task<> BuiltinCalloutsController::rewordTask(QString ruleId)
{
    const CatalogRule *found = ruleOf(ruleId);
    if (!found || saving() || !m_c.reword || !m_c.provider->rules()->supports(QStringLiteral("builtin_text"))
        || !found->textEditable)
        co_return;
    const CatalogRule rule = *found;
    const bool scoped = isScopedEventRow(rule);
    const std::optional<BuiltinOverride> shown = scoped ? resolveEvent(rule).override : effective(rule.id);
    const QString current = shown && shown->text ? *shown->text : rule.text;
    QPointer<BuiltinCalloutsController> self(this);
    const auto ask = m_c.reword;
    const auto askScope = m_c.askScope;
    const std::optional<QString> words = co_await ask(rule.id, rule.text, current);
    if (!self || !words || *words == current)
        co_return;
    // Words equal to the catalog's own are stored as no override, which is how "Use default" takes
    // a rewording back.
    const std::optional<QString> text = *words == rule.text ? std::nullopt : words;
    if (!scoped) {
        BuiltinOverride next = effective(rule.id).value_or(BuiltinOverride {});
        next.text = text;
        stage(rule.id, next);
        co_return;
    }
    const QString role = m_role;
    std::optional<QString> scope;
    if (askScope)
        scope = co_await askScope(QStringLiteral("Reword"), humanizeRuleId(rule.id), role);
    if (!self || !scope || (*scope != QLatin1String("this") && *scope != QLatin1String("all")))
        co_return;
    const QString key = *scope == QLatin1String("this") ? roleKeyOf(role) + QLatin1Char(':') + rule.id : rule.id;
    BuiltinOverride next;
    // Keeps a mute already set under the chosen key, the counterpart of toggleTask keeping the
    // words.
    if (const std::optional<BuiltinOverride> current = effective(key))
        next.enabled = current->enabled;
    next.text = text;
    stage(key, next);
}

void BuiltinCalloutsController::save()
{
    runDetached(saveTask(), QStringLiteral("callouts save"));
}

// The provider is held by its own QPointer because it can go away during the clash dialog
// independently of the controller.
QCoro::Task<> BuiltinCalloutsController::saveTask()
{
    QPointer<CoachCalloutsProvider> provider = m_c.provider;
    if (!provider || provider->isSaving() || !provider->hasUnsavedChanges())
        co_return;
    QPointer<BuiltinCalloutsController> self(this);
    if (provider->rules()) {
        const QList<CalloutClash> clashes = findBuiltinSaveClashes(provider->pendingBuiltins(), *provider->rules());
        if (!clashes.isEmpty()) {
            const auto confirm = m_c.confirmClashes;
            std::optional<bool> keep;
            if (confirm)
                keep = co_await confirm(clashes);
            // Only an explicit true goes on to save. Choosing to change the time, dismissing the
            // dialog, or having no confirm function all leave the changes staged.
            if (!self || !provider || keep != true)
                co_return;
        }
    }
    // Counted after the clash dialog, since the staged changes may have been altered or saved
    // while it was open, and before savePending, so that the message gives the number sent rather
    // than what is left afterwards.
    const int count = provider->pendingBuiltinCount();
    if (provider->isSaving() || count == 0)
        co_return;
    const std::optional<QString> error = co_await provider->savePending();
    if (!self)
        co_return;
    if (error)
        m_resultLine->show(*error, true);
    else
        m_resultLine->show(savedTextFor(count));
}

void BuiltinCalloutsController::discard()
{
    if (m_c.provider && !m_c.provider->isSaving())
        m_c.provider->discardPending();
}

} // namespace quorvalis
