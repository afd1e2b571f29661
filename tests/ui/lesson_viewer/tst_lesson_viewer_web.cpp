// The lesson viewer in the real window on Qt WebEngine, against the fake
// backend's signed lesson pages: a page that completes (at the real size
// under the title bar, whatever the interface zoom), replay links, links
// to another host and mail links, a page refused twice and then for good,
// a page refused once, a page that never finishes, and Back. The page logs
// its own signed address to the console, which must not reach the log.

#include "core/config/app_config.h"
#include "core/navigation/navigation_history.h"
#include "core/navigation/router.h"
#include "core/network/http_transport.h"
#include "core/services/telemetry/secret_redactor.h"
#include "core/services/ui_scale/ui_scale_controller.h"
#include "core/services/web_runtime/web_engine_runtime.h"
#include "core/services/window_focus/app_lifecycle.h"
#include "core/utils/clock.h"
#include "core/utils/logging.h"
#include "core/utils/responsive.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/lessons_provider.h"
#include "presentation/qml_engine.h"
#include "presentation/screens/lesson_viewer/lesson_viewer_controller.h"
#include "presentation/screens/lesson_viewer/web_engine_lesson_environment.h"
#include "root/my_app.h"
#include "support/fake_backend/fake_backend.h"
#include "support/fake_backend/lessons_role.h"
#include "support/fake_backend/sign_in_roles.h"
#include "support/temp_dir.h"
#include "ui/controls/sheet_probe.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMutex>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUrlQuery>
#include <QtQml/qqmlextensionplugin.h>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <optional>

// Drives one real window through the lesson viewer and judges it from two sides: the viewer's own
// state, read from its controller's properties, and the requests that reached the fake backend.
// initTestCase builds the backend, providers, web environment and window once, and the slots share
// them, so request lists, breadcrumbs and the zoom carry over from one slot to the next. Qt Test
// runs the slots in the order they are declared, which the log check relies on by standing last.
// Tests go through open() to get a new viewer screen and through waitUntilLoaded() before they
// touch the page.
Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;
using namespace quorvalis::test;
using namespace std::chrono_literals;
using sheet_probe::findItem;

namespace {

constexpr auto kRootWindow = "qrc:/qt/qml/Quorvalis/Ui/presentation/screens/shell/RootWindow.qml";
// The same token is registered as issued at the backend, handed to the lessons provider and put in
// the session. The three must agree for signed-in requests to be accepted.
const QString kToken = QStringLiteral("lesson-web-session-token");
const QString kSteamId = QStringLiteral("76561198000000042");
// Short, so the page that never finishes stalls within the test.
constexpr auto kLoadLimit = 6s;

// Guards g_lines, because Qt can deliver log messages from any thread. Both live at file scope
// since the log sink captures nothing and stays registered after the test object is gone.
QMutex g_linesMutex;
QStringList g_lines;

} // namespace

