#pragma once

// Puts the fake game (this folder's program) into a game install under the
// game's executable name, runs it, and reads back what it wrote (main.cpp
// lists the files).

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace quorvalis::test {

// The fake game as built.
QString fakeGameProgram();

// Copies the fake into "<game folder>/game/bin/win64/" under the name the
// game monitor looks for; gives the executable's path, or an empty text.
QString installFakeGame(const QString &gameFolder);

// One run of an installed fake game, ended by its pid when it goes out of
// scope.
class FakeGameRun
{
public:
    FakeGameRun() = default;
    ~FakeGameRun() { end(); }
    FakeGameRun(const FakeGameRun &) = delete;
    FakeGameRun &operator=(const FakeGameRun &) = delete;

    // False when the program did not start.
    bool start(const QString &executable, const QString &gameFolder, const QString &reportDir, int intervalMs = 200,
        const QStringList &extra = {});
    qint64 pid() const { return m_process.processId(); }
    QProcess &process() { return m_process; }
    void end();

private:
    QProcess m_process;
};

// "fake_game.json" from the report folder; empty when missing or unreadable.
QJsonObject readFakeGameReport(const QString &reportDir);

} // namespace quorvalis::test
