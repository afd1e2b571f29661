#pragma once

// The app's view of the coach's own code patches: what the coach reports of
// its patch state (in its plugins cache folder and over its control API),
// a patch check with a restart into the new patch, the removal of every
// patch and the switch between the production and beta patch channels. The
// control endpoints come first; reset and channel switch fall back to the
// coach's files and a restart through the coach supervisor.

#include "core/services/coach/supervision/coach_lifecycle.h"
#include "core/utils/clock.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

namespace quorvalis {

class CoachHttpClient;

// What the service reads and calls of the rest of the app.
struct CoachPatchDependencies
{
    // The system clock when null.
    Clock *clock = nullptr;
    // The coach's control client (adds its token); CoachHttpClient::instance() when null.
    CoachHttpClient *client = nullptr;
    // The coach's HTTP port; CoachPorts::current() when unset.
    std::function<int()> coachPort;
    // The supervisor's lifecycle value and the coach process's spawn
    // time; none when they cannot be read.
    std::function<std::optional<CoachLifecycle>()> lifecycle;
    std::function<std::optional<QDateTime>()> coachSpawnedAt;
    // The supervisor's stop and start, for the file fallbacks.
    std::function<QCoro::Task<>()> stopCoach;
    std::function<QCoro::Task<>()> startCoach;
    // The supervisor's log; the line carries "[CoachPatch] " already.
    std::function<void(const QString &line)> log;
    // The application-support folder (where the coach bundle lives).
    std::function<QString()> supportDirectory;
    // A handled warning for the error reports (consent is the
    // reporter's business).
    std::function<QCoro::Task<>(
        QString message, QStringList fingerprint, QMap<QString, QString> tags, QVariantMap extras)>
        reportWarning;
    // The process environment when unset; read for the plugins folder.
    std::function<QProcessEnvironment()> environment;
};

class CoachPatchService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(State state READ state NOTIFY changed)
    Q_PROPERTY(QString stateName READ stateName NOTIFY changed)
    Q_PROPERTY(bool hasPluginState READ hasPluginState NOTIFY changed)
    Q_PROPERTY(QString binaryVersion READ binaryVersionText NOTIFY changed)
    Q_PROPERTY(QString patchVersion READ patchVersionText NOTIFY changed)
    Q_PROPERTY(QString env READ envText NOTIFY changed)
    Q_PROPERTY(QString lastCheck READ lastCheckText NOTIFY changed)
    Q_PROPERTY(QString patchSha256 READ patchSha256Text NOTIFY changed)
    Q_PROPERTY(QDateTime installedAt READ installedAtValue NOTIFY changed)
    Q_PROPERTY(QString patchMarker READ patchMarkerText NOTIFY changed)
    Q_PROPERTY(bool killSwitchActive READ killSwitchOn NOTIFY changed)
    Q_PROPERTY(bool liveStatusAvailable READ liveStatusAvailable NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)
    Q_PROPERTY(CheckOutcome lastCheckOutcome READ lastCheckOutcome NOTIFY changed)
    Q_PROPERTY(QString lastCheckOutcomeName READ lastCheckOutcomeName NOTIFY changed)
    Q_PROPERTY(QString lastCheckMessage READ lastCheckMessageText NOTIFY changed)
    Q_PROPERTY(bool waitingForRestart READ waitingForRestart NOTIFY changed)
    Q_PROPERTY(bool hasPatch READ hasPatch NOTIFY changed)
    Q_PROPERTY(bool isStaging READ isStaging NOTIFY changed)
    Q_PROPERTY(QString versionNote READ versionNoteText NOTIFY changed)

public:
    enum class State { idle, checking, switching, resetting, restarting, failed };
    Q_ENUM(State)
    enum class CheckOutcome { none, upToDate, updated, unauthorized, failed, notChecked };
    Q_ENUM(CheckOutcome)

