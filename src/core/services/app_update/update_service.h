#pragma once

// The code-push cycle in the background: an hourly check, the download of a
// newer patch into the platform's staging, and the restart into it on
// request. Observable for the update views; never throws from its
// operations, failures end in `failed` and the next check retries.

#include "core/utils/json.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quorvalis {

class Clock;
class ClockTimer;
class CodePushUpdateChecker;

// Set by the binary update wiring: true while a full release holds a
// downloaded artifact, when patches are not checked for.
void setBinaryUpdateSupersedes(std::function<bool()> predicate);
bool binaryUpdateSupersedes();

class UpdateService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(UpdateState state READ state NOTIFY stateChanged)
    Q_PROPERTY(int downloadProgress READ downloadProgress NOTIFY stateChanged)
    Q_PROPERTY(QString nextVersion READ nextVersionText NOTIFY stateChanged)
    Q_PROPERTY(QString currentVersionLabel READ currentVersionLabel NOTIFY stateChanged)

public:
    enum class UpdateState { idle, checking, downloading, ready, failed };
    Q_ENUM(UpdateState)

    static constexpr std::chrono::seconds kFirstCheckDelay { 30 };
    static constexpr std::chrono::seconds kCheckInterval { 3600 };

    // The running app's package version as formatAppVersion gives it;
    // may throw when the package information cannot be read.
    using PackageVersion = std::function<QString()>;

    // The process-wide service; over an unavailable checker until
    // `configure` gives it the running app's.
    static UpdateService &instance();

    UpdateService(std::unique_ptr<CodePushUpdateChecker> checker, PackageVersion packageVersion, Clock &clock);
    ~UpdateService() override;

    // Before `initialize`: the checker and package version to use.
    void configure(std::unique_ptr<CodePushUpdateChecker> checker, PackageVersion packageVersion);

    QCoro::Task<> initialize();
    QCoro::Task<> checkNow();
    QCoro::Task<> applyAndRestart();
    void dismiss();
    void dispose();

    // {"patch_number": the booted patch or null, "track": the code-push track}.
    QCoro::Task<Json> readPatchMetadata();

    bool isCodePushAvailable() const;
    // The booted patch, read afresh from the platform.
    QCoro::Task<std::optional<int>> currentPatchNumber();

    UpdateState state() const { return m_state; }
    int downloadProgress() const { return m_downloadProgress; }
    std::optional<QString> nextVersion() const { return m_nextVersion; }
    QString nextVersionText() const { return m_nextVersion.value_or(QString()); }
    QString currentVersion() const { return m_currentVersion; }
    std::optional<int> bootedPatchNumber() const { return m_bootedPatchNumber; }
    std::optional<QDateTime> lastCheckedAt() const { return m_lastCheckedAt; }
    bool initialized() const { return m_initialized; }
    CodePushUpdateChecker &checker() const { return *m_checker; }

    QString currentVersionLabel() const;
    static QString formatVersionLabel(const QString &version, std::optional<int> patchNumber);
    static QString stateText(UpdateState state);
    // The window's title, with the version label while a patch is booted.
    static QString windowTitle(const QString &title, const QString &version, std::optional<int> bootedPatch);

Q_SIGNALS:
    void stateChanged();

private:
    QCoro::Task<> backgroundCheck(bool force);
    void setState(UpdateState state);
    std::optional<int> readBootedPatch() const;

    std::unique_ptr<CodePushUpdateChecker> m_checker;
    PackageVersion m_packageVersion;
    Clock &m_clock;
    QString m_currentVersion;
    std::optional<int> m_bootedPatchNumber;
    UpdateState m_state = UpdateState::idle;
    int m_downloadProgress = 0;
    std::optional<QString> m_nextVersion;
    std::optional<QDateTime> m_lastCheckedAt;
    bool m_initialized = false;
    std::unique_ptr<ClockTimer> m_firstCheck;
    std::unique_ptr<ClockTimer> m_periodicCheck;
};

} // namespace quorvalis
