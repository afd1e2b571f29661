/*
 * Writes the outcomes of an installer launch as text and chooses the applier for the platform at
 * compile time.
 */
#include "core/services/app_update/binary_update_applier.h"

#include "core/config/app_config.h"
#include "core/services/app_update/linux_package_applier.h"
#include "core/services/app_update/windows_installer_applier.h"

#include <QDir>
#include <QStandardPaths>

namespace quorvalis {

namespace {

QString numberOrNull(const std::optional<qint64> &number)
{
    return number ? QString::number(*number) : QStringLiteral("null");
}

} // namespace

QString ApplyOutcome::toString() const
{
    if (ok)
        return (QStringLiteral("ok ") + message.value_or(QString())).trimmed();
    // Not trimmed, unlike the other texts here: a failure without a message reads "failed: " with
    // its trailing space, while a success without one is just "ok".
    return QStringLiteral("failed: ") + message.value_or(QString());
}

QString ElevatedLaunchResult::toString() const
{
    if (launched)
        return QStringLiteral("launched pid=") + numberOrNull(pid);
    // All three values go into one arg() call, so a "%1" inside the detail is not taken for a
    // placeholder.
    return QStringLiteral("failed win32=%1 hInstApp=%2 %3")
        .arg(numberOrNull(win32Error), numberOrNull(hInstApp), detail.value_or(QString()))
        .trimmed();
}

std::unique_ptr<BinaryUpdateApplier> defaultApplierForPlatform()
{
#ifdef Q_OS_WIN
    // Qt returns the folder with forward slashes; the Windows applier is given backslashes.
    return std::make_unique<WindowsInstallerApplier>(shellExecuteRunAs, QDir::toNativeSeparators(QDir::tempPath()));
#else
    // The account's own cache folder ($XDG_CACHE_HOME), not the shared /tmp.
    return std::make_unique<LinuxPackageApplier>(AppConfig::pkexecPath(), AppConfig::aptGetPath(),
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation));
#endif
}

} // namespace quorvalis
