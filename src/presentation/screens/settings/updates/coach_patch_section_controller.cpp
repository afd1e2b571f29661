/*
 * Turns the state of the coach patch service into text rows, notes and button states for the
 * settings page, and passes check, channel switch and reset taps back to it. The service is
 * reached through a set of callbacks, and the getters take a fresh copy of its figures, so the
 * section stores no patch state of its own. open() subscribes and asks for the status once; from
 * then on each notification makes the page read again, and a check outcome found in a settled
 * state is consumed and shown in the result line. Switch and reset first ask for confirmation, and
 * a closed section starts nothing new.
 */
#include "presentation/screens/settings/updates/coach_patch_section_controller.h"

#include "core/services/coach/delivery/coach_patch_service.h"
#include "core/utils/clock.h"
#include "core/utils/detached_task.h"
#include "presentation/screens/settings/updates/update_section_texts.h"

#include <QPointer>
#include <QVariantMap>

namespace quorvalis {

using namespace update_texts;

namespace {

// Created on first use with empty callbacks, so a controller built before install() gets a set
// that reads default figures and does nothing.
CoachPatchSectionCollaborators &installedCollaborators()
{
    static CoachPatchSectionCollaborators collaborators;
    return collaborators;
}

Clock &clockOf(const CoachPatchSectionCollaborators &c)
{
    return c.clock ? *c.clock : Clock::system();
}

// Only the test trims: "   " gives none, while " 1.2 " comes back with its spaces.
std::optional<QString> nonEmpty(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text;
}

// Values are clipped here, so the rows built in lines() need not do it themselves.
QVariantMap line(const QString &label, const QString &value)
{
    return { { QStringLiteral("label"), label }, { QStringLiteral("value"), clipped(value) } };
}

// A missing channel counts as production, for the shown row as well as for the comparison in
// switchChannelTask().
QString channelOf(const CoachPatchFigures &f)
{
    return f.channel.value_or(QStringLiteral("production"));
}

// Free coroutines over a guarded service, not capturing lambdas: the
// captures would be gone while they wait.
QCoro::Task<> fetchStatusOf(QPointer<CoachPatchService> service)
{
    // With the service already gone the task completes at once, so the caller sees an ordinary
    // finish and no error.
    if (!service)
        co_return;
    QCoro::Task<> task = service->fetchStatus();
    co_await task;
}

QCoro::Task<> checkOf(QPointer<CoachPatchService> service)
{
    if (!service)
        co_return;
    QCoro::Task<> task = service->checkForPatchNow();
    co_await task;
}

QCoro::Task<> switchEnvOf(QPointer<CoachPatchService> service, QString channel)
{
    if (!service)
        co_return;
    QCoro::Task<> task = service->switchEnv(std::move(channel));
    co_await task;
}

QCoro::Task<> resetOf(QPointer<CoachPatchService> service)
{
    if (!service)
        co_return;
    QCoro::Task<> task = service->resetPatches();
    co_await task;
}

} // namespace

CoachPatchFigures CoachPatchFigures::of(const CoachPatchService &s)
{
    // The casts below go by number, so both enum pairs must keep the same order. These asserts pin
    // one entry of each; the other entries have to be kept in step by hand.
    static_assert(int(CoachPatchService::State::failed) == int(State::failed));
    static_assert(int(CoachPatchService::CheckOutcome::notChecked) == int(Outcome::notChecked));
    CoachPatchFigures f;
    f.state = static_cast<State>(int(s.state()));
    f.hasPluginState = s.hasPluginState();
    f.binaryVersion = s.binaryVersion();
    f.patchVersion = s.patchVersion();
    f.channel = s.env();
    f.lastCheck = s.lastCheck();
    f.installedAt = s.installedAt();
    f.liveStatusAvailable = s.liveStatusAvailable();
    f.codeBuild = s.patchMarker();
    // An unknown kill switch counts as off, so no warning is shown for it.
    f.killSwitch = s.killSwitchActive().value_or(false);
    f.versionNote = s.versionNote();
    f.error = s.error();
    f.outcome = static_cast<Outcome>(int(s.lastCheckOutcome()));
    f.notCheckedMessage = s.lastCheckMessage();
    f.waitingForRestart = s.waitingForRestart();
    return f;
}

CoachPatchSectionCollaborators CoachPatchSectionCollaborators::over(CoachPatchService &service)
{
    // The callbacks hold a guarded pointer and do not keep the service alive. Once it is gone,
    // read gives default figures and the actions do nothing.
    QPointer<CoachPatchService> s(&service);
    CoachPatchSectionCollaborators c;
    c.read = [s] { return s ? CoachPatchFigures::of(*s) : CoachPatchFigures {}; };
    c.fetchStatus = [s] { return fetchStatusOf(s); };
    c.checkForPatchNow = [s] { return checkOf(s); };
    c.switchEnv = [s](QString channel) { return switchEnvOf(s, std::move(channel)); };
    c.resetPatches = [s] { return resetOf(s); };
    c.consumeCheckOutcome = [s] {
        if (s)
            s->consumeCheckOutcome();
    };
    // With context as the receiver, Qt drops the connection when either the section or the service
    // is destroyed.
    c.watch = [s](QObject *context, std::function<void()> changed) {
        if (s)
            QObject::connect(s, &CoachPatchService::changed, context, std::move(changed));
    };
    return c;
}

void CoachPatchSectionCollaborators::install(CoachPatchSectionCollaborators collaborators)
{
    installedCollaborators() = std::move(collaborators);
}

const CoachPatchSectionCollaborators &CoachPatchSectionCollaborators::installed()
{
    return installedCollaborators();
}

namespace coach_patch_texts {

// The flag in the pair marks an error. A check that could not be made is reported without it,
// unlike a failed one. A failed outcome whose error is blank gives the "Try again" text with true.
std::optional<std::pair<QString, bool>> outcomeMessage(const CoachPatchFigures &f)
{
    using Outcome = CoachPatchFigures::Outcome;
    switch (f.outcome) {
    case Outcome::none:
        return std::nullopt;
    case Outcome::upToDate:
        return std::pair { QStringLiteral("The coach is on the latest patch"), false };
    case Outcome::updated:
        return std::pair { QStringLiteral("New coach patch downloaded and applied"), false };
    case Outcome::unauthorized:
        return std::pair { QStringLiteral("Coach needs a restart to accept updates"), true };
    case Outcome::failed:
        return std::pair { clipped(nonEmpty(f.error).value_or(QStringLiteral("The patch check failed. Try again."))),
            true };
    case Outcome::notChecked:
        return std::pair { clipped(nonEmpty(f.notCheckedMessage)
                                       .value_or(QStringLiteral("The coach could not check for patches right now."))),
            false };
    }
    // Reached only by a number outside the enum, which the cast in CoachPatchFigures::of() would
    // let through.
    return std::nullopt;
}

} // namespace coach_patch_texts

CoachPatchSectionController::CoachPatchSectionController(QObject *parent)
    : CoachPatchSectionController(CoachPatchSectionCollaborators::installed(), parent)
{ }

// The result line reads its clock from m_c, so m_c has to be declared before it in the class.
// Subscribing waits for open().
CoachPatchSectionController::CoachPatchSectionController(CoachPatchSectionCollaborators collaborators, QObject *parent)
    : QObject(parent), m_c(std::move(collaborators)), m_resultLine(new ResultLineController(clockOf(m_c), this))
{ }

CoachPatchSectionController::~CoachPatchSectionController()
{
    // Follows an earlier dispose() when the section was closed first, so the call must be
    // repeatable.
    m_resultLine->dispose();
}

CoachPatchFigures CoachPatchSectionController::figures() const
{
    return m_c.read ? m_c.read() : CoachPatchFigures {};
}

QVariantList CoachPatchSectionController::lines() const
{
    // One snapshot and one time for the whole list, so the rows agree with each other even if the
    // service changes meanwhile.
    const CoachPatchFigures f = figures();
    const QDateTime now = clockOf(m_c).now();
    QVariantList list;
    list << line(QStringLiteral("Binary version"), nonEmpty(f.binaryVersion).value_or(QStringLiteral("Unknown")));
    // Without plugin state the release is unknown even if a version is present. With plugin state,
    // a blank version means the bundled code runs.
    list << line(QStringLiteral("Patch release"),
        !f.hasPluginState ? QStringLiteral("Unknown")
                          : nonEmpty(f.patchVersion).value_or(QStringLiteral("None, bundled code")));
    // The one optional row: the list has six entries with it and five without.
    if (f.liveStatusAvailable && nonEmpty(f.codeBuild))
        list << line(QStringLiteral("Code build"), *f.codeBuild);
    // Any channel other than "staging" is shown as Production.
    list << line(QStringLiteral("Patch channel"),
        channelOf(f) == u"staging" ? QStringLiteral("Beta") : QStringLiteral("Production"));
    list << line(QStringLiteral("Last checked"), lastCheckedText(f.lastCheck, now));
    list << line(QStringLiteral("Patch installed"), relativeTime(f.installedAt, now));
    return list;
}

QString CoachPatchSectionController::versionNote() const
{
    const CoachPatchFigures f = figures();
    // The note is held back without live status, even when the service still has one.
    return f.liveStatusAvailable ? clipped(nonEmpty(f.versionNote).value_or(QString())) : QString();
}

QString CoachPatchSectionController::warning() const
{
    const CoachPatchFigures f = figures();
    // The kill switch comes first, so when both conditions hold only its note is shown. It counts
    // only with live status.
    if (f.liveStatusAvailable && f.killSwitch)
        return kKillSwitchNote;
    if (!f.hasPluginState)
        return kNeverRanNote;
    return {};
}

QString CoachPatchSectionController::errorText() const
{
    const CoachPatchFigures f = figures();
    // Tied to the failed state, so an error still held by the service is not shown during the next
    // check.
    return f.state == CoachPatchFigures::State::failed ? clipped(f.error.value_or(QString())) : QString();
}

QString CoachPatchSectionController::restartingText() const
{
    const CoachPatchFigures f = figures();
    if (f.state != CoachPatchFigures::State::restarting)
        return {};
    return f.waitingForRestart
        ? QStringLiteral("Coach is restarting — will check when it's back")
        : QStringLiteral(
            "The coach is restarting. This can take up to 90 seconds on the first launch after an update.");
}

QString CoachPatchSectionController::checkLabel() const
{
    using State = CoachPatchFigures::State;
    // There is no default label, so compilers with switch warnings point out a state added later
    // without a label.
    switch (figures().state) {
    case State::checking:
        return QStringLiteral("Checking…");
    case State::switching:
        return QStringLiteral("Switching…");
    case State::resetting:
        return QStringLiteral("Resetting…");
    case State::restarting:
        return QStringLiteral("Restarting…");
    case State::idle:
    case State::failed:
        break;
    }
    return QStringLiteral("Check now");
}

bool CoachPatchSectionController::busy() const
{
    const CoachPatchFigures f = figures();
    const bool settled = f.state == CoachPatchFigures::State::idle || f.state == CoachPatchFigures::State::failed;
    // Missing plugin state counts as busy too, which blocks check, switch and reset even while the
    // service is idle.
    return !settled || !f.hasPluginState;
}

bool CoachPatchSectionController::beta() const
{
    return channelOf(figures()) == u"staging";
}

QString CoachPatchSectionController::betaDescription() const
{
    return beta() ? QStringLiteral("On. Pre-release patches from the beta (staging) track; they may be less stable.")
                  : QStringLiteral("Off. Production patches only.");
}

void CoachPatchSectionController::open()
{
    // Lets a repeated call pass without a second subscription; a closed section cannot be opened
    // again.
    if (m_open || m_closed)
        return;
    m_open = true;
    // Subscribed before the status is requested, so a change made by that request is not missed.
    if (m_c.watch)
        m_c.watch(this, [this] { onServiceChanged(); });
    if (m_c.fetchStatus)
        runDetached(m_c.fetchStatus(), QStringLiteral("coach patches: status"));
    Q_EMIT changed();
}

void CoachPatchSectionController::onServiceChanged()
{
    if (m_closed)
        return;
    // Sent before the settled test below, so the rows and the button also follow the states in
    // between, such as checking or restarting.
    Q_EMIT changed();
    const CoachPatchFigures f = figures();
    const bool settled = f.state == CoachPatchFigures::State::idle || f.state == CoachPatchFigures::State::failed;
    // An outcome is left unconsumed while work goes on; the notification that arrives in a settled
    // state picks it up.
    if (!settled)
        return;
    const std::optional<std::pair<QString, bool>> message = coach_patch_texts::outcomeMessage(f);
    if (!message)
        return;
    // Consumed at once, so a later notification or a rebuild does not
    // report it again.
    if (m_c.consumeCheckOutcome)
        m_c.consumeCheckOutcome();
    // Queued, so the line appears after the current notification has been handled. Qt drops the
    // call if the section is destroyed first, and the closed flag is tested again because close()
    // may come in between.
    QMetaObject::invokeMethod(
        this,
        [this, text = message->first, error = message->second] {
            if (!m_closed)
                m_resultLine->show(text, error);
        },
        Qt::QueuedConnection);
}

void CoachPatchSectionController::checkNow()
{
    // busy() reads the service anew, so a tap on a button that has not yet refreshed starts no
    // second operation.
    if (m_closed || busy() || !m_c.checkForPatchNow)
        return;
    runDetached(m_c.checkForPatchNow(), QStringLiteral("coach patches: check"));
}

QCoro::Task<bool> CoachPatchSectionController::confirm(QString title, QString body, SettingsConfirmOptions options)
{
    QCoro::Task<bool> ask = m_c.confirm ? m_c.confirm(std::move(title), std::move(body), std::move(options))
                                        : showSettingsConfirm(std::move(title), std::move(body), std::move(options));
    const bool answer = co_await ask;
    co_return answer;
}

void CoachPatchSectionController::switchChannel(bool toBeta)
{
    // The guard sits outside the task, so awaiting switchChannelTask() directly skips it.
    if (m_closed || busy())
        return;
    runDetached(switchChannelTask(toBeta), QStringLiteral("coach patches: channel switch"));
}

QCoro::Task<> CoachPatchSectionController::switchChannelTask(bool toBeta)
{
    QPointer<CoachPatchSectionController> self(this);
    const QString target = toBeta ? QStringLiteral("staging") : QStringLiteral("production");
    // No dialog when nothing would change: with no channel set and toBeta false, both sides are
    // "production".
    if (target == channelOf(figures()))
        co_return;
    QCoro::Task<bool> ask = toBeta
        ? confirm(QStringLiteral("Switch the coach to beta patches?"),
            QStringLiteral("The coach restarts briefly and starts pulling patches from the beta (staging) track. "
                           "These are pre-release and may be less stable."),
            { QStringLiteral("Continue"), false })
        : confirm(QStringLiteral("Switch the coach to production patches?"),
            QStringLiteral("The coach restarts briefly and switches back to production patches. Any beta-only "
                           "patch state is cleared."),
            { QStringLiteral("Continue"), false });
    const bool confirmed = co_await ask;
    if (!self || m_closed)
        co_return;
    // Sent on a refusal as well, so the switch reads the channel again and returns to its old
    // position.
    Q_EMIT changed();
    if (!confirmed || !m_c.switchEnv)
        co_return;
    // Nothing is written back after this wait; the new channel and the progress reach the page
    // through the service's notifications.
    QCoro::Task<> change = m_c.switchEnv(target);
    co_await change;
}

void CoachPatchSectionController::resetPatches()
{
    if (m_closed || busy())
        return;
    runDetached(resetTask(), QStringLiteral("coach patches: reset"));
}

QCoro::Task<> CoachPatchSectionController::resetTask()
{
    QPointer<CoachPatchSectionController> self(this);
    QCoro::Task<bool> ask = confirm(QStringLiteral("Reset coach patches?"),
        QStringLiteral("This clears every cached coach plugin patch and restarts the coach with its original "
                       "bundled code. Any beta override is removed. The coach checks for patches again on the next "
                       "launch."),
        { QStringLiteral("Reset patches"), true });
    const bool confirmed = co_await ask;
    // The section is tested first, because the members after it may be read only while it still
    // exists.
    if (!self || m_closed || !confirmed || !m_c.resetPatches)
        co_return;
    QCoro::Task<> reset = m_c.resetPatches();
    co_await reset;
}

void CoachPatchSectionController::close()
{
    // Set before the result line is disposed, so a message still queued by onServiceChanged()
    // finds the flag and leaves the line alone.
    m_closed = true;
    m_resultLine->dispose();
}

} // namespace quorvalis
