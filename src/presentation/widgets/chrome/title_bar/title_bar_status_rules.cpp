/*
 * Maps coach, updater and application-update inputs to icons, texts and colours, without keeping
 * any state. coachIconFor tests a running install first, then trouble reported by the supervisor,
 * and only then the remaining updater states. Its completed result is provisional: the caller
 * passes the version and connection on to completedIconFor, together with whether the note has
 * expired. The halo calculation at the end is independent of these rules.
 */
#include "presentation/widgets/chrome/title_bar/title_bar_status_rules.h"

#include "core/theme/motion_curves.h"

#include <cmath>

namespace quorvalis::title_bar {

namespace {

bool isInstalling(UpdaterState s)
{
    // Both ends are included. A state declared between these two counts as installing too.
    return s >= UpdaterState::snapshottingSettings && s <= UpdaterState::applyingSettings;
}

// Leaves the version, warm-up label and connected flag at their defaults; callers that need them,
// or another kind, set them on the result.
CoachIcon button(const QString &tooltip, QRgb color, CoachAction action = CoachAction::none)
{
    CoachIcon icon;
    icon.kind = CoachIconKind::button;
    icon.tooltip = tooltip;
    icon.color = color;
    icon.action = action;
    return icon;
}

QString connected()
{
    return QStringLiteral("Coach connected");
}

} // namespace

bool VoiceWarmup::isActive() const
{
    // Counts alone are not enough: the state must also be one of these three. 0 of 0 and 3 of 3
    // are both inactive.
    return total >= 1 && done < total
        && (state == QLatin1String("loading") || state == QLatin1String("waiting")
            || state == QLatin1String("synthesising"));
}

QString VoiceWarmup::label() const
{
    return QStringLiteral("Preparing voice lines %1/%2").arg(done).arg(total);
}

QString VoiceWarmup::tooltip() const
{
    return QStringLiteral("Coach connected. Preparing voice lines in the background (%1 of %2). Coaching works now; "
                          "any line that is not ready yet is prepared when it is needed.")
        .arg(done)
        .arg(total);
}

QString reconnectingLabel(std::optional<RecoveryCause> cause)
{
    // An absent cause reads as a crash; causes other than crashed and hung fall through to the
    // neutral restart text.
    if (!cause || *cause == RecoveryCause::crashed)
        return QStringLiteral("Coach stopped: reconnecting…");
    if (*cause == RecoveryCause::hung)
        return QStringLiteral("Coach not responding: reconnecting…");
    return QStringLiteral("Coach restarting…");
}

CoachIcon coachIconFor(const CoachInputs &coach, const UpdaterInputs &updater)
{
    const UpdaterState state = updater.state;
    // Comes before the lifecycle tests, so a coach that is reconnecting during an install shows
    // the install text rather than a fault.
    if (isInstalling(state))
        return button(QStringLiteral("Installing Coach update (this can take a few minutes)…"), kNeutral);
    if (coach.lifecycle == CoachLifecycle::reconnecting)
        return button(reconnectingLabel(coach.cause), kAttention);
    if (coach.lifecycle == CoachLifecycle::degraded) {
        if (coach.canRetryCoach)
            return button(QStringLiteral("Coach unavailable: automatic restart is paused. Click to retry."), kAttention,
                CoachAction::retry);
        return button(QStringLiteral("Coach unavailable. Restart Quorvalis to try again."), kAttention);
    }
    // From here on the lifecycle is neither reconnecting nor degraded.
    switch (state) {
    case UpdaterState::idle:
    case UpdaterState::checking:
    case UpdaterState::upToDate:
    case UpdaterState::fetchError:
        // A failed update check is treated like idle and shows no error. Unless the coach is
        // ready, the slot stays empty.
        if (coach.lifecycle != CoachLifecycle::ready)
            return {};
        if (coach.warmup && coach.warmup->isActive()) {
            CoachIcon icon = button(coach.warmup->tooltip(), kNeutral);
            icon.warmupLabel = coach.warmup->label();
            return icon;
        }
        return button(connected(), kNeutral);
    case UpdaterState::updateAvailable:
    case UpdaterState::downloading:
    case UpdaterState::verifying:
    case UpdaterState::extracting:
    case UpdaterState::smokeChecking:
        // Progress is a fraction: 0.426 shows 43%. At exactly 0 the text says preparing, whichever
        // of these states is current.
        if (updater.progress > 0)
            return button(
                QStringLiteral("Coach update downloading (%1%)").arg(std::lround(updater.progress * 100)), kNeutral);
        return button(QStringLiteral("Coach update preparing…"), kNeutral);
    case UpdaterState::readyToInstall: {
        CoachIcon icon
            = button(readyToInstallTooltip(updater.offeredVersion), kAttention, CoachAction::toggleInstallMenu);
        // Overrides the plain button kind, which is what makes coachMenu true in TitleBarStatus.
        // The version is kept for the menu's install text.
        icon.kind = CoachIconKind::readyToInstall;
        icon.version = updater.offeredVersion;
        return icon;
    }
    case UpdaterState::installCompleted: {
        CoachIcon icon;
        // Tooltip and action stay empty, because completedIconFor builds the visible icon from the
        // version and connected flag.
        icon.kind = CoachIconKind::completed;
        icon.version = updater.installedVersion;
        icon.connected = coach.lifecycle == CoachLifecycle::ready;
        return icon;
    }
    case UpdaterState::downloadFailed:
    case UpdaterState::installRolledBack:
    case UpdaterState::installCorrupted: {
        // Only a missing error gets the fallback text; an empty string that is present is used as
        // it is.
        const QString error = updater.lastError ? *updater.lastError : QStringLiteral("Coach update failed");
        return button(
            QStringLiteral("Coach update failed: ") + error + QStringLiteral("\n(Will retry on next app launch.)"),
            kAttention);
    }
    // Installing states have already returned above; a state not listed here leaves the slot
    // empty.
    default:
        return {};
    }
}

CoachIcon completedIconFor(const QString &version, bool isConnected, bool expired)
{
    // The note shows even if the coach is not ready yet; readiness matters only after it expires.
    if (!expired)
        return button(QStringLiteral("Coach updated to v") + version, kNeutral);
    if (isConnected)
        return button(connected(), kNeutral);
    return {};
}

QString readyToInstallTooltip(const std::optional<QString> &version)
{
    if (!version)
        return QStringLiteral("Coach update ready: click to install or defer");
    return QStringLiteral("Coach update v") + *version + QStringLiteral(" ready: click to install or defer");
}

QString installNowText(const std::optional<QString> &version)
{
    // An unknown version reads "v?", so the text stays usable.
    return QStringLiteral("Install Coach update v") + version.value_or(QStringLiteral("?")) + QStringLiteral(" now");
}

QRgb hoverColorFor(QRgb color)
{
    // Only the neutral colour brightens on hover; the attention colour stays the same.
    return color == kNeutral ? kNeutralHover : color;
}

UpdateIcon updateIconFor(const AppUpdateInputs &inputs)
{
    // The full update wins when both are ready, and only its text names a version.
    if (inputs.binaryReady)
        return { true,
            QStringLiteral("Quorvalis ") + inputs.binaryTargetVersion
                + QStringLiteral(" is ready: restart to update") };
    if (inputs.codePushReady)
        return { true, QStringLiteral("Update ready: restart to apply") };
    return {};
}

DotHalo dotHaloAt(double v)
{
    // The negated test also catches NaN, which would pass a plain test for v below 0.
    if (!(v >= 0) || v >= 1)
        return {};
    // Doubling v runs the ring twice: 0.25 and 0.75 both give 0.5. At 0 and 0.5 the remainder is
    // 0, so no ring is drawn.
    const double m = std::fmod(2 * v, 1.0);
    if (m == 0)
        return {};
    const double t = MotionCurves::enter().valueForProgress(m);
    // As t goes from 0 to 1 the ring grows from 1 to 2.5 and fades from 0.6 to 0; at t = 0.5 it is
    // 1.75 at opacity 0.3.
    return { 1 + 1.5 * t, 0.6 * (1 - t) };
}

} // namespace quorvalis::title_bar
