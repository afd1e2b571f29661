#pragma once

// The process-wide store of the application's small persistent state: seven
// boxes in the application-support folder, opened once behind the
// single-instance lock. Every getter answers its documented default until
// initialize() has succeeded, and every setter does nothing until then, so a
// second instance that was refused the lock still runs on defaults.
//
// All calls come from the UI thread. The service lives until the process
// ends, so its tasks may touch it after they resume.

#include "core/services/storage/box_store.h"
#include "core/utils/json.h"

#include <QString>
#include <qcorotask.h>

#include <array>
#include <memory>
#include <optional>
#include <stdexcept>

namespace quorvalis {

class Clock;
class ErrorReporter;

// A raw box was asked for before initialize() opened it.
class StorageNotInitializedException : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

class StorageService
{
public:
    static constexpr const char *kLockFileName = "quorvalis.lock";
    // Opened in this order.
    static constexpr std::array<const char *, 7> kBoxNames = {
        "gsi_box",
        "cache_box",
        "eula_box",
        "auth_box",
        "coach_updater",
        "update_guard",
        "update_settings",
    };

    // `folder` is the application-support folder; creation opens nothing.
    StorageService(QString folder, Clock &clock, ErrorReporter *reporter);
    ~StorageService();
    StorageService(const StorageService &) = delete;
    StorageService &operator=(const StorageService &) = delete;

    // The reason of an error report about the key-value store, for the store
    // itself and for the data sources over it: "Box Storage Error - <where>".
    static QString storageErrorReason(const QString &where);

    // The one the composition root made; see setInstance.
    static StorageService &instance();
    static void setInstance(StorageService *service);

    // Takes the single-instance lock, then opens the seven boxes. Throws
    // StorageLockException when another process holds the lock (nothing is
    // opened then) and BoxException for any other failure. Does nothing once
    // it has succeeded.
    QCoro::Task<> initialize();
    bool isInitialized() const { return m_initialized; }
    QString folder() const { return m_folder; }

    // "gsi_box"
    QCoro::Task<bool> setGsiAuthToken(const QString &token);
    std::optional<QString> gsiAuthToken() const;
    QCoro::Task<> markGsiConfigured(const QString &configPath, const QString &dotaInstallPath);
    // Also checks, on every call, that the configuration file still exists.
    bool isGsiConfigured() const;
    std::optional<QString> gsiConfigPath() const;
    std::optional<QString> getGsiConfigPath() const { return gsiConfigPath(); }
    std::optional<QString> dotaInstallPath() const;
    std::optional<QString> getDotaInstallPath() const { return dotaInstallPath(); }
    std::optional<QString> getGsiSetupDate() const;
    bool autoHideDuringMatches() const;
    QCoro::Task<> setAutoHideDuringMatches(bool enabled);
    bool coachInBotLobbies() const;
    QCoro::Task<> setCoachInBotLobbies(bool enabled);
    bool matchLogAutoUpload() const;
    QCoro::Task<> setMatchLogAutoUpload(bool enabled);
    QCoro::Task<> clearMatchLogAutoUpload();
    // The role map {"1".."5": {"modifiers": [...], "key": ...}}; roles that
    // are missing or not objects are left out.
    std::optional<Json> getHotkeyBindings() const;
    QCoro::Task<> saveHotkeyBindings(const Json &roles);
    std::optional<double> uiScale() const;
    // Nothing deletes the stored scale.
    QCoro::Task<> setUiScale(std::optional<double> scale);

