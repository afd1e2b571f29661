#pragma once

// The callouts editor's state: the signed-in player's callout rules, the
// built-in overrides changed but not yet saved, and the prompt changes, each
// followed by a reload. Operations that can fail answer an error text (none
// on success) instead of failing.
//
// A load or change that ends after the account changed belongs to the
// earlier player: its rules and its state changes are dropped, so the new
// player never sees the previous player's rules.

#include "data/datasources/remote/coach_callouts_remote_datasource.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quorvalis {

class CoachCalloutsProvider : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY changed)
    Q_PROPERTY(QString loadError READ loadErrorText NOTIFY changed)
    Q_PROPERTY(bool hasRules READ hasRules NOTIFY changed)
    Q_PROPERTY(int pendingBuiltinCount READ pendingBuiltinCount NOTIFY changed)
    Q_PROPERTY(bool hasUnsavedChanges READ hasUnsavedChanges NOTIFY changed)

public:
    // Rule id -> the override to make stored (none or empty: delete it), in
    // the order staged.
    using Overrides = QList<QPair<QString, std::optional<BuiltinOverride>>>;

    static inline const QString kNotSignedInText = QStringLiteral("Not signed in.");
    static inline const QString kLoadFailedText = QStringLiteral("Could not load your callouts. Please try again.");

    explicit CoachCalloutsProvider(
        std::shared_ptr<CoachCalloutsRemoteDatasource> remote = nullptr, QObject *parent = nullptr);

    QString token() const { return m_token; }
    const std::optional<CalloutRulesState> &rules() const { return m_rules; }
    bool hasRules() const { return m_rules.has_value(); }
    bool isLoading() const { return m_isLoading; }
    bool isSaving() const { return m_isSaving; }
    const std::optional<QString> &loadError() const { return m_loadError; }
    QString loadErrorText() const { return m_loadError.value_or(QString()); }

    // A new token drops the rules and the staging, without a notification.
    void updateAuth(const QString &token);
    QCoro::Task<> loadRules(bool force = false);

    void stageBuiltin(const QString &ruleId, const BuiltinOverride &value);
    std::optional<BuiltinOverride> effectiveOverride(const QString &ruleId) const;
    bool isBuiltinPending(const QString &ruleId) const;
    Overrides pendingBuiltins() const { return m_pending; }
    int pendingBuiltinCount() const { return int(m_pending.size()); }
    bool hasUnsavedChanges() const { return !m_pending.isEmpty(); }
    void discardPending();
    QCoro::Task<std::optional<QString>> savePending();
    QCoro::Task<std::optional<QString>> saveBuiltinOverrides(Overrides overrides);

    QCoro::Task<std::optional<QString>> createConditionalPrompt(QStringList roles, QString text,
        ConditionalTrigger trigger, std::optional<bool> chime = std::nullopt,
        std::optional<bool> quietGate = std::nullopt);
    QCoro::Task<std::optional<QString>> updateConditionalPrompt(QString id, PromptChanges<ConditionalTrigger> changes);
    QCoro::Task<std::optional<QString>> deleteConditionalPrompt(QString id);
    QCoro::Task<std::optional<QString>> createCustomPrompt(
        bool chime, bool quietGate, QStringList roles, QString text, CalloutTrigger trigger);
    QCoro::Task<std::optional<QString>> updateCustomPrompt(QString id, PromptChanges<CalloutTrigger> changes);
    QCoro::Task<std::optional<QString>> deleteCustomPrompt(QString id);

    // Whether a staged override leaves the stored one as it is.
    static bool sameOverride(const BuiltinOverride &next, const std::optional<BuiltinOverride> &saved);

Q_SIGNALS:
    void changed();
    // Emitted after every updateAuth, whether or not the account changed.
    void authUpdated();

private:
    using Action = std::function<QCoro::Task<>(std::shared_ptr<CoachCalloutsRemoteDatasource>, QString token)>;
    QCoro::Task<std::optional<QString>> mutate(Action action);
    std::optional<BuiltinOverride> savedOverride(const QString &ruleId) const;

    std::shared_ptr<CoachCalloutsRemoteDatasource> m_remote;
    QString m_token;
    std::optional<CalloutRulesState> m_rules;
    bool m_isLoading = false;
    std::optional<QString> m_loadError;
    bool m_isSaving = false;
    Overrides m_pending;
    // Bumped by every change of account; a result of an older one is dropped.
    quint64 m_generation = 0;
};

} // namespace quorvalis
