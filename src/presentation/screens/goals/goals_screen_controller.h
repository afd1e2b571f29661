#pragma once

// The goals page's state: the launch button's label and whether it can be
// pressed (from the coached-session provider's launch state), the message a
// failed launch shows for a few seconds in the snack bar, and the page's
// analytics (its view, opening and closing). One per page; a launch that
// ends after the page closed shows nothing.

#include "presentation/providers/goal_setting_provider.h"
#include "presentation/providers/tour_provider.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>

namespace quorvalis {

class Clock;
class ClockTimer;
class CoachedSessionCue;
class SnackBarQueue;

class GoalsScreenController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString launchLabel READ launchLabel NOTIFY changed)
    Q_PROPERTY(bool launchEnabled READ launchEnabled NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)

public:
    struct Collaborators
    {
        QPointer<GoalSettingProvider> provider;
        QPointer<TourProvider> tour;
        // The system clock when unset.
        Clock *clock = nullptr;
        // The process-wide cue when unset.
        CoachedSessionCue *cue = nullptr;
        // The session log; QuorvalisLogger when unset.
        std::function<void(const QString &message, const QString &tag)> sessionLog;
        // Where launch messages are shown; the app's queue when unset.
        SnackBarQueue *snackBar = nullptr;
        // Analytics; nothing is logged when unset.
        std::function<void(const QString &name, const QVariantMap &parameters)> logEvent;
        std::function<void(const QString &screen)> logScreenView;
        // Tells the tour the launch was tapped; `tour` when unset.
        std::function<void(int stop)> tourActionTaken;
        // The error report of a tap that failed at once; SentryService when unset.
        std::function<void(const QString &error, const QString &stack, const QString &reason)> reportError;
    };

    using SessionLog = std::function<void(const QString &message, const QString &tag)>;

    // What a game start that failed shows in the snack bar, and how long.
    struct LaunchFailureNotice
    {
        QString text;
        std::chrono::milliseconds time {};

        friend bool operator==(const LaunchFailureNotice &, const LaunchFailureNotice &) = default;
    };

    // The tour stop whose action is the launch.
    static constexpr int kLaunchTourStop = 14;
    static constexpr std::chrono::milliseconds kSteamMessageTime { 4000 };
    static constexpr std::chrono::milliseconds kFailureMessageTime { 5000 };
    static inline const QString kSteamNotRunningText
        = QStringLiteral("Steam is not running. Please start Steam first.");

    // Over the collaborators start-up installed. Logs the screen view and
    // the tab's opening.
    explicit GoalsScreenController(QObject *parent = nullptr);
    explicit GoalsScreenController(Collaborators collaborators, QObject *parent = nullptr);
    // Logs the tab's closing with how long it was open.
    ~GoalsScreenController() override;

    // What controllers made by the page use; start-up installs the app's.
    static void installCollaborators(Collaborators collaborators);

    static QString labelFor(GoalSettingProvider::LaunchGameState state);

    // The message of a game start that failed with `error`: Steam's own
    // for Steam not running, else "Failed to launch: " and the error.
    static LaunchFailureNotice launchFailureNotice(const std::exception_ptr &error);
    // Every page that starts the game reports its failure alike: the debug
    // lines, and for an error other than Steam's the session log under
    // "ERROR" (whether or not a page is still there to show the notice).
    static LaunchFailureNotice reportLaunchFailure(const std::exception_ptr &error, const SessionLog &sessionLog);

    QString launchLabel() const;
    bool launchEnabled() const;
    QString message() const { return m_message; }

    // Starts the launch without waiting for it; in `ready`, and in `error`
    // so that a failed launch can be tried again.
    Q_INVOKABLE void launch();
    // True once per coached-session request not taken yet (by any page).
    Q_INVOKABLE bool takeCue();

Q_SIGNALS:
    void changed();
    void messageChanged();
    // A coached-session request was raised: the page takes it and plays
    // the emphasis.
    void cueRaised();

private:
    static QCoro::Task<> launchRoutine(
        QPointer<GoalsScreenController> self, QPointer<GoalSettingProvider> provider, SessionLog sessionLog);
    SessionLog sessionLog() const;
    void logEvent(const QString &name, const QVariantMap &parameters = {}) const;
    void showMessage(const QString &text, std::chrono::milliseconds time);
    CoachedSessionCue &cue() const;

    Collaborators m_c;
    QString m_message;
    std::chrono::milliseconds m_openedAt {};
    std::unique_ptr<ClockTimer> m_messageTimer;
};

} // namespace quorvalis
