// The lesson viewer's state on fakes and the manual clock: which link it
// opens, the error texts, the stall time-out, progress steps, the fresh
// links after HTTP errors, the navigation policy and the runtime panel.

#include "core/navigation/router.h"
#include "data/datasources/remote/lessons_remote_datasource.h"
#include "presentation/providers/lessons_provider.h"
#include "presentation/screens/lesson_viewer/lesson_viewer_controller.h"
#include "presentation/screens/lesson_viewer/lesson_web_environment.h"
#include "support/fake_web_runtime/fake_web_runtime.h"
#include "support/manual_clock.h"
#include "support/test_gate.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>
#include <qcorosignal.h>

#include <deque>
#include <stdexcept>

using namespace quorvalis;
using namespace std::chrono_literals;
using quorvalis::test::FakeWebRuntime;
using quorvalis::test::ManualClock;

namespace {

// Drives the lesson viewer's controller without a web view: the tests play the view's part by
// reporting progress, ready states and errors, then read the controller's state. Links come from
// FakeSource through a real LessonsProvider, and engine faults from the fake runtime and
// FakeEnvironment. The stall limit and the ready-state poll move only when a test advances the
// manual clock. Answers must be queued before the call that fetches them, and queued work needs
// processEvents() before it can be checked.
const QString kMatch = QStringLiteral("8100000001");
const QString kSteamId = QStringLiteral("76561198000000001");

// Builds a link whose lifetime is `expires` seconds from `date`. The date is printed as it stands
// with a literal Z, so it has to be UTC already: 5 January 2026, 10:00 gives 20260105T100000Z.
QString signedLink(const QString &host, const QDateTime &date, int expires, const QString &path = "/visual.html")
{
    QUrl url(QStringLiteral("https://") + host + path);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("X-Goog-Date"), date.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")));
    query.addQueryItem(QStringLiteral("X-Goog-Expires"), QString::number(expires));
    query.addQueryItem(QStringLiteral("X-Goog-Signature"), QStringLiteral("abc123"));
    url.setQuery(query);
    return url.toString();
}

// The smallest answer the viewer can open: availability ready and a page link in the lesson.
LessonFetchResult readyWith(const QString &url)
{
    LessonFetchResult r;
    r.availability = LessonAvailability::ready;
    LessonReviewModel lesson;
    lesson.status = QStringLiteral("complete");
    lesson.visualHtmlUrl = url;
    r.lesson = lesson;
    return r;
}

// Answers queued availabilities; with `hold` set, each fetch waits for
// release().
struct FakeSource : LessonsRemoteDataSource
{
    // Handed out first in, first out; a fetch that finds it empty gets a default-built result.
    std::deque<LessonFetchResult> answers;
    // Counts a fetch as it starts, so one still held at the gate is included.
    int fetches = 0;
    bool hold = false;
    test::TestGate gate;

    void release() { gate.open(); }

    QCoro::Task<LessonFetchResult> getLaneLessons(QString, QString) override
    {
        ++fetches;
        // Waits for the next opened signal, so release() has to come after the fetch has started.
        // The answer is taken from the queue only after the wait, so it may also be queued while
        // the fetch is held.
        if (hold)
            co_await qCoro(&gate, &test::TestGate::opened);
        if (answers.empty())
            co_return LessonFetchResult {};
        LessonFetchResult next = answers.front();
        answers.pop_front();
        co_return next;
    }
    QCoro::Task<LessonRequestResult> requestLaneLesson(QString, QString) override { co_return {}; }
};

// Hands out a plain QObject in place of a web profile, so no web engine is needed. The fake keeps
// ownership and must outlive the controller that got the pointer.
struct FakeEnvironment : LessonWebEnvironment
{
    bool fail = false;
    QObject profile;

    QCoro::Task<QObject *> sharedEnvironment() override
    {
        // Thrown inside a coroutine, so it reaches the controller when it awaits the task;
        // runtimePanel() looks for this text in the breadcrumb.
        if (fail)
            throw std::runtime_error("folder locked");
        co_return &profile;
    }
};

} // namespace

// The controller gets these members as raw pointers. Each test keeps its controller in a local
// variable, so it is gone before init() replaces them for the next test or row.
class TestLessonViewerController : public QObject
{
    Q_OBJECT

