/*
 * Builds the timed prompt rows from the loaded rules, hands out editor drafts and sends changes
 * through the provider. openEditor() and adoptTemplate() create a draft as a child of this
 * controller; closeEditor() takes it back and sends a create or an update if the draft holds a
 * result. A smart template has no editor and goes to the provider directly. Opening, adopting,
 * switching and deleting are refused while a save runs or after the controller is closed.
 */
#include "presentation/screens/coach_callouts/prompts/custom_prompts_tab_controller.h"

#include "core/utils/detached_task.h"
#include "presentation/screens/coach_callouts/conditional/conditional_rules_tab_controller.h"
#include "presentation/screens/coach_callouts/logic/callout_templates.h"
#include "presentation/screens/coach_callouts/logic/callout_text_rules.h"
#include "presentation/screens/coach_callouts/prompts/custom_prompt_draft.h"

#include <QVariantMap>

namespace quorvalis {

CustomPromptsTabController::CustomPromptsTabController(QObject *parent)
    : CustomPromptsTabController(installedCollaborators(), parent)
{
}

CustomPromptsTabController::CustomPromptsTabController(Collaborators collaborators, QObject *parent)
    : CalloutsTabController(std::move(collaborators), parent)
{
}

CustomPromptsTabController::~CustomPromptsTabController() = default;

// A missing start time counts as 0:00, and the end is only mentioned together with an interval. A
// start of 720, an interval of 300 and an end of 2400 seconds give "12:00", "every 5:00" and
// "until 40:00", followed by the roles.
QString CustomPromptsTabController::timingLine(const CustomPrompt &prompt)
{
    const CalloutTrigger &trigger = prompt.trigger;
    QString line = formatMmss(trigger.atTimeSeconds.value_or(0));
    if (trigger.repeatIntervalSeconds) {
        line += QStringLiteral(" \u00b7 every ") + formatMmss(*trigger.repeatIntervalSeconds);
        if (trigger.repeatUntilSeconds)
            line += QStringLiteral(" until ") + formatMmss(*trigger.repeatUntilSeconds);
    }
    return line + QStringLiteral(" \u00b7 ") + rolesSummary(prompt.roles);
}

QVariantList CustomPromptsTabController::rows() const
{
    QVariantList out;
    if (const CalloutRulesState *state = rules())
        for (const CustomPrompt &p : state->customPrompts)
            out.append(QVariantMap { { QStringLiteral("id"), p.id }, { QStringLiteral("quoted"), quoted(p.text) },
                { QStringLiteral("text"), p.text }, { QStringLiteral("timing"), timingLine(p) },
                { QStringLiteral("enabled"), p.enabled } });
    return out;
}

// With 19 prompts one more may be added, with 20 none.
bool CustomPromptsTabController::canAdd() const
{
    const CalloutRulesState *state = rules();
    return state && !saving() && state->customPrompts.size() < kMaxPrompts;
}

// Stays true at the prompt limit, because smart templates do not count against it; adoptTemplate()
// reports the limit when a timed one is chosen.
bool CustomPromptsTabController::libraryEnabled() const { return rules() && !saving(); }

QVariantList CustomPromptsTabController::templates() const
{
    QVariantList out;
    for (const CalloutTemplate &t : kCalloutTemplates())
        out.append(QVariantMap { { QStringLiteral("title"), t.title }, { QStringLiteral("description"), t.description },
            { QStringLiteral("tag"), t.isTimed() ? QStringLiteral("Timed") : QStringLiteral("Smart") } });
    return out;
}

// The pointer leads into the loaded rules, so use it before they can be replaced and do not keep
// it. It is null for an unknown id or when no rules are loaded.
const CustomPrompt *CustomPromptsTabController::prompt(const QString &id) const
{
    if (const CalloutRulesState *state = rules())
        for (const CustomPrompt &p : state->customPrompts)
            if (p.id == id)
                return &p;
    return nullptr;
}

QString CustomPromptsTabController::quotedText(const QString &id) const
{
    const CustomPrompt *found = prompt(id);
    return found ? quoted(found->text) : QString();
}

// Dereferences rules() without a check, so callers must have made sure that rules are loaded. The
// draft receives its own copy and searches for clashes in the rules as they were when it opened.
// The parent set here is what closeEditor() uses to recognise its drafts.
CustomPromptDraft *CustomPromptsTabController::editor(
    std::optional<CustomPrompt> existing, std::optional<CustomPrompt> templatePrompt)
{
    return new CustomPromptDraft(*rules(), std::move(existing), std::move(templatePrompt), this);
}

CustomPromptDraft *CustomPromptsTabController::openEditor(const QString &id)
{
    if (!rules() || isClosed() || saving())
        return nullptr;
    // Only a new prompt needs room under the limit; an existing one can be edited with 20 stored.
    if (id.isEmpty())
        return canAdd() ? editor(std::nullopt, std::nullopt) : nullptr;
    const CustomPrompt *found = prompt(id);
    return found ? editor(*found, std::nullopt) : nullptr;
}

CustomPromptDraft *CustomPromptsTabController::adoptTemplate(int index)
{
    const QList<CalloutTemplate> &library = kCalloutTemplates();
    const CalloutRulesState *state = rules();
    // The range check has to come before the library is indexed below.
    if (index < 0 || index >= library.size() || !state || isClosed() || saving())
        return nullptr;
    const CalloutTemplate &chosen = library[index];
    if (chosen.isTimed()) {
        if (state->customPrompts.size() >= kMaxPrompts) {
            showMessage(kPromptLimitText, true);
            return nullptr;
        }
        return editor(std::nullopt, chosen.prompt);
    }
    // Conditional rules have limits of their own, so the other tab's check decides here, not
    // kMaxPrompts.
    const QString blocked = ConditionalRulesTabController::addRuleBlockedReason(
        saving(), state->factCatalog, state->conditionalPrompts.size());
    if (!blocked.isEmpty()) {
        showMessage(blocked, true);
        return nullptr;
    }
    // The create runs on after this call returns, and its outcome arrives as a message. The null
    // returned below therefore means "no editor to open", not a failure.
    runDetached(createRuleTask(provider()->createConditionalPrompt(chosen.roles, chosen.text, *chosen.trigger)),
        QStringLiteral("starter rule create"));
    return nullptr;
}

// Takes the running request by value so that it lives in the coroutine while it waits. The
// controller may be destroyed meanwhile, so `self` is checked before any message is shown.
QCoro::Task<> CustomPromptsTabController::createRuleTask(QCoro::Task<std::optional<QString>> create)
{
    QPointer<CustomPromptsTabController> self(this);
    const std::optional<QString> error = co_await create;
    if (!self)
        co_return;
    if (error)
        self->showResult(error);
    else
        self->showMessage(kAddedRuleText, false);
}

void CustomPromptsTabController::closeEditor(CustomPromptDraft *draft)
{
    // Only a draft created by this controller is accepted; a null or foreign one is left alone.
    if (!draft || draft->parent() != this)
        return;
    // Deletion is deferred to the event loop, so `draft` and the reference to its result can still
    // be read below. It is requested before the checks, so a draft closed without saving is
    // released too.
    draft->deleteLater();
    const std::optional<CustomPromptDraft::Result> &result = draft->result();
    if (!result || isClosed() || !provider())
        return;
    if (draft->isNew()) {
        runChange(provider()->createCustomPrompt(
                      result->chime, result->quietGate, result->roles, result->text, result->trigger),
            QStringLiteral("custom prompt create"));
        return;
    }
    // All five edited fields are sent, whether or not they differ from the stored prompt.
    // `enabled` is not assigned, because the editor does not handle it; setEnabled() assigns
    // nothing else.
    PromptChanges<CalloutTrigger> changes;
    changes.text = result->text;
    changes.trigger = result->trigger;
    changes.roles = result->roles;
    changes.chime = result->chime;
    changes.quietGate = result->quietGate;
    runChange(provider()->updateCustomPrompt(draft->existing()->id, std::move(changes)),
        QStringLiteral("custom prompt update"));
}

void CustomPromptsTabController::setEnabled(const QString &id, bool enabled)
{
    // An id that is not in the loaded rules is ignored without a message; deletePrompt() does the
    // same.
    if (isClosed() || saving() || !prompt(id))
        return;
    PromptChanges<CalloutTrigger> changes;
    changes.enabled = enabled;
    runChange(provider()->updateCustomPrompt(id, std::move(changes)), QStringLiteral("custom prompt switch"));
}

void CustomPromptsTabController::deletePrompt(const QString &id)
{
    if (isClosed() || saving() || !prompt(id))
        return;
    runChange(provider()->deleteCustomPrompt(id), QStringLiteral("custom prompt delete"));
}

} // namespace quorvalis
