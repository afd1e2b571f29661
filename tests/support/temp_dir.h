#pragma once

#include <QString>
#include <QTemporaryDir>

namespace quorvalis::test {

// A private temporary folder for one test, removed when it goes out of scope.
class TempDir
{
public:
    TempDir();

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // Writes `bytes` to `name` (folders created); fails the calling test on error.
    QString write(const QString &name, const QByteArray &bytes) const;
    QByteArray read(const QString &name) const;

#ifndef Q_OS_WIN
    // Creates the folder `name` as another account would leave it in a shared
    // folder: it and each folder on the way to it open to everyone and, when
    // the test runs as root, owned by uid 65534. Empty on failure.
    QString plantForeignFolder(const QString &name) const;
#endif

private:
    QTemporaryDir m_dir;
};

} // namespace quorvalis::test