class TestLessonViewerWeb : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDir> m_home;
    std::unique_ptr<FakeBackend> m_backend;
    // Owned by m_backend once the role has been added to it. Kept only to read the recorded
    // requests, so it is valid as long as the backend is.
    LessonsRole *m_role = nullptr;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    std::unique_ptr<AppLifecycle> m_lifecycle;
    std::unique_ptr<AuthProvider> m_auth;
    std::unique_ptr<AppProviders> m_providers;
    std::unique_ptr<LessonsProvider> m_lessons;
    std::unique_ptr<UiScaleController> m_uiScale;
    std::unique_ptr<ResponsiveUtil> m_responsive;
    std::unique_ptr<NavigationHistory> m_history;
    std::unique_ptr<MyApp> m_app;
    std::unique_ptr<WebEngineLessonEnvironment> m_web;
    std::unique_ptr<WebRuntime> m_runtime;
    QQuickWindow *m_window = nullptr;
    QStringList m_opened;
    QStringList m_breadcrumbs;

    Router *router() const { return m_app->router(); }
    QQuickItem *item(const QString &name) const { return findItem(m_window->contentItem(), name); }
    QObject *controller() const
    {
        // The screen is in the tree only while its route is shown, so this is null elsewhere.
        // open() waits for it to become non-null.
        QQuickItem *screen = item(QStringLiteral("lessonViewerScreen"));
        return screen ? screen->property("controller").value<QObject *>() : nullptr;
    }
    QUrl signedPage(const QString &match) const { return LessonsRole::signedPageUrl(m_backend->baseUrl(), match); }
    // Counts how often the viewer asked for a fresh link to this match, over the whole run. Loads
    // of the page itself do not count here: the first test expects 0 after a completed load.
    int availabilityRequests(const QString &match) const
    {
        int n = 0;
        for (const auto &r : m_role->requests())
            n += r.rawPath.contains(match.toUtf8()) ? 1 : 0;
        return n;
    }
    int pageLoads(const QString &match) const
    {
        // The pattern is anchored, so only the page document counts and not what it fetches, such
        // as metrics.png. Refused loads count too: a page refused three times gives 3.
        return m_role->pageRequests(match).filter(QRegularExpression(QStringLiteral("^visual\\.html\\?"))).size();
    }

    void open(const QString &match, const QString &viewerUrl)
    {
        // Leaves the viewer first and waits until the old screen is gone. Several tests open the
        // same match, so without this the route would not change and controller() could return the
        // previous test's controller.
        router()->go(QStringLiteral("/performance-profile"));
        QTRY_VERIFY(!item(QStringLiteral("lessonViewerScreen")));
        router()->go(QStringLiteral("/lesson/") + match, { { QStringLiteral("viewerUrl"), viewerUrl } });
        QTRY_COMPARE(router()->path(), QStringLiteral("/lesson/") + match);
        QTRY_VERIFY(controller());
    }

    // Runs a script in the page, as a click by the player would.
    void inPage(const QString &script)
    {
        // The script runs asynchronously in the page's process, so this returns before it has any
        // effect. Callers wait for the result afterwards.
        QQuickItem *view = item(QStringLiteral("lesson.webView"));
        QVERIFY(view);
        QVERIFY(QMetaObject::invokeMethod(view, "runJavaScript", Q_ARG(QString, script)));
    }

    void waitUntilLoaded(const QString &match)
    {
        // The error is looked at only after loading has ended, since before that its absence says
        // nothing. The limit is far above Qt Test's default of five seconds because the engine is
        // slow to start.
        QTRY_VERIFY_WITH_TIMEOUT(!controller()->property("loading").toBool(), 30000);
        QVERIFY2(
            !controller()->property("hasError").toBool(), qPrintable(controller()->property("errorText").toString()));
        // The page reports its size from its load event.
        QTRY_VERIFY_WITH_TIMEOUT(!m_role->pageRequests(match).filter(QStringLiteral("metrics.png")).isEmpty(), 30000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Logging is set up before anything else is built, so that the lines of the start-up below
        // are also collected for noSignatureInTheLog().
        logging::install();
        SecretRedactor::installAsLogFilter();
        logging::addSink([](QtMsgType, const QString &line) {
            QMutexLocker lock(&g_linesMutex);
            g_lines << line;
        });
        m_home = std::make_unique<TempDir>();
        // The engine keeps state of its own under the data and cache homes;
        // state a run of an earlier build left there stalled the first page's
        // scripts, so each run starts from empty folders.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home->path() + QStringLiteral("/xdg-data")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_home->path() + QStringLiteral("/xdg-cache")));
        auto tokens = std::make_shared<SignInHostState>();
        tokens->issuedTokens.insert(kToken);
        m_backend = std::make_unique<FakeBackend>(FakeBackend::defaultFixturesDir());
        auto role = std::make_unique<LessonsRole>(tokens);
        // The plain pointer is taken before the role is moved into the backend, as the unique_ptr
        // is null afterwards.
        m_role = role.get();
        m_backend->addRole(std::move(role));
        QVERIFY(m_backend->listen() != 0);
        // Must follow listen(), because the base URL carries the port the backend is listening on.
        AppConfig::setEnvironmentValues(
            { { "LESSONS_BASE_URL", m_backend->baseUrl().toString() + QStringLiteral("/stats-api-dev") } });

        m_lessons = std::make_unique<LessonsProvider>();
        m_lessons->updateAuth(kToken, kSteamId);
        const QString folder = m_home->path() + QStringLiteral("/data");
        // The lambda is a coroutine, and its captured folder lives in the closure object, not in
        // the coroutine's frame. It is read without suspending first; an await placed before the
        // co_return would need the closure to outlive it.
        m_web = std::make_unique<WebEngineLessonEnvironment>([folder]() -> QCoro::Task<QString> { co_return folder; },
            [this](const QString &message) { m_breadcrumbs << message; });

        m_runtime = makeWebEngineRuntime(threadNetworkManager());
        m_engine = std::make_unique<QQmlApplicationEngine>();
        configureQmlEngine(*m_engine);
        m_lifecycle = std::make_unique<AppLifecycle>();
        m_auth = std::make_unique<AuthProvider>();
        m_providers = std::make_unique<AppProviders>(m_auth.get());
        m_uiScale = std::make_unique<UiScaleController>();
        m_responsive = std::make_unique<ResponsiveUtil>();
        m_history = std::make_unique<NavigationHistory>();
        MyApp::Collaborators c;
        c.providers = m_providers.get();
        c.lifecycle = m_lifecycle.get();
        c.clock = &Clock::system();
        c.store = { [](const QString &) { return true; }, [] { return true; } };
        m_app = std::make_unique<MyApp>(std::move(c));
        m_history->attach(m_app->router());

        // Installed through a static function before the window is loaded, so that a viewer screen
        // created from QML finds them. The struct holds plain pointers into this object's members,
        // which is why cleanupTestCase() replaces it with an empty one.
        LessonViewerController::Collaborators viewer;
        viewer.provider = m_lessons.get();
        viewer.router = m_app->router();
        viewer.runtime = m_runtime.get();
        viewer.web = m_web.get();
        // Records the link instead of starting a browser, so a test can count and inspect what
        // would have been opened.
        viewer.openExternal = [this](const QUrl &url) { m_opened << url.toString(); };
        viewer.breadcrumb = [this](const QString &message) { m_breadcrumbs << message; };
        viewer.loadTimeout = kLoadLimit;
        LessonViewerController::installCollaborators(std::move(viewer));

        m_engine->load(QUrl(QString::fromLatin1(kRootWindow)));
        QVERIFY(!m_engine->rootObjects().isEmpty());
        // Gives null when the root object is not a window, which the next check catches.
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
        QVERIFY(m_window);
        m_window->setProperty("router", QVariant::fromValue<QObject *>(m_app->router()));
        m_window->setProperty("uiScale", QVariant::fromValue<QObject *>(m_uiScale.get()));
        m_window->setProperty("history", QVariant::fromValue<QObject *>(m_history.get()));
        m_window->setProperty("responsive", QVariant::fromValue<QObject *>(m_responsive.get()));
        m_window->setProperty("contentActive", true);
        // The size report in completePageAtTheRealSize() is computed from these numbers, so a
        // change here must be made there as well.
        m_window->resize(1440, 900);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));

        AuthProvider::Session session;
        session.state = AuthProvider::AuthState::authenticated;
        session.steamId = kSteamId;
        session.token = kToken;
        m_auth->applySession(session);
    }

    void cleanupTestCase()
    {
        // Takes the viewer screen down while everything it uses is still alive.
        router()->go(QStringLiteral("/performance-profile"));
        QTRY_VERIFY(!item(QStringLiteral("lessonViewerScreen")));
        delete m_window;
        m_window = nullptr;
        // Reset by hand because members are destroyed in reverse order of declaration: the engine
        // is declared before the app, the runtime and the web environment, and would otherwise
        // outlive them.
        m_engine.reset();
        LessonViewerController::installCollaborators({});
        AppConfig::clearEnvironment();
    }

    // At the Largest interface size the rest of the window is zoomed 1.5
    // times; the page still gets the real width and the real height under
    // the title bar.
    void completePageAtTheRealSize()
    {
        m_uiScale->choose(1.5);
        open(LessonsRole::kReadyMatch, signedPage(LessonsRole::kReadyMatch).toString());
        // Checked straight after open(), without a wait, because the overlay goes away once the
        // load ends.
        QVERIFY(item(QStringLiteral("lesson.loadingOverlay"))->isVisible());
        waitUntilLoaded(LessonsRole::kReadyMatch);
        QTRY_VERIFY(!item(QStringLiteral("lesson.loadingOverlay"))->isVisible());
        QVERIFY(item(QStringLiteral("lesson.webView"))->isVisible());
        // The usable link was opened as given: no fresh one was asked for.
        QCOMPARE(availabilityRequests(LessonsRole::kReadyMatch), 0);

        QQuickItem *titleBar = item(QStringLiteral("titleBar"));
        QVERIFY(titleBar);
        // Mapped to the scene to get the height in window pixels with the zoom applied. A bar 40
        // high inside content zoomed 1.5 times covers 60, which leaves the page 900 - 60 = 840.
        // The expected width stays 1440, where a zoomed page would report 960.
        const qreal barHeight = titleBar->mapRectToScene(titleBar->boundingRect()).height();
        QVERIFY(barHeight > 0);
        const QString expected = QStringLiteral("metrics.png?w=1440&h=") + QString::number(qRound(900 - barHeight));
        // The page reports its size once its script has run; the engine is slow
        // to get there on a loaded machine with software rendering.
        const auto lastSizeReport = [this] {
            const QStringList reports
                = m_role->pageRequests(LessonsRole::kReadyMatch).filter(QStringLiteral("metrics.png"));
            return reports.isEmpty() ? QString() : reports.last();
        };
        QTRY_COMPARE_WITH_TIMEOUT(lastSizeReport(), expected, 30000);
        // The environment is announced once, when it is first made. The breadcrumbs are not
        // cleared between tests, so this count covers everything since start-up.
        QVERIFY(m_breadcrumbs.filter(QStringLiteral("lesson viewer: WebView2 env ready (")).size() == 1);

        const QString dir = qEnvironmentVariable("QUORVALIS_SCREENSHOT_DIR", QDir::currentPath() + "/screenshots");
        QDir().mkpath(dir);
        const QImage image = m_window->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(dir + QStringLiteral("/lesson_viewer_complete.png")));
        // Puts the zoom back, since the later tests share the same controller and window.
        m_uiScale->choose(1.0);
    }

    // Replay links open the coming-soon dialog; the page stays and the
    // cancelled load shows no error.
    void replayLinksShowComingSoon()
    {
        open(LessonsRole::kReadyMatch, signedPage(LessonsRole::kReadyMatch).toString());
        waitUntilLoaded(LessonsRole::kReadyMatch);
        // Earlier tests have already loaded this page, so the count is compared with a baseline
        // and not with a fixed number.
        const int loads = pageLoads(LessonsRole::kReadyMatch);
        for (const QString id : { QStringLiteral("replay"), QStringLiteral("highlights") }) {
            inPage(QStringLiteral("document.getElementById('%1').click()").arg(id));
            QTRY_VERIFY(controller()->property("comingSoonOpen").toBool());
            // An error that must not appear cannot be polled for. The pause gives a late failure
            // signal from the cancelled load time to arrive before the check.
            QTest::qWait(500);
            QVERIFY(!controller()->property("hasError").toBool());
            QVERIFY(item(QStringLiteral("lesson.webView"))->isVisible());
            // Closed before the next link is clicked; otherwise the flag left from the first link
            // would satisfy the wait for the second.
            QMetaObject::invokeMethod(controller(), "closeComingSoon");
        }
        QCOMPARE(pageLoads(LessonsRole::kReadyMatch), loads);
        QVERIFY(m_role->pageRequests(LessonsRole::kReadyMatch).filter(QStringLiteral("REPLAY")).isEmpty());
        QVERIFY(m_role->pageRequests(LessonsRole::kReadyMatch).filter(QStringLiteral("highlights")).isEmpty());
    }

    // Another host goes to the external browser; a mail link goes nowhere.
    void otherLinksLeaveThePage()
    {
        open(LessonsRole::kReadyMatch, signedPage(LessonsRole::kReadyMatch).toString());
        waitUntilLoaded(LessonsRole::kReadyMatch);
        m_opened.clear();
        inPage(QStringLiteral("document.getElementById('other').click()"));
        QTRY_COMPARE(m_opened.size(), 1);
        const QUrl other(m_opened.first());
        // The link has the backend's own port, so the host name alone is what makes it a link to
        // somewhere else.
        QCOMPARE(other.host(), QStringLiteral("localhost"));
        QCOMPARE(other.port(), m_backend->baseUrl().port());
        inPage(QStringLiteral("document.getElementById('mail').click()"));
        // Gives the mail link time to do something wrong. The count must stay at the 1 left by the
        // link before it.
        QTest::qWait(800);
        QCOMPARE(m_opened.size(), 1);
        QVERIFY(!controller()->property("hasError").toBool());
        QVERIFY(item(QStringLiteral("lesson.webView"))->isVisible());
    }

    // Refused twice, each time with a fresh link; the third refusal shows.
    void refusedPageRefreshesTwiceThenShowsTheError()
    {
        open(LessonsRole::kForbiddenMatch, signedPage(LessonsRole::kForbiddenMatch).toString());
        QTRY_VERIFY_WITH_TIMEOUT(controller()->property("hasError").toBool(), 30000);
        QCOMPARE(controller()->property("errorText").toString(),
            QStringLiteral("This review link could not be opened (HTTP 403). Try again in a moment."));
        // The link passed in is refused, then the first fresh one, then the second: 2 requests for
        // a link and 3 page loads.
        QCOMPARE(availabilityRequests(LessonsRole::kForbiddenMatch), 2);
        QCOMPARE(pageLoads(LessonsRole::kForbiddenMatch), 3);
        QVERIFY(item(QStringLiteral("lesson.errorPanel"))->isVisible());
        QVERIFY(item(QStringLiteral("lesson.expiredHint"))->isVisible());
        // Lookup also finds hidden items, as the loading overlay in the first test shows, so a
        // null result means the web view was removed and not merely hidden.
        QVERIFY(!item(QStringLiteral("lesson.webView")));
    }

    void refusedOnceLoadsTheFreshLink()
    {
        open(LessonsRole::kForbiddenOnceMatch, signedPage(LessonsRole::kForbiddenOnceMatch).toString());
        waitUntilLoaded(LessonsRole::kForbiddenOnceMatch);
        // The link passed in is refused and the single fresh one loads: 1 request, 2 page loads.
        QCOMPARE(availabilityRequests(LessonsRole::kForbiddenOnceMatch), 1);
        QCOMPARE(pageLoads(LessonsRole::kForbiddenOnceMatch), 2);
    }

    void pageThatNeverFinishesStalls()
    {
        // With an empty address the viewer has no link to start from and must ask the backend for
        // one.
        open(LessonsRole::kHangingMatch, QString());
        // The load limit of 6 s is longer than the default wait of 5 s, so a plain QTRY_VERIFY
        // would give up before the stall is reported.
        QTRY_VERIFY_WITH_TIMEOUT(controller()->property("hasError").toBool(), 30000);
        const QString text = controller()->property("errorText").toString();
        QVERIFY2(text.startsWith(QStringLiteral("The review stopped loading")), qPrintable(text));
        QVERIFY(text.endsWith(QStringLiteral(". Check your connection and try again.")));
        // The request for this image shows that the page document arrived and ran into the part
        // that holds the load open, so the error is a stall and not a failed first request.
        QVERIFY(!m_role->pageRequests(LessonsRole::kHangingMatch).filter(QStringLiteral("never.png")).isEmpty());
    }

    void backGoesToTheMatchAnalysis()
    {
        open(LessonsRole::kReadyMatch, signedPage(LessonsRole::kReadyMatch).toString());
        QQuickItem *back = item(QStringLiteral("lesson.back"));
        QVERIFY(back);
        // Raises the button's signal directly, without a mouse event. The page is not waited for,
        // so Back has to work while it is still loading.
        QMetaObject::invokeMethod(back, "tapped");
        QTRY_COMPARE(router()->location(), QStringLiteral("/postgame-game-analysis/") + LessonsRole::kReadyMatch);
        QTRY_VERIFY(!item(QStringLiteral("lessonViewerScreen")));
    }

