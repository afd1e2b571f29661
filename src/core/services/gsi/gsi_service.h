#pragma once

// Finds the game's installation and writes the state-integration file that
// makes the game post its live state to the coach, with this install's auth
// token; before every coach launch it says which token the coach must expect.

#include "core/services/gsi/gsi_auth_token_store.h"

#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <functional>
#include <optional>

namespace quorvalis {

class StorageService;

struct GsiResult
{
    bool success = false;
    std::optional<QString> dotaPath;
    std::optional<QString> configPath;
    std::optional<QString> errorMessage;
};

class GsiService
{
public:
    using IsDotaRunning = std::function<QCoro::Task<bool>()>;
    // What the store records of an earlier set-up: whether it is configured
    // and the file written.
    struct ConfigRecord
    {
        std::function<bool()> isConfigured;
        std::function<std::optional<QString>()> configPath;
        static ConfigRecord of(const StorageService &storage);
    };
    // Where Steam lives on this machine; the defaults ask the system.
    struct Platform
    {
        std::function<std::optional<QString>(const QString &key)> readRegistry;
        std::function<QCoro::Task<std::optional<QString>>(const QString &key)> regQuery;
        std::function<QStringList()> linuxSteamFolders;
        std::function<QStringList()> alternativeDotaFolders;
        static Platform system();
    };

    GsiService(GsiAuthTokenStore &tokens, ConfigRecord record, IsDotaRunning isDotaRunning,
        Platform platform = Platform::system());

    QCoro::Task<GsiResult> createGsiConfig(QString dotaPath);
    QCoro::Task<GsiResult> performGsiSetup();
    QCoro::Task<bool> isGsiConfigured(QString dotaPath);
    QCoro::Task<bool> gsiConfigTargetsPort(QString dotaPath, int port);
    QCoro::Task<std::optional<QString>> prepareAuthForCoachLaunch(int port);

    QCoro::Task<std::optional<QString>> detectDotaInstallation();
    QCoro::Task<bool> validateDotaPath(QString folder);
    // Steam's own folder first, then the other libraries it lists that exist.
    QCoro::Task<QStringList> findSteamLibraries();

    // Through a fresh temporary file beside it (never one planted there),
    // synced, then moved over the file. Throws std::runtime_error.
    static void writeCfgAtomically(const QString &file, const QString &content);

    static QString configFolderFor(const QString &dotaPath);
    static QString configFileFor(const QString &dotaPath);

private:
    QCoro::Task<std::optional<QString>> installToken();
    QCoro::Task<QString> tokenForCfg(QString file);
    QCoro::Task<std::optional<QString>> findSteamInstallPath();
    QCoro::Task<std::optional<QString>> steamPathFromRegistry();
    QStringList parseLibraryFolders(const QString &steamPath) const;
    bool isDotaInstalled(const QString &folder) const;

    GsiAuthTokenStore &m_tokens;
    ConfigRecord m_record;
    IsDotaRunning m_isDotaRunning;
    Platform m_platform;
};

} // namespace quorvalis
