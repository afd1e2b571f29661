#include "core/services/coach/supervision/runtime_directory.h"

#include "core/services/coach/delivery/coach_file_ops.h"
#include "native/untrusted_file.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>

namespace quorvalis {

namespace {

// Windows path rules whatever the separators of the parts: one backslash
// between parts.
QString windowsJoin(QString base, const QStringList &parts)
{
    while (base.size() > 1 && (base.endsWith(QLatin1Char('\\')) || base.endsWith(QLatin1Char('/'))))
        base.chop(1);
    for (const QString &part : parts)
        base += QLatin1Char('\\') + part;
    return base;
}

QString nonEmpty(const QMap<QString, QString> &environment, const QString &name)
{
    return environment.value(name);
}

} // namespace

QString CoachRuntimeDir::resolveRuntimeDirPath(const QMap<QString, QString> &environment, RuntimeDirRules rules)
{
    const QString explicitDir = environment.value(QStringLiteral("QUORVALIS_RUNTIME_DIR"));
    if (!explicitDir.trimmed().isEmpty())
        return explicitDir;
    if (rules == RuntimeDirRules::windows) {
        const QString localAppData = nonEmpty(environment, QStringLiteral("LOCALAPPDATA"));
        if (!localAppData.isEmpty())
            return windowsJoin(localAppData, { QStringLiteral("Quorvalis"), QStringLiteral("runtime") });
        const QString profile = nonEmpty(environment, QStringLiteral("USERPROFILE"));
        if (!profile.isEmpty())
            return windowsJoin(profile,
                { QStringLiteral("AppData"), QStringLiteral("Local"), QStringLiteral("Quorvalis"),
                    QStringLiteral("runtime") });
        return QStringLiteral(".\\quorvalis_runtime");
    }
    // A relative folder would follow whatever directory the application was
    // started from, and the coach (started in its own folder) would resolve
    // it elsewhere; every Linux choice is absolute.
    const QString dataHome = nonEmpty(environment, QStringLiteral("XDG_DATA_HOME"));
    if (!dataHome.isEmpty() && QDir::isAbsolutePath(dataHome))
        return QDir::cleanPath(dataHome + QStringLiteral("/Quorvalis/runtime"));
    const QString home = nonEmpty(environment, QStringLiteral("HOME"));
    if (!home.isEmpty() && QDir::isAbsolutePath(home))
        return QDir::cleanPath(home + QStringLiteral("/.local/share/Quorvalis/runtime"));
    return QDir::cleanPath(QDir::tempPath() + QStringLiteral("/Quorvalis/runtime"));
}

CoachRuntimeDir CoachRuntimeDir::resolve()
{
    const QString path = resolveRuntimeDirPath(processEnvironmentMap());
    // The coach publishes its control token here: only this user may enter.
    // A folder of another account keeps its mode, and is used as it is.
    native::ensurePrivateDirectory(path.toStdString());
    return CoachRuntimeDir(path);
}

QString CoachRuntimeDir::file(const QString &name) const
{
    return QDir(m_path).filePath(name);
}

std::optional<QString> CoachRuntimeDir::readPublishedControlToken(int port) const
{
    // Characters are counted after decoding; four bytes per character is the
    // most UTF-8 needs, so nothing longer can qualify.
    const std::optional<QByteArray> bytes = readCoachWritableFile(controlFilePath(), kMaxControlFileChars * 4);
    if (!bytes)
        return std::nullopt;
    const QString text = QString::fromUtf8(*bytes);
    if (text.size() > kMaxControlFileChars)
        return std::nullopt;
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue token = object.value(QStringLiteral("token"));
    if (!token.isString() || token.toString().isEmpty())
        return std::nullopt;
    const QJsonValue filePort = object.value(QStringLiteral("port"));
    if (filePort.isDouble()) {
        const double value = filePort.toDouble();
        const bool integral = value == double(qint64(value));
        if (integral && qint64(value) != port)
            return std::nullopt;
    }
    return token.toString();
}

QMap<QString, QString> processEnvironmentMap()
{
    QMap<QString, QString> map;
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : environment.keys())
        map.insert(name, environment.value(name));
    return map;
}

} // namespace quorvalis
