#pragma once

// The state of the conditional rule editor while it is open: the condition
// sentences, the message, the roles, the delivery flags and the timing
// fields, the catalog defaults a new rule follows, and the save that checks
// everything and turns it into a rule. The dialog only draws this; nothing
// is sent from here, the tab sends the result.

#include "data/models/callout_rules_state.h"
#include "presentation/screens/coach_callouts/conditional/callout_draft_base.h"
#include "presentation/screens/coach_callouts/logic/callout_vocabulary.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <variant>

namespace quorvalis {

class CalloutSubjectPickerModel;

class ConditionalRuleDraft : public quorvalis::CalloutDraftBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened by the conditional rules tab")
    Q_PROPERTY(bool isNew READ isNew CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    // Rebuilt when a sentence changes shape, not while a number is typed, so
    // the field being typed in stays.
    Q_PROPERTY(QVariantList conditions READ conditionRows NOTIFY conditionsChanged)
    Q_PROPERTY(bool canAddCondition READ canAddCondition NOTIFY changed)
    Q_PROPERTY(QStringList advisories READ advisories NOTIFY changed)
    Q_PROPERTY(int timesPerMatch READ timesPerMatch NOTIFY changed)
    Q_PROPERTY(QString rearmText READ rearmText WRITE setRearmText NOTIFY changed)
    Q_PROPERTY(QString holdText READ holdText WRITE setHoldText NOTIFY changed)
    Q_PROPERTY(QString notBeforeText READ notBeforeText WRITE setNotBeforeText NOTIFY changed)
    Q_PROPERTY(bool advancedOpen READ advancedOpen WRITE setAdvancedOpen NOTIFY changed)
    Q_PROPERTY(QString timingSummary READ timingSummary NOTIFY changed)
    Q_PROPERTY(QString notBeforeNote READ notBeforeNote NOTIFY changed)
    Q_PROPERTY(quorvalis::CalloutSubjectPickerModel *subjectPicker READ subjectPicker CONSTANT)

public:
    static constexpr int kMaxConditions = 5;
    static constexpr int kMaxTimesPerMatch = 20;
    static inline const QString kInstantAdvisory = QStringLiteral(
        "This is a brief in-fight state (a stun lasts seconds). By the time the coach speaks, the moment may have "
        "passed. Works best with a generous repeat gap.");
    static inline const QString kRespawnAdvisory = QString::fromUtf8(
        "The respawn timer only runs for the few seconds you are dead. Keep \u201cMust stay true for\u201d at 0:00 "
        "here, or this prompt may never fire.");

    struct Result
    {
        bool chime = false;
        bool quietGate = false;
        QStringList roles;
        QString text;
        ConditionalTrigger trigger;
    };

    // A new rule without `existing`.
    ConditionalRuleDraft(FactCatalog catalog, std::optional<ConditionalPrompt> existing, QSet<QString> capabilities,
        QObject *parent = nullptr);
    ~ConditionalRuleDraft() override;

    // The saved condition for one draft, or the message why there is none.
    static std::variant<RuleCondition, QString> toModel(const FactCatalog &catalog, const DraftCondition &draft);

    bool isNew() const { return !m_existing.has_value(); }
    const std::optional<ConditionalPrompt> &existing() const { return m_existing; }
    QString title() const;
    const QList<DraftCondition> &draftConditions() const { return m_conditions; }
    QVariantList conditionRows() const;
    bool canAddCondition() const { return m_conditions.size() < kMaxConditions; }
    QStringList advisories() const;
    int timesPerMatch() const { return m_timesPerMatch; }
    QString rearmText() const { return m_rearm; }
    void setRearmText(const QString &text);
    QString holdText() const { return m_hold; }
    void setHoldText(const QString &text);
    QString notBeforeText() const { return m_notBefore; }
    void setNotBeforeText(const QString &text);
    bool advancedOpen() const { return m_advancedOpen; }
    void setAdvancedOpen(bool open);
    QString timingSummary() const;
    bool clockAlreadyGated() const;
    QString notBeforeNote() const;
    CalloutSubjectPickerModel *subjectPicker() const { return m_picker; }
    // Set by a successful save.
    const std::optional<Result> &result() const { return m_result; }

    // A subject picked for the condition at `index` ("fact" or "item" and
    // the catalog key) replaces the whole condition.
    Q_INVOKABLE void pickSubject(int index, const QString &kind, const QString &key);
    Q_INVOKABLE void choosePhrase(int index, int phraseIndex);
    Q_INVOKABLE void setValueText(int index, const QString &text);
    Q_INVOKABLE void addCondition();
    Q_INVOKABLE void removeCondition(int index);
    Q_INVOKABLE void stepTimesPerMatch(int delta);
    // Checks everything; on success the result is set and `saved` emitted,
    // else the error shows and the draft stays as typed.
    Q_INVOKABLE bool save();

Q_SIGNALS:
    void conditionsChanged();
    void saved();

private:
    void applyFactDefaults();
    void edited();

    FactCatalog m_catalog;
    std::optional<ConditionalPrompt> m_existing;
    QList<DraftCondition> m_conditions;
    int m_timesPerMatch = 1;
    QString m_rearm;
    QString m_hold;
    QString m_notBefore;
    bool m_advancedOpen = false;
    QString m_autoHold;
    QString m_autoNotBefore;
    CalloutSubjectPickerModel *m_picker = nullptr;
    std::optional<Result> m_result;
};

} // namespace quorvalis
