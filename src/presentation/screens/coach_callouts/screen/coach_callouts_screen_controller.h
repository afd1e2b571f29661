#pragma once

// The callouts editor page: its screen view, the first load after the first
// frame, the three tabs and their labels, and the guard that keeps staged
// built-in changes from being lost by accident. The guard runs when the
// player leaves the built-in tab and, through the router's leave hook, when
// any navigation (the app bar, the title bar's Back and Forward) would leave
// the page while changes are staged. A save from the guard that fails keeps
// the player on the built-in tab and shows its error there.

#include "presentation/widgets/settings/result_line_controller.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <functional>
#include <optional>

namespace quorvalis {

class CoachCalloutsProvider;
class Router;
struct CalloutRulesState;

class CoachCalloutsScreenController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectedIndexChanged)
    Q_PROPERTY(QStringList tabLabels READ tabLabels NOTIFY providerChanged)
    // The tab bar's chips: {key, label, icon} each.
    Q_PROPERTY(QVariantList segments READ segments NOTIFY providerChanged)
    Q_PROPERTY(bool hasUnsavedChanges READ hasUnsavedChanges NOTIFY providerChanged)
    Q_PROPERTY(bool guarding READ guarding NOTIFY guardingChanged)
    // The built-in tab's line for a failed save from the guard.
    Q_PROPERTY(quorvalis::ResultLineController *builtinResult READ builtinResult CONSTANT)

public:
    enum class GuardAnswer { Save, Discard, Cancel };

    struct Collaborators
    {
        QPointer<CoachCalloutsProvider> provider;
        std::function<void(const QString &screen)> logScreenView;
        // The guard's question; none when it was dismissed without a choice.
        std::function<QCoro::Task<std::optional<GuardAnswer>>(QString title, QString body)> askUnsaved;
        // Where the page holds its leave hook; none leaves navigation alone.
        QPointer<Router> router;
    };

    static constexpr int kTabCount = 3;
    static inline const QString kScreenName = QStringLiteral("coach_callouts");
    static inline const QString kGuardTitle = QStringLiteral("Unsaved callout changes");

    explicit CoachCalloutsScreenController(QObject *parent = nullptr);
    CoachCalloutsScreenController(Collaborators collaborators, QObject *parent = nullptr);
    ~CoachCalloutsScreenController() override;

    static void installCollaborators(Collaborators collaborators);

    // "Timed prompts · 3" and the like; the count only when rules are held
    // and it is at least 1.
    static QString tabLabel(int index, const std::optional<CalloutRulesState> &rules);
    static QString guardBody(int pendingCount);

    int selectedIndex() const { return m_selected; }
    QStringList tabLabels() const;
    QVariantList segments() const;
    bool hasUnsavedChanges() const;
    bool guarding() const { return m_guarding; }
    ResultLineController *builtinResult() const { return m_builtinResult; }

    // The page was built: its screen view.
    Q_INVOKABLE void pageShown();
    // The page's first frame is on screen: the first load, unless it runs
    // or rules are held.
    Q_INVOKABLE void firstFrameShown();
    // A tap on a tab chip.
    Q_INVOKABLE void selectTab(int index);

    // Whether the caller may go on: yes when nothing is staged or the
    // player discarded or saved (and the save worked).
    QCoro::Task<bool> guardUnsaved();

Q_SIGNALS:
    void selectedIndexChanged();
    void providerChanged();
    void guardingChanged();

private:
    QCoro::Task<> switchTab(int index);
    QCoro::Task<> leaveWhenAllowed(std::function<void()> proceed);
    bool onLeave(std::function<void()> proceed);
    void setGuarding(bool guarding);

    Collaborators m_c;
    ResultLineController *m_builtinResult = nullptr;
    int m_selected = 0;
    bool m_guarding = false;
};

} // namespace quorvalis
