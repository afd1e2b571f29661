/*
 * Runs the fake coach as a child process and talks to its control port. start installs the bundle,
 * writes the scenario, passes ports and tokens through the environment and waits for the report;
 * control then uses the same port and token, so neither should change while the process runs.
 */
#include "support/fake_game/fake_coach_process.h"

#include "support/fake_coach_bundle.h"
#include "support/raw_http_exchange.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <csignal>

namespace quorvalis::test {

bool FakeCoachProcess::start(const QByteArray &scenario)
{
    const QString executable = installFakeCoachBundle(m_reportDir + QStringLiteral("/bundle"));
    QFile file(m_reportDir + QStringLiteral("/scenario.json"));
    if (executable.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(scenario) != scenario.size())
        return false;
    // Closing flushes the scenario to disk before the child opens it.
    file.close();
    // A port that is already set is kept, so a second start reuses the same ones.
    httpPort = httpPort ? httpPort : freeLoopbackPort();
    gsiPort = gsiPort ? gsiPort : freeLoopbackPort();
    // Starts empty, so the child sees only the variables put in here and not the rest of the
    // test's environment.
    QProcessEnvironment env;
    const QList<QPair<const char *, QString>> variables {
        { "PATH", qEnvironmentVariable("PATH") },
        { "QUORVALIS_COACH_HTTP_PORT", QString::number(httpPort) },
        { "QUORVALIS_GSI_PORT", QString::number(gsiPort) },
        { "QUORVALIS_COACH_CONTROL_TOKEN", QString::fromLatin1(controlToken) },
        // The fake reports into its runtime folder.
        { "QUORVALIS_RUNTIME_DIR", m_reportDir },
        { kFakeCoachScenarioVariable, file.fileName() },
    };
    for (const auto &[name, value] : variables)
        env.insert(QLatin1String(name), value);
    if (!gsiToken.isEmpty())
        env.insert(QStringLiteral("QUORVALIS_GSI_AUTH_TOKEN"), QString::fromLatin1(gsiToken));
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.start(executable, {});
    if (!m_process.waitForStarted(5000))
        return false;
    return QTest::qWaitFor(
               [this] {
                   // An early exit also ends the wait, instead of using up the 10 seconds; the
                   // state check afterwards turns it into a failure.
                   return !readFakeCoachReport(m_reportDir).isEmpty() || m_process.state() == QProcess::NotRunning;
               },
               10000)
        && m_process.state() == QProcess::Running;
}

void FakeCoachProcess::end()
{
    // processId() is 0 when nothing runs, and kill with pid 0 would hit the test's own process
    // group.
    if (m_process.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(m_process.processId()), SIGKILL);
    m_process.waitForFinished(5000);
}

RawHttpAnswer FakeCoachProcess::control(const QByteArray &method, const QByteArray &path, const QByteArray &body) const
{
    QByteArray request
        = method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Quorvalis-Coach-Token: " + controlToken + "\r\n";
    // A null body sends no length header, while an empty but non-null one sends "Content-Length:
    // 0".
    if (!body.isNull())
        request += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    return rawExchange(httpPort, { { request + "\r\n" + body } });
}

} // namespace quorvalis::test