#ifndef Q_OS_WIN
    // The data home unusable and no runtime folder, with the shared
    // temporary folder holding another account's open Quorvalis/WebView2:
    // the default environment makes no profile there (nor anywhere) and
    // the viewer is told it cannot start.
    void noProfileInAFolderOfAnotherAccount()
    {
        // A plain file takes the name the application's folder would have, so no folder can be
        // created below this data home or cache home.
        TempDir blocked;
        blocked.write("Quorvalis", "not a folder");
        TempDir sharedTemp;
        const QString planted = sharedTemp.plantForeignFolder("Quorvalis/WebView2");
        QVERIFY(!planted.isEmpty());
        const QList<QByteArray> names { "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "TMPDIR" };
        QList<std::optional<QByteArray>> saved;
        // An unset variable is kept apart from one set to an empty value, so that it is unset
        // again afterwards and not left behind as empty.
        for (const QByteArray &name : names)
            saved << (qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        qputenv("XDG_DATA_HOME", QFile::encodeName(blocked.path()));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(blocked.path()));
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(sharedTemp.path()));

        QStringList breadcrumbs;
        // The empty folder function leaves the environment to choose its default location, which
        // is what this test is about.
        WebEngineLessonEnvironment environment({}, [&breadcrumbs](const QString &m) { breadcrumbs << m; });
        bool done = false;
        QObject *profile = nullptr;
        QString failure;
        // Everything is passed as a parameter and nothing captured, because the closure is a
        // temporary that dies at the end of this statement while the coroutine may still be
        // suspended. Parameters are kept in the coroutine's frame, and the locals they refer to
        // live on in the test function.
        [](WebEngineLessonEnvironment &e, QObject *&out, QString &error, bool &finished) -> QCoro::Task<> {
            try {
                out = co_await e.sharedEnvironment();
            } catch (const std::exception &x) {
                error = QString::fromUtf8(x.what());
            }
            finished = true;
        }(environment, profile, failure, done);
        QTRY_VERIFY(done);
        for (qsizetype i = 0; i < names.size(); ++i) {
            // Restored before the comparisons below, since a failing QCOMPARE returns from the
            // function at once and would leave the changed variables to the next test.
            if (saved[i])
                qputenv(names[i], *saved[i]);
            else
                qunsetenv(names[i]);
        }
        QCOMPARE(profile, nullptr);
        QCOMPARE(failure, QStringLiteral("no user-data folder"));
        QVERIFY2(breadcrumbs.isEmpty(), qPrintable(breadcrumbs.join(u'\n')));
        // Hidden entries are listed too, so that a dot file written into the planted folder would
        // also fail the test.
        QVERIFY(QDir(planted).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    }
#endif

    // Last, over every line the run logged: the redactor masks the
    // signature wherever it appears, and the page's console never gets in.
    void noSignatureInTheLog()
    {
        QMutexLocker lock(&g_linesMutex);
        // Without this, an empty list would let the loop pass without having checked a line.
        QVERIFY(!g_lines.isEmpty());
        for (const QString &line : g_lines) {
            QVERIFY2(!line.contains(QStringLiteral("5e1f0a9c")), qPrintable(line));
            // The page's console lines are dropped, not logged.
            QVERIFY2(!line.contains(QStringLiteral("lesson page at")), qPrintable(line));
        }
    }
};

int main(int argc, char **argv)
{
    // Qt WebEngine has to be prepared before the application object exists. That is why main is
    // written out: QTEST_MAIN would create the application itself and leave no place for this
    // call.
    WebEngineLessonEnvironment::initializeBeforeApplication();
    QGuiApplication app(argc, argv);
    TestLessonViewerWeb test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lesson_viewer_web.moc"