    std::unique_ptr<ManualClock> m_clock;
    // Shared with the provider's factory, so a test can queue answers and read the count while the
    // provider uses the same object.
    std::shared_ptr<FakeSource> m_source;
    std::unique_ptr<LessonsProvider> m_provider;
    std::unique_ptr<Router> m_router;
    std::unique_ptr<FakeWebRuntime> m_runtime;
    FakeEnvironment m_web;
    // Links the controller passed to openExternal; they are recorded here and no browser starts.
    QStringList m_opened;
    QStringList m_breadcrumbs;

    // Builds a controller and starts it on `viewerUrl`; an empty one makes it fetch a link. The
    // web view is not reported as created here, which opened() does for the tests that need a
    // loading page.
    std::unique_ptr<LessonViewerController> make(const QString &viewerUrl, std::chrono::milliseconds limit = 45s)
    {
        LessonViewerController::Collaborators c;
        c.provider = m_provider.get();
        c.router = m_router.get();
        c.clock = m_clock.get();
        c.runtime = m_runtime.get();
        c.web = &m_web;
        c.openExternal = [this](const QUrl &url) { m_opened << url.toString(); };
        c.breadcrumb = [this](const QString &message) { m_breadcrumbs << message; };
        c.loadTimeout = limit;
        auto controller = std::make_unique<LessonViewerController>(std::move(c));
        // Match and link are set before start(), which decides from them whether to open the link
        // or fetch another.
        controller->setMatchId(kMatch);
        controller->setViewerUrl(viewerUrl);
        controller->start();
        // Lets the queued steps of the start-up finish, so callers can check the result at once.
        QCoreApplication::processEvents();
        return controller;
    }

    // Dated by the manual clock, not the system's, so the link's age follows advance().
    QString freshLink(int expires = 3600) const { return signedLink("lessons.example", m_clock->now(), expires); }

    // Opened on a fresh link from the provider, with the web view made.
    std::unique_ptr<LessonViewerController> opened(std::chrono::milliseconds limit = 45s)
    {
        // Queued first, because make() already fetches. A test that begins with opened() therefore
        // starts with a fetch count of 1.
        m_source->answers.push_back(readyWith(freshLink()));
        auto controller = make(QString(), limit);
        controller->webViewCreated();
        return controller;
    }

private Q_SLOTS:
    void init()
    {
        // Starts in UTC, as the literal Z in signedLink() needs.
        m_clock = std::make_unique<ManualClock>(QDateTime::currentDateTimeUtc());
        m_source = std::make_shared<FakeSource>();
        // The factory ignores its argument and returns the same fake each time, so signing in
        // again does not lose the queued answers.
        m_provider = std::make_unique<LessonsProvider>([source = m_source](const QString &) { return source; });
        m_provider->updateAuth(QStringLiteral("token"), kSteamId);
        // Signed in, consent given and set-up done: with these the router has no step left to send
        // the user to, and goBack() can land on the match page.
        m_router = std::make_unique<Router>([](const QString &path) {
            RedirectInputs in;
            in.signedIn = true;
            in.consentGiven = true;
            in.gsiConfigured = true;
            in.path = path;
            return in;
        });
        m_runtime = std::make_unique<FakeWebRuntime>();
        m_runtime->version = QStringLiteral("102.0.5005.177");
        // m_web is not rebuilt like the others, so a fault left by an earlier test has to be
        // cleared here.
        m_web.fail = false;
        m_opened.clear();
        m_breadcrumbs.clear();
    }

