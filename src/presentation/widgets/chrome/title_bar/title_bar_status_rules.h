#pragma once

// What the title bar's two status icons show, as pure functions of their
// inputs: the coach's lifecycle and warm-up, the coach updater, and the
// application's two updaters. The first rule that matches wins.

#include "core/services/coach/delivery/coach_updater_state.h"
#include "core/services/coach/supervision/coach_lifecycle.h"
#include "core/services/coach/supervision/quorvalis_backend_service.h"

#include <QColor>
#include <QString>

#include <optional>

namespace quorvalis::title_bar {

// Why the supervisor is reconnecting to (or gave up on) the coach.
using RecoveryCause = CoachRecoveryCause;

// The coach updater's states in their declared order; ranges of this order
// are tested.
using UpdaterState = CoachUpdaterState;

struct VoiceWarmup
{
    QString state;
    int done = 0;
    int total = 0;

    bool isActive() const;
    QString label() const;
    QString tooltip() const;
};

// The supervisor's side.
struct CoachInputs
{
    CoachLifecycle lifecycle = CoachLifecycle::stopped;
    // Present only while reconnecting or degraded.
    std::optional<RecoveryCause> cause;
    std::optional<VoiceWarmup> warmup;
    bool canRetryCoach = false;
};

// The coach updater's side.
struct UpdaterInputs
{
    UpdaterState state = UpdaterState::idle;
    double progress = 0; // 0..1
    QString installedVersion;
    std::optional<QString> lastError;
    // The version of the release being offered.
    std::optional<QString> offeredVersion;
};

// The application's code-push and full updaters.
struct AppUpdateInputs
{
    bool codePushReady = false;
    // A full update is downloaded, names its target and nothing holds it.
    bool binaryReady = false;
    QString binaryTargetVersion;
};

inline constexpr QRgb kNeutral = 0xFF7088A8;
inline constexpr QRgb kNeutralHover = 0xFFC5DCFF;
inline constexpr QRgb kAttention = 0xFFF5C542;
inline constexpr QRgb kUpdate = 0xFF3D8BFF;
// How long "Coach updated to v…" stays before the icon settles.
inline constexpr std::chrono::seconds kCompletedNote { 8 };

enum class CoachIconKind {
    none, // the slot is empty
    button, // the headset with a tooltip (and, with a warm-up label, the label row)
    readyToInstall, // the headset that opens the install or defer menu
    completed, // the updated-to note for its 8 seconds
};

enum class CoachAction { none, retry, toggleInstallMenu };

struct CoachIcon
{
    CoachIconKind kind = CoachIconKind::none;
    QString tooltip;
    QRgb color = kNeutral;
    CoachAction action = CoachAction::none;
    // Shown to the left of the headset while voice lines are prepared.
    QString warmupLabel;
    // readyToInstall: the offered version; completed: the installed one.
    std::optional<QString> version;
    // completed: the coach is ready.
    bool connected = false;

    bool operator==(const CoachIcon &) const = default;
};

QString reconnectingLabel(std::optional<RecoveryCause> cause);
CoachIcon coachIconFor(const CoachInputs &coach, const UpdaterInputs &updater);
// What a completed install shows before and after its note expires.
CoachIcon completedIconFor(const QString &version, bool connected, bool expired);
QString readyToInstallTooltip(const std::optional<QString> &version);
QString installNowText(const std::optional<QString> &version);
QRgb hoverColorFor(QRgb color);

struct UpdateIcon
{
    bool ready = false;
    QString tooltip;
};
UpdateIcon updateIconFor(const AppUpdateInputs &inputs);

// The status dot's halo at pulse value v (0..1): two rings go out while v
// runs, none at rest.
struct DotHalo
{
    double scale = 1;
    double opacity = 0;
};
DotHalo dotHaloAt(double v);

} // namespace quorvalis::title_bar
