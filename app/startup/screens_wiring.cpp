/*
 * Gives the screen controllers the providers, router, clock and callbacks they work with. The
 * public entry point fills one set of collaborators per controller and moves it into that
 * controller's static install function; settings and callouts are left to their own wirings, and
 * the session screen and trend chart to the two helpers here. Provider pointers are fetched from
 * AppProviders while this runs, so the providers must be set up first. Analytics calls and the
 * trend chart's loads are started as detached tasks, so a screen does not wait for them.
 */
#include "startup/screens_wiring.h"

#include "core/navigation/router.h"
#include "core/services/telemetry/analytics_service.h"
#include "core/utils/detached_task.h"
#include "data/repositories/consent_service.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/game_analysis_provider.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/providers/gsi_setup_provider.h"
#include "presentation/providers/lessons_provider.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/pga_detail_provider.h"
#include "presentation/providers/profile_provider.h"
#include "presentation/providers/tour_provider.h"
#include "presentation/screens/game_analysis/game_analysis_controller.h"
#include "presentation/screens/goals/goals_screen_controller.h"
#include "presentation/screens/goals/setting/goals_views.h"
#include "presentation/screens/gsi_setup/gsi_setup_flow.h"
#include "presentation/screens/lesson_viewer/lesson_viewer_controller.h"
#include "presentation/screens/performance/no_data/no_match_data_controller.h"
#include "presentation/screens/performance/performance_profile_widget/trend_analysis_chart/trend_analysis_chart_controller.h"
#include "presentation/screens/performance/performance_screen_controller.h"
#include "presentation/screens/pga_detail/pga_debrief_controller.h"
#include "presentation/screens/pga_detail/pga_detail_controller.h"
#include "presentation/screens/pga_detail/pga_scorecard_controller.h"
#include "presentation/screens/pga_detail/pga_scorecard_visits.h"
#include "presentation/screens/session/session_analysis_controller.h"
#include "presentation/screens/session/session_match_card_controller.h"
#include "presentation/widgets/common/snack_bar_queue.h"
#include "startup/callouts_builtin_wiring.h"
#include "startup/callouts_rules_wiring.h"
#include "startup/callouts_screen_wiring.h"
#include "startup/settings_wiring.h"
#include "startup/startup_parts.h"

#include <QClipboard>
#include <QGuiApplication>

