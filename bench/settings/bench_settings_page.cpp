// The settings page in the application as start-up composes it: the same
// start-up steps as main(), in this process so that its frames and its UI
// thread can be watched, signed in as the sample player over the sample
// backend (on a thread of its own, so serving costs the UI thread nothing)
// with the fake coach running. Twice: with a coach that answers at once,
// and with one whose every answer the page waits for comes 3 s late.
//
// Each round goes to the profile page, then to "/settings", and prints:
// - the time from the route change to the first frame that shows the page,
//   beside the same for the profile page, a shell page of the same kind
//   (ratio), and the profile tab for reference;
// - the longest time the UI thread stood still from the route change until
//   every section settled (none loading or saving, the hotkeys loaded, the
//   update sections not checking), beside one 16.7 ms frame (ratio), and
//   how long settling took.
// It asserts no speed.
//
//   bench_settings_page   (BENCH_ROUNDS=<n>, default 5)
//
// It needs an X display and a Secret Service it may write to: it runs
// itself again on a display of its own (tests/support/run_on_own_display.sh)
// under tests/integration/auth/run_with_keyring.sh, then once per coach.

#include "core/network/http_transport.h"
#include "core/services/telemetry/secret_redactor.h"
#include "core/theme/font_registry.h"
#include "core/utils/clock.h"
#include "core/utils/detached_task.h"
#include "core/utils/logging.h"
#include "integration/startup/saved_session.h"
#include "integration/startup/signed_in_seed.h"
#include "presentation/qml_engine.h"
#include "runner/deep_link_channel.h"
#include "runner/instance_handover.h"
#include "startup/app_error_log.h"
#include "startup/production_startup_steps.h"
#include "startup/startup_sequence.h"
#include "support/frame_bench.h"
#include "support/temp_dir.h"
#include "support/ui_thread_gap.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QMutex>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSemaphore>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

constexpr auto kOnDisplay = "BENCH_SETTINGS_ON_DISPLAY";
constexpr auto kKeyring = "BENCH_SETTINGS_KEYRING";
// "instant" or "delayed": which coach this run measures.
constexpr auto kCoach = "BENCH_SETTINGS_COACH";
constexpr int kDelayMs = 3000;
constexpr int kFirstFrameLimitMs = 5000;
constexpr int kSettleLimitMs = 20000;
constexpr double kFrameMs = 16.7;
const QString kSteamId = QStringLiteral("76561198000000042");
const QString kToken = QStringLiteral("bench-settings-session-token");
const QString kReadyLine = QStringLiteral("[Quorvalis] ✅ Backend ready for settings");

// The sample backend with the fake coach on offer, served from its own
// thread and ended there.
class BackendThread final : public QThread
{
public:
    explicit BackendThread(QString folder) : m_folder(std::move(folder))
    {
        start();
        m_ready.acquire();
    }
    ~BackendThread() override
    {
        quit();
        wait();
    }
    // Empty when it did not start.
    QUrl baseUrl() const { return m_baseUrl; }

protected:
    void run() override
    {
        std::unique_ptr<FakeBackend> backend = backendOfferingTheFakeCoach(m_folder);
        if (backend)
            m_baseUrl = backend->baseUrl();
        m_ready.release();
        if (backend)
            exec();
    }

private:
    QString m_folder;
    QUrl m_baseUrl;
    QSemaphore m_ready;
};

QJsonObject late(const QJsonObject &body)
{
    return { { "body", body }, { "delay_ms", kDelayMs } };
}

// The reads the page's sections make when they show, each answered as the
// fake would but 3 s late. Start-up's own calls ("/ready", "/set_player")
// stay prompt, or the coach would never count as started.
QJsonObject delayedCoach()
{
    const QJsonArray voices { QJsonObject { { "id", "af_heart" }, { "name", "Heart" }, { "description", "Warm" } },
        QJsonObject { { "id", "am_adam" }, { "name", "Adam" }, { "description", "Calm" } },
        QJsonObject { { "id", "bf_emma" }, { "name", "Emma" }, { "description", "Bright" } } };
    const QJsonObject routes {
        { "/voice_get", late({ { "voice", "af_heart" } }) },
        { "/voice_list", late({ { "voices", voices } }) },
        { "/tts_status", late({ { "enabled", true } }) },
        { "/volume_get", late({ { "volume", 70 } }) },
        { "/watcher_status", late({ { "dota_detected", false }, { "capabilities", QJsonArray { "webhook_token" } } }) },
        { "/patch_status",
            late({ { "patch_marker", QJsonValue::Null }, { "kill_switch_active", false }, { "binary_version", "1.8.3" },
                { "patch_version", QJsonValue::Null }, { "env", "production" }, { "last_check", QJsonValue::Null },
                { "patch_sha256", QJsonValue::Null }, { "installed_at", QJsonValue::Null } }) },
    };
    return { { "routes", routes } };
}

