#pragma once

// The coach bundle updater's states. The order is a contract: the shell and
// the title bar test ranges of these indices.

namespace quorvalis {

enum class CoachUpdaterState {
    idle,
    checking,
    upToDate,
    updateAvailable,
    fetchError,
    downloading,
    verifying,
    extracting,
    smokeChecking,
    readyToInstall,
    downloadFailed,
    snapshottingSettings,
    stoppingOldCoach,
    swappingBinaries,
    startingNewCoach,
    applyingSettings,
    installCompleted,
    installRolledBack,
    installCorrupted,
};

} // namespace quorvalis
