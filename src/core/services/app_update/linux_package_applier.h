#pragma once

// The Linux applier: the verified .deb goes to apt-get, run through pkexec so
// that the desktop's own administrator prompt asks the player, and the
// install is awaited. The download folder is this account's own, under its
// cache folder, never the shared temporary folder.

#include "core/services/app_update/binary_update_applier.h"

#include <chrono>

namespace quorvalis {

class LinuxPackageApplier final : public BinaryUpdateApplier
{
public:
    // Past it the time-out is told, and the install is still awaited: the
    // helper runs as root and cannot be ended from here.
    static constexpr std::chrono::minutes kInstallLimit { 15 };
    // pkexec's exit when the player dismissed the prompt.
    static constexpr int kDeclinedExit = 126;

    LinuxPackageApplier(QString pkexecPath, QString aptGetPath, QString cacheFolder,
        std::chrono::milliseconds installLimit = kInstallLimit);

    // "<cache folder>/quorvalis/quorvalis-update"
    QString downloadDirectory() const override;
    QCoro::Task<ApplyOutcome> prepare() override;
    QCoro::Task<ApplyOutcome> launch(QString installer) override;

    // What the player can run by hand, the file quoted for a POSIX shell.
    QString manualCommand(const QString &installer) const;

private:
    QString m_pkexec;
    QString m_aptGet;
    QString m_cacheFolder;
    std::chrono::milliseconds m_installLimit;
};

} // namespace quorvalis
