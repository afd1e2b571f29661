#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace quorvalis::test {

TempDir::TempDir() : m_dir(QDir::tempPath() + QStringLiteral("/quorvalis-test-XXXXXX"))
{ }

QString TempDir::write(const QString &name, const QByteArray &bytes) const
{
    const QString path = filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("TempDir: cannot write %s", qPrintable(path));
    file.write(bytes);
    return path;
}

QByteArray TempDir::read(const QString &name) const
{
    QFile file(filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace quorvalis::test
