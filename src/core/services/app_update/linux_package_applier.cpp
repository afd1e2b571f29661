#include "core/services/app_update/linux_package_applier.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <qcoroprocess.h>
#include <qcorosignal.h>

Q_LOGGING_CATEGORY(lcLinuxApplier, "quorvalis.app_update.applier")

namespace quorvalis {

namespace {

constexpr std::chrono::seconds kStartLimit { 5 };

QString shellQuoted(const QString &text)
{
    QString quoted = text;
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

} // namespace

LinuxPackageApplier::LinuxPackageApplier(
    QString pkexecPath, QString aptGetPath, QString cacheFolder, std::chrono::milliseconds installLimit)
    : m_pkexec(std::move(pkexecPath))
    , m_aptGet(std::move(aptGetPath))
    , m_cacheFolder(std::move(cacheFolder))
    , m_installLimit(installLimit)
{ }

QString LinuxPackageApplier::downloadDirectory() const
{
    return QDir(m_cacheFolder).filePath(QStringLiteral("quorvalis/quorvalis-update"));
}

QCoro::Task<ApplyOutcome> LinuxPackageApplier::prepare()
{
    co_return ApplyOutcome { true, false, std::nullopt };
}

QString LinuxPackageApplier::manualCommand(const QString &installer) const
{
    return QStringLiteral("sudo %1 install --yes %2").arg(shellQuoted(m_aptGet), shellQuoted(installer));
}

QCoro::Task<ApplyOutcome> LinuxPackageApplier::launch(QString installer)
{
    const QString byHand = QStringLiteral("; install it by hand: ") + manualCommand(installer);
    // apt-get takes a path only when it is not a bare name; ours is absolute.
    const QString file = QDir(installer).absolutePath();
    QProcess process;
    // Nothing reads apt-get's chatter; unread, it would pile up in memory.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // A missing program never emits "started"; ask the file system first
    // rather than wait out the start limit.
    if (!QFileInfo(m_pkexec).isExecutable()) {
        co_return ApplyOutcome { false, false,
            QStringLiteral("could not start %1: no such program").arg(m_pkexec) + byHand };
    }
    auto starting = qCoro(process).start(m_pkexec,
        { m_aptGet, QStringLiteral("install"), QStringLiteral("--yes"), file }, QIODevice::ReadWrite, kStartLimit);
    if (!co_await starting) {
        co_return ApplyOutcome { false, false,
            QStringLiteral("could not start %1: %2").arg(m_pkexec, process.errorString()) + byHand };
    }
    const qint64 pid = process.processId();
    qCInfo(lcLinuxApplier).noquote() << "[UpdateService] package install started, pid" << pid;
    auto finishing = qCoro(process).waitForFinished(m_installLimit);
    if (!co_await finishing && process.state() != QProcess::NotRunning) {
        // The helper runs as root: no signal from this account ends it, and
        // the package manager may be midway through the install. Starting the
        // coach or telling a result now would race it, so the time-out is
        // told once and the helper is waited for, however long it takes.
        const QString overdue = QStringLiteral("the package install did not finish within %1 minutes")
                                    .arg(std::chrono::duration_cast<std::chrono::minutes>(m_installLimit).count());
        qCWarning(lcLinuxApplier).noquote()
            << "[UpdateService]" << overdue + QStringLiteral(", waiting for pid") << pid << "to end";
        reportOverdue(overdue);
        auto ending = qCoro(&process, &QProcess::finished);
        co_await ending;
        qCInfo(lcLinuxApplier).noquote() << "[UpdateService] package install pid" << pid << "ended";
    }
    if (process.exitStatus() != QProcess::NormalExit)
        co_return ApplyOutcome { false, false, QStringLiteral("the package install crashed") + byHand };
    const int exitCode = process.exitCode();
    if (exitCode == 0)
        co_return ApplyOutcome { true, false, QStringLiteral("package installed by pid %1").arg(pid) };
    if (exitCode == kDeclinedExit)
        co_return ApplyOutcome { false, true, QStringLiteral("administrator permission was declined") };
    co_return ApplyOutcome { false, false,
        QStringLiteral("the package install failed (exit %1)").arg(exitCode) + byHand };
}

} // namespace quorvalis
