#pragma once

// Puts the fake coach program (tests/support/fake_coach) where the
// application looks for the coach: a bundle folder holding
// "Quorvalis Coach/Quorvalis Coach.exe" and "Quorvalis Coach/_internal/VERSION",
// or a zip of that tree for the install path. Also reads back what the fake
// wrote (README.md in tests/support/fake_coach lists the files).

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace quorvalis::test {

// The environment variable that names the fake's scenario file.
inline constexpr auto kFakeCoachScenarioVariable = "QUORVALIS_FAKE_COACH_SCENARIO";

// The fake coach as built.
QString fakeCoachProgram();

// Copies the fake into `bundleDir` under the coach's executable name and
// writes `version` into _internal/VERSION (no VERSION file when `version` is
// empty). Gives the executable's path, or an empty text on failure.
QString installFakeCoachBundle(const QString &bundleDir, const QString &version = QStringLiteral("1.8.3"));

struct FakeCoachZip
{
    QString path;
    QByteArray sha256Hex; // lower case
    qint64 size = 0;
};

// Where a bundle carries its own scenario (read when the scenario variable
// is unset), under the executable's folder.
inline constexpr auto kBundledFakeCoachScenario = "_internal/fake_coach_scenario.json";

struct FakeCoachZipOptions
{
    // False gives a bundle without the executable (an install must refuse it).
    bool withExecutable = true;
    // Written into the bundle as its scenario when not empty (for example
    // {"never_ready": true} for a release that never becomes ready).
    QJsonObject scenario;
};

// Writes `scenario` as the bundle's own scenario beside its executable.
bool writeBundledFakeCoachScenario(const QString &bundleDir, const QJsonObject &scenario);

// The same tree as installFakeCoachBundle, as a zip at `zipPath`, with the
// executable's Unix mode bits recorded so that extraction keeps it runnable.
std::optional<FakeCoachZip> packageFakeCoachZip(
    const QString &zipPath, const QString &version = QStringLiteral("1.8.3"), FakeCoachZipOptions options = {});

// "fake_env.json" (the latest launch) or "fake_env.<launch>.json" from the
// fake's report folder; an empty object when it is missing or unreadable.
QJsonObject readFakeCoachReport(const QString &reportDir, int launch = 0);
// Each line of a JSON-lines file the fake appends to (requests, webhooks).
QList<QJsonObject> readJsonLines(const QString &path);

// A 127.0.0.1 port that was free a moment ago, for the fake's environment.
quint16 freeLoopbackPort();
// Whether a process a test started still runs: alive and not a zombie (an
// orphan reaped late still answers kill(pid, 0)).
bool processRunning(qint64 pid);
// Ends a process a test started (or found) by its pid: SIGKILL, then waits
// up to `limitMs` for it to be gone. False when it still runs; true at once
// for a pid of 0 or one that already ended.
bool endProcessByPid(qint64 pid, int limitMs = 5000);

} // namespace quorvalis::test
