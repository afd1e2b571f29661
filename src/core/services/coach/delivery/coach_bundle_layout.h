#pragma once

// Where the unpacked coach lives under the application-support folder, the
// move of an installation made with the older layout, and the lookup of the
// executable a start launches.

#include "core/services/coach/delivery/coach_bundle_swap.h"

#include <QString>
#include <qcorotask.h>

#include <functional>
#include <optional>

namespace quorvalis {

class DeliveryReporter;

inline constexpr auto kCoachFolderName = "Quorvalis Coach";

class CoachBundleLayout
{
public:
    // Lines for the debug output and for the supervisor log.
    using Print = std::function<void(const QString &)>;

    explicit CoachBundleLayout(QString supportDirectory);

    const QString &supportDirectory() const { return m_support; }
    // "<support>/quorvalis_backend"; not created here.
    QString installDirectoryPath() const;
    // The install directory, created with its parents; empty when it cannot be.
    std::optional<QString> installDirectory() const;
    QString bundleDirectoryPath() const;
    // The bundle directory, moving a legacy "Quorvalis Coach" folder into it
    // or creating it; empty when the folders cannot be created at all.
    std::optional<QString> bundleDirectory(const Print &print = {}) const;

    QString defaultExecutablePath() const;
    QString defaultWorkingDirectory() const;
    QString versionStampPath() const;
    QString downloadFilePath() const;
    QString cachedZipPath() const;
    QString orphanEncPath() const;
    QString leftoverTmpZipPath() const;
    QString legacyExecutablePath() const;

    static CoachSwapPaths bootstrapSwapPaths(const QString &bundleDirectory);

private:
    QString m_support;
};

// The first file (in listing order, links not followed) named
// "quorvalis coach.exe" in any letter case under `directory`; with
// `skipStagingAndPrevious`, paths holding ".staging" or ".previous" (in any
// case) do not count.
std::optional<QString> findCoachExecutable(const QString &directory, bool skipStagingAndPrevious);

// "<bundle root>/Quorvalis Coach/_internal/VERSION", trimmed, where the
// bundle root is the parent of the executable's folder; none when missing,
// empty or unreadable.
std::optional<QString> coachVersionFor(const QString &executablePath);

struct AssetLookupContext
{
    CoachBundleLayout layout;
    QString appVersion;
    bool needsUpgrade = false;
    CoachBundleLayout::Print debug;
    CoachBundleLayout::Print log;
    DeliveryReporter *reporter = nullptr;
};

// The installed executable, installing a cached plain archive first when no
// executable is there; none on any problem (the start then uses the default
// path). Never fails.
QCoro::Task<std::optional<QString>> lookupAssetBinary(AssetLookupContext context);

// Extracts `archive` into the bootstrap staging folder and swaps it in;
// throws std::runtime_error when the archive holds no coach or the swap fails.
QCoro::Task<> decodeAndExtract(QString archive, QString bundleDirectory, DeliveryReporter *reporter);

} // namespace quorvalis