// Every object under the window: items, and what QML made inside them.
void collect(QObject *object, QSet<QObject *> &seen)
{
    if (!object || seen.contains(object))
        return;
    seen.insert(object);
    for (QObject *child : object->children())
        collect(child, seen);
    if (auto *item = qobject_cast<QQuickItem *>(object)) {
        for (QQuickItem *child : item->childItems())
            collect(child, seen);
    }
}

struct Pending
{
    int controllers = 0;
    QStringList waiting;
};

// The page's section controllers and those still loading, busy or not yet
// loaded.
Pending pendingSections(QQuickWindow *window)
{
    QSet<QObject *> objects;
    collect(window->contentItem(), objects);
    Pending pending;
    for (QObject *object : std::as_const(objects)) {
        const QString type = QString::fromLatin1(object->metaObject()->className());
        if (!type.startsWith(QLatin1String("quorvalis::")) || !type.contains(QLatin1String("Controller")))
            continue;
        ++pending.controllers;
        const QVariant loading = object->property("loading");
        const QVariant busy = object->property("busy");
        const QVariant loaded = object->property("loaded");
        // The update sections stay "busy" (disabled) for as long as there is
        // nothing to act on; what they wait for shows in their button's
        // label ("Checking…").
        const QVariant checkLabel = object->property("checkLabel");
        const bool working
            = checkLabel.isValid() ? checkLabel.toString().endsWith(QChar(0x2026)) : busy.isValid() && busy.toBool();
        if ((loading.isValid() && loading.toBool()) || working || (loaded.isValid() && !loaded.toBool()))
            pending.waiting << type.mid(11);
    }
    return pending;
}

// The shell's page of that name has its content.
bool pageShown(QQuickWindow *window, const QString &loader)
{
    QQuickItem *page = sheet_probe::findItem(window->contentItem(), loader);
    return page && page->property("item").value<QObject *>() != nullptr;
}

// The event loop's work, pages a route change let go included: outside
// exec() nothing else deletes them.
void processOnce()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void pump(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        processOnce();
}

bool pumpUntil(const std::function<bool()> &done, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs)
        processOnce();
    return done();
}

struct Round
{
    double profileTab = -1;
    double profilePage = -1;
    double settings = -1;
    double gap = 0;
    double settleMs = -1;
    bool profileShown = false;
    QStringList unsettled;
    QStringList lastToSettle;
};

QQuickWindow *appWindow()
{
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (auto *quick = qobject_cast<QQuickWindow *>(window); quick && quick->property("router").isValid())
            return quick;
    }
    return nullptr;
}

// The route change timed to the frame after it.
double firstFrame(QQuickWindow *window, QObject *router, const QString &location)
{
    FrameProbe probe(window, kFirstFrameLimitMs);
    const QVariantMap extra;
    return probe.timeToFrame(
        [&] { QMetaObject::invokeMethod(router, "go", Q_ARG(QString, location), Q_ARG(QVariantMap, extra)); });
}

Round measureRound(QQuickWindow *window, QObject *router)
{
    Round round;
    round.profileTab = firstFrame(window, router, QStringLiteral("/performance-profile"));
    pump(1500);
    round.profilePage = firstFrame(window, router, QStringLiteral("/profile"));
    round.profileShown = pumpUntil([&] { return pageShown(window, QStringLiteral("shellProfilePage")); }, 2000);
    pump(1500);
    UiThreadGapProbe gap;
    QElapsedTimer settling;
    gap.start();
    settling.start();
    round.settings = firstFrame(window, router, QStringLiteral("/settings"));
    const bool settled = pumpUntil(
        [&] {
            if (!pageShown(window, QStringLiteral("shellSettingsPage")))
                return false;
            const Pending pending = pendingSections(window);
            round.unsettled = pending.waiting;
            if (!pending.waiting.isEmpty())
                round.lastToSettle = pending.waiting;
            return pending.controllers > 0 && pending.waiting.isEmpty();
        },
        kSettleLimitMs);
    round.gap = gap.stop();
    round.settleMs = settled ? double(settling.elapsed()) : -1;
    pump(1000);
    return round;
}

