/*
 * Builds the temp-folder paths and silent switches for an installer and starts it through an
 * injected elevated launcher. launch derives the working folder from the installer path, awaits
 * the launcher and maps its result to an ApplyOutcome. shellExecuteRunAs fits that launcher type
 * and moves the blocking shell call off the calling thread. Standard exceptions in both are turned
 * into values that carry the error text.
 */
#include "core/services/app_update/windows_installer_applier.h"

#include "native/shell_execute.h"

#include <QtConcurrent>
#include <qcorofuture.h>

namespace quorvalis {

namespace {

// Existing separators are stripped first, so "C:\Temp" and "C:\Temp\/" both give "C:\Temp\" and a
// file name can be appended directly.
QString withBackslash(QString folder)
{
    while (folder.endsWith(u'\\') || folder.endsWith(u'/'))
        folder.chop(1);
    return folder + u'\\';
}

// "C:\a\setup.exe" gives "C:\a". A bare file name, or a path whose only separator is its first
// character, is returned whole.
QString folderOf(const QString &file)
{
    const qsizetype cut = std::max(file.lastIndexOf(u'\\'), file.lastIndexOf(u'/'));
    return cut > 0 ? file.left(cut) : file;
}

QString numberOrNull(const std::optional<qint64> &number)
{
    return number ? QString::number(*number) : QStringLiteral("null");
}

} // namespace

WindowsInstallerApplier::WindowsInstallerApplier(ElevatedLauncher launcher, QString tempFolder)
    : m_launch(std::move(launcher)), m_temp(std::move(tempFolder))
{ }

QString WindowsInstallerApplier::downloadDirectory() const
{
    return withBackslash(m_temp) + QStringLiteral("quorvalis-update");
}

QString WindowsInstallerApplier::logPath() const
{
    return withBackslash(m_temp) + QStringLiteral("quorvalis-update.log");
}

// The log path is quoted so that a temp folder with spaces in its name stays one argument.
QString WindowsInstallerApplier::installerParameters() const
{
    return QStringLiteral("/SILENT /SUPPRESSMSGBOXES /NORESTART /CLOSEAPPLICATIONS /LOG=\"%1\"").arg(logPath());
}

// Nothing has to be set up before launch, so this succeeds at once.
QCoro::Task<ApplyOutcome> WindowsInstallerApplier::prepare()
{
    co_return ApplyOutcome { true, false, std::nullopt };
}

QCoro::Task<ApplyOutcome> WindowsInstallerApplier::launch(QString installer)
{
    try {
        auto launching = m_launch(installer, installerParameters(), folderOf(installer));
        const ElevatedLaunchResult result = co_await launching;
        if (result.launched)
            co_return ApplyOutcome { true, false, QStringLiteral("installer pid ") + numberOrNull(result.pid) };
        // Windows reports 1223 when the user refuses the elevation prompt. It sets the outcome's
        // second flag, so a refusal can be told apart from a real failure.
        if (result.win32Error == kErrorCancelled)
            co_return ApplyOutcome { false, true, QStringLiteral("administrator permission was declined") };
        co_return ApplyOutcome { false, false,
            QStringLiteral("could not start the installer (") + result.toString() + u')' };
    } catch (const std::exception &error) {
        co_return ApplyOutcome { false, false,
            QStringLiteral("could not start the installer: ") + QString::fromStdString(error.what()) };
    }
}

QCoro::Task<ElevatedLaunchResult> shellExecuteRunAs(QString file, QString parameters, std::optional<QString> directory)
{
    // The blocking shell call and its prompt run on their own worker; the
    // texts go in and four numbers come back.
    QFuture<native::ShellExecuteNumbers> running = QtConcurrent::run([file, parameters, directory] {
        return native::shellExecuteRunAsSync(file.toStdString(), parameters.toStdString(),
            directory ? std::optional(directory->toStdString()) : std::nullopt);
    });
    ElevatedLaunchResult result;
    try {
        const native::ShellExecuteNumbers numbers = co_await running;
        result.launched = numbers.succeeded == 1;
        // A process id of 0 means that none is known; pid then stays empty and launch prints
        // "null" for it.
        if (numbers.processId != 0)
            result.pid = numbers.processId;
        // The last-error number means something only after a failed call, so it is left unset on
        // success.
        if (!result.launched)
            result.win32Error = numbers.lastError;
        result.hInstApp = numbers.hInstApp;
    } catch (const std::exception &error) {
        // Starts from a fresh result so that nothing assigned before the exception is mixed with
        // the error text.
        result = ElevatedLaunchResult {};
        result.detail = QString::fromStdString(error.what());
    }
    co_return result;
}

} // namespace quorvalis
