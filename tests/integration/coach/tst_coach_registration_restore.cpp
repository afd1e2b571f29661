// The supervisor with its control set as the running app composes it, over
// the real fake coach: the player registered after the first start is given
// again, forced, to the next coach together with the role and volume, and
// the first ready of the run restores nothing.

#include "core/services/coach/link/coach_control_api.h"
#include "core/services/coach/link/coach_player_registration.h"
#include "core/services/coach/supervision/coach_supervisor_setup.h"
#include "core/services/coach/supervision/quorvalis_backend_service.h"
#include "core/services/telemetry/secret_redactor.h"
#include "event_wait.h"
#include "support/fake_coach_bundle.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTest>

#include <csignal>

using namespace quorvalis;
using namespace std::chrono_literals;

namespace {

// Drops the readiness polls and the stops, whose number depends on timing, and keeps the rest in
// order of arrival, repeats included. Requests for /ready, /set_player, /ready and /stop give just
// "/set_player", so a test can compare the whole list exactly.
QStringList controlPaths(const QList<QJsonObject> &requests)
{
    QStringList paths;
    for (const QJsonObject &request : requests) {
        const QString path = request.value(QStringLiteral("path")).toString();
        if (path != u"/ready" && path != u"/stop")
            paths << path;
    }
    return paths;
}

} // namespace

class TstCoachRegistrationRestore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after the test function even when a failed QVERIFY made it return early.
    // What is reset here belongs to the process rather than to the objects of the test, so it
    // would otherwise outlive them.
    void cleanup()
    {
        CoachLocalAuth::instance().reset();
        SecretRedactor::clearSecrets();
        CoachPorts::current() = CoachPorts();
        qunsetenv(test::kFakeCoachScenarioVariable);
    }

    void respawnedCoachIsGivenThePlayerAgain()
    {
        test::TempDir support;
        const QString report = support.filePath(QStringLiteral("report"));
        const QJsonObject scenario { { "report_dir", report }, { "max_lifetime_ms", 60'000 } };
        qputenv(test::kFakeCoachScenarioVariable,
            support.write(QStringLiteral("scenario.json"), QJsonDocument(scenario).toJson()).toUtf8());
        // Other runs on this machine have coaches too: no sweep by name.
        qputenv("QUORVALIS_TEST_HARNESS", "1");
        test::installFakeCoachBundle(CoachBundleLayout(support.path()).bundleDirectoryPath());
        CoachPorts::current().coachHttp = PortAllocator::findFree(CoachPorts::defaults().coachHttp);
        CoachPorts::current().gsi = PortAllocator::findFree(CoachPorts::defaults().gsi);

        // Declared before the service, which keeps a pointer to it in its dependencies, so that it
        // is destroyed after the service.
        QNetworkAccessManager network;
        QuorvalisBackendService::Dependencies deps;
        deps.network = &network;
        deps.supportDirectory = support.path();
        deps.appVersion = QStringLiteral("2.3.1+6");
        deps.runtimeDir = CoachRuntimeDir(support.filePath(QStringLiteral("runtime")));
        deps.debug = [](const QString &) {};
        deps.isDotaRunning = []() -> QCoro::Task<bool> { co_return false; };
        QuorvalisBackendService service(std::move(deps));
        // Declared after the service it is built from, so it is destroyed first. The same service
        // and control set serve both launches: the second coach can get the player only from what
        // they remembered, as the test does not register it again.
        const std::unique_ptr<CoachControlSet> control = createCoachControl(service, Clock::system());
        QList<qint64> pids;
        // Reads the file again at each call, so the result is a snapshot; comparing sizes of two
        // snapshots tells which requests came between them.
        const auto requests = [&] { return test::readJsonLines(report + QStringLiteral("/fake_requests.jsonl")); };

        auto first = test::runUntilDone(service.startBackend(), 60s);
        QVERIFY(first->done && !first->error);
        pids << service.processId();
        // The first start is ready here and no player, role or volume has been set, so a restore
        // at this point would have nothing real to send.
        QCOMPARE(controlPaths(requests()), QStringList());

        // What the signed-in flow gives the first coach.
        auto registered = test::runUntilDone(control->registration->setPlayer(QStringLiteral("76561198000000001"),
            QStringLiteral("api-key-of-the-player"), true, { {}, false, { QStringLiteral("mid") } }));
        QVERIFY(registered->done && !registered->error);
        QVERIFY(jsonAt(*registered->value, "status") == Json("success"));
        QVERIFY(*test::runUntilDone(control->control->callRoleOverride(QStringLiteral("Mid")))->value);
        QVERIFY(!test::runUntilDone(control->control->setVolume(35))->error);
        // A raw count that includes the readiness polls. It is taken before the stop, so the first
        // coach's "/stop" can fall into the later part too, where controlPaths leaves it out.
        const int before = int(requests().size());

        QVERIFY(test::runUntilDone(service.stopBackend(), 20s)->done);
        auto second = test::runUntilDone(service.startBackend(true), 60s);
        QVERIFY(second->done && !second->error);
        pids << service.processId();

        const QList<QJsonObject> after = requests().mid(before);
        // Compares order as well as content: the player goes first, then the role, then the
        // volume, each once. A repeated restore would make the list longer and fail here.
        QCOMPARE(controlPaths(after), (QStringList { "/set_player", "/role_override", "/volume_set" }));
        for (const QJsonObject &request : after)
            QCOMPARE(request.value(QStringLiteral("token")).toString(), QStringLiteral("ok"));
        QJsonObject restored;
        // The comparison above has shown exactly one "/set_player", so there is no question of
        // which body is kept.
        for (const QJsonObject &request : after) {
            if (request.value(QStringLiteral("path")).toString() == u"/set_player")
                restored = request.value(QStringLiteral("body")).toObject();
        }
        QCOMPARE(restored.value("steam_id").toString(), QStringLiteral("76561198000000001"));
        QCOMPARE(restored.value("force").toBool(), true);
        QCOMPARE(restored.value("selected_roles").toArray().size(), 1);

        QFile log(service.supervisorLog().filePath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        QVERIFY2(text.contains(QStringLiteral("✅ Restored player config after respawn")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("✅ Restored role override \"Mid\" after respawn")));
        QVERIFY(text.contains(QStringLiteral("✅ Restored TTS volume 35 after respawn")));
        // The key was part of the registration, so a log line that printed the remembered
        // registration whole would be caught here.
        QVERIFY(!text.contains(QStringLiteral("api-key-of-the-player")));

        QVERIFY(test::runUntilDone(service.stopBackend(), 20s)->done);
        // The guard on the pid matters: to kill(), 0 means the caller's own process group and a
        // negative number means a group or more, so neither may reach it.
        for (qint64 pid : pids) {
            if (pid > 0 && test::processRunning(pid))
                ::kill(pid_t(pid), SIGKILL);
        }
    }
};

QTEST_GUILESS_MAIN(TstCoachRegistrationRestore)
#include "tst_coach_registration_restore.moc"
