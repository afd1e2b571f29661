#pragma once

// The "Timed prompts" tab: the player's own reminders at set game-clock
// times (at most 20), added empty or from the starter library, edited,
// switched and deleted one change at a time. A smart template from the
// library becomes a conditional rule at once, within that tab's limits.

#include "presentation/screens/coach_callouts/conditional/callouts_tab_controller.h"

#include <QVariantList>

namespace quorvalis {

class CustomPromptDraft;

class CustomPromptsTabController : public quorvalis::CalloutsTabController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY changed)
    Q_PROPERTY(bool libraryEnabled READ libraryEnabled NOTIFY changed)
    Q_PROPERTY(QVariantList templates READ templates CONSTANT)

public:
    static constexpr int kMaxPrompts = 20;
    static inline const QString kAddedRuleText = QStringLiteral("Added. Find it under Conditional rules.");
    static inline const QString kPromptLimitText
        = QStringLiteral("You have the maximum of 20 custom prompts. Delete one to add another.");

    explicit CustomPromptsTabController(QObject *parent = nullptr);
    CustomPromptsTabController(Collaborators collaborators, QObject *parent = nullptr);
    ~CustomPromptsTabController() override;

    // "12:00 · every 5:00 until 40:00 · All roles".
    static QString timingLine(const CustomPrompt &prompt);

    // Per prompt, in the loaded order: {"id", "quoted", "text", "timing",
    // "enabled"}.
    QVariantList rows() const;
    bool canAdd() const;
    bool libraryEnabled() const;
    // The library's rows: {"title", "description", "tag"}.
    QVariantList templates() const;

    // The editor on a new prompt (empty id) or the prompt with `id`; null
    // when it may not open. The draft is the controller's until
    // closeEditor.
    Q_INVOKABLE quorvalis::CustomPromptDraft *openEditor(const QString &id = QString());
    // A template chosen in the library: a timed one returns its editor (or
    // null at the limit); a smart one is created at once and returns null.
    Q_INVOKABLE quorvalis::CustomPromptDraft *adoptTemplate(int index);
    Q_INVOKABLE void closeEditor(quorvalis::CustomPromptDraft *draft);
    Q_INVOKABLE void setEnabled(const QString &id, bool enabled);
    // After the player confirmed.
    Q_INVOKABLE void deletePrompt(const QString &id);
    Q_INVOKABLE QString quotedText(const QString &id) const;

private:
    const CustomPrompt *prompt(const QString &id) const;
    CustomPromptDraft *editor(std::optional<CustomPrompt> existing, std::optional<CustomPrompt> templatePrompt);
    QCoro::Task<> createRuleTask(QCoro::Task<std::optional<QString>> create);
};

} // namespace quorvalis
