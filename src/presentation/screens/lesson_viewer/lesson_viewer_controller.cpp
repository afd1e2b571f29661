/*
 * Brings a lesson page up in a web view and turns what happens into state the screen can show:
 * loading with a percentage, an error text, or a web runtime that is missing or failed. start()
 * prepares the web environment, then opens the given link if it is still usable or fetches a fresh
 * one. From there the view reports progress, page state and errors, and the first report that
 * settles the load, or the timeout, ends it. m_loading and m_errorText gate late reports, and
 * coroutines check after a wait that the controller is still there and shown.
 */
#include "presentation/screens/lesson_viewer/lesson_viewer_controller.h"

#include "core/errors/exception_text.h"
#include "core/navigation/router.h"
#include "core/services/telemetry/sentry_service.h"
#include "core/services/web_runtime/web_runtime.h"
#include "core/utils/clock.h"
#include "core/utils/detached_task.h"
#include "core/utils/signed_url.h"
#include "presentation/providers/lessons_provider.h"
#include "presentation/screens/lesson_viewer/lesson_web_environment.h"

#include <QCoreApplication>

#include <exception>

namespace quorvalis {

namespace {

// Controllers copy this when they are made, so installing later changes only those created
// afterwards.
LessonViewerController::Collaborators &installed()
{
    static LessonViewerController::Collaborators c;
    return c;
}

const QString kGeneratingText = QStringLiteral(
    "Your lesson is still being generated \u2014 head back and the banner will show it the moment it's ready.");
const QString kExpiredText = QStringLiteral("This match's replay data has expired.");
const QString kUnavailableText = QStringLiteral("This review isn't available right now.");
const QString kLoadFailedText = QStringLiteral("The review failed to load.");

} // namespace

LessonViewerController::LessonViewerController(QObject *parent) : LessonViewerController(installed(), parent)
{ }

LessonViewerController::LessonViewerController(Collaborators collaborators, QObject *parent)
    : QObject(parent), m_c(std::move(collaborators))
{
    // The timers and the link check use the clock without testing it, so it must be set before
    // anything else runs.
    if (!m_c.clock)
        m_c.clock = &Clock::system();
}

LessonViewerController::~LessonViewerController() = default;

void LessonViewerController::installCollaborators(Collaborators collaborators)
{
    installed() = std::move(collaborators);
}

// Loads nothing by itself: the id is read at the next refresh and by goBack().
void LessonViewerController::setMatchId(const QString &matchId)
{
    if (m_matchId == matchId)
        return;
    m_matchId = matchId;
    Q_EMIT changed();
}

// Read when the viewer starts, and by a runtime retry that has no current link yet; a change after
// that does not reload the page.
void LessonViewerController::setViewerUrl(const QString &viewerUrl)
{
    if (m_viewerUrl == viewerUrl)
        return;
    m_viewerUrl = viewerUrl;
    Q_EMIT changed();
}

QString LessonViewerController::runtimeText() const
{
    // Tested first because m_runtimeMissing usually stays true while the install runs, and the
    // install text has to win.
    if (m_installing)
        return QStringLiteral("Installing the viewer component\u2026");
    if (m_runtimeMissing)
        return QStringLiteral("Your lane review needs one Microsoft component this PC is missing. Install it once "
                              "and reviews open here from then on.");
    return QStringLiteral("The review window could not start on this PC. Restarting Quorvalis usually clears it. "
                          "If it keeps happening, send us a diagnostic report from Settings.");
}

void LessonViewerController::breadcrumb(const QString &message) const
{
    if (m_c.breadcrumb)
        m_c.breadcrumb(message);
    else
        SentryService::instance().log(message);
}

void LessonViewerController::start()
{
    // The flag is not reset, so later attempts go through retry(), retryWebView() or the
    // installer.
    if (m_started || m_disposed)
        return;
    m_started = true;
    runDetached(startAfterFirstFrame(), QStringLiteral("lesson viewer start"));
}

QCoro::Task<> LessonViewerController::startAfterFirstFrame()
{
    const QPointer<LessonViewerController> self(this);
    const bool ready = co_await prepareWebView();
    if (!self || !self->shown())
        co_return;
    if (ready) {
        self->openUsableOrRefresh(self->m_viewerUrl);
    } else {
        self->m_loading = false;
        // runtimeText() explains this state, using the m_runtimeMissing value that
        // prepareWebView() has just left.
        self->m_runtimeFailed = true;
        Q_EMIT self->changed();
    }
}

void LessonViewerController::openUsableOrRefresh(const QString &url)
{
    // A link that is still usable saves a request; otherwise the provider is asked for a new one
    // before anything loads.
    if (signedUrlIsUsable(url, m_c.clock->now())) {
        m_currentUrl = url;
        armLoadTimeout();
        Q_EMIT changed();
    } else {
        runDetached(refreshUrl(), QStringLiteral("lesson viewer refresh"));
    }
}

// True only when there is an environment to draw with. On false, m_runtimeMissing tells the cases
// apart: true when no version was found, which installing can cure, and false for other failures,
// which get the restart advice.
QCoro::Task<bool> LessonViewerController::prepareWebView()
{
    const QPointer<LessonViewerController> self(this);
    LessonWebEnvironment *web = m_c.web;
    std::exception_ptr failure;
    try {
        // Thrown rather than returned, so a build without these parts takes the same logging and
        // clean-up path as a real failure.
        if (!web || !m_c.runtime)
            throw std::runtime_error("no web engine in this build");
        std::optional<QString> version;
        try {
            version = m_c.runtime->availableVersion();
        } catch (const std::exception &e) {
            breadcrumb(
                QStringLiteral("lesson viewer: WebView2 version check failed (") + QString::fromUtf8(e.what()) + u')');
            // Passed on to the outer handler: a version check that fails does not prove the
            // runtime absent, so m_runtimeMissing must end up false.
            throw;
        }
        if (!version) {
            breadcrumb(QStringLiteral("lesson viewer: WebView2 runtime not found"));
            m_runtimeMissing = true;
            co_return false;
        }
        m_runtimeMissing = false;
        QObject *environment = co_await web->sharedEnvironment();
        if (!self)
            co_return false;
        self->breadcrumb(QStringLiteral("lesson viewer: WebView2 ") + *version + QStringLiteral(" usable"));
        self->m_environment = environment;
        // A null environment counts as a failure even though nothing was thrown.
        co_return environment != nullptr;
    } catch (...) {
        failure = std::current_exception();
    }
    // The environment request may also fail after the controller is gone, and then there is
    // nothing to update.
    if (self) {
        self->breadcrumb(
            QStringLiteral("lesson viewer: WebView2 environment failed (") + exceptionText(failure) + u')');
        self->m_runtimeMissing = false;
    }
    co_return false;
}

void LessonViewerController::retry()
{
    if (m_disposed)
        return;
    // Asks for a fresh link instead of reusing the current one, which may have expired in the
    // meantime.
    runDetached(refreshUrl(), QStringLiteral("lesson viewer retry"));
}

QCoro::Task<> LessonViewerController::refreshUrl()
{
    const QPointer<LessonViewerController> self(this);
    m_loading = true;
    m_errorText.reset();
    Q_EMIT changed();

    // Stays empty without a provider, which ends below as "not available".
    std::optional<LessonFetchResult> result;
    if (LessonsProvider *provider = m_c.provider.data())
        result = co_await provider->refreshAvailability(m_matchId);
    if (!self || !self->shown())
        co_return;

    // A lesson without a link is handled like no lesson at all.
    const QString url = result && result->lesson ? result->lesson->visualHtmlUrl : QString();
    if (!url.isEmpty()) {
        self->m_currentUrl = url;
        // Goes up even when the new link equals the old one, so the attempt can still be told from
        // the last.
        self->m_generation += 1;
        self->m_loading = true;
        // progressChanged() drops values at or below the stored one: a leftover 80 would hide the
        // new page's progress until it passed 80.
        self->m_progress = 0;
        self->m_readyState.clear();
        self->armLoadTimeout();
    } else {
        self->m_loading = false;
        const LessonAvailability availability = result ? result->availability : LessonAvailability::none;
        if (availability == LessonAvailability::generating)
            self->m_errorText = kGeneratingText;
        else if (availability == LessonAvailability::expired)
            self->m_errorText = result->message.value_or(kExpiredText);
        else
            self->m_errorText = kUnavailableText;
    }
    Q_EMIT self->changed();
}

void LessonViewerController::armLoadTimeout()
{
    if (!m_loadTimeout) {
        m_loadTimeout = m_c.clock->createTimer();
        m_loadTimeout->setSingleShot(true);
        connect(m_loadTimeout.get(), &ClockTimer::timeout, this, &LessonViewerController::onLoadTimeout);
    }
    // Restarted at each sign of life, so the limit is on silence and not on the whole load: a slow
    // page that keeps moving is not cut off.
    m_loadTimeout->stop();
    m_loadTimeout->start(m_c.loadTimeout);
}

void LessonViewerController::cancelLoadTimeout()
{
    if (m_loadTimeout)
        m_loadTimeout->stop();
}

void LessonViewerController::cancelReadyPoll()
{
    if (m_readyPoll)
        m_readyPoll->stop();
}

void LessonViewerController::onLoadTimeout()
{
    // The load may have settled already, and its outcome must not be overwritten.
    if (!shown() || !m_loading || m_errorText)
        return;
    QString suffix;
    // The percentage wins over the page state. With 45 the text reads "The review stopped loading
    // at 45%."; with 0 and "interactive" it reads "(page: interactive)"; with neither the suffix
    // stays empty.
    if (m_progress > 0)
        suffix = QStringLiteral(" at ") + QString::number(m_progress) + u'%';
    else if (!m_readyState.isEmpty())
        suffix = QStringLiteral(" (page: ") + m_readyState + u')';
    cancelReadyPoll();
    m_loading = false;
    m_errorText = QStringLiteral("The review stopped loading") + suffix
        + QStringLiteral(". Check your connection and try again.");
    Q_EMIT changed();
}

void LessonViewerController::loadStopped()
{
    if (m_disposed)
        return;
    cancelLoadTimeout();
    // Ends the busy state without an error, and signals only if a load was still running.
    if (std::exchange(m_loading, false))
        Q_EMIT changed();
}

void LessonViewerController::progressChanged(int value)
{
    if (m_disposed)
        return;
    // Full progress ends the load at once; m_progress keeps its last step, as the figure is no
    // longer needed.
    if (value >= 100 && m_loading) {
        cancelLoadTimeout();
        m_loading = false;
        Q_EMIT changed();
        return;
    }
    // Compared with the raw value, not the rounded one. At a stored 40, a report of 43 passes and
    // restarts the timeout but rounds to 40 and redraws nothing; 47 is stored as 45.
    if (value <= m_progress)
        return;
    // Shown in steps of 5, so the figure does not flicker.
    const int rounded = value - value % 5;
    if (m_loading)
        armLoadTimeout();
    if (rounded > m_progress) {
        m_progress = rounded;
        Q_EMIT changed();
    }
}

// Tells whether a reported error comes from a load that was stopped on purpose. It also uses up
// the remembered replay link, so a call can change state.
bool LessonViewerController::isSelfCancelled(const QString &url, const QString &description, const QString &typeName)
{
    if (!m_cancelledReplayUrl.isEmpty() && url == m_cancelledReplayUrl) {
        m_cancelledReplayUrl.clear();
        return true;
    }
    if (isReplayNavigation(QUrl(url)))
        return true;
    const QString lowerDescription = description.toLower();
    // Fragments are matched so that "aborted", "canceled" and "cancelled" are all recognised.
    if (lowerDescription.contains(u"abort") || lowerDescription.contains(u"cancel"))
        return true;
    return typeName.toLower().contains(u"cancel");
}

void LessonViewerController::receivedError(const QString &url, const QString &description, const QString &typeName)
{
    // A navigation refused by allowNavigation() can come back as a load error; showing it would
    // replace a good review with a failure text.
    if (m_disposed || isSelfCancelled(url, description, typeName))
        return;
    cancelLoadTimeout();
    m_loading = false;
    m_errorText = kLoadFailedText;
    Q_EMIT changed();
}

void LessonViewerController::receivedHttpError(const QString &url, int status)
{
    // The replay test runs first, so an HTTP status for such a page does not use up the remembered
    // link that receivedError() may still need.
    if (m_disposed || isReplayNavigation(QUrl(url)) || isSelfCancelled(url, QString(), QString()))
        return;
    if (status < 400)
        return;
    // An HTTP error often means a link that is no longer accepted, so a new one is tried quietly
    // first. The limit stops an endless cycle of refreshes, and retry() does not reset the count.
    if (m_httpRefreshes < kHttpRefreshLimit) {
        m_httpRefreshes += 1;
        runDetached(refreshUrl(), QStringLiteral("lesson viewer fresh link"));
        return;
    }
    cancelLoadTimeout();
    m_loading = false;
    m_errorText = QStringLiteral("This review link could not be opened (HTTP ") + QString::number(status)
        + QStringLiteral("). Try again in a moment.");
    Q_EMIT changed();
}

void LessonViewerController::webViewCreated()
{
    if (m_disposed)
        return;
    if (!m_readyPoll) {
        m_readyPoll = m_c.clock->createTimer();
        m_readyPoll->setSingleShot(false);
        connect(m_readyPoll.get(), &ClockTimer::timeout, this, &LessonViewerController::onReadyPollTick);
    }
    // The timer is created and connected once and restarted for each new view, so ticks do not
    // double up.
    m_readyPoll->stop();
    m_readyPoll->start(kReadyPollInterval);
}

void LessonViewerController::onReadyPollTick()
{
    // Polling stops itself once the load has settled; webViewCreated() starts it again.
    if (!shown() || !m_loading || m_errorText) {
        cancelReadyPoll();
        return;
    }
    Q_EMIT readyStateRequested();
}

void LessonViewerController::readyStateAnswered(const QString &state)
{
    if (m_disposed || state.isEmpty() || !m_loading || m_errorText)
        return;
    // Only a change of state restarts the timeout. If each answer did, a page stuck in "loading"
    // would keep pushing the limit away with every poll.
    if (state != m_readyState) {
        m_readyState = state;
        armLoadTimeout();
    }
    // Ends the load even if the progress reports never reach 100.
    if (state == QLatin1String("complete")) {
        cancelReadyPoll();
        cancelLoadTimeout();
        m_loading = false;
        Q_EMIT changed();
    }
}

bool LessonViewerController::isReplayNavigation(const QUrl &url)
{
    // Only the path is tested, so a query after the file name does not matter:
    // "/m/Replay.html?x=1" gives "/m/replay.html" and matches.
    const QString path = url.path().toLower();
    return path.endsWith(u"replay.html") || path.endsWith(u"highlights.html");
}

bool LessonViewerController::sameOrigin(const QUrl &url) const
{
    const QUrl current(m_currentUrl);
    // Before a link has been opened the current address is empty and therefore invalid, so nothing
    // matches it.
    if (!url.isValid() || !current.isValid() || url.host().isEmpty())
        return false;
    return url.host() == current.host();
}

bool LessonViewerController::allowNavigation(const QString &text)
{
    const QUrl url(text);
    // Must come before the host test: a replay page on the lesson's own host would otherwise be
    // let through.
    if (isReplayNavigation(url)) {
        m_cancelledReplayUrl = text;
        if (!m_disposed && !m_comingSoonOpen) {
            m_comingSoonOpen = true;
            Q_EMIT changed();
        }
        return false;
    }
    const QString scheme = url.scheme().toLower();
    // These addresses carry no host, so the host test below would refuse them.
    if (scheme == u"about" || scheme == u"data" || scheme == u"blob")
        return true;
    if (sameOrigin(url))
        return true;
    // Other web links open outside and the review stays in place; remaining schemes are refused
    // without a message.
    if ((scheme == u"http" || scheme == u"https") && !m_disposed && m_c.openExternal)
        m_c.openExternal(url);
    return false;
}

void LessonViewerController::closeComingSoon()
{
    if (std::exchange(m_comingSoonOpen, false))
        Q_EMIT changed();
}

void LessonViewerController::retryWebView()
{
    if (m_disposed)
        return;
    runDetached(retryWebViewTask(), QStringLiteral("lesson viewer runtime retry"));
}

QCoro::Task<> LessonViewerController::retryWebViewTask()
{
    const QPointer<LessonViewerController> self(this);
    m_runtimeFailed = false;
    m_loading = true;
    m_errorText.reset();
    m_progress = 0;
    // Raised before the wait, together with the cleared progress and error, so the screen shows a
    // new attempt straight away.
    m_generation += 1;
    Q_EMIT changed();
    const bool ready = co_await prepareWebView();
    if (!self || !self->shown())
        co_return;
    if (!ready) {
        self->m_loading = false;
        self->m_runtimeFailed = true;
        Q_EMIT self->changed();
        co_return;
    }
    // A link fetched earlier is newer than the one the screen was opened with, so it comes first;
    // either may have expired and is checked again.
    self->openUsableOrRefresh(self->m_currentUrl.isEmpty() ? self->m_viewerUrl : self->m_currentUrl);
}

void LessonViewerController::installWebViewRuntime()
{
    if (m_disposed || m_installing)
        return;
    runDetached(installTask(), QStringLiteral("lesson viewer runtime install"));
}

QCoro::Task<> LessonViewerController::installTask()
{
    const QPointer<LessonViewerController> self(this);
    m_installing = true;
    m_installError.reset();
    Q_EMIT changed();
    breadcrumb(QStringLiteral("lesson viewer: installing WebView2 runtime"));
    // Copied into the coroutine, because the controller may be gone when the install ends and a
    // failure should still be logged.
    const Breadcrumb crumb = m_c.breadcrumb;
    // Stands as the failure when there is no runtime to install with; a finished install replaces
    // it, with an empty value on success.
    std::optional<QString> failure = QStringLiteral("no installer in this build");
    if (m_c.runtime)
        failure = (co_await m_c.runtime->install()).error;
    if (!self || !self->shown()) {
        if (failure && crumb)
            crumb(QStringLiteral("lesson viewer: WebView2 install failed (") + *failure + u')');
        co_return;
    }
    // A successful install is not taken as proof: the environment must also come up, and this call
    // stores it for the view.
    if (!failure && !co_await self->prepareWebView())
        failure = QStringLiteral("runtime still unavailable after install");
    if (!self || !self->shown())
        co_return;
    if (failure) {
        self->breadcrumb(QStringLiteral("lesson viewer: WebView2 install failed (") + *failure + u')');
        // m_runtimeFailed is left as it was, so the runtime notice stays and the install can be
        // tried again.
        self->m_installing = false;
        self->m_installError = QStringLiteral(
            "That did not complete. If a Windows permission prompt appeared, accept it and try again.");
        Q_EMIT self->changed();
        co_return;
    }
    self->m_installing = false;
    self->m_runtimeFailed = false;
    // Set before the refresh so that the runtime notice gives way directly to the loading state.
    self->m_loading = true;
    Q_EMIT self->changed();
    co_await self->refreshUrl();
}

void LessonViewerController::goBack()
{
    // Top-level routes replace one another: there is no page to pop back
    // to, so Back always lands on the match's analysis.
    if (Router *router = m_c.router.data())
        router->go(QStringLiteral("/postgame-game-analysis/") + m_matchId);
}

void LessonViewerController::dispose()
{
    // Not cleared again: view callbacks such as progressChanged() and receivedError() return early
    // from here on, and stopping both timers keeps them from firing into a closed screen.
    m_disposed = true;
    cancelLoadTimeout();
    cancelReadyPoll();
}

} // namespace quorvalis
