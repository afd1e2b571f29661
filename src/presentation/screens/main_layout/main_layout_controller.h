#pragma once

// The state of the signed-in shell: it keeps the readiness snapshot of the
// coach, the public-profile check and the coach updater, presents it for the
// current location, runs the redirects and the tour start after the frame,
// and keeps each screen's scroll offset with the Game Analysis restore.

#include "presentation/screens/main_layout/main_layout_presenter.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace quorvalis {

class Clock;
class ClockTimer;
class CoachUpdaterService;
class GoalSettingProvider;
class ProfileProvider;
class Router;
class TourProvider;

class MainLayoutController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by start-up")
    Q_PROPERTY(QString screen READ screenName_ NOTIFY viewChanged)
    Q_PROPERTY(QString loadingBlock READ loadingBlockName NOTIFY viewChanged)
    Q_PROPERTY(QString downloadLabel READ downloadLabel NOTIFY viewChanged)
    Q_PROPERTY(bool downloadDeterminate READ downloadDeterminate NOTIFY viewChanged)
    Q_PROPERTY(double downloadProgress READ downloadProgress NOTIFY viewChanged)
    Q_PROPERTY(QString downloadPercent READ downloadPercent NOTIFY viewChanged)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY viewChanged)
    Q_PROPERTY(bool tabsShown READ tabsShown NOTIFY viewChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY viewChanged)
    Q_PROPERTY(bool pullToRefresh READ pullToRefresh NOTIFY viewChanged)
    Q_PROPERTY(QString currentScreenName READ currentScreenName NOTIFY currentScreenNameChanged)
    // The guided tour the shell's overlay draws; null when there is none.
    Q_PROPERTY(QObject *tour READ tourObject CONSTANT)

public:
    struct Collaborators
    {
        Router *router = nullptr;
        GoalSettingProvider *goalSetting = nullptr;
        ProfileProvider *profile = nullptr;
        CoachUpdaterService *updater = nullptr;
        // TourProvider.maybeStart: does nothing when the tour runs or was seen.
        std::function<bool()> maybeStartTour;
        TourProvider *tour = nullptr;
        Clock *clock = nullptr;
        // The stored telemetry-consent choice.
        std::function<bool()> isTelemetrySelected;
        // Pull-to-refresh on the profile and game-analysis tabs; not awaited.
        std::function<void()> refreshPerformanceScreen;
        std::function<void()> refreshGameAnalysisScreen;
    };

    explicit MainLayoutController(Collaborators collaborators, QObject *parent = nullptr);
    ~MainLayoutController() override;

    const MainLayoutReadiness &readiness() const { return m_readiness; }
    const MainLayoutView &view() const { return m_view; }
    bool tourStarted() const { return m_tourStarted; }
    QObject *tourObject() const;
    int restoreTries() const { return m_restoreTries; }

    QString screenName_() const;
    QString loadingBlockName() const;
    QString downloadLabel() const { return m_view.download.label; }
    bool downloadDeterminate() const { return m_view.download.determinate(); }
    double downloadProgress() const { return m_view.download.progress.value_or(0); }
    QString downloadPercent() const { return m_view.download.percentText(); }
    QString statusLine() const { return m_view.statusLine; }
    bool tabsShown() const { return m_view.tabsShown; }
    int selectedIndex() const { return m_view.selectedIndex; }
    bool pullToRefresh() const { return m_view.pullToRefresh; }
    QString currentScreenName() const { return m_currentScreenName; }

    Q_INVOKABLE void tapTab(int index);
    // A pull past the threshold; the refresh completes at once.
    Q_INVOKABLE void refreshBySelectedIndex();
    Q_INVOKABLE void retry();
    // A page's scroller (a Flickable) for a screen name; its moves are
    // stored as that screen's offset. The last one registered for a name wins.
    Q_INVOKABLE void registerScroller(const QString &screenName, QObject *flickable);
    // The stored offset, or -1 when there is none.
    Q_INVOKABLE double storedOffset(const QString &screenName) const;
    Q_INVOKABLE double pageGutter(double widthFactor) const { return main_layout::pageGutter(widthFactor); }
    Q_INVOKABLE double backChipLeft(double widthFactor) const { return main_layout::backChipLeft(widthFactor); }

Q_SIGNALS:
    void viewChanged();
    void currentScreenNameChanged();

private Q_SLOTS:
    void onScrollerMoved();

private:
    void readinessMayHaveChanged();
    void onLocationChanged();
    void rebuild();
    void afterFrame();
    bool mounted() const;
    void maybeRestoreScrollOffset(const QString &previous);
    void restoreTry();
    std::optional<main_layout::ScrollPosition> positionOf(const QString &screenName) const;

    Collaborators m_c;
    MainLayoutReadiness m_readiness;
    MainLayoutView m_view;
    QString m_path;
    QString m_currentScreenName;
    QString m_lastScreenName;
    bool m_tourStarted = false;
    bool m_afterFrameQueued = false;
    QHash<QString, QPointer<QObject>> m_scrollers;
    QHash<QObject *, QString> m_scrollerNames;
    QHash<QString, double> m_offsets;
    std::unique_ptr<ClockTimer> m_restoreTimer;
    int m_restoreTries = 0;
    double m_restoreOffset = 0;
};

} // namespace quorvalis