double medianOf(const std::vector<Round> &rounds, double Round::*field)
{
    std::vector<double> values;
    for (const Round &round : rounds) {
        if (round.*field >= 0)
            values.push_back(round.*field);
    }
    return percentile(values, 0.5);
}

double worstOf(const std::vector<Round> &rounds, double Round::*field)
{
    std::vector<double> values;
    for (const Round &round : rounds)
        values.push_back(round.*field);
    return percentile(values, 1.0);
}

void printRounds(const QString &coach, const std::vector<Round> &rounds)
{
    const double tab = medianOf(rounds, &Round::profileTab);
    const double profile = medianOf(rounds, &Round::profilePage);
    const double settings = medianOf(rounds, &Round::settings);
    const double gap = medianOf(rounds, &Round::gap);
    int unsettled = 0;
    int profileMissing = 0;
    for (const Round &round : rounds) {
        unsettled += round.settleMs < 0;
        profileMissing += !round.profileShown;
    }
    std::printf("\ncoach answering %s, %zu rounds (medians)\n", qPrintable(coach), rounds.size());
    std::printf("  first frame: /settings %.1f ms, /profile %.1f ms, ratio x%.2f (profile tab %.1f ms)\n", settings,
        profile, profile > 0 ? settings / profile : 0.0, tab);
    if (profileMissing > 0)
        std::printf("  (the profile page showed no content in %d rounds)\n", profileMissing);
    std::printf("  longest UI-thread gap until the sections settle: %.1f ms (worst %.1f ms), x%.2f of a %.1f ms "
                "frame",
        gap, worstOf(rounds, &Round::gap), gap / kFrameMs, kFrameMs);
    if (unsettled < int(rounds.size())) {
        QStringList last;
        for (const Round &round : rounds) {
            for (const QString &type : round.lastToSettle) {
                if (!last.contains(type))
                    last << type;
            }
        }
        std::printf("; settled %.0f ms after the route change, %s\n", medianOf(rounds, &Round::settleMs),
            last.isEmpty() ? "none still loading after the first frame"
                           : qPrintable(QStringLiteral("last ") + last.join(QStringLiteral(", "))));
    } else {
        std::printf("\n");
    }
    if (unsettled > 0) {
        std::printf("  %d rounds did not settle within %d ms; still waiting:", unsettled, kSettleLimitMs);
        for (const Round &round : rounds) {
            if (round.settleMs < 0)
                std::printf(" [%s]", qPrintable(round.unsettled.join(u',')));
        }
        std::printf("\n");
    }
}

