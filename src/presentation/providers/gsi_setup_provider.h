#pragma once

// The one-time set-up that puts the state-integration file into the game's
// folder: ask, find the game, write the file, confirm, record it as done.
// The screen reads `state`; the router asks whether it is `success`.

#include "core/services/gsi/gsi_service.h"
#include "core/utils/clock.h"

#include <QObject>
#include <QPointer>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quorvalis {

class StorageService;

class GsiSetupProvider : public QObject
{
    Q_OBJECT
    Q_PROPERTY(GsiSetupState state READ state NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY changed)

public:
    enum class GsiSetupState { initial, permissionRequired, searching, creatingConfig, verifying, success, error };
    Q_ENUM(GsiSetupState)

    explicit GsiSetupProvider(QObject *parent = nullptr);
    ~GsiSetupProvider() override;

    // The store the finished set-up is recorded in, the game-running check
    // and the clock of the short pauses; platform only for tests.
    void setServices(StorageService *storage, GsiService::IsDotaRunning isDotaRunning, Clock *clock,
        GsiService::Platform platform = GsiService::Platform::system());

    GsiSetupState state() const { return m_state; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    const std::optional<QString> &dotaPath() const { return m_dotaPath; }
    const std::optional<QString> &configPath() const { return m_configPath; }

    void startSetup();
    QCoro::Task<> onPermissionGranted();
    QCoro::Task<bool> validateManualPath(QString path);
    QCoro::Task<> setupWithManualPath(QString path);
    QCoro::Task<bool> confirmSuccess();
    void reset();
    // The Steam libraries found on this machine, Steam's own folder first;
    // where the folder picker opens.
    QCoro::Task<QStringList> steamLibraries();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> createFor(QString folder, bool setPathFirst);
    QCoro::Task<> pause(std::chrono::milliseconds delay);
    void setState(GsiSetupState state);

    StorageService *m_storage = nullptr;
    Clock *m_clock = nullptr;
    std::unique_ptr<GsiAuthTokenStore> m_tokens;
    std::unique_ptr<GsiService> m_service;
    GsiSetupState m_state = GsiSetupState::initial;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_dotaPath;
    std::optional<QString> m_configPath;
};

} // namespace quorvalis
