// Stands in for pkexec: records how it was called and what it would have
// installed, then exits as told.
//   FAKE_ELEVATION_RECORD  file the JSON record is written to
//   FAKE_ELEVATION_EXIT    exit code (default 0; pkexec gives 126 for a
//                          dismissed prompt, 127 for a refusal)
//   FAKE_ELEVATION_COACH   executable name of the coach; the record says
//                          whether a process of that name runs, and which
//   FAKE_ELEVATION_HOLD    a path: after the record, ignore the signals that
//                          would end it (as a helper running as root cannot
//                          be ended by the account) and run on until that
//                          path exists, for two minutes at most
// The record: {"arguments": [...], "file_sha256": hex or null, "coach_running": bool,
// "coach_pids": [...], "pid": its own} (pids, so that a test on a shared machine
// can tell its own coach from another test's).
// The file is the last argument (apt-get's package).

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QThread>

#include <unistd.h>

#include <csignal>

namespace {

QJsonValue sha256Of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QJsonValue::Null;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return QJsonValue::Null;
    return QString::fromLatin1(hash.result().toHex());
}

QJsonArray processesNamed(const QString &name)
{
    QJsonArray found;
    if (name.isEmpty())
        return found;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList({ QStringLiteral("[0-9]*") }, QDir::Dirs);
    for (const QString &pid : pids) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        const QByteArray argv0 = cmdline.read(4096).split('\0').value(0);
        if (QFileInfo(QString::fromLocal8Bit(argv0)).fileName() == name)
            found.append(pid.toLongLong());
    }
    return found;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    const QJsonArray coaches = processesNamed(qEnvironmentVariable("FAKE_ELEVATION_COACH"));
    QJsonObject record {
        { QStringLiteral("arguments"), QJsonArray::fromStringList(arguments) },
        { QStringLiteral("file_sha256"), arguments.isEmpty() ? QJsonValue::Null : sha256Of(arguments.last()) },
        { QStringLiteral("coach_running"), !coaches.isEmpty() },
        { QStringLiteral("coach_pids"), coaches },
        { QStringLiteral("pid"), qint64(::getpid()) },
    };
    const QString hold = qEnvironmentVariable("FAKE_ELEVATION_HOLD");
    if (!hold.isEmpty()) {
        for (int signal : { SIGTERM, SIGINT, SIGHUP, SIGQUIT })
            std::signal(signal, SIG_IGN);
    }
    const QString recordPath = qEnvironmentVariable("FAKE_ELEVATION_RECORD");
    if (!recordPath.isEmpty()) {
        QSaveFile out(recordPath);
        if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(record).toJson()) < 0 || !out.commit())
            return 127;
    }
    for (int waited = 0; !hold.isEmpty() && !QFileInfo::exists(hold) && waited < 120'000; waited += 20)
        QThread::msleep(20);
    return qEnvironmentVariableIntValue("FAKE_ELEVATION_EXIT");
}
