#pragma once

// The built-in callouts tab: the coach catalog's callouts for one role and
// one kind at a time, and every change the player makes to them staged in
// CoachCalloutsProvider until "Save changes" sends them together, after the
// clash check. The tab's QML only binds to this controller; the dialogs it
// asks (time picker, reword, scope question, threshold, clash warning) are
// collaborators so that every wait can be scripted.
//
// Override fields hold a value only while it differs from the catalog
// default, so a change taken back leaves nothing staged. Nothing is staged
// while the provider saves: a change made then would be cleared with the
// save it was never part of.

#include "presentation/screens/coach_callouts/logic/callout_clash.h"
#include "presentation/screens/coach_callouts/builtin/builtin_callout_rows.h"
#include "presentation/widgets/settings/result_line_controller.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quorvalis {

class Clock;
class CoachCalloutsProvider;

struct BuiltinCalloutsCollaborators
{
    QPointer<CoachCalloutsProvider> provider;
    // The m:ss wheel: whole seconds, or none when cancelled.
    std::function<QCoro::Task<std::optional<qint64>>(QString title, qint64 start, int maxMinutes)> pickTime;
    // The reword dialog: the new words (trimmed and checked), the default
    // words for "Use default", or none.
    std::function<QCoro::Task<std::optional<QString>>(QString ruleId, QString defaultWords, QString currentWords)>
        reword;
    // "this", "all" or none.
    std::function<QCoro::Task<std::optional<QString>>(QString verb, QString ruleName, QString roleLabel)> askScope;
    // A whole number, or none when cancelled or not a whole number.
    std::function<QCoro::Task<std::optional<qint64>>(QString ruleId, qint64 current, qint64 defaultValue)>
        editThreshold;
    // true: keep the overlap; false: change time; none: dismissed.
    std::function<QCoro::Task<std::optional<bool>>(QList<CalloutClash> clashes)> confirmClashes;
    // The system clock when null.
    Clock *clock = nullptr;

    // The app's dialogs, shown through the dialog host.
    void useAppDialogs();

    static void install(BuiltinCalloutsCollaborators collaborators);
    static const BuiltinCalloutsCollaborators &installed();
};

class BuiltinCalloutsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // "loading", "error", "none" or "content".
    Q_PROPERTY(QString view READ view NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // Three figures: timed built-ins, customised by you, custom prompts.
    Q_PROPERTY(QVariantList summary READ summary NOTIFY changed)
    Q_PROPERTY(QStringList roleLabels READ roleLabels CONSTANT)
    Q_PROPERTY(QString selectedRole READ selectedRole NOTIFY changed)
    Q_PROPERTY(int selectedRoleIndex READ selectedRoleIndex NOTIFY changed)
    Q_PROPERTY(QString selectedKind READ selectedKind NOTIFY changed)
    Q_PROPERTY(int selectedKindIndex READ selectedKindIndex NOTIFY changed)
    // Per kind: {"kind", "label", "icon", "key"}.
    Q_PROPERTY(QVariantList kindSegments READ kindSegments NOTIFY changed)
    Q_PROPERTY(QString kindHint READ kindHint NOTIFY changed)
    Q_PROPERTY(QVariantList roleRows READ roleRows NOTIFY changed)
    Q_PROPERTY(QVariantList allRolesRows READ allRolesRows NOTIFY changed)
    // Empty while either list has a row.
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY changed)
    Q_PROPERTY(bool showEventsNote READ showEventsNote NOTIFY changed)
    Q_PROPERTY(bool saveBarShown READ saveBarShown NOTIFY changed)
    Q_PROPERTY(QString saveBarText READ saveBarText NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(quorvalis::ResultLineController *resultLine READ resultLine CONSTANT)

public:
    static constexpr qint64 kTimeLimit = 5400;
    static constexpr qint64 kCountdownTimeLimit = 90;
    static constexpr int kHoldMaxMinutes = 10;
    static constexpr qint64 kThresholdMax = 99999;
    static const QStringList kHiddenEventIds;

    // Over the collaborators start-up installed.
    explicit BuiltinCalloutsController(QObject *parent = nullptr);
    explicit BuiltinCalloutsController(BuiltinCalloutsCollaborators collaborators, QObject *parent = nullptr);
    ~BuiltinCalloutsController() override;

    // "carry" for "Carry"; any other label plays for every role.
    static QString roleKeyOf(const QString &roleLabel);
    // "callouts-summary-value-<index>"
    Q_INVOKABLE static QString summaryValueKey(int index);
    // "<n> unsaved change<s> across all roles. Nothing is applied until you save."
    static QString saveBarTextFor(int count);
    // "<n> callout<s> saved. Applies from your next match."
    static QString savedTextFor(int count);

    QString view() const { return m_view; }
    QString errorText() const { return m_errorText; }
    QVariantList summary() const { return m_summary; }
    QStringList roleLabels() const;
    QString selectedRole() const { return m_role; }
    int selectedRoleIndex() const { return int(roleLabels().indexOf(m_role)); }
    QString selectedKind() const { return m_kind; }
    int selectedKindIndex() const;
    QVariantList kindSegments() const { return m_kindSegments; }
    QString kindHint() const;
    QVariantList roleRows() const { return m_roleRows; }
    QVariantList allRolesRows() const { return m_allRolesRows; }
    QString emptyTitle() const;
    bool showEventsNote() const { return m_view == QLatin1String("content") && m_kind == QLatin1String("events"); }
    bool saveBarShown() const;
    QString saveBarText() const;
    bool saving() const;
    ResultLineController *resultLine() const { return m_resultLine.get(); }

    Q_INVOKABLE void selectRole(const QString &label);
    Q_INVOKABLE void selectKind(const QString &kind);
    Q_INVOKABLE void retry();

    // Row actions, by rule id; an all-roles event row under the
    // "role_scoped" capability routes to its scoped forms. A change the
    // catalog does not let the player make (its user-editable flag is not
    // set) is refused.
    Q_INVOKABLE void toggle(const QString &ruleId, bool on);
    Q_INVOKABLE void reset(const QString &ruleId);
    Q_INVOKABLE void nudge(const QString &ruleId, int step);
    Q_INVOKABLE void pickTime(const QString &ruleId);
    Q_INVOKABLE void editHold(const QString &ruleId);
    Q_INVOKABLE void editThreshold(const QString &ruleId);
    Q_INVOKABLE void reword(const QString &ruleId);
    Q_INVOKABLE void save();
    Q_INVOKABLE void discard();

    // The same as tasks, for tests and callers that wait.
    QCoro::Task<> pickTimeTask(QString ruleId);
    QCoro::Task<> editHoldTask(QString ruleId);
    QCoro::Task<> editThresholdTask(QString ruleId);
    QCoro::Task<> rewordTask(QString ruleId);
    QCoro::Task<> toggleTask(QString ruleId, bool on);
    QCoro::Task<> saveTask();

    // Row views of the current selection, as C++ values.
    QList<BuiltinRowView> roleRowViews() const { return m_roleRowViews; }
    QList<BuiltinRowView> allRolesRowViews() const { return m_allRolesRowViews; }

Q_SIGNALS:
    void changed();

private:
    struct Resolved
    {
        QString key;
        std::optional<BuiltinOverride> override;
        bool scoped = false;
    };

    void rebuild();
    const CatalogRule *ruleOf(const QString &ruleId) const;
    bool isScopedEventRow(const CatalogRule &rule) const;
    Resolved resolveEvent(const CatalogRule &rule) const;
    std::optional<BuiltinOverride> effective(const QString &key) const;
    QString scopedKey(const QString &ruleId) const;
    BuiltinRowView rowViewOf(const CatalogRule &rule) const;
    void stage(const QString &key, const BuiltinOverride &value);
    void setTime(const CatalogRule &rule, qint64 seconds);
    static qint64 timeLimitOf(const CatalogRule &rule);

    BuiltinCalloutsCollaborators m_c;
    std::unique_ptr<ResultLineController> m_resultLine;
    QString m_role = QStringLiteral("Carry");
    QString m_kind = QStringLiteral("timed");

    QString m_view;
    QString m_errorText;
    QVariantList m_summary;
    QVariantList m_kindSegments;
    QList<BuiltinRowView> m_roleRowViews;
    QList<BuiltinRowView> m_allRolesRowViews;
    QVariantList m_roleRows;
    QVariantList m_allRolesRows;
};

} // namespace quorvalis
