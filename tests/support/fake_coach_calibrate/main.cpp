// A stand-in coach for the hardware check. Started with "--calibrate"; the
// scenario comes from QUORVALIS_FAKE_COACH_SCENARIO:
//   report          a few lines, the report, two blank lines, exit 0
//   silent-exit-1   no output, exit 1
//   uvicorn         "Uvicorn running on ..." on standard error, then keeps running
//   heartbeat       writes a newer heartbeat.json into QUORVALIS_RUNTIME_DIR, keeps running
//   hang            prints nothing and keeps running
//   flood           the report, then 250 more lines, exit 0
//   device-text     a report whose "device" is a text, exit 0
//   tts-text        a report whose "tts" is a text, exit 0
//   not-json        a last line that is not JSON, exit 0
// While it runs it answers POST /stop on QUORVALIS_COACH_HTTP_PORT and exits.

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

namespace {

const char *const kReport
    = R"({"ok": true, "verdict": "gpu", "summary": "GPU ready", )"
      R"("device": {"gpu_name": "Fake GPU", "driver_version": "551.23"}, "tts": {"result": true}})";

void out(const QByteArray &line)
{
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

void serveStop(QTcpServer &server)
{
    const quint16 port = qEnvironmentVariableIntValue("QUORVALIS_COACH_HTTP_PORT");
    if (port == 0 || !server.listen(QHostAddress::LocalHost, port))
        return;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
        QTcpSocket *socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            if (!socket->readAll().startsWith("POST /stop"))
                return;
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->flush();
            socket->waitForBytesWritten(1000);
            QCoreApplication::exit(0);
        });
    });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (app.arguments().value(1) != QLatin1String("--calibrate"))
        return 64;
    const QByteArray scenario = qgetenv("QUORVALIS_FAKE_COACH_SCENARIO");
    if (scenario == "report") {
        out("Checking CUDA...");
        out("Checking voice...");
        out(kReport);
        out("");
        out("   ");
        return 0;
    }
    if (scenario == "silent-exit-1")
        return 1;
    if (scenario == "flood") {
        out(kReport);
        for (int i = 0; i < 250; ++i)
            out("log line " + QByteArray::number(i));
        return 0;
    }
    if (scenario == "device-text") {
        out(R"({"ok": true, "verdict": "gpu", "device": "Fake GPU"})");
        return 0;
    }
    if (scenario == "tts-text") {
        out(R"({"ok": false, "verdict": "cpu", "device": null, "tts": "cpu"})");
        return 0;
    }
    if (scenario == "not-json") {
        out("calibration done");
        return 0;
    }

    QTcpServer server;
    serveStop(server);
    if (scenario == "uvicorn") {
        std::fputs("INFO:     Uvicorn running on http://127.0.0.1:8000\n", stderr);
        std::fflush(stderr);
    } else if (scenario == "heartbeat") {
        QTimer::singleShot(200, [] {
            QFile file(qEnvironmentVariable("QUORVALIS_RUNTIME_DIR") + QStringLiteral("/heartbeat.json"));
            if (file.open(QIODevice::WriteOnly))
                file.write(QByteArray("{\"ts\": ")
                    + QByteArray::number(QDateTime::currentMSecsSinceEpoch() / 1000.0, 'f', 3)
                    + ", \"state\": \"starting\"}");
        });
    } else if (scenario != "hang") {
        return 65;
    }
    // Never runs past a minute, whatever the test does.
    QTimer::singleShot(60'000, [] { QCoreApplication::exit(3); });
    return app.exec();
}
