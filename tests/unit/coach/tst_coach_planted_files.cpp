// What another program can plant among the coach's runtime files and in its
// bundle: a FIFO, a device, a link to some other file, a folder, a file far
// larger than any the coach writes, a torn write. Every reader must give its
// "absent" answer without waiting on the thing, in bounded memory, and never
// read or change what a link points at. A reader that waits is caught by a
// watchdog, which then opens the FIFOs' write ends so that it comes back.

#include "core/services/coach/delivery/coach_bundle_swap.h"
#include "core/services/coach/link/coach_calibration_service.h"
#include "core/services/coach/link/coach_runtime_files.h"
#include "support/flight_recorder_bytes.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

enum class Plant { fifo, device, link, folder, huge, torn };

// How a planted name is read: as a JSON object, as a binary ring, or as text.
enum class Kind { json, ring, text };

struct Planted
{
    QString name;
    Kind kind;
};

const QList<Planted> &plantedNames()
{
    static const QList<Planted> names {
        { QStringLiteral("runtime/heartbeat.json"), Kind::json },
        { QStringLiteral("runtime/session.json"), Kind::json },
        { QStringLiteral("runtime/sentinel.json"), Kind::json },
        { QStringLiteral("runtime/episode.json"), Kind::json },
        { QStringLiteral("runtime/shutdown_expected.marker"), Kind::json },
        { QStringLiteral("runtime/coach_control.json"), Kind::json },
        { QStringLiteral("runtime/forensics_done.json"), Kind::json },
        { QStringLiteral("runtime/last_forensics_scan.json"), Kind::json },
        { QStringLiteral("runtime/spool/1.json"), Kind::json },
        { QStringLiteral("runtime/outbox/1.json"), Kind::json },
        { QStringLiteral("runtime/flight_recorder.bin"), Kind::ring },
        { QStringLiteral("runtime/flight_recorder.bin.prev"), Kind::ring },
        { QStringLiteral("runtime/flight_recorder.ndjson"), Kind::json },
        { QStringLiteral("runtime/faulthandler.dump"), Kind::text },
        { QStringLiteral("bundle/Quorvalis Coach/_internal/VERSION"), Kind::text },
        { QStringLiteral("bundle/Quorvalis Coach/_internal/config.json"), Kind::text },
    };
    return names;
}

// Every reader's answer for one name is none, empty or 0.
constexpr int kPort = 39144;
const QByteArray kVictimJson = "{\"ts\": 1700000000.5, \"pid\": 4242, \"session_id\": \"stolen-session\", "
                               "\"episode_id\": \"stolen-episode\", \"sentinel_pid\": 7, \"token\": \"stolen-token\", "
                               "\"port\": 39144, \"rss_mb\": 100, \"boot_time\": \"2026-01-01T00:00:00Z\"}";

QByteArray victimRing()
{
    FlightRecorderHeaderSpec header;
    header.sessionId = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    FlightRecorderRecordSpec sample;
    sample.ts = double(QDateTime::currentSecsSinceEpoch());
    sample.rssMb = 100;
    return flightRecorderFile(header, { sample });
}

