// The lesson viewer's cost on Qt WebEngine: time from opening a lesson to
// its page loaded, against a bare WebEngineView loading the same signed
// page (the ratio is what the viewer adds), and the resident memory of the
// application and its engine processes before, during and after a lesson.
// Pages come from the fake backend on loopback. Run under a display:
//   LIBGL_ALWAYS_SOFTWARE=1 QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu" \
//     xvfb-run -a build/bench/lesson_viewer/bench_lesson_viewer [rounds]

#include "core/config/app_config.h"
#include "core/network/http_transport.h"
#include "core/services/web_runtime/web_engine_runtime.h"
#include "presentation/providers/lessons_provider.h"
#include "presentation/qml_engine.h"
#include "presentation/screens/lesson_viewer/lesson_viewer_controller.h"
#include "presentation/screens/lesson_viewer/web_engine_lesson_environment.h"
#include "support/fake_backend/fake_backend.h"
#include "support/fake_backend/lessons_role.h"
#include "support/fake_backend/sign_in_roles.h"
#include "support/temp_dir.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>

// Two costs are taken in one process: opening time and resident memory. main serves signed pages
// from the fake backend, hands the viewer its collaborators, then in each round loads the same
// page first in a plain WebEngineView and then in the lesson screen, in the same window.
// Everything runs on the main thread, so waitUntil and settle have to pump Qt's event loop for a
// load to move forward. Memory is read through /proc at three points: before a web view exists,
// with a lesson open in the last round, and after a pause at the end.
Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

const QString kToken = QStringLiteral("bench-lesson-token");
const QString kSteamId = QStringLiteral("76561198000000042");

