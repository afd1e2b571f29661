#pragma once

// What the signed-in shell shows, as pure functions of its readiness
// snapshot and the router's path: the loading gate with its progress block,
// the error screen, the redirects by the public-profile verdict, and the
// shell itself with or without tabs. The scroll-offset restore's rule lives
// here too, so the screen only runs its timer.

#include "core/services/coach/delivery/coach_updater_state.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace quorvalis {

// The snapshot the shell is built from; it rebuilds only when a field changes.
struct MainLayoutReadiness
{
    QString backendStatus;
    double downloadProgress = 0;
    QString downloadStatus;
    bool hasChecked = false;
    bool hasError = false;
    bool isBackendReady = false;
    std::optional<int> status;
    qint64 updaterBytesReceived = 0;
    qint64 updaterBytesTotal = 0;
    double updaterProgress = 0;
    CoachUpdaterState updaterState = CoachUpdaterState::idle;

    bool operator==(const MainLayoutReadiness &) const = default;
};

enum class MainLayoutScreen { loading, error, shell };

// The one block under the loader on the loading screen.
enum class LoadingBlock { none, coachUpdate, firstRunDownload, statusLine };

struct DownloadProgress
{
    // None: an indeterminate bar.
    std::optional<double> progress;
    QString label;

    // Determinate only for a progress above 0 and at most 1.
    bool determinate() const { return progress && *progress > 0 && *progress <= 1; }
    // "50%", or empty for an indeterminate bar.
    QString percentText() const;

    bool operator==(const DownloadProgress &) const = default;
};

struct MainLayoutView
{
    MainLayoutScreen screen = MainLayoutScreen::loading;
    LoadingBlock block = LoadingBlock::none;
    DownloadProgress download;
    // The raw start-up status line (LoadingBlock::statusLine).
    QString statusLine;
    // A redirect to run after the frame; the loading screen shows meanwhile.
    std::optional<QString> redirectTo;
    QVariantMap redirectExtra;
    bool tabsShown = false;
    int selectedIndex = -1;
    bool startTour = false;
    bool pullToRefresh = false;

    bool operator==(const MainLayoutView &) const = default;
};

namespace main_layout {

inline constexpr auto kNoDataPath = "/performance-profile-no-data";
inline constexpr auto kGameAnalysis = "Game Analysis";
inline constexpr auto kPgaDetail = "pgaDetail";
inline constexpr int kRestoreTries = 40;
inline constexpr int kRestoreRetryMs = 50;

QString screenNameFor(const QString &path);
int selectedTabIndexFor(const QString &path);
QString coachUpdaterLabel(CoachUpdaterState state, qint64 bytesReceived, qint64 bytesTotal);
MainLayoutView present(const MainLayoutReadiness &readiness, const QString &path);

// The page's side gutter and the back control's left edge, in logical
// pixels, for the window's width factor.
double pageGutter(double widthFactor);
double backChipLeft(double widthFactor);

// Whether coming to `current` from `previous` restores a stored offset.
bool restoresOffset(const QString &current, const QString &previous, std::optional<double> stored);

struct ScrollPosition
{
    double pixels = 0;
    double maxExtent = 0;
};

struct RestoreStep
{
    enum class Action { stop, jump, retry } action = Action::stop;
    double offset = 0;

    bool operator==(const RestoreStep &) const = default;
};

// One try of the restore, after `triesBefore` tries: stop when the screen
// changed or the list is already scrolled, jump once there is room for the
// offset, else retry; the last try jumps to the offset clamped to the room.
RestoreStep restoreStep(
    int triesBefore, bool stillCurrent, std::optional<ScrollPosition> position, double storedOffset);

} // namespace main_layout
} // namespace quorvalis