namespace quorvalis {

// Starts the event's task and returns without waiting for it. As a plain function with no state it
// can be assigned directly to the `logEvent` field of the collaborator sets below.
void logAnalyticsEvent(const QString &name, const QVariantMap &parameters)
{
    runDetached(AnalyticsService::instance().logEvent(name, parameters), QStringLiteral("analytics event"));
}

namespace {

// Serves two controllers, the session analysis and its match card, from the same providers. They
// differ in where the Steam id comes from: the analysis asks the auth provider, the card asks the
// goal-setting provider.
void installSessionScreen(const StartupParts &parts, const ScreenInputs &inputs)
{
    AppProviders &providers = inputs.providers;
    Router *router = &inputs.router;
    // Holds the router by plain pointer with no check, so the router must outlive both
    // controllers' use of it. Both sets below get a copy.
    const auto navigate = [router](const QString &location) { router->go(location); };

    SessionAnalysisController::Collaborators session;
    session.session = providers.goalSettingProvider();
    session.provider = providers.pgaDetailProvider();
    session.tour = providers.tourProvider();
    // The id is read at each call, so a change of account is seen without installing again.
    // QPointer turns null when the provider is destroyed, and the screen then gets an empty id
    // instead of a dangling pointer.
    session.steamId
        = [auth = QPointer<AuthProvider>(providers.authProvider())] { return auth ? auth->steamIdText() : QString(); };
    session.logEvent = logAnalyticsEvent;
    session.logScreenView = [](const QString &screen) {
        runDetached(AnalyticsService::instance().logScreenView(screen), QStringLiteral("screen view"));
    };
    // Both milestone calls hand back what ConsentService returns, and look the service up at call
    // time instead of holding on to it.
    session.isMilestonePending
        = [](QString milestone) { return ConsentService::instance().isMilestonePending(std::move(milestone)); };
    session.markMilestoneCompleted
        = [](QString milestone) { return ConsentService::instance().markMilestoneCompleted(std::move(milestone)); };
    session.navigate = navigate;
    session.clock = &parts.clock;
    SessionAnalysisController::installCollaborators(std::move(session));

    SessionMatchCardController::Collaborators card;
    card.provider = providers.pgaDetailProvider();
    card.steamId = [goals = QPointer<GoalSettingProvider>(providers.goalSettingProvider())] {
        return goals ? goals->steamId() : QString();
    };
    card.logEvent = logAnalyticsEvent;
    card.navigate = navigate;
    // Only the text is given; the other three fields of the entry are left at their empty values.
    card.showNotice = [](const QString &text) { SnackBarQueue::instance().show({ text, {}, {}, {} }); };
    card.lifecycle = &parts.lifecycle;
    card.focus = inputs.focus;
    card.clock = &parts.clock;
    SessionMatchCardController::installCollaborators(std::move(card));
}

// The chart controller gets no provider pointer, only callbacks. Each of those that reach a
// provider checks its QPointer first, so a chart that outlasts the provider gets no status and its
// requests do nothing.
void installTrendChart(const StartupParts &parts, const ScreenInputs &inputs)
{
    TrendAnalysisChartController::Collaborators chart;
    // The task is started and left to run; the chart gets no result from this call and has to see
    // the new data through the provider.
    chart.updateTrendData
        = [profile = QPointer<PerformanceProvider>(inputs.providers.performanceProvider())](int matchLimit) {
              if (profile)
                  runDetached(profile->updateTrendData(matchLimit), QStringLiteral("trend data"));
          };
    // Copied into the four callbacks below; each copy turns null by itself when the provider is
    // destroyed.
    const QPointer<PGADetailProvider> analyses = inputs.providers.pgaDetailProvider();
    chart.preloadTrendStatuses = [analyses](const QStringList &matchIds) {
        if (analyses)
            runDetached(analyses->preloadTrendStatuses(matchIds), QStringLiteral("trend statuses"));
    };
    chart.trendStatusFor = [analyses](const QString &matchId) -> std::optional<TrendMatchStatus> {
        // An empty result covers two cases the chart can't tell apart: the provider is gone, or it
        // has no status for this match.
        const std::optional<PGATrendStatus> status = analyses ? analyses->trendStatusFor(matchId) : std::nullopt;
        if (!status)
            return std::nullopt;
        // Filled by position, so the order must follow the struct: a status with `pendingOrFailed`
        // false and `won` true becomes { false, true }. Both values are flags, so the compiler
        // would not notice a swap.
        return TrendMatchStatus { status->pendingOrFailed, status->won };
    };
    chart.releaseTrendIds = [analyses] {
        if (analyses)
            analyses->releaseTrendIds();
    };
    // Qt drops the connection when `context` or the provider is destroyed, so `changed` is not
    // called for a chart that has gone, provided the chart passes an object that lives no longer
    // than itself. The callback carries no match id, so the chart must ask `trendStatusFor` again
    // to learn what changed.
    chart.watchStatuses = [analyses](QObject *context, std::function<void()> changed) {
        if (analyses)
            QObject::connect(analyses, &PGADetailProvider::changed, context, std::move(changed));
    };
    chart.clock = &parts.clock;
    TrendAnalysisChartController::installCollaborators(std::move(chart));
}

} // namespace

// Meant to run once per run of the application: a second call would create another set of
// scorecard visits beside the first. In each block the fields have to be filled before the set is
// moved into the install call, as the local is spent after that.
void installScreenCollaborators(const StartupParts &parts, const ScreenInputs &inputs)
{
    AppProviders &providers = inputs.providers;
    GsiSetupFlow::installCollaborators({ providers.gsiSetupProvider(), &inputs.router });
    // The first three members are set by position, in the struct's order, and the callbacks by
    // name afterwards. The history tab below is filled the same way with its first four.
    GoalsScreenController::Collaborators goalsTab { providers.goalSettingProvider(), providers.tourProvider(),
        &parts.clock };
    goalsTab.logEvent = logAnalyticsEvent;
    goalsTab.logScreenView = [](const QString &screen) {
        runDetached(AnalyticsService::instance().logScreenView(screen), QStringLiteral("analytics screen view"));
    };
    GoalsScreenController::installCollaborators(std::move(goalsTab));
    GoalsViewsCollaborators goalViews;
    goalViews.goalSetting = providers.goalSettingProvider();
    goalViews.performance = providers.performanceProvider();
    goalViews.profile = providers.profileProvider();
    goalViews.tour = providers.tourProvider();
    goalViews.logEvent = logAnalyticsEvent;
    GoalsViewsCollaborators::install(std::move(goalViews));
    // These four take the same parts and inputs and install the collaborators of their own
    // screens, so a change to settings or callouts belongs in their files.
    installSettingsCollaborators(parts, inputs);
    installCalloutsScreenCollaborators(parts, inputs);
    installBuiltinCalloutsCollaborators(parts, inputs);
    installCalloutsRulesCollaborators(parts, inputs);
    PerformanceScreenController::Collaborators profileTab;
    profileTab.provider = providers.performanceProvider();
    profileTab.goalSetting = providers.goalSettingProvider();
    profileTab.profile = providers.profileProvider();
    profileTab.logEvent = logAnalyticsEvent;
    profileTab.logScreenView = [](const QString &screen) {
        runDetached(AnalyticsService::instance().logScreenView(screen), QStringLiteral("analytics screen view"));
    };
    profileTab.clock = &parts.clock;
    PerformanceScreenController::installCollaborators(std::move(profileTab));
    NoMatchDataController::installCollaborators({ providers.performanceProvider(), providers.profileProvider() });
    GameAnalysisController::Collaborators historyTab {
        providers.gameAnalysisProvider(), &parts.lifecycle, inputs.focus, &parts.clock };
    historyTab.profile = providers.profileProvider();
    historyTab.performance = providers.performanceProvider();
    historyTab.goalSetting = providers.goalSettingProvider();
    historyTab.tour = providers.tourProvider();
    historyTab.logEvent = logAnalyticsEvent;
    historyTab.logScreenView = [](const QString &screen) {
        runDetached(AnalyticsService::instance().logScreenView(screen), QStringLiteral("analytics screen view"));
    };
    // Captures the router's address and not `inputs`, which is a reference that may no longer be
    // valid when the screen navigates.
    historyTab.go = [router = &inputs.router](const QString &location) { router->go(location); };
    // A notice without a time stays until it is dismissed or the next comes.
    historyTab.notice = [](const QString &text, std::chrono::milliseconds time) {
        SnackBarEntry entry;
        entry.text = text;
        // A time of 4000 ms sets `leavesAfter` to 4 seconds. Zero or a negative time leaves the
        // field unset, which is what makes the notice stay; passing zero on would set it to a time
        // of nothing instead.
        if (time > std::chrono::milliseconds::zero())
            entry.leavesAfter = time;
        SnackBarQueue::instance().show(std::move(entry));
    };
    GameAnalysisController::installCollaborators(std::move(historyTab));
    PgaDetailController::Collaborators analysisPage;
    analysisPage.provider = providers.pgaDetailProvider();
    analysisPage.lessons = providers.lessonsProvider();
    analysisPage.tour = providers.tourProvider();
    analysisPage.history = providers.gameAnalysisProvider();
    // The one set of this run, living as long as the router.
    analysisPage.visits = new PgaScorecardVisits(&inputs.router);
    analysisPage.clock = &parts.clock;
    analysisPage.logEvent = logAnalyticsEvent;
    analysisPage.logScreenView = [](const QString &screen) {
        runDetached(AnalyticsService::instance().logScreenView(screen), QStringLiteral("analytics screen view"));
    };
    analysisPage.go = [router = &inputs.router](const QString &location) { router->go(location); };
    // Calls the router's `go` just as the callback above does; what sets it apart is the extra map
    // handed over with the location.
    analysisPage.push
        = [router = &inputs.router](const QString &location, const QVariantMap &extra) { router->go(location, extra); };
    PgaDetailController::installCollaborators(std::move(analysisPage));
    // The second member copies text to the system clipboard, and does nothing when Qt has no
    // clipboard to offer.
    PgaDebriefController::installCollaborators({ providers.pgaDetailProvider(), [](const QString &text) {
                                                    if (QClipboard *clipboard = QGuiApplication::clipboard())
                                                        clipboard->setText(text);
                                                } });
    PgaScorecardController::installCollaborators({ providers.pgaDetailProvider() });
    LessonViewerController::Collaborators lessonViewer;
    lessonViewer.provider = providers.lessonsProvider();
    lessonViewer.router = &inputs.router;
    lessonViewer.clock = &parts.clock;
    // Passed on unchecked, as a run without a web engine is allowed.
    lessonViewer.runtime = inputs.webRuntime;
    lessonViewer.web = inputs.lessonWeb;
    // Links to other sites leave the lesson for the player's browser.
    lessonViewer.openExternal = [opener = AuthProvider::desktopUrlOpener()](const QUrl &address) {
        // The task can outlive this call, so the opener and the address go in as by-value
        // parameters, which the coroutine keeps in its own frame. Capturing them, or keeping the
        // `address` reference, could leave the coroutine reading something already destroyed after
        // it suspends.
        runDetached(
            [](AuthProvider::UrlOpener open, QUrl link) -> QCoro::Task<> {
                co_await open(std::move(link), AuthProvider::LaunchMode::externalApplication);
            }(opener, address),
            QStringLiteral("lesson link"));
    };
    LessonViewerController::installCollaborators(std::move(lessonViewer));
    installSessionScreen(parts, inputs);
    installTrendChart(parts, inputs);
}

} // namespace quorvalis