// Resident size from the VmRSS line of the process's status file. "VmRSS:" is six characters, so
// "VmRSS:   2048 kB" is cut to "2048 kB" and gives 2048. A process that has ended, or has no such
// line, gives 0 and so adds nothing to a sum.
qint64 rssKiBOf(const QString &pid)
{
    QFile status(QStringLiteral("/proc/") + pid + QStringLiteral("/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// This process and its direct children (the engine's helper processes).
struct Rss
{
    qint64 self = 0;
    qint64 children = 0;
};

// Finds the children by going through the numeric folders of /proc and comparing each parent pid
// with our own. Processes may end during the walk; one whose stat file no longer opens is skipped.
Rss residentNow()
{
    Rss rss;
    const QString self = QString::number(::getpid());
    rss.self = rssKiBOf(self);
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        entry.toInt(&numeric);
        if (!numeric)
            continue;
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // "pid (name) state ppid ...": the name may hold spaces.
        const QList<QByteArray> rest = text.mid(text.lastIndexOf(')') + 2).split(' ');
        // After the cut behind the last ')', field 0 is the state and field 1 the parent pid: "812
        // (a b) S 800 ..." leaves "S 800 ...", so 812 counts when we are 800.
        if (rest.size() > 1 && rest.at(1) == self.toLatin1())
            rss.children += rssKiBOf(entry);
    }
    return rss;
}

// Pumps events until `done` holds, or gives false after `ms`. The condition is tested before the
// deadline, so one that already holds succeeds at once. The 2 ms limit on each pass keeps the test
// frequent, as the delay in noticing is part of the measured time.
bool waitUntil(const std::function<bool()> &done, int ms = 30000)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return true;
}

// Unlike waitUntil this runs for the whole time given, so that work still queued can finish before
// memory is read or the next round starts.
void settle(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Sorts its own copy, so the caller's list keeps its order. An even count gives the upper of the
// two middle values: for four values, the third. An empty list gives 0.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

void printRss(const char *when, const Rss &rss)
{
    std::printf("rss %-7s app %7.1f MiB  engine processes %7.1f MiB  total %7.1f MiB\n", when, rss.self / 1024.0,
        rss.children / 1024.0, (rss.self + rss.children) / 1024.0);
}

} // namespace

int main(int argc, char **argv)
{
    // Qt WebEngine has to be initialized before the application object is constructed.
    WebEngineLessonEnvironment::initializeBeforeApplication();
    QGuiApplication app(argc, argv);
    // A count that is not a number parses as 0 and is raised to 1, as is a negative one.
    const int rounds = argc > 1 ? std::max(1, QString::fromLatin1(argv[1]).toInt()) : 5;

    TempDir home;
    auto tokens = std::make_shared<SignInHostState>();
    tokens->issuedTokens.insert(kToken);
    FakeBackend backend(FakeBackend::defaultFixturesDir());
    backend.addRole(std::make_unique<LessonsRole>(tokens));
    if (backend.listen() == 0) {
        std::fprintf(stderr, "fake backend did not listen\n");
        return 1;
    }
    // Set only once the backend listens, because the value holds its address, and before the
    // provider is created.
    AppConfig::setEnvironmentValues(
        { { "LESSONS_BASE_URL", backend.baseUrl().toString() + QStringLiteral("/stats-api-dev") } });
    LessonsProvider lessons;
    lessons.updateAuth(kToken, kSteamId);
    const QString folder = home.path() + QStringLiteral("/data");
    WebEngineLessonEnvironment web([folder]() -> QCoro::Task<QString> { co_return folder; }, [](const QString &) {});
    const std::unique_ptr<WebRuntime> runtime = makeWebEngineRuntime(threadNetworkManager());
    // The collaborators hold plain pointers to locals of main, so these have to outlive every
    // lesson screen. They are installed before the first screen is created.
    LessonViewerController::Collaborators viewer;
    viewer.runtime = runtime.get();
    viewer.provider = &lessons;
    viewer.web = &web;
    viewer.openExternal = [](const QUrl &) {};
    viewer.breadcrumb = [](const QString &) {};
    LessonViewerController::installCollaborators(std::move(viewer));

    QQmlApplicationEngine engine;
    configureQmlEngine(engine);
    QQuickWindow window;
    window.resize(1440, 900);
    window.show();
    settle(500);
    // The window is already shown here, but no web view has been created, so the later readings
    // include what the engine adds.
    const Rss before = residentNow();

    QQmlComponent bare(&engine);
    bare.setData("import QtQuick\nimport QtWebEngine\nWebEngineView { width: 1440; height: 900 }", QUrl());
    QQmlComponent screen(&engine,
        QUrl(QStringLiteral("qrc:/qt/qml/Quorvalis/Ui/presentation/screens/lesson_viewer/LessonViewerScreen.qml")));
    if (!bare.isReady() || !screen.isReady()) {
        std::fprintf(stderr, "%s%s\n", qPrintable(bare.errorString()), qPrintable(screen.errorString()));
        return 1;
    }

    QList<double> bareMs;
    QList<double> viewerMs;
    Rss during;
    // Round 0 warms the engine up (its first profile and processes) and is
    // not counted.
    for (int round = 0; round <= rounds; ++round) {
        const QUrl page = LessonsRole::signedPageUrl(backend.baseUrl(), LessonsRole::kReadyMatch);

        QElapsedTimer clock;
        clock.start();
        // Creation is split in two so that the address and the parent are in place before the
        // component completes. The clock already runs, so building the view counts as part of
        // opening, as it does for the lesson screen.
        QObject *view = bare.beginCreate(engine.rootContext());
        view->setProperty("url", page);
        qobject_cast<QQuickItem *>(view)->setParentItem(window.contentItem());
        bare.completeCreate();
        // Both conditions are needed: a view that has not begun to load may also report that it is
        // not loading, but its progress is not yet 100.
        const bool bareLoaded = waitUntil(
            [view] { return view->property("loadProgress").toInt() == 100 && !view->property("loading").toBool(); });
        const double bareTook = clock.nsecsElapsed() / 1e6;
        // Removed before the lesson opens, so that the two pages are not alive together, and after
        // the time was read, so that the teardown is not counted.
        delete view;

        clock.restart();
        QObject *lesson = screen.createWithInitialProperties({ { QStringLiteral("matchId"), LessonsRole::kReadyMatch },
                                                                 { QStringLiteral("viewerUrl"), page.toString() } },
            engine.rootContext());
        auto *item = qobject_cast<QQuickItem *>(lesson);
        item->setParentItem(window.contentItem());
        // Gives the screen the window's 1440 by 900, the size the bare view has, so that both lay
        // out the same area.
        item->setSize(window.size());
        QObject *controller = lesson->property("controller").value<QObject *>();
        const bool viewerLoaded = waitUntil([controller] { return !controller->property("loading").toBool(); });
        const double viewerTook = clock.nsecsElapsed() / 1e6;
        // The end of loading alone does not tell success from failure, so the error flag is
        // checked too. One failed round ends the run, as a median with failed loads in it would
        // mean nothing.
        if (!bareLoaded || !viewerLoaded || controller->property("hasError").toBool()) {
            std::fprintf(
                stderr, "round %d did not load: %s\n", round, qPrintable(controller->property("errorText").toString()));
            return 1;
        }
        // Read while the last lesson is still open. The extra second comes after viewerTook was
        // taken and does not lengthen it.
        if (round == rounds) {
            settle(1000);
            during = residentNow();
        }
        delete lesson;
        settle(200);
        if (round > 0) {
            bareMs << bareTook;
            viewerMs << viewerTook;
        }
    }
    settle(3000);
    const Rss after = residentNow();

    const double bareMedian = median(bareMs);
    const double viewerMedian = median(viewerMs);
    std::printf("open to loaded, median of %d: bare WebEngineView %.1f ms, lesson viewer %.1f ms, ratio %.2f\n", rounds,
        bareMedian, viewerMedian, bareMedian > 0 ? viewerMedian / bareMedian : 0.0);
    printRss("before", before);
    printRss("during", during);
    printRss("after", after);
    // Takes back the pointers to the runtime, provider and environment before those locals are
    // destroyed.
    LessonViewerController::installCollaborators({});
    AppConfig::clearEnvironment();
    return 0;
}
