#pragma once

// What a launch of the app or of scripts/run needs to run as the automated
// test harness's own.

#include <QProcessEnvironment>

namespace quorvalis::test {

// Marks the launch (no process sweeps by name or port), and hands it the
// suite's own coach port ranges, which CTest gives each suite that starts a
// coach in QUORVALIS_PORT_OFFSET_FOR_TESTING.
inline void markTestHarness(QProcessEnvironment &env)
{
    env.insert(QStringLiteral("QUORVALIS_TEST_HARNESS"), QStringLiteral("1"));
    const QString offset = qEnvironmentVariable("QUORVALIS_PORT_OFFSET_FOR_TESTING");
    if (!offset.isEmpty())
        env.insert(QStringLiteral("QUORVALIS_PORT_OFFSET_FOR_TESTING"), offset);
}

} // namespace quorvalis::test
