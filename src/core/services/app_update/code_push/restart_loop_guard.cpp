/*
 * Judges from launch times and a boot flag in a key-value box whether recent starts keep dying.
 * recordLaunch reads the flag the previous run left before raising it again, and a timer lowers it
 * once this run has lasted long enough after its first frame. isLoopDetected counts the stored
 * times inside a sliding window; handleBadPatch stores the time of detection and reports it, and
 * clearLoopWarning removes that time with both lists. Until initialize supplies a box, nothing is
 * recorded and the queries answer zero or false.
 */
#include "core/services/app_update/code_push/restart_loop_guard.h"

#include "core/services/storage/key_value_box.h"
#include "core/utils/clock.h"
#include "core/utils/detached_task.h"

#include <QLoggingCategory>
#include <QPointer>

namespace quorvalis {

namespace {
Q_LOGGING_CATEGORY(lcRestartLoop, "quorvalis.restartloop")

QString localIsoNow(const Clock &clock)
{
    return clock.now().toLocalTime().toString(Qt::ISODateWithMs);
}

// Starts a store write without awaiting it; the store applies writes in order.
void startWrite(QCoro::Task<> write)
{
    runDetached(std::move(write), QStringLiteral("restart-loop record write"));
}
} // namespace

RestartLoopGuard::RestartLoopGuard(Clock &clock, Collaborators collaborators, QObject *parent)
    : QObject(parent), m_clock(clock), m_collaborators(std::move(collaborators))
{ }

RestartLoopGuard::~RestartLoopGuard() = default;

QCoro::Task<> RestartLoopGuard::initialize(KeyValueBox *box)
{
    // Borrowed, not owned: the box must stay alive as long as the guard and its timers can use it.
    m_box = box;
    co_return;
}

void RestartLoopGuard::append(const char *key, qint64 now)
{
    Json list = m_box->get(QString::fromLatin1(key));
    // A value that is not an array is replaced by an empty list, so a damaged record loses its
    // history but still takes this launch.
    if (!list.is_array())
        list = Json::array();
    list.push_back(now);
    // New times go to the back, so trimming the front keeps the latest: an eleventh entry pushes
    // out the first.
    while (list.size() > static_cast<size_t>(kKeptEntries))
        list.erase(list.begin());
    startWrite(m_box->put(QString::fromLatin1(key), std::move(list)));
}

void RestartLoopGuard::recordLaunch()
{
    if (!m_box)
        return;
    // Must be read before the flag is raised below, or every launch would count as unclean. A
    // missing flag counts as a clean start.
    const bool bootInProgress = asBool(m_box->get(QString::fromLatin1(kBootInProgress))).value_or(false);
    const qint64 now = m_clock.nowMsSinceEpoch();
    append(kLaunchTimestamps, now);
    if (bootInProgress)
        append(kUncleanLaunchTimestamps, now);
    startWrite(m_box->put(QString::fromLatin1(kBootInProgress), true));
}

int RestartLoopGuard::countInWindow(const char *key) const
{
    if (!m_box)
        return 0;
    const Json list = m_box->get(QString::fromLatin1(key));
    if (!list.is_array())
        return 0;
    // With now at 100000 ms, from is 40000: an entry at 40000 counts, one at 39999 does not. Times
    // ahead of the clock count too.
    const qint64 from = m_clock.nowMsSinceEpoch() - kWindow.count();
    int count = 0;
    for (const Json &entry : list) {
        if (const std::optional<qint64> at = asInt(entry); at && *at >= from)
            ++count;
    }
    return count;
}

int RestartLoopGuard::launchesInWindow() const
{
    return countInWindow(kLaunchTimestamps);
}

int RestartLoopGuard::uncleanBootsInWindow() const
{
    return countInWindow(kUncleanLaunchTimestamps);
}

bool RestartLoopGuard::isLoopDetected() const
{
    // Both limits must be met. Launches at 0, 10 and 20 s, the first two dying early, give three
    // launches and two unclean ones: a loop. Three launches that each reached the mark give no
    // unclean ones and pass.
    return m_box && launchesInWindow() >= kLaunchThreshold && uncleanBootsInWindow() >= kUncleanThreshold;
}

QCoro::Task<> RestartLoopGuard::handleBadPatch()
{
    if (!m_box)
        co_return;
    // Turns null if the guard is destroyed during the patch lookup, so the check after it stops
    // the coroutine before members are read.
    QPointer<RestartLoopGuard> self(this);
    const QString detectedAt = localIsoNow(m_clock);
    // Started before the first await, so a failing lookup or report cannot keep the warning from
    // being recorded.
    startWrite(m_box->put(QString::fromLatin1(kLoopDetectedAt), toStdString(detectedAt)));

    std::optional<int> patch;
    try {
        if (m_collaborators.currentPatchNumber)
            patch = co_await m_collaborators.currentPatchNumber();
    } catch (...) {
        // A failed lookup is reported like a run without a patch: a null patch_number and the tag
        // "baseline".
        patch.reset();
    }
    if (!self)
        co_return;

    qCInfo(lcRestartLoop).noquote() << QStringLiteral(
        "[RestartLoopGuard] Loop detected — patch=%1. Running bundled code until "
        "app stabilises.")
                                           .arg(patch ? QString::number(*patch) : QStringLiteral("null"));

    Json context = {
        { "patch_number", patch ? Json(*patch) : Json() },
        { "detected_at", toStdString(detectedAt) },
        { "threshold", kLaunchThreshold },
        { "window_seconds", kWindow.count() / 1000 },
        { "launches_in_window", launchesInWindow() },
        { "unclean_boots_in_window", uncleanBootsInWindow() },
    };
    // Arguments are formed before the await: GCC 12 mishandles class
    // temporaries inside a co_await expression.
    const QString message = QStringLiteral("Restart loop detected — potentially bad code-push patch");
    const QString patchTag = patch ? QString::number(*patch) : QStringLiteral("baseline");
    try {
        if (m_collaborators.reportWarning) {
            QCoro::Task<> report = m_collaborators.reportWarning(message, patchTag, std::move(context));
            co_await report;
        }
    } catch (const std::exception &error) {
        qCWarning(lcRestartLoop).noquote() << "[RestartLoopGuard] Sentry report failed: " << error.what();
    }
}

bool RestartLoopGuard::hasPendingLoopWarning() const
{
    if (!m_box)
        return false;
    const std::optional<QString> stored = asString(m_box->get(QString::fromLatin1(kLoopDetectedAt)));
    if (!stored)
        return false;
    QDateTime at = QDateTime::fromString(*stored, Qt::ISODateWithMs);
    if (!at.isValid())
        at = QDateTime::fromString(*stored, Qt::ISODate);
    if (!at.isValid())
        return false;
    // A warning 59 s old is still pending, one 60 s old is not. A clock set back gives a negative
    // age, which also counts as pending.
    const qint64 elapsedSeconds = at.secsTo(m_clock.now());
    return elapsedSeconds < kWarningFreshness.count();
}

QCoro::Task<> RestartLoopGuard::clearLoopWarning()
{
    if (!m_box)
        co_return;
    co_await m_box->remove(QString::fromLatin1(kLoopDetectedAt));
    // The lists go too, or entries still in the window could signal the same loop again. The boot
    // flag stays, as it belongs to the current run.
    co_await m_box->remove(QString::fromLatin1(kLaunchTimestamps));
    co_await m_box->remove(QString::fromLatin1(kUncleanLaunchTimestamps));
}

void RestartLoopGuard::scheduleBootStableMark()
{
    m_bootStableScheduled = true;
    // The request and the first frame may come in either order; the later one starts the timer.
    if (m_firstFrameSeen)
        notifyFirstFrame();
}

void RestartLoopGuard::notifyFirstFrame()
{
    m_firstFrameSeen = true;
    // The timer is kept after it fires, so further frames neither restart nor postpone the mark.
    if (!m_bootStableScheduled || m_bootStableTimer)
        return;
    m_bootStableTimer = m_clock.singleShot(kBootStableDelay);
    connect(m_bootStableTimer.get(), &ClockTimer::timeout, this, [this] {
        // The signal below goes out even without a box.
        if (m_box)
            startWrite(m_box->put(QString::fromLatin1(kBootInProgress), false));
        Q_EMIT bootStableMarked();
    });
}

void RestartLoopGuard::scheduleAutoClear()
{
    // A second call replaces the earlier timer, so the delay starts again.
    m_autoClearTimer = m_clock.singleShot(kAutoClearDelay);
    connect(m_autoClearTimer.get(), &ClockTimer::timeout, this, [this] {
        if (hasPendingLoopWarning())
            runDetached(autoClear(), QStringLiteral("restart-loop auto-clear"));
    });
}

QCoro::Task<> RestartLoopGuard::autoClear()
{
    QCoro::Task<> clear = clearLoopWarning();
    co_await clear;
    qCInfo(lcRestartLoop).noquote() << "[RestartLoopGuard] Auto-cleared loop warning after 60s.";
}

} // namespace quorvalis
