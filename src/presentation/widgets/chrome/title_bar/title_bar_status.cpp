/*
 * Holds the last derived icons and derives them again from the source callbacks on each refresh,
 * emitting changed only when a result differs. The choice of icon lies in the rule functions; this
 * class adds the passing of time, through a timer whose timeout sets a flag and refreshes again.
 * An empty callback counts as default inputs or as no action.
 */
#include "presentation/widgets/chrome/title_bar/title_bar_status.h"

namespace quorvalis {

using namespace title_bar;

TitleBarStatus::TitleBarStatus(Sources sources, Clock &clock, QObject *parent)
    : QObject(parent), m_sources(std::move(sources)), m_clock(clock)
{
    // Fills the icons at once, so the getters are valid before the first notification.
    refresh();
}

TitleBarStatus::~TitleBarStatus() = default;

void TitleBarStatus::refresh()
{
    const CoachInputs coach = m_sources.coach ? m_sources.coach() : CoachInputs {};
    const UpdaterInputs updater = m_sources.updater ? m_sources.updater() : UpdaterInputs {};
    CoachIcon icon = coachIconFor(coach, updater);
    // The completed kind is replaced here before it is stored, so views see a button or an empty
    // slot instead.
    if (icon.kind == CoachIconKind::completed) {
        // A note that comes back after another icon starts its 8 s anew.
        if (!m_noteRunning) {
            // Stays set after the note expires, so further refreshes in the same completed state
            // neither restart the timer nor bring the note back.
            m_noteRunning = true;
            m_noteExpired = false;
            m_noteTimer = m_clock.singleShot(kCompletedNote);
            connect(m_noteTimer.get(), &ClockTimer::timeout, this, &TitleBarStatus::noteExpired);
        }
        icon = completedIconFor(icon.version.value_or(QString()), icon.connected, m_noteExpired);
    } else if (m_noteRunning) {
        m_noteRunning = false;
        m_noteTimer.reset();
    }
    const UpdateIcon update = updateIconFor(m_sources.appUpdate ? m_sources.appUpdate() : AppUpdateInputs {});
    if (icon == m_icon && update.ready == m_update.ready && update.tooltip == m_update.tooltip)
        return;
    m_icon = std::move(icon);
    m_update = update;
    Q_EMIT changed();
}

void TitleBarStatus::noteExpired()
{
    // Must be set before refresh, which reads it to choose the settled icon.
    m_noteExpired = true;
    refresh();
}

void TitleBarStatus::activateCoach()
{
    if (m_icon.action == CoachAction::retry && m_sources.retryCoach)
        m_sources.retryCoach();
}

void TitleBarStatus::installNow()
{
    // Installs now even while the player is in a game.
    if (m_sources.tryAutoInstall)
        m_sources.tryAutoInstall(true);
}

void TitleBarStatus::installOnNextLaunch()
{
    if (m_sources.deferToNextLaunch)
        m_sources.deferToNextLaunch();
}

} // namespace quorvalis
