/*
 * Reads the small JSON, marker and dump files of one runtime directory into optional typed values,
 * and empties two queue folders there. A reader in CoachPersistedState takes its path from m_dir,
 * lets readJsonObjectFile accept or reject the file as a whole, and hands the object to a fromJson
 * that picks out keys through the lenient converters at the top. Nothing read is kept, so two
 * calls may see different contents while the coach is writing. The free functions in between judge
 * the values, such as whether a past run ended badly. Queue entries take a separate path, where a
 * file's name shows whether a drain has claimed it.
 */
#include "core/services/coach/link/coach_runtime_files.h"

#include "core/services/coach/delivery/coach_file_ops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QStringDecoder>
#include <QtConcurrent>
#include <qcorofuture.h>

#include <algorithm>
#include <cmath>

namespace quorvalis {

namespace coach_files {

// A number in quotes is not converted: 12 gives 12.0, while "12" gives none.
std::optional<double> numberAsReal(const Json &value)
{
    if (!value.is_number())
        return std::nullopt;
    return value.get<double>();
}

std::optional<qint64> numberAsInteger(const Json &value)
{
    if (!value.is_number())
        return std::nullopt;
    return asInt(value);
}

// A string is returned without its JSON quotes, and an empty one stays an empty text, not none.
// Any other value goes through the serializer, so true gives "true" and an array its compact JSON.
std::optional<QString> anyAsText(const Json &value)
{
    if (value.is_null())
        return std::nullopt;
    if (value.is_string())
        return toQString(value.get_ref<const std::string &>());
    // The serializer throws on a nested string that is not valid UTF-8; such a value counts as
    // absent.
    try {
        return toQString(value.dump());
    } catch (...) {
        return std::nullopt;
    }
}

// Only a JSON true or false counts; 1, 0 and "true" give none, so callers can tell "false" from
// "not a truth value".
std::optional<bool> truthValue(const Json &value)
{
    if (!value.is_boolean())
        return std::nullopt;
    return value.get<bool>();
}

std::optional<Json> readJsonObjectFile(const QString &path)
{
    try {
        const std::optional<QByteArray> bytes = readCoachWritableFile(path, kMaxJsonFileBytes);
        if (!bytes)
            return std::nullopt;
        // Stateless makes a character cut off at the end of the bytes an error at once, instead of
        // being held back for a next chunk that never comes.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The decoder converts when its result becomes a QString, so hasError has an answer only
        // after this assignment.
        const QString text = decoder(*bytes);
        if (decoder.hasError())
            return std::nullopt;
        const QString trimmed = text.trimmed();
        // JSON never holds a raw NUL, and the parser would take the first
        // one as the end of the text: a file the coach preallocated and died
        // writing would pass as its first object.
        if (trimmed.isEmpty() || trimmed.contains(QChar(0)))
            return std::nullopt;
        std::optional<Json> parsed = parseJson(trimmed.toUtf8());
        if (!parsed || !parsed->is_object())
            return std::nullopt;
        return parsed;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace coach_files

using namespace coach_files;

// The upper bound keeps the multiplication in range: 1e14 seconds is 1e17 milliseconds, which
// still fits a qint64. As an example, 1.5 gives 1500 ms after the epoch.
std::optional<QDateTime> wallTimeFromSeconds(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0 || seconds > 1e14)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)), Qt::UTC);
}

CoachHeartbeat CoachHeartbeat::fromJson(const Json &object)
{
    CoachHeartbeat heartbeat;
    // A missing or non-numeric time becomes 0, which wallTimeFromSeconds turns into no time, so
    // the other keys of such a heartbeat stay usable.
    heartbeat.ts = numberAsReal(jsonAt(object, "ts")).value_or(0);
    heartbeat.pid = numberAsInteger(jsonAt(object, "pid"));
    heartbeat.matchId = anyAsText(jsonAt(object, "match_id"));
    heartbeat.state = anyAsText(jsonAt(object, "state"));
    heartbeat.clock = numberAsInteger(jsonAt(object, "clock"));
    heartbeat.rssMb = numberAsReal(jsonAt(object, "rss_mb"));
    const Json &workers = jsonAt(object, "workers");
    // An empty object leaves workers unset, just as a missing key does; a list that is set
    // therefore has at least one entry.
    if (workers.is_object() && !workers.empty()) {
        QList<QPair<QString, std::optional<bool>>> list;
        for (auto it = workers.begin(); it != workers.end(); ++it)
            list.append({ toQString(it.key()), truthValue(it.value()) });
        heartbeat.workers = list;
    }
    return heartbeat;
}

