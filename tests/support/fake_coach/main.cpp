// A stand-in for the coach program, for the supervisor's tests. Installed
// into a bundle tree as "Quorvalis Coach.exe" (see fake_coach_bundle.h in
// tests/support), driven by the scenario file named in
// QUORVALIS_FAKE_COACH_SCENARIO. README.md describes what it reads, serves
// and writes.

#include "calibrate_mode.h"
#include "coach_environment.h"
#include "fake_coach.h"
#include "scenario.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <cstdio>

using namespace fakecoach;

namespace {

QString coachVersion()
{
    QFile file(QCoreApplication::applicationDirPath() + QStringLiteral("/_internal/VERSION"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.read(64)).trimmed() : QString();
}

QString reportDirFor(const Scenario &scenario, const CoachEnvironment &env)
{
    QString dir = scenario.text("report_dir");
    if (dir.isEmpty())
        dir = env.runtimeDir;
    if (dir.isEmpty() && !scenario.sourcePath().isEmpty())
        dir = QFileInfo(scenario.sourcePath()).absolutePath();
    if (dir.isEmpty())
        dir = QDir::currentPath();
    QDir().mkpath(dir);
    return dir;
}

// Counts the starts that share one report folder, so a scenario can script
// each launch ("launches") and tests can tell the launches' reports apart.
int nextLaunch(const QString &reportDir)
{
    QFile counter(QDir(reportDir).filePath(QStringLiteral("fake_launch_count")));
    int launch = 1;
    if (counter.open(QIODevice::ReadOnly)) {
        launch = counter.read(16).trimmed().toInt() + 1;
        counter.close();
    }
    if (counter.open(QIODevice::WriteOnly | QIODevice::Truncate))
        counter.write(QByteArray::number(launch));
    return launch;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString error;
    Scenario scenario = Scenario::load(&error);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "fake coach: %s\n", qPrintable(error));
        return 2;
    }
    if (app.arguments().contains(QStringLiteral("--calibrate"))) {
        const int code = startCalibration(scenario);
        return code >= 0 ? code : app.exec();
    }

    const CoachEnvironment env = CoachEnvironment::read();
    const QString reportDir = reportDirFor(scenario, env);
    const int launch = nextLaunch(reportDir);
    scenario.applyLaunch(launch);
    if (scenario.flag("ignore_sigterm"))
        std::signal(SIGTERM, SIG_IGN);
    FakeCoach coach(scenario, env, reportDir, launch, coachVersion());
    if (!coach.start())
        return 1;
    return app.exec();
}
