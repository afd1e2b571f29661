#pragma once

// What a suite needs from the machine and cannot bring up itself: the keyring
// of run_with_keyring.sh, an X display, xdotool. Without one a developer's run
// skips the case; under CI (CI=true) the case fails instead, so a run whose
// machine lost a tool never reads as green with the suites that need it left
// out.
//
//   QUORVALIS_REQUIRE_ENVIRONMENT(keyringMissing(), displayMissing(), xdotoolMissing(XDOTOOL_PROGRAM));
//   if (...) QUORVALIS_SKIP_UNAVAILABLE("the keyring daemon did not start on the private bus");

#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <QTest>

#include <initializer_list>

namespace quorvalis::test {

inline bool runsUnderCi()
{
    const QByteArray value = qgetenv("CI").trimmed().toLower();
    return value == "true" || value == "1";
}

// Each of these gives why the piece is missing, or an empty text when it is
// there.

// run_with_keyring.sh sets QUORVALIS_TEST_KEYRING once its keyring owns the
// Secret Service name on the private bus.
inline QString keyringMissing()
{
    if (qEnvironmentVariableIsSet("QUORVALIS_TEST_KEYRING"))
        return {};
    return QStringLiteral("no keyring: the suite runs under tests/integration/auth/run_with_keyring.sh, which needs "
                          "dbus-run-session, gnome-keyring-daemon and secret-tool");
}

inline QString displayMissing()
{
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        return {};
    return QStringLiteral("no X display: DISPLAY is empty (scripts/test runs the suites under Xvfb)");
}

// `program` as the build found it (CMake leaves "<VAR>-NOTFOUND" when it found
// none) or as looked up at run time (empty when not found).
inline QString xdotoolMissing(const QString &program)
{
    if (program.isEmpty() || program.endsWith(QLatin1String("-NOTFOUND")))
        return QStringLiteral("xdotool is not installed");
    const QFileInfo file(program);
    if (!file.isFile() || !file.isExecutable())
        return QStringLiteral("xdotool is not at %1 (any more)").arg(program);
    return {};
}

inline QString firstMissing(std::initializer_list<QString> reasons)
{
    for (const QString &reason : reasons) {
        if (!reason.isEmpty())
            return reason;
    }
    return {};
}

} // namespace quorvalis::test

// Skips the current case for `reason` (a text or a QString), or fails it under
// CI. Like QSKIP, it returns from the test function.
#define QUORVALIS_SKIP_UNAVAILABLE(reason)                                                                             \
    do {                                                                                                               \
        const QByteArray quorvalisUnavailable_ = QString(reason).toUtf8();                                             \
        if (quorvalis::test::runsUnderCi())                                                                            \
            QFAIL(("CI=true: a case may not skip for its machine there: " + quorvalisUnavailable_).constData());       \
        QSKIP(quorvalisUnavailable_.constData());                                                                      \
    } while (false)

// Skips (or under CI fails) the current case when any of the given reasons is
// not empty, naming the first.
#define QUORVALIS_REQUIRE_ENVIRONMENT(...)                                                                             \
    do {                                                                                                               \
        const QString quorvalisMissing_ = quorvalis::test::firstMissing({ __VA_ARGS__ });                              \
        if (!quorvalisMissing_.isEmpty())                                                                              \
            QUORVALIS_SKIP_UNAVAILABLE(quorvalisMissing_);                                                             \
    } while (false)
