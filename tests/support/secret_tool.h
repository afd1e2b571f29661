#pragma once

// The system keyring as another program on the session bus sees it, through
// secret-tool (libsecret-tools).

#include <QProcess>
#include <QString>
#include <QStringList>

namespace quorvalis::test {

// The tool's standard output (with its errors when `withErrors`), or
// "<hung>" when it does not answer in time.
inline QString runSecretTool(const QStringList &arguments, bool withErrors = false)
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"), arguments);
    if (!tool.waitForFinished(10000)) {
        tool.kill();
        tool.waitForFinished();
        return QStringLiteral("<hung>");
    }
    const QByteArray output = tool.readAllStandardOutput();
    return QString::fromUtf8(withErrors ? output + tool.readAllStandardError() : output);
}

// What the keyring holds for the application's entry `key`.
inline QString secretToolLookup(const QString &key)
{
    return runSecretTool({ QStringLiteral("lookup"), QStringLiteral("user"), key, QStringLiteral("server"),
        QStringLiteral("Quorvalis") });
}

// Every entry of the application's service, whatever its key (the tool
// writes their attributes to its error stream).
inline QString secretToolSearchAll()
{
    return runSecretTool(
        { QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("server"), QStringLiteral("Quorvalis") },
        true);
}

} // namespace quorvalis::test
