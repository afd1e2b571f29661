/*
 * Runs the UI size chips and the on/off switches of the settings page over a set of replaceable
 * functions. Start-up installs that set, and a controller copies it when built, so a later install
 * does not reach existing controllers. The stored switches share one path: request refuses the
 * turn or starts a detached task, which awaits the subclass's write and only then moves the
 * switch. The coach build switch keeps the same order, with a confirmation in front and a result
 * line behind.
 */
#include "presentation/screens/settings/display/display_and_coach_toggles.h"

#include "core/services/storage/storage_service.h"
#include "core/services/ui_scale/ui_scale_controller.h"
#include "core/services/ui_scale/ui_scale_setting.h"
#include "core/utils/clock.h"
#include "core/utils/detached_task.h"

#include <QLoggingCategory>

#include <cmath>

Q_LOGGING_CATEGORY(lcSettingsToggles, "quorvalis.settings.toggles")

namespace quorvalis {

namespace {

// Built on first use, so installed() works even before install(): it then holds no functions and
// the controllers use their fallbacks.
DisplayTogglesCollaborators &installedCollaborators()
{
    static DisplayTogglesCollaborators collaborators;
    return collaborators;
}

Clock &clockOf(const DisplayTogglesCollaborators &c)
{
    return c.clock ? *c.clock : Clock::system();
}

// c is a reference that is used while the dialog is open, so the caller must keep it alive until
// this finishes; requestTask does so with a copy in its own frame.
QCoro::Task<bool> confirmWith(const DisplayTogglesCollaborators &c, QString title, QString body)
{
    SettingsConfirmOptions options;
    if (c.confirm)
        co_return co_await c.confirm(std::move(title), std::move(body), options);
    co_return co_await showSettingsConfirm(std::move(title), std::move(body), options);
}

// write is taken by value so that its captures live in this coroutine's frame while the store
// works. A missing setter throws instead of returning quietly, so requestTask counts the value as
// not saved and leaves the switch alone.
QCoro::Task<> writeWith(DisplayTogglesCollaborators::Write write, bool wanted)
{
    if (!write)
        throw std::runtime_error("no store to save the setting in");
    co_await write(wanted);
}

// These exact texts go into the store, and the constructor compares against the staging one, so
// changing it would make an already stored staging choice show as off.
constexpr auto kStagingTrack = "staging";
constexpr auto kProductionTrack = "production";

} // namespace

// The functions keep a plain pointer to storage and travel with each copy of this struct, so the
// store must outlive the controllers that hold one.
void DisplayTogglesCollaborators::useStorage(StorageService &storage)
{
    StorageService *store = &storage;
    autoHideDuringMatches = [store] { return store->autoHideDuringMatches(); };
    setAutoHideDuringMatches = [store](bool on) { return store->setAutoHideDuringMatches(on); };
    coachInBotLobbies = [store] { return store->coachInBotLobbies(); };
    setCoachInBotLobbies = [store](bool on) { return store->setCoachInBotLobbies(on); };
    matchLogAutoUpload = [store] { return store->matchLogAutoUpload(); };
    setMatchLogAutoUpload = [store](bool on) { return store->setMatchLogAutoUpload(on); };
    // Read and written directly, as the coach updater reads it; a store that
    // is not open throws, which the toggle takes as production.
    coachBinaryTrack = [store]() -> std::optional<QString> {
        return store->updateSettingsBox().get(QStringLiteral("coach_binary_track")).asText();
    };
    // A coroutine only to match the setter's type. It awaits nothing, and an exception from put
    // reaches the caller at its co_await.
    setCoachBinaryTrack = [store](QString track) -> QCoro::Task<> {
        store->updateSettingsBox().put(QStringLiteral("coach_binary_track"), track);
        co_return;
    };
}

void DisplayTogglesCollaborators::install(DisplayTogglesCollaborators collaborators)
{
    installedCollaborators() = std::move(collaborators);
}

const DisplayTogglesCollaborators &DisplayTogglesCollaborators::installed()
{
    return installedCollaborators();
}

// --- UI size ---

UiSizeSectionController::UiSizeSectionController(QObject *parent)
    : UiSizeSectionController(DisplayTogglesCollaborators::installed(), parent)
{ }

UiSizeSectionController::UiSizeSectionController(DisplayTogglesCollaborators collaborators, QObject *parent)
    : QObject(parent), m_c(std::move(collaborators))
{
    if (m_c.uiScale)
        connect(m_c.uiScale, &UiScaleController::valueChanged, this, &UiSizeSectionController::changed);
}

QString UiSizeSectionController::stepLabel(double factor)
{
    const UiScaleStep step = UiScaleSetting::stepFor(factor);
    return step.label + u' ' + step.percentLabel();
}

// Tries 1 to 17 significant digits and stops at the first text that converts back to exactly
// factor. For 1.15, one digit gives "1" and two give "1.1", which are other numbers; three give
// "1.15". A whole number such as 1 stops at "1" and gets ".0" added.
QString UiSizeSectionController::factorText(double factor)
{
    QString text = QString::number(factor, 'g', 17);
    // The shortest text that reads back as the same number.
    for (int precision = 1; precision <= 17; ++precision) {
        const QString candidate = QString::number(factor, 'g', precision);
        if (candidate.toDouble() == factor) {
            text = candidate;
            break;
        }
    }
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

// Only an absent choice counts as the default. A player who picked the very step the display
// defaults to still has a choice, so the line mentions Ctrl + 0. With no choice and both values at
// 1.15 it reads "Large 115%, the default."
QString UiSizeSectionController::valueLine(double current, std::optional<double> choice, double displayDefault)
{
    const double step = UiScaleSetting::snap(current);
    const QString label = stepLabel(step);
    if (!choice && step == UiScaleSetting::snap(displayDefault))
        return label + QStringLiteral(", the default.");
    return label + QStringLiteral(". Ctrl + 0 returns to the default, ") + stepLabel(displayDefault)
        + QStringLiteral(".");
}

QString UiSizeSectionController::valueText() const
{
    if (!m_c.uiScale)
        return valueLine(1.0, std::nullopt, 1.0);
    return valueLine(m_c.uiScale->value(), m_c.uiScale->choice(), m_c.uiScale->displayDefault());
}

// Uses the same 1.0 fallback as valueText, so chip and text agree when there is no scale
// controller.
int UiSizeSectionController::currentIndex() const
{
    return UiScaleSetting::indexOf(m_c.uiScale ? m_c.uiScale->value() : 1.0);
}

// Built from steps() alone, without the current scale, which lets the property be CONSTANT. The
// list keeps the order of steps(), which choose() relies on to turn a chip's index back into a
// factor.
QVariantList UiSizeSectionController::chips() const
{
    QVariantList list;
    for (const UiScaleStep &step : UiScaleSetting::steps()) {
        const QString label = stepLabel(step.value);
        list.append(QVariantMap {
            { QStringLiteral("label"), label },
            { QStringLiteral("accessibleLabel"), kLabel + u' ' + label },
            { QStringLiteral("key"), QStringLiteral("ui-size-") + factorText(step.value) },
            { QStringLiteral("factor"), step.value },
        });
    }
    return list;
}

void UiSizeSectionController::choose(int index)
{
    const QList<UiScaleStep> &steps = UiScaleSetting::steps();
    if (index < 0 || index >= steps.size() || !m_c.uiScale)
        return;
    // valueLine reads differently once a choice exists, so changed() must go out below even if
    // valueChanged stays silent.
    m_c.uiScale->choose(steps[index].value);
    // The same step again records the choice without a new scale.
    Q_EMIT changed();
}

// --- the three stored switches ---

SettingsToggleController::SettingsToggleController(DisplayTogglesCollaborators collaborators, QObject *parent)
    : QObject(parent), m_c(std::move(collaborators))
{ }

SettingsToggleController::~SettingsToggleController() = default;

// Calls the virtual read(), which cannot reach the subclass from the base constructor, so each
// subclass calls this from its own. Later changes in the store do not reach m_checked.
void SettingsToggleController::readStored()
{
    m_checked = read();
}

// Turns are dropped, not queued. The task runs up to its first suspension inside this call, so
// m_busy is set before a second turn can arrive.
void SettingsToggleController::request(bool wanted)
{
    if (m_busy || m_closed || wanted == m_checked)
        return;
    runDetached(requestTask(wanted), label() + QStringLiteral(" save"));
}

// With the switch off, request(true) sets busy and signals, awaits the write, then clears busy,
// sets checked and signals again. If the write throws, checked stays off and the second signal
// still goes out to end the busy state.
QCoro::Task<> SettingsToggleController::requestTask(bool wanted)
{
    QPointer<SettingsToggleController> self(this);
    m_busy = true;
    Q_EMIT changed();
    bool saved = false;
    try {
        co_await write(wanted);
        saved = true;
    } catch (const std::exception &error) {
        // The store has reported it; the switch stays where it was.
        qCWarning(lcSettingsToggles).noquote() << "[Settings]" << label() << "not saved:" << error.what();
    } catch (...) {
        qCWarning(lcSettingsToggles).noquote() << "[Settings]" << label() << "not saved";
    }
    // Null when the toggle was destroyed during the write; the task then ends before it changes
    // m_busy or m_checked.
    if (!self)
        co_return;
    m_busy = false;
    if (m_closed)
        co_return;
    if (saved)
        m_checked = wanted;
    Q_EMIT changed();
    // Runs last, so the follow-up finds the switch already moved and does not keep it busy.
    if (saved)
        co_await afterSaved();
}

AutoHideDuringMatchesToggleController::AutoHideDuringMatchesToggleController(QObject *parent)
    : AutoHideDuringMatchesToggleController(DisplayTogglesCollaborators::installed(), parent)
{ }

AutoHideDuringMatchesToggleController::AutoHideDuringMatchesToggleController(
    DisplayTogglesCollaborators collaborators, QObject *parent)
    : SettingsToggleController(std::move(collaborators), parent)
{
    readStored();
}

QString AutoHideDuringMatchesToggleController::label() const
{
    return QStringLiteral("Hide Quorvalis during matches");
}

QString AutoHideDuringMatchesToggleController::onText() const
{
    return QStringLiteral("On. Quorvalis minimises when a match starts and comes back with your summary, so it uses "
                          "almost no CPU or memory while you play. Coaching is unaffected.");
}

QString AutoHideDuringMatchesToggleController::offText() const
{
    return QStringLiteral("Off. The window stays open during matches, for example on a second monitor.");
}

// With no reader installed this shows on, as the match-log switch does; the bot lobby one falls
// back to off.
bool AutoHideDuringMatchesToggleController::read() const
{
    return m_c.autoHideDuringMatches ? m_c.autoHideDuringMatches() : true;
}

QCoro::Task<> AutoHideDuringMatchesToggleController::write(bool wanted)
{
    return writeWith(m_c.setAutoHideDuringMatches, wanted);
}

BotLobbyCoachingToggleController::BotLobbyCoachingToggleController(QObject *parent)
    : BotLobbyCoachingToggleController(DisplayTogglesCollaborators::installed(), parent)
{ }

BotLobbyCoachingToggleController::BotLobbyCoachingToggleController(
    DisplayTogglesCollaborators collaborators, QObject *parent)
    : SettingsToggleController(std::move(collaborators), parent)
{
    readStored();
}

QString BotLobbyCoachingToggleController::label() const
{
    return QStringLiteral("Coach me in bot and custom lobbies");
}

QString BotLobbyCoachingToggleController::onText() const
{
    return QStringLiteral(
        "On. You hear coaching in bot lobbies and custom games. Takes effect the next time the coach starts.");
}

QString BotLobbyCoachingToggleController::offText() const
{
    return QStringLiteral("Off. The coach stays quiet in practice matches while you test heroes. Takes effect the "
                          "next time the coach starts.");
}

bool BotLobbyCoachingToggleController::read() const
{
    return m_c.coachInBotLobbies ? m_c.coachInBotLobbies() : false;
}

QCoro::Task<> BotLobbyCoachingToggleController::write(bool wanted)
{
    return writeWith(m_c.setCoachInBotLobbies, wanted);
}

MatchLogAutoUploadToggleController::MatchLogAutoUploadToggleController(QObject *parent)
    : MatchLogAutoUploadToggleController(DisplayTogglesCollaborators::installed(), parent)
{ }

MatchLogAutoUploadToggleController::MatchLogAutoUploadToggleController(
    DisplayTogglesCollaborators collaborators, QObject *parent)
    : SettingsToggleController(std::move(collaborators), parent)
{
    readStored();
}

QString MatchLogAutoUploadToggleController::label() const
{
    return QStringLiteral("Upload match logs");
}

QString MatchLogAutoUploadToggleController::onText() const
{
    return QStringLiteral("On. Logs help Quorvalis diagnose issues. They are kept for 14 days and only read when you "
                          "file a support ticket.");
}

QString MatchLogAutoUploadToggleController::offText() const
{
    return QStringLiteral("Off. Match logs stay on this computer.");
}

bool MatchLogAutoUploadToggleController::read() const
{
    return m_c.matchLogAutoUpload ? m_c.matchLogAutoUpload() : true;
}

QCoro::Task<> MatchLogAutoUploadToggleController::write(bool wanted)
{
    return writeWith(m_c.setMatchLogAutoUpload, wanted);
}

// Awaited by requestTask after the switch has moved. A failure here is logged and goes no further,
// so the stored choice and the switch stay as they are even if the coach was not told.
QCoro::Task<> MatchLogAutoUploadToggleController::afterSaved()
{
    // The coach is told from the store, which now holds the new choice.
    if (!m_c.pushMatchLogConsentToCoach)
        co_return;
    try {
        co_await m_c.pushMatchLogConsentToCoach();
    } catch (const std::exception &error) {
        qCWarning(lcSettingsToggles).noquote() << "[Settings] match log choice not sent to the coach:" << error.what();
    } catch (...) {
        qCWarning(lcSettingsToggles).noquote() << "[Settings] match log choice not sent to the coach";
    }
}

// --- experimental coach builds ---

CoachBinaryChannelToggleController::CoachBinaryChannelToggleController(QObject *parent)
    : CoachBinaryChannelToggleController(DisplayTogglesCollaborators::installed(), parent)
{ }

// m_resultLine takes its clock from m_c, not from the parameter, which has been moved from by
// then. This needs m_c to stay declared before m_resultLine, since members are initialised in
// declaration order.
CoachBinaryChannelToggleController::CoachBinaryChannelToggleController(
    DisplayTogglesCollaborators collaborators, QObject *parent)
    : QObject(parent), m_c(std::move(collaborators)), m_resultLine(new ResultLineController(clockOf(m_c), this))
{
    std::optional<QString> track;
    try {
        if (m_c.coachBinaryTrack)
            track = m_c.coachBinaryTrack();
    } catch (...) {
        // An unreadable track is the production one.
    }
    // Only the exact text: the updater's own reading is looser, but the
    // switch shows what this row wrote.
    m_staging = track && *track == QLatin1String(kStagingTrack);
}

CoachBinaryChannelToggleController::~CoachBinaryChannelToggleController()
{
    m_resultLine->dispose();
}

void CoachBinaryChannelToggleController::request(bool wanted)
{
    // m_busy covers the confirmation as well as the write, so a second turn while the question is
    // open is ignored.
    if (m_busy || m_closed || wanted == m_staging)
        return;
    runDetached(requestTask(wanted), QStringLiteral("coach build track change"));
}

QCoro::Task<> CoachBinaryChannelToggleController::requestTask(bool wanted)
{
    QPointer<CoachBinaryChannelToggleController> self(this);
    // Copied: the toggle may be gone when the answer comes.
    const DisplayTogglesCollaborators c = m_c;
    m_busy = true;
    Q_EMIT changed();
    bool confirmed = false;
    if (wanted) {
        confirmed = co_await confirmWith(c, QStringLiteral("Get experimental coach builds?"),
            QStringLiteral("You will receive experimental coach builds before other players, for testing. They may be "
                           "unstable. The change applies the next time the app checks for a coach update, after a "
                           "restart."));
    } else {
        confirmed = co_await confirmWith(c, QStringLiteral("Return to stable coach builds?"),
            QStringLiteral("You will only receive validated production coach builds."));
    }
    if (!self)
        co_return;
    // A refusal and a row that has left the page end alike: nothing is written. changed() goes out
    // although m_staging kept its value, so bindings on checked read it again.
    if (!confirmed || m_closed) {
        m_busy = false;
        Q_EMIT changed();
        co_return;
    }
    bool saved = false;
    try {
        // Thrown inside the try, so a missing setter ends like a store failure: a log entry and
        // kNotSavedText.
        if (!c.setCoachBinaryTrack)
            throw std::runtime_error("no store to save the track in");
        co_await c.setCoachBinaryTrack(QString::fromLatin1(wanted ? kStagingTrack : kProductionTrack));
        saved = true;
    } catch (const std::exception &error) {
        qCWarning(lcSettingsToggles).noquote() << "[Settings] coach build track not saved:" << error.what();
    } catch (...) {
        qCWarning(lcSettingsToggles).noquote() << "[Settings] coach build track not saved";
    }
    if (!self)
        co_return;
    m_busy = false;
    // The store may already hold the new track here; only the display is skipped, and a row built
    // later reads the stored value.
    if (m_closed)
        co_return;
    if (saved) {
        m_staging = wanted;
        m_resultLine->show(kSavedText);
    } else {
        m_resultLine->show(kNotSavedText, true);
    }
    Q_EMIT changed();
}

} // namespace quorvalis
