/*
 * Reads the coach's settings from the environment in two independent ways: read() gives the typed
 * values to run with, and report() describes the raw variables for the tests. A port that read()
 * turns into 0 therefore still appears in the report with its original text.
 */
#include "coach_environment.h"

#include "coach_files.h"

#include <QJsonArray>

#include <algorithm>

namespace fakecoach {

namespace {

// Gives 0 for a variable that is unset, not a number or out of range: 70000 becomes 0 instead of
// wrapping to 4464.
quint16 portFrom(const char *name)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 && value < 65536 ? quint16(value) : 0;
}

bool isToken(const QString &name)
{
    return std::any_of(std::begin(kTokenVariables), std::end(kTokenVariables),
        [&](const char *token) { return name == QLatin1String(token); });
}

} // namespace

QJsonObject tokenFingerprint(const QByteArray &token)
{
    return { { "length", int(token.size()) }, { "sha256", sha256Hex(token) } };
}

CoachEnvironment CoachEnvironment::read()
{
    CoachEnvironment env;
    env.httpPort = portFrom("QUORVALIS_COACH_HTTP_PORT");
    env.webhookPort = portFrom("QUORVALIS_WEBHOOK_PORT");
    env.gsiPort = portFrom("QUORVALIS_GSI_PORT");
    env.runtimeDir = qEnvironmentVariable("QUORVALIS_RUNTIME_DIR");
    env.controlToken = qgetenv("QUORVALIS_COACH_CONTROL_TOKEN");
    env.webhookToken = qgetenv("QUORVALIS_APP_WEBHOOK_TOKEN");
    env.gsiToken = qgetenv("QUORVALIS_GSI_AUTH_TOKEN");
    return env;
}

QJsonObject CoachEnvironment::report(const QStringList &alsoRecord) const
{
    // The coach variables go in first and duplicates are skipped, so a name's index tells where it
    // came from: 0 to 10 are coach variables, and later ones come from `alsoRecord`.
    QStringList names;
    for (const char *name : kCoachVariables)
        names.append(QLatin1String(name));
    for (const QString &name : alsoRecord) {
        if (!names.contains(name))
            names.append(name);
    }
    QJsonObject variables;
    QJsonArray missing;
    for (const QString &name : std::as_const(names)) {
        const QByteArray key = name.toLocal8Bit();
        // A variable set to an empty value counts as set. An unset extra name is left out without
        // being listed as missing.
        if (!qEnvironmentVariableIsSet(key.constData())) {
            if (names.indexOf(name) < int(std::size(kCoachVariables)))
                missing.append(name);
            continue;
        }
        const QByteArray value = qgetenv(key.constData());
        // Tokens are recognised by name, so one requested through `alsoRecord` is fingerprinted
        // too.
        variables.insert(
            name, isToken(name) ? QJsonValue(tokenFingerprint(value)) : QJsonValue(QString::fromLocal8Bit(value)));
    }
    return { { "variables", variables }, { "missing", missing } };
}

} // namespace fakecoach
