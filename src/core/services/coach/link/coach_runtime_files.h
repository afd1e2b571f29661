#pragma once

// The small state files the coach writes into the shared runtime directory,
// as the application reads them. The coach may not have written a file yet,
// or may have died halfway through a write, so every reader answers
// "nothing" for a missing, torn, oversized or wrongly typed file, a wrongly
// typed key costs only that key, and nothing here throws.

#include "core/services/coach/diagnostics/coach_flight_recorder.h"
#include "core/services/coach/supervision/runtime_directory.h"
#include "core/utils/json.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <qcorotask.h>

#include <functional>
#include <optional>

namespace quorvalis {

namespace coach_files {
// Larger than any file the coach writes; a bigger one is read as absent.
inline constexpr qint64 kMaxJsonFileBytes = 1024 * 1024;
inline constexpr qint64 kFaulthandlerTailBytes = 16 * 1024;
inline constexpr qint64 kRuntimeSchemaVersion = 1;

// The lenient per-key readers of these files.
std::optional<double> numberAsReal(const Json &value);
std::optional<qint64> numberAsInteger(const Json &value);
// Any non-null value as its text (42 gives "42").
std::optional<QString> anyAsText(const Json &value);
std::optional<bool> truthValue(const Json &value);

// The whole file as strict UTF-8, trimmed and decoded as a JSON object; none
// for a missing, unreadable, oversized, non-UTF-8 or non-object file.
std::optional<Json> readJsonObjectFile(const QString &path);
} // namespace coach_files

// Seconds since 1970 as a UTC time, to the millisecond; none unless > 0.
std::optional<QDateTime> wallTimeFromSeconds(double seconds);

struct CoachHeartbeat
{
    double ts = 0;
    std::optional<qint64> pid;
    std::optional<QString> matchId;
    std::optional<QString> state;
    std::optional<qint64> clock;
    std::optional<double> rssMb;
    // Worker name to alive; a value that was not a truth value is none.
    std::optional<QList<QPair<QString, std::optional<bool>>>> workers;

    static CoachHeartbeat fromJson(const Json &object);
    std::optional<QDateTime> tsWall() const { return wallTimeFromSeconds(ts); }
    QVariantMap toContext() const;
};

struct CoachSession
{
    // session_id, else incident_id.
    std::optional<QString> sessionId;
    std::optional<double> coachStartTs;
    std::optional<QString> runtimeDir;
    std::optional<bool> runtimeDirInjected;
    std::optional<qint64> schemaVersion;

    static CoachSession fromJson(const Json &object);
    // Empty when the coach and the application agree on the contract.
    QStringList handshakeProblems(const QString &appRuntimeDir) const;
};

struct CoachSentinelInfo
{
    double ts = 0;
    std::optional<qint64> sentinelPid;

    static CoachSentinelInfo fromJson(const Json &object);
    std::optional<QDateTime> tsWall() const { return wallTimeFromSeconds(ts); }
};

struct Episode
{
    QString episodeId;
    std::optional<QString> owner;
    std::optional<QString> killOwner;
    std::optional<qint64> coachPid;
    std::optional<double> detectedAt;
    std::optional<QString> failureClass;
    QStringList reportedBy;

    static std::optional<Episode> fromJson(const Json &object);
    Json toJson() const;
};

// Same directory after trimming, dropping trailing separators and ignoring
// letter case; a forward slash and a backslash still differ.
bool sameRuntimeDir(const QString &a, const QString &b);

// True when the previous coach run ended without its clean-exit marker and
// its heartbeat had gone quiet (or it left a session and no heartbeat).
bool isAbnormalPriorSession(
    bool cleanExitMarker, std::optional<double> heartbeatTs, const QDateTime &nowUtc, bool sessionExists);
// True when the coach had announced that stop (at most 120 s before it was
// last seen alive, or at any time when that is unknown).
bool priorExitWasExpected(std::optional<double> shutdownHint, std::optional<double> lastAlive);

class CoachPersistedState
{
public:
    // One queued entry; true when it was delivered and may be deleted.
    using Sender = std::function<QCoro::Task<bool>(Json entry)>;

    explicit CoachPersistedState(CoachRuntimeDir dir) : m_dir(std::move(dir)) { }

    const CoachRuntimeDir &dir() const { return m_dir; }

    std::optional<CoachHeartbeat> readHeartbeat() const;
    QCoro::Task<std::optional<CoachHeartbeat>> readHeartbeatAsync() const;
    std::optional<CoachSession> readSession() const;
    std::optional<CoachSentinelInfo> readSentinelInfo() const;
    std::optional<Json> readEpisode() const;
    // session.json's id, else the id in the flight recorder's header. The
    // fallback decodes a ring of up to 64 MiB: UI-thread callers run this,
    // like the recorder reads below, on a worker.
    std::optional<QString> readIncidentId() const;
    std::optional<double> readShutdownExpectedHint() const;
    bool hasCleanExitMarker() const;
    std::optional<QString> readFaulthandlerTail() const;

    // Entries are claimed by renaming them to "<name>.sending", so two drains
    // running at once never send one entry twice; an entry the sender
    // refuses gets its old name back for a later drain.
    QCoro::Task<int> drainOutbox(Sender sender) const;
    QCoro::Task<int> drainSpool(Sender sender) const;

    QList<FlightRecorderSample> readFlightRecorderTail(
        std::chrono::milliseconds window = flight_recorder::kDefaultWindow) const;
    // The same, decoded on a worker: a ring may be up to 64 MiB, too much to
    // read on the thread that draws.
    QCoro::Task<QList<FlightRecorderSample>> readFlightRecorderTailAsync(
        std::chrono::milliseconds window = flight_recorder::kDefaultWindow) const;
    TrajectorySummary readTrajectory() const;

    static bool isLive(const std::optional<QString> &state);

private:
    CoachRuntimeDir m_dir;
};

std::optional<Episode> currentEpisode(const CoachPersistedState &reader);

// The claim-by-rename drain of one queue folder, shared by both queues.
QCoro::Task<int> drainQueueFolder(QString folder, CoachPersistedState::Sender sender);

} // namespace quorvalis
