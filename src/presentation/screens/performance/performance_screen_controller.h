#pragma once

// The performance profile tab's load step: once the tab is up, the profile
// is loaded unless the one held is already the signed-in player's, and the
// rank of the profile held at that moment goes to the goal-setting page.
// The load is not awaited: its progress arrives as the provider's
// notifications.

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

class GoalSettingProvider;
class PerformanceProvider;

class PerformanceScreenController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)

public:
    struct Collaborators
    {
        QPointer<PerformanceProvider> provider;
        QPointer<GoalSettingProvider> goalSetting;
    };

    // Over the collaborators start-up installed.
    explicit PerformanceScreenController(QObject *parent = nullptr);
    explicit PerformanceScreenController(Collaborators collaborators, QObject *parent = nullptr);
    ~PerformanceScreenController() override;

    static void installCollaborators(Collaborators collaborators);

    // The tab's own load: only when the held profile is not the signed-in
    // player's.
    Q_INVOKABLE void load();

    void classBegin() override { }
    void componentComplete() override;

private:
    void waitForCredentials();

    Collaborators m_collaborators;
    QMetaObject::Connection m_authWait;
};

// What the tab and the shell's pull-to-refresh share: the load (every time
// when `always`, else only when the held profile is not the signed-in
// player's), then the rank hand-over from the profile held before it.
void loadPerformanceProfile(PerformanceProvider &provider, GoalSettingProvider *goalSetting, bool always);

} // namespace quorvalis
