/*
 * Small file, hash, clock and memory helpers. Whole files are replaced in one step so that a
 * reader polling them never sees half a document, while JSON lines are appended in place.
 */
#include "coach_files.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

#include <unistd.h>

namespace fakecoach {

bool writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    if (path.isEmpty())
        return false; // no runtime directory to write into
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and renames it in commit(), which also fails after a
    // write error, so the result of write() needs no check of its own.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    return file.commit();
}

bool writeJsonAtomically(const QString &path, const QJsonObject &object)
{
    return writeFileAtomically(path, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

void appendJsonLine(const QString &path, const QJsonObject &object)
{
    // Creates the file but not its folder; when it cannot be opened, the line is dropped silently.
    QFile file(path);
    if (file.open(QIODevice::Append))
        file.write(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
}

QString sha256Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

double nowSeconds()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

double residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readLine(256).split(' ');
    if (fields.size() < 2)
        return -1;
    // The second field counts resident pages: 2560 pages of 4096 bytes give 10 MiB.
    return double(fields[1].toLongLong()) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

} // namespace fakecoach
