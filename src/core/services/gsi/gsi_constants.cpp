/*
 * Builds and reads back the text of the Dota 2 integration config, and supplies tokens and
 * candidate game folders. gsiConfigContentFor validates the token, then lays out the connection
 * settings, the auth block and the data sections in aligned columns. readAuthToken extracts the
 * token from such a text, and isValidAuthToken defines the form that the builder accepts.
 */
#include "core/services/gsi/gsi_constants.h"

#include "core/services/coach/supervision/coach_ports.h"
#include "core/services/gsi/steam_locations.h"

#include <QRegularExpression>

#include <stdexcept>

namespace quorvalis {

namespace {

// The value's opening quote stands at this 1-based column of its line.
QString keyValueLine(int indent, const QString &key, const QString &value, int valueColumn)
{
    QString line = QString(indent, u' ') + u'"' + key + u'"';
    // For "uri" with indent 4 and column 20 the line holds 9 characters, so 20 - 1 - 9 = 10 spaces
    // put the quote at column 20. A key too long for the column still gets one space.
    const int padding = qMax(1, valueColumn - 1 - int(line.size()));
    return line + QString(padding, u' ') + u'"' + value + u'"';
}

// The generated file lists the sections in this order, each with the value "1".
constexpr const char *kDataSections[] = { "provider", "map", "player", "hero", "abilities", "items", "events",
    "buildings", "league", "draft", "wearables", "minimap", "roshan", "couriers", "neutralitems" };

} // namespace

QString GsiConstants::gsiConfigContentFor(const QString &token, std::optional<int> port)
{
    // The token is written between quotes without escaping, so a quote or line break in it would
    // break the file's structure; the allowed characters exclude both.
    if (!isValidAuthToken(token))
        throw std::invalid_argument("GSI auth token must be 16-128 chars of [A-Za-z0-9_-]");
    const int gsiPort = port.value_or(kDefaultGsiPort);
    QStringList lines;
    lines << QStringLiteral("\"Dota 2 Integration Configuration\"") << QStringLiteral("{");
    lines << keyValueLine(4, QStringLiteral("uri"), QStringLiteral("http://localhost:%1/").arg(gsiPort), 20);
    lines << keyValueLine(4, QStringLiteral("timeout"), QStringLiteral("5.0"), 20);
    lines << keyValueLine(4, QStringLiteral("buffer"), QStringLiteral("0.1"), 20);
    lines << keyValueLine(4, QStringLiteral("throttle"), QStringLiteral("0.1"), 20);
    lines << keyValueLine(4, QStringLiteral("heartbeat"), QStringLiteral("10.0"), 20);
    lines << QStringLiteral("    \"auth\"") << QStringLiteral("    {");
    lines << keyValueLine(8, QStringLiteral("token"), token, 24);
    lines << QStringLiteral("    }") << QStringLiteral("    \"data\"") << QStringLiteral("    {");
    for (const char *section : kDataSections)
        lines << keyValueLine(8, QString::fromLatin1(section), QStringLiteral("1"), 27);
    lines << QStringLiteral("    }") << QStringLiteral("}");
    // The join puts breaks only between lines, so the last line gets its own.
    return lines.join(u'\n') + u'\n';
}

bool GsiConstants::isValidAuthToken(const QString &text)
{
    // Both limits are inclusive: 16 and 128 characters pass, 15 and 129 do not.
    if (text.size() < 16 || text.size() > 128)
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Compares plain ASCII ranges, because Qt's letter and digit tests would also admit
        // characters such as "é".
        const bool ok = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_'
            || u == u'-';
        if (!ok)
            return false;
    }
    return true;
}

std::optional<QString> GsiConstants::readAuthToken(const QString &text)
{
    // The \s* parts accept any spacing and line breaks, but the token must be the only entry of
    // the auth block, since the closing brace has to follow it.
    static const QRegularExpression pattern(QStringLiteral(R"re("auth"\s*\{\s*"token"\s*"([^"]*)"\s*\})re"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // The captured text is not validated: an empty token yields an empty string, not nullopt.
    return match.captured(1);
}

QStringList GsiConstants::alternativeSteamPaths()
{
#ifdef Q_OS_WIN
    // These are fixed guesses at common install folders; their existence is not checked here.
    return { QStringLiteral("C:\\Program Files (x86)\\Steam\\steamapps\\common\\dota 2 beta"),
        QStringLiteral("C:\\Program Files\\Steam\\steamapps\\common\\dota 2 beta"),
        QStringLiteral("D:\\Steam\\steamapps\\common\\dota 2 beta"),
        QStringLiteral("D:\\SteamLibrary\\steamapps\\common\\dota 2 beta"),
        QStringLiteral("E:\\Steam\\steamapps\\common\\dota 2 beta"),
        QStringLiteral("E:\\SteamLibrary\\steamapps\\common\\dota 2 beta"),
        QStringLiteral("F:\\Steam\\steamapps\\common\\dota 2 beta"),
        QStringLiteral("F:\\SteamLibrary\\steamapps\\common\\dota 2 beta") };
#else
    QStringList paths;
    for (const QString &steam : linuxSteamFolders(SteamSearchRoots::fromEnvironment()))
        paths << steam + QStringLiteral("/steamapps/common/dota 2 beta");
    return paths;
#endif
}

QString generateGsiAuthToken()
{
    return generateLocalToken(32);
}

} // namespace quorvalis