// Uses the key names of the JSON file. Unset fields are left out, but ts is written even when it
// is 0.
QVariantMap CoachHeartbeat::toContext() const
{
    QVariantMap map;
    map.insert(QStringLiteral("ts"), ts);
    if (pid)
        map.insert(QStringLiteral("pid"), *pid);
    if (matchId)
        map.insert(QStringLiteral("match_id"), *matchId);
    if (state)
        map.insert(QStringLiteral("state"), *state);
    if (clock)
        map.insert(QStringLiteral("clock"), *clock);
    if (rssMb)
        map.insert(QStringLiteral("rss_mb"), *rssMb);
    if (workers) {
        QVariantMap alive;
        // A worker whose state was not a truth value keeps its name with an invalid QVariant, so
        // it is not mistaken for a dead one.
        for (const auto &[name, value] : *workers)
            alive.insert(name, value ? QVariant(*value) : QVariant());
        map.insert(QStringLiteral("workers"), alive);
    }
    return map;
}

CoachSession CoachSession::fromJson(const Json &object)
{
    CoachSession session;
    session.sessionId = anyAsText(jsonAt(object, "session_id"));
    // The fallback applies only when session_id gives no text at all. An empty session_id is kept,
    // and readIncidentId later treats it as no id.
    if (!session.sessionId)
        session.sessionId = anyAsText(jsonAt(object, "incident_id"));
    session.coachStartTs = numberAsReal(jsonAt(object, "coach_start_ts"));
    session.runtimeDir = anyAsText(jsonAt(object, "runtime_dir"));
    session.runtimeDirInjected = truthValue(jsonAt(object, "runtime_dir_injected"));
    session.schemaVersion = numberAsInteger(jsonAt(object, "schema_version"));
    return session;
}

