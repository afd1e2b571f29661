/*
 * Lays out the fake coach as an installed folder or as a zip of the same tree, and gives tests the
 * means to read its output and to watch or end its process. Both layouts share the folder name,
 * the executable name and the _internal/VERSION path, so a change to one must be made in the
 * other. The install function replaces the executable and VERSION but leaves a bundled scenario in
 * place, while the zip is built from nothing each time. The readers turn missing or malformed JSON
 * into empty objects instead of reporting an error.
 */
#include "support/fake_coach_bundle.h"

#include "core/services/coach/delivery/safe_zip_extractor.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTest>

#include <zip.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

namespace quorvalis::test {

namespace {

const QString kCoachFolder = QStringLiteral("Quorvalis Coach");

constexpr QFileDevice::Permissions kExecutable = QFileDevice::ReadOwner | QFileDevice::WriteOwner
    | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
    | QFileDevice::ExeOther;

QJsonObject readObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

bool addBuffer(zip_t *archive, const QByteArray &name, const QByteArray &bytes)
{
    // ZIP_SOURCE_BUFFER with freep=0 needs the bytes until zip_close; copy them to malloc'd memory the
    // library frees itself.
    void *copy = std::malloc(size_t(std::max<qsizetype>(1, bytes.size())));
    std::memcpy(copy, bytes.constData(), size_t(bytes.size()));
    zip_source_t *source = zip_source_buffer(archive, copy, zip_uint64_t(bytes.size()), 1);
    if (!source) {
        std::free(copy);
        return false;
    }
    const zip_int64_t index = zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        // The archive takes over the source only when the add succeeds. Freeing the source here
        // also frees the copy, which it has owned since it was created.
        zip_source_free(source);
        return false;
    }
    return true;
}

} // namespace

QString fakeCoachProgram()
{
    return QStringLiteral(QUORVALIS_FAKE_COACH_PROGRAM);
}

QString installFakeCoachBundle(const QString &bundleDir, const QString &version)
{
    const QDir coach(QDir(bundleDir).filePath(kCoachFolder));
    if (!QDir().mkpath(coach.filePath(QStringLiteral("_internal"))))
        return {};
    const QString executable = coach.filePath(QLatin1String(kCoachExecutableName));
    // QFile::copy refuses to overwrite, so an earlier install has to be removed first.
    QFile::remove(executable);
    if (!QFile::copy(fakeCoachProgram(), executable) || !QFile::setPermissions(executable, kExecutable))
        return {};
    const QString versionPath = coach.filePath(QStringLiteral("_internal/VERSION"));
    // Removed even when no version is asked for, so that installing again with an empty version
    // leaves no old file behind.
    QFile::remove(versionPath);
    if (!version.isEmpty()) {
        QFile file(versionPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(version.toUtf8() + '\n') < 0)
            return {};
    }
    return executable;
}

bool writeBundledFakeCoachScenario(const QString &bundleDir, const QJsonObject &scenario)
{
    const QString path = QDir(bundleDir).filePath(kCoachFolder + u'/' + QLatin1String(kBundledFakeCoachScenario));
    // Makes the folders itself, so the scenario can be written before or after the bundle is
    // installed.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(scenario).toJson()) > 0;
}

std::optional<FakeCoachZip> packageFakeCoachZip(
    const QString &zipPath, const QString &version, FakeCoachZipOptions options)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return std::nullopt;
    const QByteArray folder = kCoachFolder.toUtf8() + '/';
    bool ok = true;
    if (options.withExecutable) {
        QFile program(fakeCoachProgram());
        ok = program.open(QIODevice::ReadOnly);
        const QByteArray name = folder + kCoachExecutableName;
        ok = ok && addBuffer(archive, name, program.readAll());
        const zip_int64_t index = zip_name_locate(archive, name.constData(), 0);
        // The upper 16 bits of the attributes hold the Unix mode: 0100755 is a regular file with
        // rwxr-xr-x, and shifted it becomes 0x81ED0000.
        ok = ok && index >= 0
            && zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, (0100755u << 16)) == 0;
    }
    if (ok && !version.isEmpty())
        ok = addBuffer(archive, folder + "_internal/VERSION", version.toUtf8() + '\n');
    if (ok && !options.scenario.isEmpty())
        ok = addBuffer(archive, folder + kBundledFakeCoachScenario, QJsonDocument(options.scenario).toJson());
    if (!ok) {
        zip_discard(archive);
        return std::nullopt;
    }
    if (zip_close(archive) != 0) {
        // A failed zip_close leaves the archive open, so it still has to be discarded to release
        // it.
        zip_discard(archive);
        return std::nullopt;
    }
    // The digest and size come from the finished file, since libzip writes the archive only in
    // zip_close.
    QFile written(zipPath);
    if (!written.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&written);
    return FakeCoachZip { zipPath, hash.result().toHex(), written.size() };
}

QJsonObject readFakeCoachReport(const QString &reportDir, int launch)
{
    const QString name = launch > 0 ? QStringLiteral("fake_env.%1.json").arg(launch) : QStringLiteral("fake_env.json");
    return readObject(QDir(reportDir).filePath(name));
}

QList<QJsonObject> readJsonLines(const QString &path)
{
    QList<QJsonObject> lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // Skips the empty piece after the final newline. A line that is not a JSON object still
        // adds an empty object, so the count matches the non-blank lines.
        if (!line.trimmed().isEmpty())
            lines.append(QJsonDocument::fromJson(line).object());
    }
    return lines;
}

quint16 freeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // The probe closes on return and frees the port. Nothing reserves it afterwards, so the caller
    // should bind it soon.
    return probe.serverPort();
}

bool processRunning(qint64 pid)
{
    // Zero and negative pids address process groups in kill, so they are turned away before the
    // call.
    if (pid <= 0 || ::kill(pid_t(pid), 0) != 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // The name in parentheses may itself contain ")", so the last one is used. In "4242
    // (dota2.exe) Z 1" it is at index 15 and the state letter at 17. Text that cannot be parsed
    // counts as running.
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 || close + 2 >= text.size() || text[close + 2] != 'Z';
}

bool endProcessByPid(qint64 pid, int limitMs)
{
    if (pid <= 0 || !processRunning(pid))
        return true;
    ::kill(pid_t(pid), SIGKILL);
    // qWaitFor keeps the event loop turning, so a QProcess in the test can reap its child
    // meanwhile.
    return QTest::qWaitFor([pid] { return !processRunning(pid); }, limitMs);
}

} // namespace quorvalis::test
