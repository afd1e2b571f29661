#pragma once

// Whether an installed coach exists and fits this application version, and
// the first-run install of the release the signed manifest names: download,
// SHA-256 check, staged extraction and the swap into place.

#include "core/services/coach/delivery/coach_bundle_swap.h"
#include "core/services/coach/delivery/coach_manifest.h"

#include <QString>
#include <qcorotask.h>

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

namespace quorvalis {

class DeliveryReporter;

inline constexpr auto kCoachVersionFloor = "1.7.0";

enum class CoachInstallState { ready, needsUpgrade, missing };
QString coachInstallStateName(CoachInstallState state);

struct CoachInstallCheck
{
    CoachInstallState state = CoachInstallState::missing;
    std::optional<QString> reason;
    std::optional<QString> executablePath;
};

enum class CoachInstallStage { manifest, incompatible, unverifiable, download, diskSpace, verify, extract, swap };
QString coachInstallStageName(CoachInstallStage stage);

class CoachInstallException : public std::runtime_error
{
public:
    CoachInstallException(CoachInstallStage stage, const QString &message);
    CoachInstallStage stage() const { return m_stage; }
    QString message() const { return m_message; }
    // "CoachInstallException(<stage>): <message>"
    QString toString() const;

private:
    CoachInstallStage m_stage;
    QString m_message;
};

enum class CoachPrepareOutcome { alreadyReady, installed, keptInstalledAfterFailure };

// Checks, installs when not ready, and keeps an older installed coach when
// the install fails (the handler gets the error); fails only when no coach
// is installed at all.
QCoro::Task<CoachPrepareOutcome> prepareCoachForLaunch(std::function<QCoro::Task<CoachInstallCheck>()> check,
    std::function<QCoro::Task<>()> install, std::function<void(std::exception_ptr)> onKeptAfterFailure);

std::optional<QString> findInstalledCoachBinary(const QString &directory);
CoachInstallCheck evaluateCoachInstall(
    const QString &installDirectory, const QString &bundleDirectory, const QString &appVersion);
// Puts the previous bundle back when an install stopped after moving the
// current one away; true when it did.
bool recoverInterruptedBootstrapInstall(const CoachSwapPaths &paths);

enum class CoachEntrySource { channel, production };
QString coachEntrySourceName(CoachEntrySource source);

struct BootstrapCoachSelection
{
    CoachPlatformEntry entry;
    CoachEntrySource source;
};

using LifecycleRecord = std::function<void(const QString &line, const QString &tag)>;

QCoro::Task<BootstrapCoachSelection> selectBootstrapCoachEntry(QString appVersion, CoachPlatformEntry channelEntry,
    bool onProductionManifest, std::function<QCoro::Task<std::optional<CoachPlatformEntry>>()> fetchProductionEntry,
    LifecycleRecord record);

// The entry's hash trimmed and lower-cased; throws (stage unverifiable)
// unless it is 64 hexadecimal digits.
QString requiredCoachBundleSha(const CoachPlatformEntry &entry);

struct FloorConflictRollback
{
    QString floor;
    QString onDisk;
    QString manifest;
    QString toString() const;
};
std::optional<FloorConflictRollback> detectFloorConflictRollback(
    const QString &bundleDirectory, const QString &manifestVersion);

struct AtomicInstallRequest
{
    QString stamp;
    LifecycleRecord record;
    CoachSwapPaths paths;
    QString stampFile;
    std::function<QCoro::Task<>()> stopCoaches;
    QString archive;
    DeliveryReporter *reporter = nullptr;
};
// The installed executable's path; throws CoachInstallException.
QCoro::Task<QString> installCoachBundleAtomically(AtomicInstallRequest request);

// CoachInstallException unchanged; a disk-full file-system error becomes
// stage diskSpace; anything else stage download.
CoachInstallException classifyInstallError(std::exception_ptr error);
QString coachFailureUserMessage(std::exception_ptr error);
// The error's text in one line of at most 120 characters.
QString shortReason(const QString &text);
QString exceptionMessage(std::exception_ptr error);

} // namespace quorvalis