bool sameRuntimeDir(const QString &a, const QString &b)
{
    const auto normal = [](QString path) {
        path = path.trimmed();
        // Stopping at one character keeps a root of "/" from shrinking to an empty path.
        while (path.size() > 1 && (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'))))
            path.chop(1);
        return path.toLower();
    };
    return normal(a) == normal(b);
}

// Each check adds its own line, so several problems can be reported together.
QStringList CoachSession::handshakeProblems(const QString &appRuntimeDir) const
{
    QStringList problems;
    // An unset optional does not equal false, so a coach that reported nothing about the injection
    // is not blamed here.
    if (runtimeDirInjected == false)
        problems << QStringLiteral("coach did not receive the injected runtime dir (fell back to its own)");
    if (!runtimeDir || runtimeDir->isEmpty())
        problems << QStringLiteral("coach did not report a runtime_dir");
    else if (!sameRuntimeDir(*runtimeDir, appRuntimeDir))
        problems << QStringLiteral("runtime dir mismatch: coach=\"%1\" app=\"%2\"").arg(*runtimeDir, appRuntimeDir);
    // A missing schema version is accepted; only a reported one that differs is a problem.
    if (schemaVersion && *schemaVersion != kRuntimeSchemaVersion)
        problems << QStringLiteral("schema mismatch: coach=%1 app=%2").arg(*schemaVersion).arg(kRuntimeSchemaVersion);
    return problems;
}

CoachSentinelInfo CoachSentinelInfo::fromJson(const Json &object)
{
    CoachSentinelInfo info;
    info.ts = numberAsReal(jsonAt(object, "ts")).value_or(0);
    info.sentinelPid = numberAsInteger(jsonAt(object, "sentinel_pid"));
    return info;
}

// The id is the one required key: without it there is no episode, while any other bad key only
// leaves its field unset. A numeric id such as 42 is taken as "42".
std::optional<Episode> Episode::fromJson(const Json &object)
{
    const std::optional<QString> id = anyAsText(jsonAt(object, "episode_id"));
    if (!id)
        return std::nullopt;
    Episode episode;
    episode.episodeId = *id;
    episode.owner = anyAsText(jsonAt(object, "owner"));
    episode.killOwner = anyAsText(jsonAt(object, "kill_owner"));
    episode.coachPid = numberAsInteger(jsonAt(object, "coach_pid"));
    episode.detectedAt = numberAsReal(jsonAt(object, "detected_at"));
    episode.failureClass = anyAsText(jsonAt(object, "failure_class"));
    const Json &reporters = jsonAt(object, "reported_by");
    // A null reporter becomes an empty string, so the list keeps the length and order of the
    // array.
    if (reporters.is_array())
        for (const Json &reporter : reporters)
            episode.reportedBy << anyAsText(reporter).value_or(QString());
    return episode;
}

// The counterpart of fromJson: unset fields get no key, so they come back unset, and reported_by
// is written even when empty.
Json Episode::toJson() const
{
    Json object = Json::object();
    object["episode_id"] = toStdString(episodeId);
    if (owner)
        object["owner"] = toStdString(*owner);
    if (killOwner)
        object["kill_owner"] = toStdString(*killOwner);
    if (coachPid)
        object["coach_pid"] = *coachPid;
    if (detectedAt)
        object["detected_at"] = *detectedAt;
    if (failureClass)
        object["failure_class"] = toStdString(*failureClass);
    Json reporters = Json::array();
    for (const QString &reporter : reportedBy)
        reporters.push_back(toStdString(reporter));
    object["reported_by"] = reporters;
    return object;
}

bool isAbnormalPriorSession(
    bool cleanExitMarker, std::optional<double> heartbeatTs, const QDateTime &nowUtc, bool sessionExists)
{
    if (cleanExitMarker)
        return false;
    const std::optional<QDateTime> beat = heartbeatTs ? wallTimeFromSeconds(*heartbeatTs) : std::nullopt;
    if (!beat)
        return sessionExists;
    return beat->msecsTo(nowUtc) >= 90'000;
}

bool priorExitWasExpected(std::optional<double> shutdownHint, std::optional<double> lastAlive)
{
    if (!shutdownHint || !(*shutdownHint > 0))
        return false;
    // With a hint at 1000, a coach last alive at 1120 still counts as expected, since 1000 is not
    // below 1000; at 1121 the hint is too old. A hint later than the last sign of life passes.
    if (lastAlive && *lastAlive > 0 && *shutdownHint < *lastAlive - 120.0)
        return false;
    return true;
}

std::optional<CoachHeartbeat> CoachPersistedState::readHeartbeat() const
{
    const std::optional<Json> object = readJsonObjectFile(m_dir.heartbeatPath());
    if (!object)
        return std::nullopt;
    return CoachHeartbeat::fromJson(*object);
}

// The result is the same as readHeartbeat, but the file is read on a worker and the caller's
// thread is not blocked.
QCoro::Task<std::optional<CoachHeartbeat>> CoachPersistedState::readHeartbeatAsync() const
{
    // The worker and the resumed coroutine use this copy, so the reader may be destroyed while the
    // read is running.
    const CoachPersistedState copy = *this;
    QFuture<std::optional<CoachHeartbeat>> reading = QtConcurrent::run([copy]() -> std::optional<CoachHeartbeat> {
        if (!QFileInfo::exists(copy.m_dir.heartbeatPath()))
            return std::nullopt;
        return copy.readHeartbeat();
    });
    co_return co_await reading;
}

std::optional<CoachSession> CoachPersistedState::readSession() const
{
    const std::optional<Json> object = readJsonObjectFile(m_dir.sessionPath());
    if (!object)
        return std::nullopt;
    return CoachSession::fromJson(*object);
}

std::optional<CoachSentinelInfo> CoachPersistedState::readSentinelInfo() const
{
    const std::optional<Json> object = readJsonObjectFile(m_dir.sentinelBeaconPath());
    if (!object)
        return std::nullopt;
    return CoachSentinelInfo::fromJson(*object);
}

std::optional<Json> CoachPersistedState::readEpisode() const
{
    return readJsonObjectFile(m_dir.episodePath());
}

// May be slow, because the fallback decodes whole recorder files when the session gives no usable
// id.
std::optional<QString> CoachPersistedState::readIncidentId() const
{
    if (const std::optional<CoachSession> session = readSession())
        if (session->sessionId && !session->sessionId->isEmpty())
            return session->sessionId;
    // The current ring comes before the previous one, and the first with samples settles the
    // answer: if its header has no id the result is none, without trying the other.
    for (const QString &path : { m_dir.flightRecorderPath(), m_dir.flightRecorderPrevPath() }) {
        const std::optional<FlightRecorderRing> ring = readFlightRecorderFile(path);
        if (ring && !ring->samples.isEmpty())
            return ring->header.sessionId.isEmpty() ? std::nullopt : std::optional<QString>(ring->header.sessionId);
    }
    return std::nullopt;
}

std::optional<double> CoachPersistedState::readShutdownExpectedHint() const
{
    const std::optional<Json> object = readJsonObjectFile(m_dir.shutdownExpectedHintPath());
    if (!object)
        return std::nullopt;
    const std::optional<double> ts = numberAsReal(jsonAt(*object, "ts"));
    if (!ts || !(*ts > 0))
        return std::nullopt;
    return ts;
}

// Only the presence of the file matters; its contents are not read.
bool CoachPersistedState::hasCleanExitMarker() const
{
    return QFileInfo::exists(m_dir.cleanExitMarkerPath());
}

std::optional<QString> CoachPersistedState::readFaulthandlerTail() const
{
    try {
        const std::optional<QByteArray> bytes
            = readCoachWritableFileTail(m_dir.faulthandlerDumpPath(), kFaulthandlerTailBytes);
        if (!bytes || bytes->isEmpty())
            return std::nullopt;
        // A cut through a character is normal at the start of a tail.
        const QString text = QString::fromUtf8(*bytes).trimmed();
        if (text.isEmpty())
            return std::nullopt;
        return text;
    } catch (...) {
        return std::nullopt;
    }
}

namespace {

// Claimed entries end in ".sending" and so fail the ".json" test, which keeps a second drain from
// listing them. The test is case-sensitive.
QStringList queuedEntries(const QString &folder)
{
    QStringList paths;
    try {
        const QDir dir(folder);
        if (!dir.exists())
            return {};
        const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QFileInfo &entry : entries)
            if (entry.isFile() && entry.filePath().endsWith(QLatin1String(".json")))
                paths << entry.filePath();
    } catch (...) {
        return {};
    }
    // Entries are sent in this order, so their file names decide which goes first.
    std::sort(paths.begin(), paths.end());
    return paths;
}

// An entry that is not a plain readable object (torn, oversized, or a link
// to some other file) is claimed and dropped like any undecodable entry;
// what a link points at is never read or touched.
std::optional<Json> claimEntry(const QString &path, const QString &claimed)
{
    // The rename fails when another drain has already taken the file, and the caller then skips
    // the entry.
    if (!QFile::rename(path, claimed))
        return std::nullopt;
    std::optional<Json> entry = readJsonObjectFile(claimed);
    if (!entry)
        QFile::remove(claimed);
    return entry;
}

} // namespace

// Handles one entry at a time, claiming the next only after the sender has answered for the
// current one. A refused entry does not stop the loop, and the result counts only delivered ones.
// The folder and sender are taken by value so that they live in the coroutine across its
// suspensions.
QCoro::Task<int> drainQueueFolder(QString folder, CoachPersistedState::Sender sender)
{
    // A queue may hold many entries of up to a megabyte each: the folder is
    // listed and every entry claimed and read on a worker.
    QFuture<QStringList> listing = QtConcurrent::run(queuedEntries, folder);
    const QStringList paths = co_await listing;
    int sent = 0;
    for (const QString &path : paths) {
        // For example, "a.json" becomes "a.json.sending" while it is in flight.
        const QString claimed = path + QStringLiteral(".sending");
        QFuture<std::optional<Json>> claiming = QtConcurrent::run(claimEntry, path, claimed);
        const std::optional<Json> entry = co_await claiming;
        if (!entry)
            continue;
        bool delivered = false;
        try {
            delivered = co_await sender(*entry);
        } catch (...) {
            // A sender that throws is treated like one that refuses, so the entry gets its name
            // back below.
            delivered = false;
        }
        if (delivered) {
            QFile::remove(claimed);
            ++sent;
        } else {
            QFile::rename(claimed, path);
        }
    }
    co_return sent;
}

QCoro::Task<int> CoachPersistedState::drainOutbox(Sender sender) const
{
    return drainQueueFolder(m_dir.outboxDirPath(), std::move(sender));
}

QCoro::Task<int> CoachPersistedState::drainSpool(Sender sender) const
{
    return drainQueueFolder(m_dir.spoolDirPath(), std::move(sender));
}

QList<FlightRecorderSample> CoachPersistedState::readFlightRecorderTail(std::chrono::milliseconds window) const
{
    // The namespace is needed because the member of the same name hides the free function.
    return quorvalis::readFlightRecorderTail(m_dir, window);
}

QCoro::Task<QList<FlightRecorderSample>> CoachPersistedState::readFlightRecorderTailAsync(
    std::chrono::milliseconds window) const
{
    // The worker gets its own copy of the folder, so the reader may go
    // while it runs.
    return quorvalis::readFlightRecorderTailAsync(m_dir, window);
}

// Reads and decodes the default window on the calling thread, unlike readFlightRecorderTailAsync.
TrajectorySummary CoachPersistedState::readTrajectory() const
{
    return analyzeTrajectory(readFlightRecorderTail());
}

// The state must match one of these names exactly; an unknown or differently cased one is not
// live.
bool CoachPersistedState::isLive(const std::optional<QString> &state)
{
    if (!state)
        return false;
    static const QStringList live { QStringLiteral("DOTA_GAMERULES_STATE_HERO_SELECTION"),
        QStringLiteral("DOTA_GAMERULES_STATE_STRATEGY_TIME"), QStringLiteral("DOTA_GAMERULES_STATE_PRE_GAME"),
        QStringLiteral("DOTA_GAMERULES_STATE_GAME_IN_PROGRESS") };
    return live.contains(*state);
}

// An episode file without an id gives none, the same as no file at all.
std::optional<Episode> currentEpisode(const CoachPersistedState &reader)
{
    const std::optional<Json> object = reader.readEpisode();
    if (!object)
        return std::nullopt;
    return Episode::fromJson(*object);
}

} // namespace quorvalis
