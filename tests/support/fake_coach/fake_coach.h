#pragma once

// The fake coach's normal run: control API, runtime-directory files on a
// schedule, webhooks to the application, output, and the faults the scenario
// asks for.

#include "coach_environment.h"
#include "control_api.h"
#include "scenario.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QObject>

#include <memory>

class QNetworkAccessManager;
class QTcpServer;

namespace fakecoach {

class GameStateListener;
class StrictHttpServer;

class FakeCoach : public QObject
{
    Q_OBJECT

public:
    FakeCoach(Scenario scenario, CoachEnvironment env, QString reportDir, int launch, QString version);
    ~FakeCoach() override;

    // False when the coach cannot run (its control port is taken); the
    // process then exits with 1.
    bool start();

private:
    QString runtimeFile(const char *name) const;
    void holdPorts();
    void spawnGrandchild();
    void writeReport();
    void writeSession();
    void writeHeartbeat();
    void becomeReady();
    void printStartupOutput();
    void scheduleOutput();
    void scheduleWebhooks(bool afterReady);
    void postWebhook(const QJsonObject &spec);
    QByteArray previousWebhookToken() const;
    void stopOnRequest();
    void finish(int code);
    [[noreturn]] void crash();

    Scenario m_scenario;
    CoachEnvironment m_env;
    QString m_reportDir;
    int m_launch;
    // Fields of the heartbeat timeline's current step.
    QJsonObject m_heartbeatStep;
    QString m_version;
    QElapsedTimer m_sinceStart;
    std::unique_ptr<ControlApi> m_api;
    StrictHttpServer *m_http = nullptr;
    GameStateListener *m_gsi = nullptr;
    QNetworkAccessManager *m_network = nullptr;
    QList<QTcpServer *> m_heldPorts;
    QJsonArray m_heldReport;
    qint64 m_grandchildPid = 0;
    bool m_ready = false;
    int m_outboxCount = 0;
};

} // namespace fakecoach
