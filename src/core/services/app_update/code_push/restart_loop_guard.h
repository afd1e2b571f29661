#pragma once

// Notices a run of launches that die during start-up (a bad code-push patch)
// from the record of recent launches in the "update_guard" box: a launch is
// unclean when the previous one never reached its boot-stable mark. It
// observes, records and reports; it does not change which code runs.

#include "core/utils/json.h"

#include <QObject>
#include <QString>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quorvalis {

class Clock;
class ClockTimer;
class KeyValueBox;

class RestartLoopGuard : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kWindow { 60'000 };
    static constexpr int kLaunchThreshold = 3;
    static constexpr int kUncleanThreshold = 2;
    static constexpr int kKeptEntries = 10;
    static constexpr std::chrono::milliseconds kBootStableDelay { 8'000 };
    static constexpr std::chrono::seconds kWarningFreshness { 60 };
    static constexpr std::chrono::milliseconds kAutoClearDelay { 60'000 };

    static constexpr auto kBootInProgress = "boot_in_progress";
    static constexpr auto kLaunchTimestamps = "launch_timestamps";
    static constexpr auto kUncleanLaunchTimestamps = "unclean_launch_timestamps";
    static constexpr auto kLoopDetectedAt = "loop_detected_at";

    // What the guard needs of its neighbours: the booted code-push patch
    // (nothing when the updater is unavailable or has none) and the
    // warning-level report (message, the `codepush_patch_number` tag, the
    // "restart_loop" context).
    struct Collaborators
    {
        std::function<QCoro::Task<std::optional<int>>()> currentPatchNumber;
        std::function<QCoro::Task<>(QString message, QString patchTag, Json context)> reportWarning;
    };

    RestartLoopGuard(Clock &clock, Collaborators collaborators, QObject *parent = nullptr);
    ~RestartLoopGuard() override;

    QCoro::Task<> initialize(KeyValueBox *box);

    void recordLaunch();
    bool isLoopDetected() const;
    int launchesInWindow() const;
    int uncleanBootsInWindow() const;
    QCoro::Task<> handleBadPatch();
    bool hasPendingLoopWarning() const;
    QCoro::Task<> clearLoopWarning();

    // The boot-stable timer starts after the first frame; the root view
    // reports that frame.
    void scheduleBootStableMark();
    void notifyFirstFrame();
    void scheduleAutoClear();

Q_SIGNALS:
    // This run reached its boot-stable mark.
    void bootStableMarked();

private:
    QCoro::Task<> autoClear();
    void append(const char *key, qint64 now);
    int countInWindow(const char *key) const;

    Clock &m_clock;
    Collaborators m_collaborators;
    KeyValueBox *m_box = nullptr;
    std::unique_ptr<ClockTimer> m_bootStableTimer;
    std::unique_ptr<ClockTimer> m_autoClearTimer;
    bool m_bootStableScheduled = false;
    bool m_firstFrameSeen = false;
};

} // namespace quorvalis
