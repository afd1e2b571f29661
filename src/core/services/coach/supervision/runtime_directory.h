#pragma once

// The folder the application and the coach share: the coach writes its
// heartbeat, run files, flight recorder and published control token there,
// the application reads them and keeps its forensics bookkeeping there. Both
// sides agree because the application hands the path to the coach in
// QUORVALIS_RUNTIME_DIR.

#include <QMap>
#include <QString>

#include <optional>

namespace quorvalis {

// xdg: the Linux rules, by the XDG base-directory folders.
enum class RuntimeDirRules { windows, xdg };

#if defined(_WIN32)
inline constexpr RuntimeDirRules kHostRuntimeDirRules = RuntimeDirRules::windows;
#else
inline constexpr RuntimeDirRules kHostRuntimeDirRules = RuntimeDirRules::xdg;
#endif

class CoachRuntimeDir
{
public:
    static constexpr qsizetype kMaxControlFileChars = 4096;

    explicit CoachRuntimeDir(QString path) : m_path(std::move(path)) { }

    // From the application's own environment; creates the folder for this
    // user only (0700, an existing one of ours is tightened to that) and
    // ignores a failure to do so (readers then simply find no files).
    static CoachRuntimeDir resolve();

    // Windows: QUORVALIS_RUNTIME_DIR, then %LOCALAPPDATA%\Quorvalis\runtime,
    // then %USERPROFILE%\AppData\Local\Quorvalis\runtime, then
    // .\quorvalis_runtime. Linux never falls back to the working directory:
    // $XDG_DATA_HOME/Quorvalis/runtime (absolute values only, as XDG asks),
    // then $HOME/.local/share/Quorvalis/runtime, then the temporary folder.
    static QString resolveRuntimeDirPath(
        const QMap<QString, QString> &environment, RuntimeDirRules rules = kHostRuntimeDirRules);

    const QString &path() const { return m_path; }

    QString heartbeatPath() const { return file(QStringLiteral("heartbeat.json")); }
    QString sessionPath() const { return file(QStringLiteral("session.json")); }
    QString sentinelBeaconPath() const { return file(QStringLiteral("sentinel.json")); }
    QString episodePath() const { return file(QStringLiteral("episode.json")); }
    QString outboxDirPath() const { return file(QStringLiteral("outbox")); }
    QString spoolDirPath() const { return file(QStringLiteral("spool")); }
    QString faulthandlerDumpPath() const { return file(QStringLiteral("faulthandler.dump")); }
    QString flightRecorderPath() const { return file(QStringLiteral("flight_recorder.bin")); }
    QString flightRecorderPrevPath() const { return file(QStringLiteral("flight_recorder.bin.prev")); }
    QString flightRecorderNdjsonPath() const { return file(QStringLiteral("flight_recorder.ndjson")); }
    QString lastForensicsScanPath() const { return file(QStringLiteral("last_forensics_scan.json")); }
    QString forensicsDonePath() const { return file(QStringLiteral("forensics_done.json")); }
    QString shutdownExpectedHintPath() const { return file(QStringLiteral("shutdown_expected.marker")); }
    QString cleanExitMarkerPath() const { return file(QStringLiteral("clean_exit.marker")); }
    QString controlFilePath() const { return file(QStringLiteral("coach_control.json")); }
    QString calibrationDirPath() const { return file(QStringLiteral("calibration")); }
    // Written by the application: the coach's process group (Linux).
    QString coachProcessGroupPath() const { return file(QStringLiteral("coach_process_group.json")); }

    // The token a running coach published in coach_control.json, when the
    // file is small, well formed and (when it names a port) names this one.
    std::optional<QString> readPublishedControlToken(int port) const;

private:
    QString file(const QString &name) const;

    QString m_path;
};

// The application's environment as a map (names to values).
QMap<QString, QString> processEnvironmentMap();

} // namespace quorvalis