    // A link that lasts past the five-minute margin opens as it is; an
    // empty one or one about to expire asks the provider for a fresh one.
    void startOpensUsableLinkElseFetches_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("fetches");
        // The margin is 300 s, so 299 s is just too short and has to cost one fetch.
        QTest::addRow("valid an hour") << 0 << 0;
        QTest::addRow("expires in 299 s") << 1 << 1;
        QTest::addRow("empty") << 2 << 1;
    }
    void startOpensUsableLinkElseFetches()
    {
        QFETCH(int, kind);
        QFETCH(int, fetches);
        const QString given = kind == 0 ? freshLink(3600) : kind == 1 ? freshLink(299) : QString();
        // Another path than freshLink() uses, so the check below can tell the fetched link from
        // the given one.
        const QString fresh = signedLink("lessons.example", m_clock->now(), 3600, "/fresh.html");
        // Queued for the usable link as well; there the fetch count of 0 shows that it was left
        // alone.
        m_source->answers.push_back(readyWith(fresh));
        auto controller = make(given);
        QCOMPARE(m_source->fetches, fetches);
        QCOMPARE(controller->currentUrl(), fetches ? fresh : given);
        // The generation rises by one with a fetched link and stays 0 when the given link opens.
        QCOMPARE(controller->generation(), fetches);
        QVERIFY(controller->loading());
        QVERIFY(controller->webViewShown());
        QVERIFY(m_breadcrumbs.contains("lesson viewer: WebView2 102.0.5005.177 usable"));
    }

    void noLinkShowsTheAvailabilityText_data()
    {
        QTest::addColumn<int>("availability");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("text");
        QTest::addRow("generating")
            << int(LessonAvailability::generating) << QString()
            << QStringLiteral("Your lesson is still being generated \u2014 head back and the banner will show it "
                              "the moment it's ready.");
        // Only the expired state shows the message that came with the answer. The requestable row
        // has one too, and still expects the general text.
        QTest::addRow("expired with message") << int(LessonAvailability::expired) << "Too old for a lesson."
                                              << "Too old for a lesson.";
        QTest::addRow("expired without") << int(LessonAvailability::expired) << QString()
                                         << "This match's replay data has expired.";
        QTest::addRow("requestable") << int(LessonAvailability::requestable) << "Ask for one."
                                     << "This review isn't available right now.";
        QTest::addRow("unreachable") << int(LessonAvailability::unreachable) << QString()
                                     << "This review isn't available right now.";
    }
    void noLinkShowsTheAvailabilityText()
    {
        QFETCH(int, availability);
        QFETCH(QString, message);
        QFETCH(QString, text);
        LessonFetchResult r;
        r.availability = LessonAvailability(availability);
        // A null column leaves the message unset, which is not the same as an empty text.
        if (!message.isNull())
            r.message = message;
        m_source->answers.push_back(r);
        auto controller = make(QString());
        QCOMPARE(controller->errorText(), text);
        QVERIFY(!controller->loading());
        // Without a link there is nothing to show, so the web view must not appear behind the
        // error.
        QVERIFY(!controller->webViewShown());
        QVERIFY(controller->currentUrl().isEmpty());
    }

    void signedOutShowsUnavailable()
    {
        m_provider->updateAuth(QString(), QString());
        auto controller = make(QString());
        // With no account the provider answers without asking the source at all.
        QCOMPARE(m_source->fetches, 0);
        QCOMPARE(controller->errorText(), QStringLiteral("This review isn't available right now."));
    }

    void progressStepsOfFive()
    {
        auto controller = opened();
        QList<int> shown;
        // Progress is rounded down to a step of five: 7 gives 5, 12 gives 10 and 49 gives 45. The
        // repeated 12 must change nothing.
        for (int report : { 7, 12, 12, 49 }) {
            controller->progressChanged(report);
            shown << controller->progress();
        }
        QCOMPARE(shown, QList<int>({ 5, 10, 10, 45 }));
        QVERIFY(controller->overlayShown());
        // A full 100 ends the loading by itself, without a "complete" ready state.
        controller->progressChanged(100);
        QVERIFY(!controller->loading());
        QVERIFY(!controller->overlayShown());
    }

    void stallTextsAfterTheLimit_data()
    {
        QTest::addColumn<int>("progress");
        QTest::addColumn<QString>("readyState");
        QTest::addColumn<QString>("text");
        const QString tail = QStringLiteral(". Check your connection and try again.");
        QTest::addRow("nothing seen") << 0 << QString() << "The review stopped loading" + tail;
        QTest::addRow("progress") << 33 << QString() << "The review stopped loading at 30%" + tail;
        // The page's ready state is named only when no progress was seen; the next row reports
        // both and expects just the percentage.
        QTest::addRow("ready state only") << 0 << "interactive"
                                          << "The review stopped loading (page: interactive)" + tail;
        QTest::addRow("progress wins") << 61 << "loading"
                                       << "The review stopped loading at 60%" + tail;
    }
    void stallTextsAfterTheLimit()
    {
        QFETCH(int, progress);
        QFETCH(QString, readyState);
        QFETCH(QString, text);
        auto controller = opened(3s);
        // A 0 is not reported, so that row has a page that never gave any sign of progress.
        if (progress)
            controller->progressChanged(progress);
        if (!readyState.isEmpty())
            controller->readyStateAnswered(readyState);
        // The clock has not moved since the page opened, so this stops 1 ms short of the 3 s limit
        // and the next step reaches it exactly. The ready-state polls on the way go unanswered and
        // must not extend it.
        m_clock->advance(2999ms);
        QVERIFY(!controller->hasError());
        m_clock->advance(1ms);
        QCOMPARE(controller->errorText(), text);
        QVERIFY(!controller->loading());
        QVERIFY(!controller->webViewShown());
    }

    // Progress and a new ready state each give the page the whole limit again.
    void progressAndReadyStateRearmTheLimit()
    {
        auto controller = opened(3s);
        m_clock->advance(2500ms);
        // Progress at 2.5 s moves the deadline from 3 s to 5.5 s, and the new ready state at 5 s
        // moves it to 8 s.
        controller->progressChanged(20);
        m_clock->advance(2500ms);
        controller->readyStateAnswered(QStringLiteral("interactive"));
        m_clock->advance(2500ms);
        // The same state again at 7.5 s is no news and must not extend the limit. If it did, the
        // deadline would be 10.5 s and the check at 8 s would find no error.
        controller->readyStateAnswered(QStringLiteral("interactive"));
        QVERIFY(!controller->hasError());
        m_clock->advance(500ms);
        QVERIFY(controller->hasError());
    }

    void readyPollEndsAtComplete()
    {
        auto controller = opened();
        // Attached after opening, which loses nothing: the first poll comes 500 ms later and the
        // clock has not moved yet.
        QSignalSpy asked(controller.get(), &LessonViewerController::readyStateRequested);
        m_clock->advance(500ms);
        QCOMPARE(asked.size(), 1);
        // An empty answer tells nothing about the page, so the polling goes on.
        controller->readyStateAnswered(QString());
        m_clock->advance(500ms);
        QCOMPARE(asked.size(), 2);
        controller->readyStateAnswered(QStringLiteral("complete"));
        QVERIFY(!controller->loading());
        // Long enough for ten more polls, none of which may come. The timer count of 0 shows that
        // the stall limit was stopped too.
        m_clock->advance(5s);
        QCOMPARE(asked.size(), 2);
        QCOMPARE(m_clock->activeTimerCount(), 0);
    }

    // Two HTTP errors each fetch a fresh link (a new web view); the third
    // shows the error, and so does every later one on the same screen.
    void httpErrorsRefreshTwiceThenShowTheError()
    {
        auto controller = opened();
        // The key must change with each fresh link, as that is what gives the page a new web view.
        const QString first = controller->viewKey();
        m_source->answers.push_back(readyWith(freshLink()));
        controller->receivedHttpError(controller->currentUrl(), 403);
        // Opening took the first fetch, so the two refreshes bring the count to 2 and 3; the third
        // error leaves it at 3.
        QCOMPARE(m_source->fetches, 2);
        QVERIFY(controller->viewKey() != first);
        QVERIFY(!controller->hasError());
        m_source->answers.push_back(readyWith(freshLink()));
        controller->receivedHttpError(controller->currentUrl(), 403);
        QCOMPARE(m_source->fetches, 3);
        QVERIFY(!controller->hasError());
        controller->receivedHttpError(controller->currentUrl(), 403);
        QCOMPARE(m_source->fetches, 3);
        const QString text = QStringLiteral("This review link could not be opened (HTTP 403). Try again in a moment.");
        QCOMPARE(controller->errorText(), text);
        QVERIFY(!controller->loading());

        m_source->answers.push_back(readyWith(freshLink()));
        // The retry fetches once more, the fourth time, but does not give the two refreshes back:
        // the next HTTP error shows at once.
        controller->retry();
        QVERIFY(!controller->hasError());
        controller->receivedHttpError(controller->currentUrl(), 500);
        QCOMPARE(controller->errorText(),
            QStringLiteral("This review link could not be opened (HTTP 500). Try again in a moment."));
        QCOMPARE(m_source->fetches, 4);
    }

    void navigationPolicy_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<bool>("comingSoon");
        QTest::addColumn<bool>("external");
        // The replay and highlights pages are matched by file name, whatever the case, host or
        // query, and this comes before the same-host rule.
        QTest::addRow("replay in capitals") << "https://lessons.example/x/REPLAY.HTML" << false << true << false;
        QTest::addRow("highlights, other host") << "https://cdn.other/highlights.html?t=1" << false << true << false;
        QTest::addRow("same host") << "https://lessons.example/part2.html" << true << false << false;
        // Only the host is compared, so plain http on the lesson's own host passes.
        QTest::addRow("same host, http") << "http://lessons.example/x" << true << false << false;
        QTest::addRow("about") << "about:blank" << true << false << false;
        QTest::addRow("data") << "data:text/html,hi" << true << false << false;
        QTest::addRow("blob") << "blob:https://lessons.example/1" << true << false << false;
        QTest::addRow("other host") << "https://example.org/read" << false << false << true;
        // Mail and file links are neither loaded nor passed on; they are dropped without a word.
        QTest::addRow("mail link") << "mailto:coach@example.org" << false << false << false;
        QTest::addRow("file") << "file:///etc/passwd" << false << false << false;
        QTest::addRow("no url") << "" << false << false << false;
    }
    // At most one of the three flags is set in a row, and each row checks all three outcomes. A
    // link that is refused, handed on or dropped must not count as a load error.
    void navigationPolicy()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QFETCH(bool, comingSoon);
        QFETCH(bool, external);
        // Opens a page on lessons.example, which makes that the "same host" of the rows.
        auto controller = opened();
        QCOMPARE(controller->allowNavigation(url), allowed);
        QCOMPARE(controller->comingSoonOpen(), comingSoon);
        QCOMPARE(m_opened, external ? QStringList { url } : QStringList {});
        QVERIFY(!controller->hasError());
    }

    // The viewer's own cancellations and aborted loads show nothing; any
    // other main-frame failure does.
    void selfCancelledLoadsShowNoError()
    {
        auto controller = opened();
        const QString replay = QStringLiteral("https://lessons.example/Replay.html");
        // Refusing the link makes the web view report the load as aborted, and that report, like
        // the 404 for the same address, must not cover the page that is still open.
        QVERIFY(!controller->allowNavigation(replay));
        controller->receivedError(replay, QStringLiteral("net::ERR_ABORTED"), QStringLiteral("InternalErrorDomain"));
        controller->receivedHttpError(replay, 404);
        // This cancellation can be told only by its description, the next one only by its type.
        controller->receivedError(controller->currentUrl(), QStringLiteral("Operation canceled"), QString());
        controller->receivedError(controller->currentUrl(), QString(), QStringLiteral("CancelledError"));
        QVERIFY(!controller->hasError());
        controller->closeComingSoon();
        QVERIFY(!controller->comingSoonOpen());
        // A real failure of the open page shows the general text; the network code does not reach
        // the user.
        controller->receivedError(
            controller->currentUrl(), QStringLiteral("net::ERR_CONNECTION_REFUSED"), "ConnectionErrorDomain");
        QCOMPARE(controller->errorText(), QStringLiteral("The review failed to load."));
    }

    void backGoesToTheMatchAnalysis()
    {
        auto controller = opened();
        controller->goBack();
        QCOMPARE(m_router->location(), QStringLiteral("/postgame-game-analysis/") + kMatch);
    }

    void runtimePanel_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("missing");
        QTest::addColumn<QString>("breadcrumb");
        QTest::addRow("no engine") << 0 << true << "lesson viewer: WebView2 runtime not found";
        QTest::addRow("version check throws")
            << 1 << false << "lesson viewer: WebView2 environment failed (registry unreadable)";
        QTest::addRow("environment fails")
            << 2 << false << "lesson viewer: WebView2 environment failed (folder locked)";
    }
    // Each fault hits another step of the start-up: no version found, the version check failing,
    // and the environment failing after a good version. Only the first counts as a missing engine;
    // the other two carry their reason in the breadcrumb.
    void runtimePanel()
    {
        QFETCH(int, fault);
        QFETCH(bool, missing);
        QFETCH(QString, breadcrumb);
        if (fault == 0)
            m_runtime->version.reset();
        if (fault == 1)
            m_runtime->versionError = QStringLiteral("registry unreadable");
        m_web.fail = fault == 2;
        // The given link is good for an hour, so no answer is queued and the retry below has to
        // open this same link.
        auto controller = make(freshLink());
        QVERIFY(controller->runtimeFailed());
        QCOMPARE(controller->runtimeMissing(), missing);
        QVERIFY(!controller->loading());
        QVERIFY(!controller->webViewShown());
        // On a mismatch the breadcrumbs recorded so far are printed.
        QVERIFY2(m_breadcrumbs.contains(breadcrumb), qPrintable(m_breadcrumbs.join('\n')));

        // Fixed, "Try again" opens the link it was given.
        m_runtime->version = QStringLiteral("102");
        m_runtime->versionError.reset();
        m_web.fail = false;
        controller->retryWebView();
        QCoreApplication::processEvents();
        QVERIFY(!controller->runtimeFailed());
        QVERIFY(controller->webViewShown());
        QCOMPARE(controller->currentUrl(), controller->viewerUrl());
    }

    // A missing engine: a failed install keeps the offer with its error; a
    // good one opens a fresh link. Only one install runs at a time.
    void installFromTheRuntimePanel()
    {
        // No version means no engine, which is the state that offers the install.
        m_runtime->version.reset();
        auto controller = make(freshLink());
        QVERIFY(controller->runtimeMissing());
        m_runtime->installResult = WebRuntimeInstallResult::failure(QStringLiteral("installer exit 1"));
        controller->installWebViewRuntime();
        QCoreApplication::processEvents();
        QVERIFY(controller->runtimeFailed());
        QVERIFY(!controller->installing());
        // The screen shows a general text, while the installer's own reason goes to the breadcrumb
        // checked below.
        QCOMPARE(controller->installError(),
            QStringLiteral("That did not complete. If a Windows permission prompt appeared, accept it and try again."));
        QVERIFY(m_breadcrumbs.contains("lesson viewer: WebView2 install failed (installer exit 1)"));

        m_runtime->installResult = WebRuntimeInstallResult::success();
        // The fake reports this version once the install has succeeded, so the check that follows
        // finds an engine.
        m_runtime->versionAfterInstall = QStringLiteral("102");
        m_runtime->holdInstall = true;
        // The fetch count of 1 below shows that a good install asks for a new link, although the
        // one given at the start still had an hour left.
        m_source->answers.push_back(readyWith(freshLink()));
        controller->installWebViewRuntime();
        // Pressed again while the install is held, this must do nothing: the failed run and the
        // held one make 2 calls, not 3.
        controller->installWebViewRuntime();
        QVERIFY(controller->installing());
        QCOMPARE(m_runtime->installCalls(), 2);
        m_runtime->releaseInstall();
        QCoreApplication::processEvents();
        QVERIFY(!controller->runtimeFailed());
        QVERIFY(!controller->installing());
        QCOMPARE(m_source->fetches, 1);
        QVERIFY(controller->webViewShown());
    }

    // Closed while the fresh link is on its way: the late answer changes
    // nothing and no timer is left.
    void disposedScreenIgnoresLateAnswers()
    {
        // Stays set for the whole test, so the second controller's fetch is held as well.
        m_source->hold = true;
        m_source->answers.push_back(readyWith(freshLink()));
        auto controller = make(QString());
        QCOMPARE(m_source->fetches, 1);
        // Disposed while its fetch waits at the gate; the answer released next must not set a link
        // or start a timer.
        controller->dispose();
        m_source->release();
        QCoreApplication::processEvents();
        QVERIFY(controller->currentUrl().isEmpty());
        QCOMPARE(m_clock->activeTimerCount(), 0);
        // And a destroyed one is not touched at all.
        m_source->answers.push_back(readyWith(freshLink()));
        // The new controller is made and started before the assignment destroys the disposed one.
        controller = make(QString());
        QCOMPARE(m_source->fetches, 2);
        // Destroyed with its fetch still waiting. No check follows the release: the test passes if
        // the resumed fetch does not reach into the destroyed controller and crash.
        controller.reset();
        m_source->release();
        QCoreApplication::processEvents();
    }
};

// Needs an event loop but no display, since the web view is never built.
QTEST_GUILESS_MAIN(TestLessonViewerController)
#include "tst_lesson_viewer_controller.moc"
