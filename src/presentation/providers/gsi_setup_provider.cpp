/*
 * Moves the set-up through its states with coroutines. The automatic way searches for the game
 * folder and hands it to createFor, the manual way enters createFor directly, and confirmSuccess
 * records the result and returns to the initial state. State changes go through setState, which
 * emits changed, so the message and paths are written before it is called. setServices must have
 * supplied a store first: without one there is no service, and both ways end in the error state.
 */
#include "presentation/providers/gsi_setup_provider.h"

#include "core/services/storage/storage_service.h"

#include <QLoggingCategory>

namespace quorvalis {

namespace {
Q_LOGGING_CATEGORY(lcGsiSetup, "quorvalis.gsi.setup")
using namespace std::chrono_literals;
} // namespace

GsiSetupProvider::GsiSetupProvider(QObject *parent) : QObject(parent)
{ }

GsiSetupProvider::~GsiSetupProvider() = default;

void GsiSetupProvider::setServices(
    StorageService *storage, GsiService::IsDotaRunning isDotaRunning, Clock *clock, GsiService::Platform platform)
{
    m_storage = storage;
    m_clock = clock;
    // The service was built on the token store, so it is destroyed first. With a null storage both
    // stay empty, which the other methods take as nothing found or not valid.
    m_service.reset();
    m_tokens.reset();
    if (!storage)
        return;
    m_tokens = std::make_unique<BoxGsiAuthTokenStore>(*storage);
    m_service = std::make_unique<GsiService>(
        *m_tokens, GsiService::ConfigRecord::of(*storage), std::move(isDotaRunning), std::move(platform));
}

// Emits even when the state stays the same, because errorMessage shares this signal and may have
// changed alone.
void GsiSetupProvider::setState(GsiSetupState state)
{
    m_state = state;
    Q_EMIT changed();
}

QCoro::Task<> GsiSetupProvider::pause(std::chrono::milliseconds delay)
{
    Clock &clock = m_clock ? *m_clock : Clock::system();
    co_await clock.sleep(delay);
}

void GsiSetupProvider::startSetup()
{
    setState(GsiSetupState::permissionRequired);
}

// The fields are cleared before the state changes, so a listener never sees the initial state with
// an old message or path.
void GsiSetupProvider::reset()
{
    m_errorMessage.reset();
    m_dotaPath.reset();
    m_configPath.reset();
    setState(GsiSetupState::initial);
}

// The pauses alone take 500 + 300 + 300 = 1100 ms on a successful run, and 600 ms on the manual
// way. A missing service is reported like a game that was not found.
QCoro::Task<> GsiSetupProvider::onPermissionGranted()
{
    QPointer<GsiSetupProvider> self(this);
    qCInfo(lcGsiSetup).noquote() << "\n🚀 [PROVIDER] Starting GSI setup process...";
    setState(GsiSetupState::searching);
    QCoro::Task<> wait = pause(500ms);
    co_await wait;
    if (!self)
        co_return;
    qCInfo(lcGsiSetup).noquote() << "🔍 [PROVIDER] Calling detectDotaInstallation...";
    std::optional<QString> found;
    if (m_service) {
        QCoro::Task<std::optional<QString>> detect = m_service->detectDotaInstallation();
        found = co_await detect;
        if (!self)
            co_return;
    }
    qCInfo(lcGsiSetup).noquote() << "📍 [PROVIDER] Detection result:" << found.value_or(QStringLiteral("NULL"));
    if (!found) {
        qCInfo(lcGsiSetup).noquote() << "❌ [PROVIDER] Dota 2 not found, entering error state";
        m_errorMessage = QStringLiteral("Dota 2 installation not found.");
        setState(GsiSetupState::error);
        co_return;
    }
    qCInfo(lcGsiSetup).noquote() << "✅ [PROVIDER] Dota 2 found, proceeding with config creation";
    QCoro::Task<> create = createFor(*found, true);
    co_await create;
}

QCoro::Task<> GsiSetupProvider::setupWithManualPath(QString path)
{
    QCoro::Task<> create = createFor(path, false);
    co_await create;
}

// With setPathFirst the folder is readable while the file is being written and stays set if that
// fails. Without it, a failed attempt leaves the earlier dotaPath as it was.
QCoro::Task<> GsiSetupProvider::createFor(QString folder, bool setPathFirst)
{
    QPointer<GsiSetupProvider> self(this);
    if (setPathFirst)
        m_dotaPath = folder;
    setState(GsiSetupState::creatingConfig);
    QCoro::Task<> wait = pause(300ms);
    co_await wait;
    // The provider may be destroyed during a pause or a service call, so self is tested after each
    // await before a member is used.
    if (!self)
        co_return;
    GsiResult result;
    if (m_service) {
        QCoro::Task<GsiResult> create = m_service->createGsiConfig(folder);
        result = co_await create;
        if (!self)
            co_return;
    } else {
        result.errorMessage = QStringLiteral("Error creating GSI config: no storage");
    }
    if (!result.success) {
        m_errorMessage = result.errorMessage;
        setState(GsiSetupState::error);
        co_return;
    }
    m_dotaPath = folder;
    m_configPath = result.configPath;
    // Both paths are in place before this state is announced, so listeners can already read them.
    setState(GsiSetupState::verifying);
    QCoro::Task<> verify = pause(300ms);
    co_await verify;
    if (!self)
        co_return;
    setState(GsiSetupState::success);
}

// Changes no state and emits nothing, so it can be called while a folder is being chosen. Without
// a service the answer is false.
QCoro::Task<bool> GsiSetupProvider::validateManualPath(QString path)
{
    qCInfo(lcGsiSetup).noquote() << "\n🔍 [PROVIDER] Validating manual path:" << path;
    bool valid = false;
    if (m_service) {
        QCoro::Task<bool> check = m_service->validateDotaPath(path);
        valid = co_await check;
    }
    qCInfo(lcGsiSetup).noquote() << "✓ [PROVIDER] Manual path validation result:" << (valid ? "true" : "false");
    co_return valid;
}

QCoro::Task<QStringList> GsiSetupProvider::steamLibraries()
{
    if (!m_service)
        co_return QStringList();
    QCoro::Task<QStringList> find = m_service->findSteamLibraries();
    co_return co_await find;
}

// Works only from the success state with both paths set; otherwise it returns false and changes
// nothing. A second call after a finished one therefore gives false, since reset has left that
// state.
QCoro::Task<bool> GsiSetupProvider::confirmSuccess()
{
    QPointer<GsiSetupProvider> self(this);
    if (m_state != GsiSetupState::success || !m_dotaPath || !m_configPath)
        co_return false;
    // A store that is not open records nothing: that is a failed save, not a
    // finished set-up that the next start would not know about.
    bool saved = m_storage && m_storage->isInitialized();
    if (saved) {
        try {
            QCoro::Task<> mark = m_storage->markGsiConfigured(*m_configPath, *m_dotaPath);
            co_await mark;
            saved = m_storage->isGsiConfigured();
        } catch (...) {
            saved = false;
        }
    }
    if (!self)
        co_return false;
    // A failed save leaves the success state but keeps both paths. Calling confirmSuccess again is
    // then refused until createFor has succeeded once more.
    if (!saved) {
        m_errorMessage = QStringLiteral("Could not save the GSI setup.");
        setState(GsiSetupState::error);
        co_return false;
    }
    reset();
    co_return true;
}

} // namespace quorvalis
