#pragma once

// The settings page's own few duties: its analytics when it is built, the
// "Manage" entry to the callouts editor, and the welcome tour replay (the
// profile tab first, then the tour at its first stop). Every section of the
// page has a controller of its own; this one holds no section state.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <chrono>
#include <functional>

namespace quorvalis {

class Clock;
class TourProvider;

class SettingsScreenController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    struct Collaborators
    {
        std::function<void(const QString &screen)> logScreenView;
        std::function<void(const QString &name, const QVariantMap &parameters)> logEvent;
        std::function<void(const QString &location)> navigate;
        QPointer<TourProvider> tour;
        // The system clock when unset.
        Clock *clock = nullptr;
    };

    // Long enough for the profile tab to be mounted before the tour looks
    // for its first anchor there.
    static constexpr std::chrono::milliseconds kTourReplayDelay { 250 };

    // Over the collaborators start-up installed.
    explicit SettingsScreenController(QObject *parent = nullptr);
    explicit SettingsScreenController(Collaborators collaborators, QObject *parent = nullptr);
    ~SettingsScreenController() override;

    static void installCollaborators(Collaborators collaborators);

    // The page was built: its screen view and tab event.
    Q_INVOKABLE void pageShown();
    Q_INVOKABLE void manageCallouts();
    // Does not wait for the tour; a page closed meanwhile does not stop it.
    Q_INVOKABLE void showTour();

private:
    QCoro::Task<> showTourTask();

    Collaborators m_c;
};

} // namespace quorvalis
