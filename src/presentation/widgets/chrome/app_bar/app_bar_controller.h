#pragma once

// What the app bar, its profile menu and the profile page do and read: the
// player's name, photo and rank, the Steam id, the navigations of their
// buttons, the "Start Coached Session" sequence and the log-out
// confirmation's three resets. Start-up creates it over the providers and
// the router; the views only bind to it.

#include "core/services/coach/supervision/coach_health.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace quorvalis {

class AuthProvider;
class CoachedSessionCue;
class NavigationHistory;
class PerformanceProvider;
class ProfileProvider;
class Router;
class TourProvider;

class AppBarController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Start-up owns the app bar's controller.")
    Q_PROPERTY(QString playerName READ playerName NOTIFY profileChanged)
    Q_PROPERTY(QUrl photoUrl READ photoUrl NOTIFY profileChanged)
    Q_PROPERTY(QString rankName READ rankName NOTIFY profileChanged)
    Q_PROPERTY(bool profileLoading READ profileLoading NOTIFY profileChanged)
    Q_PROPERTY(bool profileFailed READ profileFailed NOTIFY profileChanged)
    Q_PROPERTY(QString steamId READ steamId NOTIFY profileChanged)
    Q_PROPERTY(quorvalis::CoachHealthIndicatorModel *coachHealth READ coachHealth CONSTANT)

public:
    // The tour stop whose action is "Start Coached Session".
    static constexpr int kStartCoachedSessionStop = 6;

    struct Collaborators
    {
        Router *router = nullptr;
        NavigationHistory *history = nullptr;
        PerformanceProvider *performance = nullptr;
        ProfileProvider *profile = nullptr;
        AuthProvider *auth = nullptr;
        TourProvider *tour = nullptr;
        CoachedSessionCue *cue = nullptr;
        // The coach health chip's model, made with its reconnecting chip
        // off; the controller takes it over. None: no chip.
        CoachHealthIndicatorModel *coachHealth = nullptr;
        std::function<void(const QString &event)> logEvent;
        std::function<void(const QString &screen)> logScreenView;
        // The account's sign-out, not awaited.
        std::function<void()> logout;
        // Runs after the next frame; null: on the next turn of the event loop.
        std::function<void(std::function<void()>)> afterFrame;
    };

    explicit AppBarController(Collaborators collaborators, QObject *parent = nullptr);

    QString playerName() const;
    QUrl photoUrl() const;
    QString rankName() const;
    bool profileLoading() const;
    bool profileFailed() const;
    QString steamId() const;
    CoachHealthIndicatorModel *coachHealth() const { return m_c.coachHealth; }

    Q_INVOKABLE void goHome();
    Q_INVOKABLE void openCoachCallouts();
    Q_INVOKABLE void startCoachedSession();
    Q_INVOKABLE void openSettings();
    // The profile menu's choice: "profile" opens the page; "logout" is
    // answered by the view with the confirmation.
    Q_INVOKABLE void openProfile();
    // The confirmation's "Log out": the two profile resets, then sign-out.
    Q_INVOKABLE void logOut();
    // Every visit of the profile page.
    Q_INVOKABLE void profileScreenShown();

Q_SIGNALS:
    void profileChanged();

private:
    void go(const QString &location);
    void logEvent(const QString &event);

    Collaborators m_c;
};

} // namespace quorvalis