    // "cache_box"
    QCoro::Task<> cacheString(const QString &key, const QString &text);
    // The same for a text of megabytes: its frame (UTF-8 and checksum) is
    // made on a worker and only appended here. Two such writes of one key
    // land in the order their frames are ready.
    QCoro::Task<> cacheLargeString(QString key, QString text);
    std::optional<QString> getCachedString(const QString &key) const;
    QCoro::Task<> removeCached(const QString &key);
    QCoro::Task<> clearCache();
    bool isWelcomeTourCompleted() const;
    QCoro::Task<> setWelcomeTourCompleted(bool value);
    bool isWelcomeTourSessionEndSeen() const;
    QCoro::Task<> setWelcomeTourSessionEndSeen(bool value);
    bool isWelcomeTourPausedAtSessionEnd() const;
    QCoro::Task<> setWelcomeTourPausedAtSessionEnd(bool value);
    std::optional<QString> welcomeTourMode() const;
    QCoro::Task<> setWelcomeTourMode(const QString &mode);

    // "eula_box"
    bool isEulaAcceptedForSteamId(const QString &steamId) const;
    QCoro::Task<> acceptEulaForSteamId(const QString &steamId);
    QCoro::Task<> resetEulaForSteamId(const QString &steamId);
    bool isSignupCompleteForSteamId(const QString &steamId) const;
    QCoro::Task<> markSignupCompleteForSteamId(const QString &steamId);
    QCoro::Task<> clearSignupCompleteForSteamId(const QString &steamId);
    bool isTelemetrySelected() const;
    QCoro::Task<> setTelemetrySelected(bool selected);
    QCoro::Task<> clearTelemetrySelected();

    // "auth_box"
    std::optional<QString> getAuthSteamId() const;
    std::optional<QString> getAuthFirebaseUid() const;
    std::optional<QString> legacyAuthApiKey() const;
    std::optional<QString> legacyAuthFirebaseToken() const;
    // An empty uid deletes the stored one.
    QCoro::Task<> saveAuthMetadata(const QString &uid, const QString &steamId);
    QCoro::Task<> purgeLegacyAuthSecrets();

    // Sign-out: empties "auth_box" and "cache_box" (keeping the analytics
    // distinct id and the voice volume) and forgets the telemetry choice.
    // Reports any failure and completes normally.
    QCoro::Task<> clearAuthSession();

    // The boxes whose owners use them directly; StorageNotInitializedException
    // before initialize().
    Box &coachUpdaterBox() const;
    Box &updateGuardBox() const;
    Box &updateSettingsBox() const;

private:
    enum BoxId { GsiBox, CacheBox, EulaBox, AuthBox, CoachUpdaterBox, UpdateGuardBox, UpdateSettingsBox };
    enum class OnFailure { Rethrow, Complete };

    Box *box(BoxId id) const { return m_boxes[id]; }
    Box &rawBox(BoxId id) const;
    void acquireSingleInstanceLock();
    std::optional<QString> nonEmptyText(BoxId id, const QString &key) const;
    bool isTrue(BoxId id, const QString &key) const;

    // Runs one write against the box store; on failure reports it under
    // `method` and then passes it on or swallows it. Answers whether the
    // write succeeded.
    template<typename Write>
    QCoro::Task<bool> guarded(const char *method, OnFailure onFailure, Write write, QString cacheKey = {});
    // One put or delete under the guard; nothing before initialize().
    QCoro::Task<bool> guardedPut(
        const char *method, OnFailure onFailure, BoxId id, QString key, BoxValue value, QString cacheKey = {});
    QCoro::Task<bool> guardedRemove(
        const char *method, OnFailure onFailure, BoxId id, QString key, QString cacheKey = {});
    QCoro::Task<> report(QString error, QString method, QString cacheKey = {}) const;
    // For synchronous getters that report: the report runs on its own.
    void reportDetached(const QString &error, const char *method, const QString &cacheKey = {}) const;

    QString m_folder;
    Clock &m_clock;
    ErrorReporter *m_reporter;
    std::unique_ptr<native::FileLock> m_instanceLock;
    std::unique_ptr<BoxStore> m_store;
    std::array<Box *, kBoxNames.size()> m_boxes {};
    bool m_initialized = false;
};

} // namespace quorvalis
