#pragma once

// The state of the custom prompt editor while it is open: the message, the
// game-clock time, the repeat, the roles and the delivery flags, and the
// save that checks them, looks for clashes with other timed callouts and,
// unless the player changes the time, hands the prompt back. Nothing is
// sent from here; the tab sends the result.

#include "data/models/callout_rules_state.h"
#include "presentation/screens/coach_callouts/conditional/callout_draft_base.h"
#include "presentation/screens/coach_callouts/logic/callout_clash.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace quorvalis {

class CustomPromptDraft : public quorvalis::CalloutDraftBase
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened by the timed prompts tab")
    Q_PROPERTY(bool isNew READ isNew CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString timeText READ timeText WRITE setTimeText NOTIFY changed)
    Q_PROPERTY(bool repeat READ repeat WRITE setRepeat NOTIFY changed)
    Q_PROPERTY(QString everyText READ everyText WRITE setEveryText NOTIFY changed)
    Q_PROPERTY(QString untilText READ untilText WRITE setUntilText NOTIFY changed)
    // While the clash question is open: {"label", "time"} per clash.
    Q_PROPERTY(QVariantList clashes READ clashRows NOTIFY changed)
    Q_PROPERTY(QString clashBody READ clashBody NOTIFY changed)
    Q_PROPERTY(QString clashMoreLine READ clashMoreLine NOTIFY changed)

public:
    static constexpr qint64 kMaxTime = 5400;
    static constexpr qint64 kMinInterval = 120;
    static constexpr qint64 kMaxInterval = 1800;

    struct Result
    {
        bool chime = false;
        bool quietGate = false;
        QStringList roles;
        QString text;
        CalloutTrigger trigger;
    };

    // `existing` edits a stored prompt; `templatePrompt` prefills a new one.
    CustomPromptDraft(CalloutRulesState rules, std::optional<CustomPrompt> existing,
        std::optional<CustomPrompt> templatePrompt, QObject *parent = nullptr);
    ~CustomPromptDraft() override;

    bool isNew() const { return !m_existing.has_value(); }
    const std::optional<CustomPrompt> &existing() const { return m_existing; }
    QString title() const;
    QString timeText() const { return m_time; }
    void setTimeText(const QString &text);
    bool repeat() const { return m_repeat; }
    void setRepeat(bool on);
    QString everyText() const { return m_every; }
    void setEveryText(const QString &text);
    QString untilText() const { return m_until; }
    void setUntilText(const QString &text);
    const QList<CalloutClash> &clashes() const;
    // The rows the clash dialog lists (the first few) and its words.
    QVariantList clashRows() const;
    QString clashBody() const;
    QString clashMoreLine() const;
    const std::optional<Result> &result() const { return m_result; }

    // Checks the fields; valid and clear of clashes: the result is set and
    // `saved` emitted. With clashes they are listed and `clashFound`
    // emitted; the player answers with resolveClash.
    Q_INVOKABLE void save();
    // "Keep overlap" (true) saves; "Change time" (false) leaves every value
    // as typed.
    Q_INVOKABLE void resolveClash(bool keepOverlap);

Q_SIGNALS:
    void clashFound();
    void saved();

private:

    CalloutRulesState m_rules;
    std::optional<CustomPrompt> m_existing;
    QString m_time;
    bool m_repeat = false;
    QString m_every;
    QString m_until;
    struct Pending;
    std::unique_ptr<Pending> m_pending;
    std::optional<Result> m_result;
};

} // namespace quorvalis
