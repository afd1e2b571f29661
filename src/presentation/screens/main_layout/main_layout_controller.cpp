/*
 * Turns the state of up to three optional providers and the router's path into one view, and
 * signals QML only when that view differs. Provider changes renew the readiness snapshot and
 * location changes renew the path; both lead to rebuild, which queues afterFrame for redirects,
 * the tour and a log line instead of running them inside the signal. A change of screen can also
 * start a scroll restore from the offsets that onScrollerMoved records. Both rebuild and
 * afterFrame do nothing while the router is outside the shell.
 */
#include "presentation/screens/main_layout/main_layout_controller.h"

#include "core/navigation/router.h"
#include "core/services/coach/delivery/coach_updater_service.h"
#include "core/utils/clock.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/providers/profile_provider.h"
#include "presentation/providers/tour_provider.h"

#include <QLoggingCategory>

namespace quorvalis {

namespace {

Q_LOGGING_CATEGORY(lcMainLayout, "quorvalis.mainlayout")

// Once per process, whichever shell gets there first.
bool s_telemetryLogged = false;

} // namespace

MainLayoutController::MainLayoutController(Collaborators collaborators, QObject *parent)
    : QObject(parent), m_c(std::move(collaborators))
{
    Q_ASSERT(m_c.router && m_c.clock);
    connect(m_c.router, &Router::locationChanged, this, &MainLayoutController::onLocationChanged);
    if (m_c.goalSetting)
        connect(m_c.goalSetting, &GoalSettingProvider::changed, this, &MainLayoutController::readinessMayHaveChanged);
    if (m_c.profile)
        connect(m_c.profile, &ProfileProvider::changed, this, &MainLayoutController::readinessMayHaveChanged);
    if (m_c.updater)
        connect(m_c.updater, &CoachUpdaterService::changed, this, &MainLayoutController::readinessMayHaveChanged);
    readinessMayHaveChanged();
    // Comes last because it fills m_path and rebuilds even if the first snapshot equalled the
    // default one, where readinessMayHaveChanged returns early.
    onLocationChanged();
}

MainLayoutController::~MainLayoutController() = default;

QObject *MainLayoutController::tourObject() const
{
    // Defined here because the conversion to QObject needs the full TourProvider type, which the
    // header only declares.
    return m_c.tour;
}

QString MainLayoutController::screenName_() const
{
    switch (m_view.screen) {
    case MainLayoutScreen::loading:
        return QStringLiteral("loading");
    case MainLayoutScreen::error:
        return QStringLiteral("error");
    case MainLayoutScreen::shell:
        break;
    }
    return QStringLiteral("shell");
}

QString MainLayoutController::loadingBlockName() const
{
    switch (m_view.block) {
    case LoadingBlock::coachUpdate:
        return QStringLiteral("coachUpdate");
    case LoadingBlock::firstRunDownload:
        return QStringLiteral("firstRunDownload");
    case LoadingBlock::statusLine:
        return QStringLiteral("statusLine");
    case LoadingBlock::none:
        break;
    }
    return QStringLiteral("none");
}

void MainLayoutController::readinessMayHaveChanged()
{
    // Built afresh each time, so the fields of an absent provider keep their defaults. The
    // comparison below drops provider signals that changed nothing the view depends on.
    MainLayoutReadiness next;
    if (GoalSettingProvider *g = m_c.goalSetting) {
        next.backendStatus = g->backendStatus();
        next.downloadProgress = g->downloadProgress();
        next.downloadStatus = g->downloadStatus();
        next.isBackendReady = g->isBackendReady();
    }
    if (ProfileProvider *p = m_c.profile) {
        next.hasChecked = p->hasChecked();
        next.hasError = p->hasError();
        next.status = p->status();
    }
    if (CoachUpdaterService *u = m_c.updater) {
        next.updaterBytesReceived = u->bytesReceived();
        next.updaterBytesTotal = u->bytesTotal();
        next.updaterProgress = u->progress();
        next.updaterState = u->state();
    }
    if (next == m_readiness)
        return;
    m_readiness = next;
    rebuild();
}

void MainLayoutController::onLocationChanged()
{
    if (!mounted()) {
        // Leaving the shell ends this shell: the next one may start the tour.
        m_tourStarted = false;
        // Destroying the timer cancels a pending retry; a restoreTry that is already queued still
        // runs, but finds the shell unmounted.
        m_restoreTimer.reset();
        return;
    }
    m_path = m_c.router->path();
    const QString name = main_layout::screenNameFor(m_path);
    if (name != m_currentScreenName) {
        m_currentScreenName = name;
        Q_EMIT currentScreenNameChanged();
    }
    if (name != m_lastScreenName) {
        // Kept before the overwrite, because the restore decision depends on which screen was
        // left.
        const QString previous = m_lastScreenName;
        m_lastScreenName = name;
        maybeRestoreScrollOffset(previous);
    }
    rebuild();
}

bool MainLayoutController::mounted() const
{
    return m_c.router->inShell();
}

void MainLayoutController::rebuild()
{
    if (!mounted())
        return;
    const MainLayoutView next = main_layout::present(m_readiness, m_path);
    if (next != m_view) {
        m_view = next;
        Q_EMIT viewChanged();
    }
    const bool wantsTour = m_view.screen == MainLayoutScreen::shell && m_view.startTour && !m_tourStarted;
    const bool wantsTelemetryLine = m_view.screen == MainLayoutScreen::shell && !s_telemetryLogged;
    // At most one call is queued at a time. Several rebuilds before it runs share it, and
    // afterFrame reads the view as it is by then.
    if ((m_view.redirectTo || wantsTour || wantsTelemetryLine) && !m_afterFrameQueued) {
        m_afterFrameQueued = true;
        QMetaObject::invokeMethod(this, &MainLayoutController::afterFrame, Qt::QueuedConnection);
    }
}

void MainLayoutController::afterFrame()
{
    // Cleared first, so that a rebuild caused by the work below can queue another call.
    m_afterFrameQueued = false;
    if (!mounted())
        return;
    if (m_view.redirectTo) {
        m_c.router->go(*m_view.redirectTo, m_view.redirectExtra);
        // A redirect takes the whole turn: the tour and the log line wait for a later rebuild that
        // ends on the shell.
        return;
    }
    if (m_view.screen != MainLayoutScreen::shell)
        return;
    if (!s_telemetryLogged) {
        s_telemetryLogged = true;
        const bool selected = m_c.isTelemetrySelected && m_c.isTelemetrySelected();
        qCDebug(lcMainLayout).noquote() << "[MainLayout] Stored telemetry choice:" << selected;
    }
    if (m_view.startTour && !m_tourStarted) {
        // Set before the call, so a rebuild triggered from inside it does not ask for the tour
        // again.
        m_tourStarted = true;
        if (m_c.maybeStartTour)
            m_c.maybeStartTour();
    }
}

void MainLayoutController::tapTab(int index)
{
    static const char *const kTabs[] = { "/performance-profile", "/game-analysis", "/goals" };
    // Index 1 goes to "/game-analysis"; -1 or 3 is ignored. The bound must follow the length of
    // kTabs.
    if (index >= 0 && index < 3)
        m_c.router->go(QString::fromLatin1(kTabs[index]));
}

void MainLayoutController::refreshBySelectedIndex()
{
    // Only tabs 0 and 1 have a refresh; any other index does nothing.
    if (m_view.selectedIndex == 0 && m_c.refreshPerformanceScreen)
        m_c.refreshPerformanceScreen();
    else if (m_view.selectedIndex == 1 && m_c.refreshGameAnalysisScreen)
        m_c.refreshGameAnalysisScreen();
}

void MainLayoutController::retry()
{
    // The return value is ignored; the view follows when the provider emits changed and the
    // snapshot is taken again.
    if (m_c.profile)
        m_c.profile->isProfilePublic();
}

void MainLayoutController::registerScroller(const QString &screenName, QObject *flickable)
{
    if (!flickable)
        return;
    m_scrollers.insert(screenName, flickable);
    // Connects once per object, so registering the same scroller again only updates its name and
    // does not double the handlers.
    if (!m_scrollerNames.contains(flickable)) {
        // The string form is needed because a plain QObject pointer has no contentYChanged at
        // compile time. A renamed slot would fail at run time, not in the build.
        connect(flickable, SIGNAL(contentYChanged()), this, SLOT(onScrollerMoved()));
        // This map is keyed by raw pointers, so the entry must go with the object; otherwise a new
        // scroller at the same address would look already connected.
        connect(flickable, &QObject::destroyed, this, [this, flickable] { m_scrollerNames.remove(flickable); });
    }
    m_scrollerNames.insert(flickable, screenName);
}

void MainLayoutController::onScrollerMoved()
{
    QObject *f = sender();
    const auto name = m_scrollerNames.constFind(f);
    // A scroller that was replaced under its name may still move, for example while its page
    // closes; its moves must not overwrite the offset of the newer one.
    if (name == m_scrollerNames.cend() || m_scrollers.value(*name) != f)
        return;
    // Stored relative to originY, which a Flickable can shift: contentY 250 with originY -50 is
    // stored as 300.
    m_offsets.insert(*name, f->property("contentY").toDouble() - f->property("originY").toDouble());
}

double MainLayoutController::storedOffset(const QString &screenName) const
{
    return m_offsets.value(screenName, -1);
}

std::optional<main_layout::ScrollPosition> MainLayoutController::positionOf(const QString &screenName) const
{
    QObject *f = m_scrollers.value(screenName);
    if (!f)
        return std::nullopt;
    const double originY = f->property("originY").toDouble();
    // The second value is the furthest reachable offset: content of 1800 in a height of 600 gives
    // 1200, and content shorter than the view gives 0 rather than a negative number.
    return main_layout::ScrollPosition { f->property("contentY").toDouble() - originY,
        std::max(0.0, f->property("contentHeight").toDouble() - f->property("height").toDouble()) };
}

void MainLayoutController::maybeRestoreScrollOffset(const QString &previous)
{
    const QString current = m_currentScreenName;
    // Kept optional so that a screen with no record differs from one stored at 0. The dereference
    // below relies on restoresOffset refusing an empty value.
    const auto stored = m_offsets.contains(current) ? std::optional(m_offsets.value(current)) : std::nullopt;
    if (!main_layout::restoresOffset(current, previous, stored))
        return;
    m_restoreOffset = *stored;
    m_restoreTries = 0;
    // Drops a retry left from an earlier restore before the new one starts counting from 0.
    m_restoreTimer.reset();
    QMetaObject::invokeMethod(this, &MainLayoutController::restoreTry, Qt::QueuedConnection);
}

void MainLayoutController::restoreTry()
{
    using Action = main_layout::RestoreStep::Action;
    const QString target = QString::fromLatin1(main_layout::kGameAnalysis);
    const bool stillCurrent = mounted() && m_currentScreenName == target;
    // The count is passed before it is raised, so the first attempt is number 0. The step also
    // gets the scroller's current position, or nothing if none is registered or it has been
    // destroyed.
    const main_layout::RestoreStep step
        = main_layout::restoreStep(m_restoreTries, stillCurrent, positionOf(target), m_restoreOffset);
    ++m_restoreTries;
    switch (step.action) {
    case Action::jump:
        // Adds the origin back: a stored 300 with originY now -50 sets contentY to 250.
        if (QObject *f = m_scrollers.value(target))
            f->setProperty("contentY", f->property("originY").toDouble() + step.offset);
        break;
    case Action::retry:
        m_restoreTimer = m_c.clock->singleShot(std::chrono::milliseconds(main_layout::kRestoreRetryMs));
        connect(m_restoreTimer.get(), &ClockTimer::timeout, this, &MainLayoutController::restoreTry);
        break;
    case Action::stop:
        break;
    }
}

} // namespace quorvalis
