#pragma once

// Ending the process after an update, and on window close: the one place
// where the production quit steps and their budgets are put together, the
// relaunch of this executable once it has gone, and the sink of every quit
// line.

#include "native/quit_sequence.h"

#include <QString>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

namespace quorvalis::native {
// native/relaunch.h; declared here alone, because moc cannot read an
// enumerator named linux.
enum class RelaunchPlatform;
} // namespace quorvalis::native

namespace quorvalis {

struct RelaunchTarget
{
    native::RelaunchPlatform platform {};
    // The fully resolved path of the running executable.
    QString executable;
};

// The running process, with this build's platform.
RelaunchTarget currentRelaunchTarget();

// One quit line: into the coach lifecycle log (tag "quit") and the coach
// supervisor's log when one is open. Never throws.
void relaunchLog(const QString &line);

// The parts of the quit that belong to the window and the hotkeys; start-up
// fills them once both exist. A part left unset is a step with nothing to do.
struct ProductionQuitParts
{
    std::function<QCoro::Task<>()> unregisterHotkeys;
    std::function<void()> hideWindow;
};
void setProductionQuitParts(ProductionQuitParts parts);
// The hotkeys part alone (nothing to do while unset).
QCoro::Task<> unregisterProductionHotkeys();
// Told once a quit sequence has run its steps, just before the lifecycle
// log is flushed and the process ends: state that start-up keeps to spot a
// run that died learns that this one ended in order. Never throws out.
void setOrderlyQuitNote(std::function<void()> note);

struct ProductionQuitOptions
{
    std::optional<std::function<QCoro::Task<>()>> scheduleRelaunch;
    // Defaults to stopping the process's coach supervisor.
    std::function<QCoro::Task<>()> stopCoach;
    std::chrono::milliseconds stopCoachBudget { 8000 };
};

// The filled steps; productionQuitSequence runs them on the calling (UI)
// thread, whose event loop keeps turning while a step is awaited.
native::QuitSequence::Collaborators productionQuitSteps(ProductionQuitOptions options = {});
native::QuitSequence productionQuitSequence(ProductionQuitOptions options = {});

// Waits that keep this thread's event loop turning (the quit steps are
// coroutines on it).
native::PollClock &eventLoopPollClock();

// Relaunches this executable after the process has ended, and ends it
// through the production quit sequence. Never completes normally.
QCoro::Task<> relaunchAfterExitAndQuit();

// The end after the installer started, through the production quit sequence
// so that the lifecycle log is flushed before the hard exit. On Windows the
// installer still runs and the sequence has no relaunch; elsewhere the
// package install has finished and the new version is relaunched.
void quitAfterInstallerStarted();

} // namespace quorvalis
