#pragma once

// The Windows applier: the verified installer is started elevated through the
// shell with silent switches and a log file; the application then quits so
// that the installer can replace it.

#include "core/services/app_update/binary_update_applier.h"

#include <functional>

namespace quorvalis {

// file, parameters, working folder or none; never fails.
using ElevatedLauncher = std::function<QCoro::Task<ElevatedLaunchResult>(
    QString file, QString parameters, std::optional<QString> directory)>;

class WindowsInstallerApplier final : public BinaryUpdateApplier
{
public:
    static constexpr qint64 kErrorCancelled = 1223;

    WindowsInstallerApplier(ElevatedLauncher launcher, QString tempFolder);

    // "<temp>\quorvalis-update"
    QString downloadDirectory() const override;
    // "<temp>\quorvalis-update.log"
    QString logPath() const;
    QString installerParameters() const;

    QCoro::Task<ApplyOutcome> prepare() override;
    QCoro::Task<ApplyOutcome> launch(QString installer) override;

private:
    ElevatedLauncher m_launch;
    QString m_temp;
};

// The elevated shell call of this build: ShellExecuteExW "runas" on a
// one-shot worker on Windows; elsewhere a result that says it is missing.
QCoro::Task<ElevatedLaunchResult> shellExecuteRunAs(QString file, QString parameters, std::optional<QString> directory);

} // namespace quorvalis