    static constexpr std::chrono::seconds kReadyWait { 120 };
    static constexpr std::chrono::seconds kUnparsedReadyGrace { 60 };
    static constexpr std::chrono::milliseconds kReadyPoll { 500 };
    static constexpr std::chrono::seconds kRestartPause { 3 };
    static constexpr std::chrono::milliseconds kMinimumCheck { 700 };
    static constexpr std::chrono::seconds kRecentRestart { 120 };
    static constexpr std::chrono::hours kUnreachableReportInterval { 6 };

    using Dependencies = CoachPatchDependencies;

    explicit CoachPatchService(Dependencies dependencies = {}, QObject *parent = nullptr);
    ~CoachPatchService() override;

    // The process-wide instance, created on first use; the composition root
    // hands it its readers.
    static CoachPatchService &instance();
    void setDependencies(Dependencies dependencies);

    State state() const { return m_state; }
    bool hasPluginState() const { return m_hasPluginState; }
    const std::optional<QString> &binaryVersion() const { return m_binaryVersion; }
    const std::optional<QString> &patchVersion() const { return m_patchVersion; }
    const std::optional<QString> &env() const { return m_env; }
    const std::optional<QString> &lastCheck() const { return m_lastCheck; }
    const std::optional<QString> &patchSha256() const { return m_patchSha256; }
    const std::optional<QDateTime> &installedAt() const { return m_installedAt; }
    const std::optional<QString> &patchMarker() const { return m_patchMarker; }
    const std::optional<bool> &killSwitchActive() const { return m_killSwitchActive; }
    bool liveStatusAvailable() const { return m_liveStatusAvailable; }
    const std::optional<QString> &error() const { return m_error; }
    CheckOutcome lastCheckOutcome() const { return m_lastCheckOutcome; }
    const std::optional<QString> &lastCheckMessage() const { return m_lastCheckMessage; }
    bool waitingForRestart() const { return m_waitingForRestart; }
    const std::optional<QDateTime> &lastRestartRequestAt() const { return m_lastRestartRequestAt; }
    const QMap<QString, QDateTime> &unreachableReportedAt() const { return m_unreachableReportedAt; }

    bool hasPatch() const { return m_patchVersion && !m_patchVersion->isEmpty(); }
    bool isStaging() const { return m_env == QStringLiteral("staging"); }
    std::optional<QString> versionNote() const;

    QCoro::Task<> fetchStatus();
    QCoro::Task<> resetPatches();
    QCoro::Task<> switchEnv(QString env);
    QCoro::Task<> checkForPatchNow();
    Q_INVOKABLE void consumeCheckOutcome() { m_lastCheckOutcome = CheckOutcome::none; }

    // The view's calls; each runs on the event loop and ends on its own.
    Q_INVOKABLE void requestFetchStatus();
    Q_INVOKABLE void requestReset();
    Q_INVOKABLE void requestSwitchEnv(const QString &env);
    Q_INVOKABLE void requestCheck();

    // The three replaceable steps, for tests that script them.
    std::function<QCoro::Task<bool>()> waitForCoachReady;
    std::function<QCoro::Task<>()> refreshStatus;
    // None when no absolute folder can be had (no base variable is set).
    std::function<std::optional<QString>()> pluginsCacheDir;