// One run of the application in this process over one coach; the exit code.
int measure(int argc, char *argv[], bool delayed)
{
    // As main() does, but the app's log stays off the bench's output; its
    // last lines are printed when a run goes wrong.
    logging::install();
    SecretRedactor::installAsLogFilter();
    logging::setStderrEnabled(false);
    // Lines come from the backend's thread too.
    QMutex tailLock;
    QStringList tail;
    std::atomic<bool> ready = false;
    struct Unhook
    {
        logging::SinkId sink;
        ~Unhook() { logging::removeSink(sink); }
    } const unhook { logging::addSink([&](QtMsgType, const QString &line) {
        if (line.contains(kReadyLine))
            ready = true;
        const QMutexLocker locked(&tailLock);
        tail << line;
        if (tail.size() > 60)
            tail.removeFirst();
    }) };
    const auto fail = [&](const char *what) {
        const QMutexLocker locked(&tailLock);
        std::fprintf(
            stderr, "bench_settings_page: %s; the app's last lines:\n%s\n", what, qPrintable(tail.join(u'\n')));
        return 2;
    };

    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Quorvalis"));
    QGuiApplication::setOrganizationName(QStringLiteral("Quorvalis"));
#ifdef QUORVALIS_VERSION
    QGuiApplication::setApplicationVersion(QStringLiteral(QUORVALIS_VERSION));
#endif
    TempDir dir;
    BackendThread backend(dir.path());
    if (backend.baseUrl().isEmpty())
        return fail("the sample backend did not start");
    // Ends the coach processes the fake reports, after the application.
    SignedInShell shell;
    const QByteArray base = backend.baseUrl().toString(QUrl::StripTrailingSlash).toUtf8();
    if (!seedSignedInAccount(backend.baseUrl(), kToken))
        return fail("the account was not seeded");
    KeyringSession session(kSteamId, kToken);
    if (!session.saved())
        return fail("the session was not saved in the keyring");
    if (!prepareSignedInShell(shell, dir.path(), backend.baseUrl(), kSteamId,
            "GOAL_SETTING_URL=" + base + "\nSTATIC_DATA_URL=" + base + "\nBENCHMARK_STORAGE_URL=" + base + "\n",
            delayed ? delayedCoach() : QJsonObject()))
        return fail("the support folder could not be seeded");
    qputenv("QUORVALIS_APP_SUPPORT_DIR", shell.support.toUtf8());
    qputenv("XDG_DATA_HOME", (shell.support + QStringLiteral("/xdg-data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (shell.support + QStringLiteral("/xdg-config")).toUtf8());
    for (const QString &key : shell.extra.keys())
        qputenv(key.toUtf8().constData(), shell.extra.value(key).toUtf8());

    FontRegistry::registerAppFonts();
    const QString folder = shell.support;
    Clock &clock = Clock::system();
    DeepLinkChannel deepLinks;
    InstanceHandover handover(InstanceHandover::serverNameFor(folder));
    QQmlApplicationEngine engine;
    configureQmlEngine(engine);
    AppErrorLog errorLog([folder] { return std::optional<QString>(folder); }, clock);
    ProductionStartupSteps steps(engine, folder, deepLinks, handover, clock);
    steps.setErrorLog(&errorLog);
    StartupSequence sequence(steps, errorLog, clock);
    runDetached(sequence.run(), QStringLiteral("start-up sequence"));

    if (!pumpUntil([&] { return ready.load(); }, kCoachReadyLimitMs))
        return fail("the coach did not get ready");
    QQuickWindow *window = appWindow();
    QObject *router = window ? window->property("router").value<QObject *>() : nullptr;
    if (!router)
        return fail("no application window with a router");
    window->resize(kWindow);
    // What start-up still does after the coach is ready (volume, hotkeys,
    // the first watcher poll), and the first visits' caches.
    pump(delayed ? 2 * kDelayMs + 2000 : 3000);
    measureRound(window, router);

    const int rounds
        = qEnvironmentVariableIntValue("BENCH_ROUNDS") > 0 ? qEnvironmentVariableIntValue("BENCH_ROUNDS") : 5;
    std::vector<Round> measured;
    for (int i = 0; i < rounds; ++i)
        measured.push_back(measureRound(window, router));
    printRounds(delayed ? QStringLiteral("%1 s late").arg(kDelayMs / 1000) : QStringLiteral("at once"), measured);

    // The window's own quit: the coach stopped, then the event loop ends.
    steps.quitOnSignal(QStringLiteral("SIGTERM"));
    QTimer::singleShot(20000, &app, [] { QCoreApplication::exit(0); });
    QGuiApplication::exec();
    return 0;
}

int runAgain(const char *program, std::initializer_list<const char *> wrappers)
{
    std::vector<char *> arguments;
    for (const char *wrapper : wrappers)
        arguments.push_back(const_cast<char *>(wrapper));
    arguments.push_back(const_cast<char *>(program));
    arguments.push_back(nullptr);
    execv(arguments.front(), arguments.data());
    std::perror("bench_settings_page: exec");
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QByteArray self = QFileInfo(QFile::decodeName(argv[0])).absoluteFilePath().toLocal8Bit();
    // A display of its own and a private keyring, once each; then one
    // process per coach, since the application is made once per process.
    if (!qEnvironmentVariableIsSet(kOnDisplay)) {
        qputenv(kOnDisplay, "1");
        return runAgain(self.constData(), { QUORVALIS_OWN_DISPLAY });
    }
    if (!qEnvironmentVariableIsSet(kKeyring)) {
        qputenv(kKeyring, "1");
        return runAgain(self.constData(), { QUORVALIS_RUN_WITH_KEYRING });
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsSet("QUORVALIS_TEST_KEYRING")) {
        std::fprintf(stderr, "bench_settings_page: needs Xvfb, dbus-run-session, gnome-keyring and secret-tool\n");
        return 2;
    }
    const QByteArray coach = qgetenv(kCoach);
    if (coach.isEmpty()) {
        std::printf("bench_settings_page: the application in-process on %s, %dx%d, signed in as the sample player\n",
            qgetenv("DISPLAY").constData(), kWindow.width(), kWindow.height());
        int failed = 0;
        for (const char *which : { "instant", "delayed" }) {
            const QByteArray command = QByteArray(kCoach) + '=' + which + " '" + self + '\'';
            failed += std::system(command.constData()) != 0;
        }
        return failed == 0 ? 0 : 1;
    }
    return measure(argc, argv, coach == "delayed");
}
