/*
 * Loads the scenario in steps that each stop with an error text: find the path, read a bounded
 * amount, check the nesting, then parse. applyLaunch() afterwards changes the loaded object in
 * place, so it has to run before the values it may override are read. The typed getters fall back
 * to the caller's default when a key is missing or has the wrong type.
 */
#include "scenario.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace fakecoach {

// A single pass that counts open brackets without recursion: {"a": [1]} reaches depth 2. It does
// not check that the text is valid JSON; that is left to the parser.
bool jsonDepthWithin(const QByteArray &json, int maxDepth)
{
    int depth = 0;
    bool inString = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            // Skips the escaped character, so that \" does not end the string and brackets after
            // it are not counted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth)
                return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

Scenario Scenario::load(QString *error)
{
    Scenario scenario;
    QString path = qEnvironmentVariable(kScenarioVariable);
    if (path.isEmpty()) {
        // A bundle may carry its own scenario, so a release can be scripted
        // to misbehave wherever the application installs it.
        const QString bundled = QCoreApplication::applicationDirPath() + u'/' + QLatin1String(kBundledScenarioFile);
        // Having no bundled file is a normal run with defaults, whereas a path from the variable
        // that cannot be opened is an error.
        if (!QFileInfo::exists(bundled))
            return scenario;
        path = bundled;
    }
    // Set before the file is opened, so sourcePath() is known even when loading fails.
    scenario.m_path = path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open scenario %1").arg(path);
        return scenario;
    }
    // One byte more than the cap is requested, so a file that is too large shows itself without
    // being read in full.
    const QByteArray bytes = file.read(kMaxScenarioBytes + 1);
    if (bytes.size() > kMaxScenarioBytes) {
        *error = QStringLiteral("scenario larger than %1 bytes").arg(kMaxScenarioBytes);
        return scenario;
    }
    if (!jsonDepthWithin(bytes, kMaxScenarioDepth)) {
        *error = QStringLiteral("scenario nests deeper than %1").arg(kMaxScenarioDepth);
        return scenario;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        *error = QStringLiteral("scenario is not a JSON object");
        return scenario;
    }
    scenario.m_root = document.object();
    return scenario;
}

void Scenario::applyLaunch(int launch)
{
    // Launch 1 takes entry 0. Launches beyond the list keep the top level as it is.
    const QJsonArray launches = array("launches");
    if (launch < 1 || launch > launches.size())
        return;
    // The overlay is shallow: an object given here replaces the top-level one whole, without
    // merging their keys.
    const QJsonObject overrides = launches.at(launch - 1).toObject();
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        m_root.insert(it.key(), it.value());
}

bool Scenario::flag(const char *key, bool fallback) const
{
    const QJsonValue value = m_root.value(QLatin1String(key));
    return value.isBool() ? value.toBool() : fallback;
}

qint64 Scenario::integer(const char *key, qint64 fallback) const
{
    const QJsonValue value = m_root.value(QLatin1String(key));
    // A fraction is cut off: 2.9 becomes 2.
    return value.isDouble() ? qint64(value.toDouble()) : fallback;
}

QString Scenario::text(const char *key, const QString &fallback) const
{
    const QJsonValue value = m_root.value(QLatin1String(key));
    return value.isString() ? value.toString() : fallback;
}

} // namespace fakecoach