qint64 statusKiB(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Forgets the peak resident size so far, so the next peak is this row's.
bool resetPeakResident()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

struct Victim
{
    QString path;
    QByteArray bytes;
    QDateTime modified;
};

class Field
{
public:
    explicit Field(const TempDir &dir) : m_dir(dir) { }

    QString runtimePath() const { return m_dir.filePath(QStringLiteral("runtime")); }
    QString bundlePath() const { return m_dir.filePath(QStringLiteral("bundle")); }
    const QList<Victim> &victims() const { return m_victims; }

    // Plants `plant` at every name; false when this system cannot make it.
    bool plant(Plant plant)
    {
        for (const Planted &planted : plantedNames()) {
            const QString path = m_dir.filePath(planted.name);
            QDir().mkpath(QFileInfo(path).path());
            const QByteArray native = QFile::encodeName(path);
            switch (plant) {
            case Plant::fifo:
                if (::mkfifo(native.constData(), 0600) != 0)
                    return false;
                m_fifos << native;
                break;
            case Plant::device:
                // The zero device: endless, and of size 0 to fstat.
                if (::mknod(native.constData(), S_IFCHR | 0600, makedev(1, 5)) != 0)
                    return false;
                break;
            case Plant::link: {
                const QByteArray bytes = planted.kind == Kind::ring ? victimRing() : kVictimJson;
                const QString victim = m_dir.write(QStringLiteral("victims/%1").arg(m_victims.size()), bytes);
                m_victims.append({ victim, bytes, QFileInfo(victim).lastModified() });
                if (!QFile::link(victim, path))
                    return false;
                break;
            }
            case Plant::folder:
                if (!QDir().mkpath(path))
                    return false;
                break;
            case Plant::huge: {
                // The faulthandler reader keeps the tail of a dump of any
                // length by design; every other reader refuses the file.
                if (planted.kind == Kind::text && planted.name.endsWith(QLatin1String(".dump")))
                    break;
                QFile file(path);
                // Sparse: 200 MB to fstat and to a reader, nothing on disk.
                if (!file.open(QIODevice::WriteOnly) || !file.resize(200LL * 1000 * 1000))
                    return false;
                break;
            }
            case Plant::torn:
                if (planted.kind == Kind::json)
                    m_dir.write(planted.name, "{\"ts\": 1700000000.5, \"pid\": 42, \"token\": \"to");
                else if (planted.kind == Kind::ring)
                    m_dir.write(planted.name, victimRing().left(40));
                break;
            }
        }
        return true;
    }

    // Gives a reader stuck in open() on a FIFO its writer, which leaves at
    // once: the reader sees the end of the file and comes back.
    void unblockFifos() const
    {
        for (const QByteArray &fifo : m_fifos) {
            const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        }
    }

private:
    const TempDir &m_dir;
    QList<QByteArray> m_fifos;
    QList<Victim> m_victims;
};

struct Reader
{
    const char *name;
    // Describes what the reader found; none for its absent answer.
    std::function<std::optional<QString>()> read;
};

template<typename T>
std::optional<QString> foundIf(const std::optional<T> &value)
{
    return value ? std::optional<QString>(QStringLiteral("a value")) : std::nullopt;
}

QList<Reader> blockingReaders(const Field &field)
{
    const CoachRuntimeDir dir(field.runtimePath());
    const CoachPersistedState state(dir);
    const QString bundle = field.bundlePath();
    return {
        { "control token", [dir] { return dir.readPublishedControlToken(kPort); } },
        { "heartbeat", [state] { return foundIf(state.readHeartbeat()); } },
        { "session", [state] { return foundIf(state.readSession()); } },
        { "sentinel", [state] { return foundIf(state.readSentinelInfo()); } },
        { "episode", [state] { return foundIf(currentEpisode(state)); } },
        { "shutdown hint", [state] { return foundIf(state.readShutdownExpectedHint()); } },
        { "incident id", [state] { return state.readIncidentId(); } },
        { "faulthandler tail", [state] { return state.readFaulthandlerTail(); } },
        { "flight recorder",
            [state]() -> std::optional<QString> {
                const auto tail = state.readFlightRecorderTail();
                return tail.isEmpty() ? std::nullopt : std::optional<QString>(QStringLiteral("samples"));
            } },
        { "forensics done", [dir] { return foundIf(coach_files::readJsonObjectFile(dir.forensicsDonePath())); } },
        { "last forensics scan",
            [dir] { return foundIf(coach_files::readJsonObjectFile(dir.lastForensicsScanPath())); } },
        { "calibration heartbeat",
            [dir] { return foundIf(CoachCalibrationService::heartbeatReaderFor(dir.path())()); } },
        { "bundle VERSION", [bundle] { return readBundledCoachVersion(bundle); } },
        { "bundle config.json", [bundle] { return foundIf(snapshotConfigJson(bundle)); } },
    };
}

// Runs `read` on a thread of its own and waits for it up to the watchdog's
// limit; a reader still waiting then gets its FIFO writers until it is back.
struct WatchedRead
{
    bool returnedInTime = false;
    bool threw = false;
    std::optional<QString> found;
};

WatchedRead watched(const Field &field, const std::function<std::optional<QString>()> &read)
{
    constexpr auto kWatchdog = std::chrono::seconds(2);
    WatchedRead result;
    std::atomic<bool> done { false };
    std::thread worker([&] {
        try {
            result.found = read();
        } catch (...) {
            result.threw = true;
        }
        done = true;
    });
    QDeadlineTimer deadline(kWatchdog);
    while (!done && !deadline.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    result.returnedInTime = done;
    while (!done) {
        field.unblockFifos();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    worker.join();
    return result;
}

template<typename T>
std::shared_ptr<TaskOutcome<T>> runWatched(const Field &field, QCoro::Task<T> task, bool &inTime)
{
    auto outcome = startTask(std::move(task));
    QDeadlineTimer deadline(std::chrono::seconds(2));
    while (!outcome->done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    inTime = outcome->done;
    QDeadlineTimer rescue(std::chrono::seconds(30));
    while (!outcome->done && !rescue.hasExpired()) {
        field.unblockFifos();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return outcome;
}

} // namespace

class TstCoachPlantedFiles : public QObject
{
    Q_OBJECT

private slots:
    void plantedFilesReadAsAbsent_data();
    void plantedFilesReadAsAbsent();
    void runtimeDirectoryIsPrivate();
};

void TstCoachPlantedFiles::plantedFilesReadAsAbsent_data()
{
    QTest::addColumn<Plant>("plant");
    QTest::addRow("fifo") << Plant::fifo;
    QTest::addRow("character device") << Plant::device;
    QTest::addRow("link to another file") << Plant::link;
    QTest::addRow("folder") << Plant::folder;
    QTest::addRow("200 MB") << Plant::huge;
    QTest::addRow("torn write") << Plant::torn;
}

void TstCoachPlantedFiles::plantedFilesReadAsAbsent()
{
    QFETCH(Plant, plant);
    TempDir dir;
    Field field(dir);
    if (!field.plant(plant)) {
        QVERIFY2(plant == Plant::device && ::geteuid() != 0, "could not plant the files");
        QSKIP("creating a device node needs root here");
    }
    QVERIFY(resetPeakResident());
    const qint64 residentBefore = statusKiB("VmRSS:");

    QStringList problems;
    for (const Reader &reader : blockingReaders(field)) {
        const WatchedRead read = watched(field, reader.read);
        if (!read.returnedInTime)
            problems << QStringLiteral("%1 waited on the file").arg(QLatin1String(reader.name));
        if (read.threw)
            problems << QStringLiteral("%1 threw").arg(QLatin1String(reader.name));
        if (read.found)
            problems << QStringLiteral("%1 found \"%2\"")
                            .arg(QLatin1String(reader.name), read.found->left(40).replace(QChar(0), u'?'));
    }

    const CoachPersistedState state { CoachRuntimeDir(field.runtimePath()) };
    bool inTime = false;
    const auto heartbeat = runWatched(field, state.readHeartbeatAsync(), inTime);
    if (!inTime || !heartbeat->done || heartbeat->error || *heartbeat->value)
        problems << QStringLiteral("the heartbeat read on a worker did not give none in time");
    const auto tail = runWatched(field, readFlightRecorderTailAsync(state.dir()), inTime);
    if (!inTime || !tail->done || tail->error || !tail->value->isEmpty())
        problems << QStringLiteral("the flight recorder read on a worker did not give an empty tail in time");

    auto sent = std::make_shared<int>(0);
    const CoachPersistedState::Sender sender = [sent](Json) -> QCoro::Task<bool> {
        ++*sent;
        co_return true;
    };
    for (const bool spool : { true, false }) {
        const auto drained = runWatched(field, spool ? state.drainSpool(sender) : state.drainOutbox(sender), inTime);
        if (!inTime || !drained->done || drained->error || *drained->value != 0)
            problems << QStringLiteral("the %1 drain did not end with nothing sent").arg(spool ? "spool" : "outbox");
    }
    if (*sent != 0)
        problems << QStringLiteral("%1 queued entries were sent").arg(*sent);

    // Well under the 200 MB of the huge file or the gigabytes of a device
    // read to its end; the threads and the event loop cost a few MiB.
    const qint64 peakGrowthKiB = statusKiB("VmHWM:") - residentBefore;
    if (peakGrowthKiB > 48 * 1024)
        problems << QStringLiteral("resident memory grew by %1 MiB").arg(peakGrowthKiB / 1024);

    for (const Victim &victim : field.victims()) {
        QFile file(victim.path);
        if (!file.open(QIODevice::ReadOnly) || file.readAll() != victim.bytes
            || QFileInfo(victim.path).lastModified() != victim.modified)
            problems << QStringLiteral("the link target %1 changed").arg(QFileInfo(victim.path).fileName());
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
}

void TstCoachPlantedFiles::runtimeDirectoryIsPrivate()
{
    TempDir dir;
    const QString fresh = dir.filePath(QStringLiteral("fresh/Quorvalis/runtime"));
    const QString open = dir.filePath(QStringLiteral("open"));
    QVERIFY(QDir().mkpath(open));
    QVERIFY(::chmod(QFile::encodeName(open).constData(), 0777) == 0);
    const QByteArray before = qgetenv("QUORVALIS_RUNTIME_DIR");
    for (const QString &path : { fresh, open }) {
        qputenv("QUORVALIS_RUNTIME_DIR", path.toUtf8());
        QCOMPARE(CoachRuntimeDir::resolve().path(), path);
        struct stat info = {};
        QVERIFY(::stat(QFile::encodeName(path).constData(), &info) == 0);
        QVERIFY(S_ISDIR(info.st_mode));
        QCOMPARE(info.st_mode & 07777, mode_t(0700));
    }
    qputenv("QUORVALIS_RUNTIME_DIR", before);
}

QTEST_GUILESS_MAIN(TstCoachPlantedFiles)
#include "tst_coach_planted_files.moc"
