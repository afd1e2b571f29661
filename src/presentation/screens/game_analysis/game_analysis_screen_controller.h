#pragma once

// The game analysis tab's load step: once the tab is up, the match history
// is loaded (the loading view) unless the one held is already the signed-in
// player's, which is then refreshed quietly; while the tab exists and the
// app is in the foreground it is refreshed quietly every minute.

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>

namespace quorvalis {

class AppLifecycle;
class Clock;
class FocusGatedPeriodic;
class GameAnalysisProvider;
class WindowFocusNotifier;

class GameAnalysisScreenController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)

public:
    static constexpr std::chrono::seconds kRefreshPeriod { 60 };

    struct Collaborators
    {
        QPointer<GameAnalysisProvider> provider;
        // Start-up's, which outlive every tab. Without a lifecycle or a
        // clock there is no periodic refresh.
        AppLifecycle *lifecycle = nullptr;
        WindowFocusNotifier *focus = nullptr;
        Clock *clock = nullptr;
    };

    // Over the collaborators start-up installed.
    explicit GameAnalysisScreenController(QObject *parent = nullptr);
    explicit GameAnalysisScreenController(Collaborators collaborators, QObject *parent = nullptr);
    ~GameAnalysisScreenController() override;

    static void installCollaborators(Collaborators collaborators);

    Q_INVOKABLE void load();

    void classBegin() override { }
    void componentComplete() override;

private:
    void startRefreshTimer();

    Collaborators m_collaborators;
    std::unique_ptr<FocusGatedPeriodic> m_refresh;
};

} // namespace quorvalis
