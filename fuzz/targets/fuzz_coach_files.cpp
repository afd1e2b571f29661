// What the coach leaves in its runtime folder (heartbeat, session, beacon,
// episode, shutdown hint, crash dump tail), the flight recorder's ring and
// its text twin, and the boot-forensics output of PowerShell and journald.
// The coach may die mid-write, so every reader takes whatever is on disk.

#include "core/services/coach/diagnostics/boot_forensics_scan.h"
#include "core/services/coach/diagnostics/coach_flight_recorder.h"
#include "core/services/coach/diagnostics/shutdown_classification.h"
#include "core/services/coach/link/coach_runtime_files.h"
#include "core/services/coach/supervision/runtime_directory.h"
#include "fuzz_support.h"

#include <QFile>

using namespace quorvalis;

namespace {

void checkSamples(const QList<FlightRecorderSample> &samples)
{
    for (qsizetype i = 1; i < samples.size(); ++i)
        fuzz::require(!(samples[i].ts < samples[i - 1].ts), "samples are sorted by time");
    analyzeTrajectory(samples);
    analyzeTrajectory(tailWithin(samples, flight_recorder::kDefaultWindow));
}

void checkRuntimeFolder(const QByteArray &bytes)
{
    static fuzz::ScratchFolder folder;
    folder.clear();
    const CoachRuntimeDir dir(folder.path());
    // The text twin is left out: its reader takes a buffer of the 64 MiB cap
    // for every read, which the address sanitizer turns into most of the
    // run's time; its decoder is fuzzed on the input itself.
    for (const QString &path : { dir.heartbeatPath(), dir.sessionPath(), dir.sentinelBeaconPath(), dir.episodePath(),
             dir.shutdownExpectedHintPath(), dir.faulthandlerDumpPath(), dir.flightRecorderPath() })
        fuzz::writeFile(path, bytes);

    CoachPersistedState state(dir);
    if (const auto heartbeat = state.readHeartbeat()) {
        heartbeat->toContext();
        heartbeat->tsWall();
    }
    if (const auto session = state.readSession())
        session->handshakeProblems(folder.path());
    if (const auto sentinel = state.readSentinelInfo())
        sentinel->tsWall();
    if (const auto episode = state.readEpisode()) {
        if (const auto parsed = Episode::fromJson(*episode))
            fuzz::require(Episode::fromJson(parsed->toJson()).has_value(), "an episode reads back what it writes");
    }
    state.readIncidentId();
    state.readShutdownExpectedHint();
    state.readFaulthandlerTail();
    checkSamples(readFlightRecorderTail(dir));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    if (const auto ring = decodeFlightRecorder(bytes))
        checkSamples(ring->samples);
    const QString text = QString::fromUtf8(bytes);
    checkSamples(decodeFlightRecorderNdjson(text));

    parseForensicsScan(text);
    parseJournalTail(text, QDateTime::fromSecsSinceEpoch(1'767'225'600, Qt::UTC));
    parseJournalTail(text, std::nullopt);
    parseIsoUtc(text);
    for (const QString &line : text.split(u'\n'))
        parseEventInteger(line);

    checkRuntimeFolder(bytes);
    return 0;
}
