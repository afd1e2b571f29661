#pragma once

// Window hibernation during matches: when a match starts the window steps
// aside (caches purged, minimised, the renderer's cache lowered, the hidden
// lifecycle state posted when the engine does not post it), and when it
// ends the window comes back, shown inactive and flashing when another
// program has the foreground so that the player's game keeps the focus.
// Sequences run one at a time; requests that arrive meanwhile collapse into
// one pending target, the last one winning.

#include "core/services/hibernation/hibernation_window.h"
#include "core/services/hibernation/window_hibernation.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace quorvalis {

class AppLifecycle;
class Clock;
class GameMonitor;
class WindowFocusNotifier;
class WindowForegroundChannel;

class HibernationService final : public QObject, public WindowHibernation
{
    Q_OBJECT

public:
    static constexpr qint64 kHibernatingCacheBytes = 8388608; // 8 MiB
    static constexpr qint64 kFallbackCacheBytes = 100663296; // 96 MiB
    static constexpr std::chrono::milliseconds kForceHiddenDelay { 500 };
    static constexpr std::chrono::milliseconds kForegroundSettle { 400 };
    static constexpr std::chrono::milliseconds kTopmostPulse { 120 };
    // A frame that does not end within this no longer holds the sequence.
    static constexpr std::chrono::milliseconds kFrameLimit { 1000 };
    // The desktop and taskbar of Windows: not another application.
    static constexpr auto kDesktopExe = "explorer.exe";

    // The performance monitor's recordOperation: name, milliseconds, failed.
    using Recorder = std::function<void(const QString &name, double milliseconds, bool failed)>;
    using PurgeOperation = std::function<QCoro::Task<>()>;

    struct Collaborators
    {
        HibernationWindow *window = nullptr;
        WindowForegroundChannel *foreground = nullptr;
        AppLifecycle *lifecycle = nullptr;
        Clock *clock = nullptr;
        // Its running changes hibernate and wake once start has run.
        GameMonitor *gameMonitor = nullptr;
        // StorageService.autoHideDuringMatches; on when not given.
        std::function<bool()> autoHideDuringMatches;
        // WindowFocusNotifier.queryFocusedFresh; errors reach the service.
        std::function<QCoro::Task<bool>()> readFocus;
        // The focus notifier's platform instance, listened to while flashing.
        std::function<WindowFocusNotifier *()> focusNotifier;
        Recorder recordOperation;
    };

    explicit HibernationService(Collaborators collaborators, QObject *parent = nullptr);
    ~HibernationService() override;

    // The service the composition root created; null before and after.
    static HibernationService *instance();

    // First call only: follows the game monitor and starts it.
    void start();
    // Runs, in registration order, before each minimise; a failing task is
    // skipped.
    void registerPurgeTask(PurgeOperation operation);

    QCoro::Task<> hibernate(QString reason) override;
    QCoro::Task<> wake(QString reason, bool deferWhileOccluded = false) override;
    // The user brought the window back by hand while it was hibernated.
    QCoro::Task<> noteWindowRestoredExternally();

    HibernationState state() const override { return m_state; }
    bool isBusy() const { return m_busy; }
    bool isFlashing() const { return m_flashing; }

    // 48 bytes per physical pixel of the first view; 96 MiB without a view
    // or for a size that gives nothing above 0.
    static qint64 defaultRendererCacheBytes(std::optional<QSizeF> physicalSize);

Q_SIGNALS:
    void stateChanged(quorvalis::HibernationState state);

private:
    QCoro::Task<> pumpOneFrame();
    QCoro::Task<> forceHiddenIfEngineDidNot();
    QCoro::Task<bool> anotherAppHasForeground();
    QCoro::Task<> requestForeground();
    QCoro::Task<std::optional<bool>> readFocus();
    QCoro::Task<> settleForcedLifecycle(bool knownUnfocused = false);
    QCoro::Task<> applyUserRestore();
    QCoro::Task<> drainPending();
    bool framesEnabled() const;
    void setState(HibernationState state);
    void setRendererCacheBytes(qint64 bytes);
    void restoreRendererCache();
    void record(const QString &name, std::chrono::milliseconds since, bool failed);
    void watchFlash();
    void onFocusWhileFlashing();
    void stopFlash();

    struct PurgeTask
    {
        QString name;
        PurgeOperation operation;
    };

    Collaborators m_c;
    HibernationState m_state = HibernationState::awake;
    bool m_busy = false;
    std::optional<HibernationState> m_pendingTarget;
    bool m_pendingDefer = false;
    bool m_forcedHidden = false;
    bool m_flashing = false;
    QPointer<WindowFocusNotifier> m_flashFocusNotifier;
    QMetaObject::Connection m_flashConnection;
    bool m_started = false;
    std::vector<PurgeTask> m_purgeTasks;
};

} // namespace quorvalis
