/*
 * Plays one scripted outcome of a hardware check. Modes that end print their lines and return an
 * exit code at once; the waiting ones set up a stop route and a time limit, then return -1. Those
 * two act only once the caller runs the event loop, and either one ends it.
 */
#include "calibrate_mode.h"

#include "coach_files.h"
#include "strict_http_server.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace fakecoach {

namespace {

const char *const kReport
    = R"({"ok": true, "verdict": "gpu", "summary": "GPU ready", )"
      R"("device": {"gpu_name": "Fake GPU", "driver_version": "551.23"}, "tts": {"result": true}})";

void out(const QByteArray &line)
{
    // Flushed line by line, because stdout to a pipe is block-buffered and a reader would
    // otherwise see nothing until exit.
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

// The probe has no control token, so "/stop" is taken without one.
void serveStop()
{
    // An unset or non-numeric variable reads as 0; then there is no stop route, and the time limit
    // still applies.
    const quint16 port = quint16(qEnvironmentVariableIntValue("QUORVALIS_COACH_HTTP_PORT"));
    if (port == 0)
        return;
    auto *server = new StrictHttpServer([](const HttpRequest &request) {
        if (request.method != "POST" || request.path != "/stop")
            return HttpReply::json(404, R"({"detail": "Not Found"})");
        HttpReply reply = HttpReply::json(200, R"({"status": "stopping"})");
        // Exiting inside the handler could end the event loop before the reply is written.
        reply.afterSent = [] { QCoreApplication::exit(0); };
        return reply;
    });
    server->setParent(QCoreApplication::instance());
    server->listen(port);
}

} // namespace

int startCalibration(const Scenario &scenario)
{
    const QString mode = scenario.text("calibrate", QStringLiteral("report"));
    if (mode == u"report") {
        out("Checking CUDA...");
        out("Checking voice...");
        out(kReport);
        // Blank lines follow the report, so a reader cannot take the last line of output for it.
        out("");
        out("   ");
        return 0;
    }
    if (mode == u"silent-exit-1")
        return 1;
    if (mode == u"flood") {
        // The report comes first and 250 log lines follow, so a reader that keeps only the latest
        // output loses it.
        out(kReport);
        for (int i = 0; i < 250; ++i)
            out("log line " + QByteArray::number(i));
        return 0;
    }
    // "device" is text here, where the normal report has an object.
    if (mode == u"device-text") {
        out(R"({"ok": true, "verdict": "gpu", "device": "Fake GPU"})");
        return 0;
    }
    if (mode == u"tts-text") {
        out(R"({"ok": false, "verdict": "cpu", "device": null, "tts": "cpu"})");
        return 0;
    }
    if (mode == u"not-json") {
        out("calibration done");
        return 0;
    }
    if (mode == u"uvicorn") {
        std::fputs("INFO:     Uvicorn running on http://127.0.0.1:8000\n", stderr);
        std::fflush(stderr);
    } else if (mode == u"heartbeat") {
        // Runs 200 ms after the event loop starts, so the heartbeat appears while the process is
        // already waiting.
        QTimer::singleShot(200, [] {
            writeJsonAtomically(qEnvironmentVariable("QUORVALIS_RUNTIME_DIR") + QStringLiteral("/heartbeat.json"),
                { { "ts", nowSeconds() }, { "state", "starting" } });
        });
    } else if (mode != u"hang") {
        // An unknown mode ends with its own code, so a misspelt scenario does not pass for "hang",
        // which waits without any output.
        return 65;
    }
    serveStop();
    // Never runs past a minute, whatever the test does.
    QTimer::singleShot(60'000, [] { QCoreApplication::exit(3); });
    return -1;
}

} // namespace fakecoach