    // The plugins cache folder by the platform's rule, from env; none
    // without a usable base folder.
    static std::optional<QString> pluginsCacheDirFor(const QProcessEnvironment &env);
    // The two rules themselves: %LOCALAPPDATA%, else %USERPROFILE%; and
    // $XDG_CACHE_HOME, else $HOME/.cache. A relative base counts as unset.
    static std::optional<QString> windowsPluginsCacheDirFor(const QProcessEnvironment &env);
    static std::optional<QString> linuxPluginsCacheDirFor(const QProcessEnvironment &env);
    // "<support>/quorvalis_backend/quorvalis-coach-windows/Quorvalis Coach/_internal/plugin_env.json".
    static QString pluginEnvPathFor(const QString &supportDirectory);

Q_SIGNALS:
    void changed();

private:
    QString binaryVersionText() const { return m_binaryVersion.value_or(QString()); }
    QString patchVersionText() const { return m_patchVersion.value_or(QString()); }
    QString envText() const { return m_env.value_or(QString()); }
    QString lastCheckText() const { return m_lastCheck.value_or(QString()); }
    QString patchSha256Text() const { return m_patchSha256.value_or(QString()); }
    QDateTime installedAtValue() const { return m_installedAt.value_or(QDateTime()); }
    QString patchMarkerText() const { return m_patchMarker.value_or(QString()); }
    bool killSwitchOn() const { return m_killSwitchActive.value_or(false); }
    QString errorText() const { return m_error.value_or(QString()); }
    QString lastCheckMessageText() const { return m_lastCheckMessage.value_or(QString()); }
    QString versionNoteText() const { return versionNote().value_or(QString()); }
    // QML reads enum keys only when they begin with a capital; the views
    // compare these names instead.
    QString stateName() const;
    QString lastCheckOutcomeName() const;

    Clock &clock() const;
    CoachHttpClient *client() const;
    int coachPort() const;
    QString endpoint(const char *path) const;
    void log(const QString &message) const;
    void setState(State state);
    void fail(const QString &error);
    void clearFileState();

    QCoro::Task<> readStatus();
    QCoro::Task<> overlayLiveStatus();
    QCoro::Task<bool> defaultWaitForCoachReady();
    QCoro::Task<bool> postRestarting(const char *path, std::optional<QByteArray> jsonBody);
    QCoro::Task<> restartCoach();
    // The endpoint first; without it the file edit and a restart through the
    // supervisor. Then the ready wait and a fresh status, or the failure.
    using FileFallback = std::function<void()>;
    QCoro::Task<> restartThenRefresh(const char *path, std::optional<QByteArray> body, FileFallback fallback,
        QString notBack, QString failurePrefix);
    // Nothing, or the request error that ended the attempt (not a time-out).
    QCoro::Task<std::optional<std::exception_ptr>> attemptCheck();
    QCoro::Task<> checkAfterRestart(std::exception_ptr error);
    QCoro::Task<> unreachableFailure(std::exception_ptr error);
    bool coachIsRestarting() const;
    std::optional<qint64> secondsSince(const std::optional<QDateTime> &time) const;

    Dependencies m_deps;
    State m_state = State::idle;
    bool m_hasPluginState = false;
    std::optional<QString> m_binaryVersion;
    std::optional<QString> m_patchVersion;
    std::optional<QString> m_env;
    std::optional<QString> m_lastCheck;
    std::optional<QString> m_patchSha256;
    std::optional<QDateTime> m_installedAt;
    std::optional<QString> m_patchMarker;
    std::optional<bool> m_killSwitchActive;
    bool m_liveStatusAvailable = false;
    std::optional<QString> m_error;
    CheckOutcome m_lastCheckOutcome = CheckOutcome::none;
    std::optional<QString> m_lastCheckMessage;
    bool m_waitingForRestart = false;
    std::optional<QDateTime> m_lastRestartRequestAt;
    QMap<QString, QDateTime> m_unreachableReportedAt;
};

using CoachPatchState = CoachPatchService::State;
using CoachPatchCheckOutcome = CoachPatchService::CheckOutcome;

enum class CoachUpdateReply { current, restarting, unauthorized, busy, unavailable, killSwitch, skipped, fault, error };

CoachUpdateReply classifyUpdateReply(int statusCode, const QByteArray &body);
// Whitespace runs made one blank, trimmed, cut to 157 characters and "..."
// when longer than 160.
QString shortenCoachText(const QString &text);
std::optional<QString> coachVersionNote(
    const std::optional<QString> &marker, const std::optional<QString> &patchRelease);
QString describeCoachError(const std::exception_ptr &error);
QString unreachableMessage(const std::exception_ptr &error);
QString faultMessage(const QString &fault, const QString &detail);
QString notCheckedMessage(CoachUpdateReply reply, const QString &reason);

} // namespace quorvalis
