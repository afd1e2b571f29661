#pragma once

// The "Conditional rules" tab: the player's if-then callouts as sentences,
// with their timing, and the add, edit, switch and delete of one rule at a
// time (at most 10). The editor it opens is a ConditionalRuleDraft; a
// draft's save is sent here, after the editor has closed.

#include "presentation/screens/coach_callouts/conditional/callouts_tab_controller.h"

#include <QVariantList>

namespace quorvalis {

class ConditionalRuleDraft;

class ConditionalRulesTabController : public quorvalis::CalloutsTabController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString addBlockedReason READ addBlockedReason NOTIFY changed)

public:
    static constexpr int kMaxRules = 10;
    static inline const QString kSavingReason = QString::fromUtf8("Saving your changes\u2026");
    static inline const QString kLimitReason
        = QStringLiteral("You have the maximum of 10 conditional rules. Delete one to add another.");
    static inline const QString kNoCatalogReason = QStringLiteral(
        "The in-game condition list has not loaded yet. Start the Coach once so it can send its condition list, then "
        "reopen this tab.");

    explicit ConditionalRulesTabController(QObject *parent = nullptr);
    ConditionalRulesTabController(Collaborators collaborators, QObject *parent = nullptr);
    ~ConditionalRulesTabController() override;

    // Why no rule can be added now; empty when one can.
    static QString addRuleBlockedReason(bool saving, const FactCatalog &catalog, qsizetype ruleCount);
    // "If <conditions> · <roles>" and the timing line of one rule.
    static QString conditionLine(const FactCatalog &catalog, const ConditionalPrompt &rule);
    static QString timingLine(const ConditionalTrigger &trigger);

    // Per rule, in the loaded order: {"id", "quoted", "text", "conditions",
    // "timing", "enabled"}.
    QVariantList rows() const;
    QString addBlockedReason() const;

    // The editor on a new rule (empty id) or on the rule with `id`; null
    // when no rules are loaded, the rule is gone, or a new one may not be
    // added. The draft is the controller's until closeBuilder.
    Q_INVOKABLE quorvalis::ConditionalRuleDraft *openBuilder(const QString &id = QString());
    // The editor closed; a saved draft is sent.
    Q_INVOKABLE void closeBuilder(quorvalis::ConditionalRuleDraft *draft);
    Q_INVOKABLE void setEnabled(const QString &id, bool enabled);
    // After the player confirmed.
    Q_INVOKABLE void deleteRule(const QString &id);
    Q_INVOKABLE QString quotedText(const QString &id) const;

private:
    const ConditionalPrompt *rule(const QString &id) const;
};

} // namespace quorvalis
