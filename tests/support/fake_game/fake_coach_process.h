#pragma once

// A fake coach started straight from its bundle with the coach's environment
// (no supervisor), for tests of what the game and the hotkeys send it. Its
// reports go to `reportDir`; it is ended by its pid with the object.

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>

namespace quorvalis::test {

struct RawHttpAnswer;

class FakeCoachProcess
{
public:
    explicit FakeCoachProcess(QString reportDir) : m_reportDir(std::move(reportDir)) { }
    ~FakeCoachProcess() { end(); }
    FakeCoachProcess(const FakeCoachProcess &) = delete;
    FakeCoachProcess &operator=(const FakeCoachProcess &) = delete;

    // The game-state token the coach expects; empty starts it without one.
    QByteArray gsiToken;
    QByteArray controlToken = "fake-game-test-control-token";
    quint16 httpPort = 0;
    quint16 gsiPort = 0;

    // Installs the bundle, writes the scenario and waits for the report.
    bool start(const QByteArray &scenario = "{}");
    void end();

    // One control request with the control token.
    RawHttpAnswer control(const QByteArray &method, const QByteArray &path, const QByteArray &body = {}) const;
    QString reportFile(const QString &name) const { return m_reportDir + u'/' + name; }

private:
    QString m_reportDir;
    QProcess m_process;
};

} // namespace quorvalis::test
