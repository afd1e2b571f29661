/*
 * Gives each settings section its collaborators: a struct of closures and pointers, filled here
 * and handed over through a static install call. The sections later reach storage, router,
 * updaters and providers through those closures. The closures keep pointers to the services rather
 * than to the parts and inputs structs, which are needed only during wiring. Where a QPointer is
 * held, a service that has gone turns the call into a no-op or an empty answer. The update checks
 * take their service as a parameter, so it lives in the coroutine's own frame while they wait.
 */
#include "startup/settings_wiring.h"

#include "core/config/app_config.h"
#include "core/navigation/router.h"
#include "core/services/app_update/app_update_track.h"
#include "core/services/app_update/binary_update_service.h"
#include "core/services/app_update/code_push/restart_loop_guard.h"
#include "core/services/app_update/restart_after_update.h"
#include "core/services/app_update/update_service.h"
#include "core/services/coach/delivery/coach_patch_service.h"
#include "core/services/storage/storage_service.h"
#include "core/services/telemetry/analytics_service.h"
#include "core/services/telemetry/quorvalis_logger.h"
#include "core/services/ui_scale/ui_scale_controller.h"
#include "core/utils/detached_task.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/diagnostics_upload_state.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/profile_provider.h"
#include "presentation/providers/tour_provider.h"
#include "presentation/screens/settings/account/account_data_controllers.h"
#include "presentation/screens/settings/display/display_and_coach_toggles.h"
#include "presentation/screens/settings/role_hotkeys_section_controller.h"
#include "presentation/screens/settings/settings_screen_controller.h"
#include "presentation/screens/settings/troubleshooting/troubleshooting_section_controller.h"
#include "presentation/screens/settings/updates/app_updates_section_controller.h"
#include "presentation/screens/settings/updates/coach_patch_section_controller.h"
#include "presentation/screens/settings/updates/code_push_cache.h"
#include "presentation/screens/settings/voice/voice_section_controllers.h"
#include "startup/screens_wiring.h"
#include "startup/startup_parts.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>

namespace quorvalis {

namespace {

Q_LOGGING_CATEGORY(lcAppUpdates, "quorvalis.settings.appupdates")

// Free coroutines over guarded services, not capturing lambdas: the
// captures would be gone while they wait.
QCoro::Task<> checkCodePushNow(QPointer<UpdateService> service)
{
    // The service may be gone before the section asks; the task then ends at once with no check.
    // Nothing here reads the service after the await, so one test is enough; a line added there
    // must test the guard again.
    if (!service)
        co_return;
    QCoro::Task<> check = service->checkNow();
    co_await check;
}

// Answers no patch in three cases: the service is gone, code push is not available, or the service
// itself has no number. The caller cannot tell them apart.
QCoro::Task<std::optional<int>> bootedPatchOf(QPointer<UpdateService> service)
{
    if (!service || !service->isCodePushAvailable())
        co_return std::nullopt;
    QCoro::Task<std::optional<int>> read = service->currentPatchNumber();
    const std::optional<int> patch = co_await read;
    co_return patch;
}

QCoro::Task<> checkFullUpdateNow(QPointer<BinaryUpdateService> service)
{
    if (!service)
        co_return;
    QCoro::Task<> check = service->checkNow();
    co_await check;
}

// The guard comes from the screen inputs, where it may be null; clearing is then a finished task
// with no effect.
QCoro::Task<> clearLoopWarningOf(QPointer<RestartLoopGuard> guard)
{
    if (!guard)
        co_return;
    QCoro::Task<> clear = guard->clearLoopWarning();
    co_await clear;
}

// Copies the updater's state into a plain value, so the section works on figures taken at one
// moment. The reference must be to a live service; the caller tests its guard first.
update_texts::BinaryFigures binaryFiguresOf(const BinaryUpdateService &service)
{
    update_texts::BinaryFigures f;
    f.state = service.stateName();
    f.stage = service.stageName();
    f.failure = service.failureText();
    // Without an offer the version field keeps its default, so a version appears only when there
    // is one to offer.
    if (service.offer())
        f.offerVersion = service.offerVersion();
    f.lastCheckAt = service.lastCheckAt();
    f.applyRequested = service.applyRequested();
    f.blockedReason = service.blockedReason();
    f.progress = service.progress();
    f.installedVersion = service.installedVersion();
    f.channel = service.channel();
    return f;
}

void installPage(const StartupParts &parts, const ScreenInputs &inputs)
{
    SettingsScreenController::Collaborators page;
    page.logScreenView = [](const QString &screen) {
        runDetached(AnalyticsService::instance().logScreenView(screen), QStringLiteral("analytics screen view"));
    };
    page.logEvent = logAnalyticsEvent;
    // The init-capture takes the router's address, so the closure does not depend on the inputs
    // struct; the router itself must outlive the page.
    page.navigate = [router = &inputs.router](const QString &location) { router->go(location); };
    page.tour = inputs.providers.tourProvider();
    page.clock = &parts.clock;
    SettingsScreenController::installCollaborators(std::move(page));
}

// The role hotkeys section and its key capture, over the coached-session
// provider (the adapter lives as long as the provider).
void installRoleHotkeys(const StartupParts &parts, const ScreenInputs &inputs)
{
    GoalSettingProvider *provider = inputs.providers.goalSettingProvider();
    RoleHotkeysCollaborators::install(
        { new GoalSettingHotkeySource(provider, provider), logAnalyticsEvent, &parts.clock });
}

// The voice feedback, voice change and voice volume sections.
// The volume is remembered in the cache box so the coach gets it again at
// its next start.
void installVoiceSections(const StartupParts &parts, const ScreenInputs &inputs)
{
    GoalSettingProvider *provider = inputs.providers.goalSettingProvider();
    VoiceSectionController::Collaborators voice;
    voice.source = new GoalSettingVoiceSource(provider, provider);
    voice.logEvent = logAnalyticsEvent;
    StorageService *storage = &parts.storage;
    // The reader here and the writer below share this key; renaming it in one only would lose the
    // remembered volume.
    voice.storedVolume = [storage] { return storage->getCachedString(QStringLiteral("mentor_volume")); };
    // The captured pointer is read before the wait and not after it, and the text is the
    // coroutine's own copy. A line added after the await must not use storage, as the closure may
    // be gone by then.
    voice.storeVolume = [storage](QString text) -> QCoro::Task<> {
        co_await storage->cacheString(QStringLiteral("mentor_volume"), text);
    };
    voice.clock = &parts.clock;
    VoiceSectionController::installCollaborators(std::move(voice));
}

// UI size, hide during matches, bot lobbies, match logs and the
// experimental coach builds toggle.
void installDisplayAndCoachToggles(const StartupParts &parts, const ScreenInputs &inputs)
{
    DisplayTogglesCollaborators c;
    c.uiScale = &UiScaleController::instance();
    c.useStorage(parts.storage);
    QPointer<GoalSettingProvider> provider = inputs.providers.goalSettingProvider();
    // Finishes at once when the provider is gone. As with the volume, the capture is used only up
    // to the await.
    c.pushMatchLogConsentToCoach = [provider]() -> QCoro::Task<> {
        if (provider)
            co_await provider->pushMatchLogConsentToCoach();
    };
    c.confirm = [](QString title, QString body, SettingsConfirmOptions options) {
        return showSettingsConfirm(std::move(title), std::move(body), std::move(options));
    };
    c.clock = &parts.clock;
    DisplayTogglesCollaborators::install(std::move(c));
}

// App updates and coach patches: the code-push and full updaters, the
// stored track, the cache in the support folder, the restart-loop guard and
// the relaunch; the coach patch service is the process's one.
void installUpdateSections(const StartupParts &parts, const ScreenInputs &inputs)
{
    // Each of these three is held by a guard that reads null once the object is destroyed; storage
    // is held bare and must outlive the closures.
    QPointer<UpdateService> patches(&UpdateService::instance());
    QPointer<BinaryUpdateService> full(&binaryUpdateService());
    QPointer<RestartLoopGuard> guard(inputs.loopGuard);
    StorageService *storage = &parts.storage;

    UpdateSectionsCollaborators u;
    u.codePush = [patches] {
        UpdateSectionsCollaborators::CodePushFigures f;
        if (!patches)
            return f;
        // The two enums are matched by number, not by name: a state with value 2 becomes whichever
        // activity has value 2. A state added or moved in one enum must be added or moved in the
        // other, or the section shows the wrong activity.
        f.activity = static_cast<update_texts::CodePushActivity>(int(patches->state()));
        f.progress = patches->downloadProgress();
        f.lastCheckedAt = patches->lastCheckedAt();
        return f;
    };
    u.checkNow = [patches] { return checkCodePushNow(patches); };
    u.packageVersion = []() -> std::optional<QString> {
        const QString version = QCoreApplication::applicationVersion();
        // An empty version string is passed on as no version, so the section never has to treat
        // blank text as a version.
        return version.isEmpty() ? std::nullopt : std::optional<QString>(version);
    };
    u.currentPatch = [patches] { return bootedPatchOf(patches); };
    // The context bounds both connections: they end when it is destroyed. The callback is copied,
    // not moved, because the track connection needs it again. A missing updater drops only the
    // first connection, so track changes are still told.
    u.watch = [patches, storage](QObject *context, std::function<void()> changed) {
        if (patches)
            QObject::connect(patches, &UpdateService::stateChanged, context, changed);
        QObject::connect(AppUpdateTrack::listenable(storage), &AppUpdateTrackListenable::changed, context, changed);
    };
    u.readTrack = [storage] { return AppUpdateTrack::read(storage); };
    u.writeTrack = [storage](bool beta) { return AppUpdateTrack::write(beta, storage); };
    // A gone updater gives no figures at all, unlike the code-push closure above, which gives
    // default ones.
    u.binary = [full]() -> std::optional<update_texts::BinaryFigures> {
        if (!full)
            return std::nullopt;
        return binaryFiguresOf(*full);
    };
    u.binaryCheckNow = [full] { return checkFullUpdateNow(full); };
    u.watchBinary = [full](QObject *context, std::function<void()> changed) {
        if (full)
            QObject::connect(full, &BinaryUpdateService::changed, context, std::move(changed));
    };
    // The folder is read once, at wiring, and kept in the closure. Each line the clearing reports
    // goes to the log without the quotes Qt puts round strings.
    u.clearCodePushCache = [folder = parts.storage.folder()] {
        clearCodePushCache(folder, [](const QString &line) { qCInfo(lcAppUpdates).noquote() << line; });
    };
    u.clearLoopWarning = [guard] { return clearLoopWarningOf(guard); };
    u.relaunch = &relaunchAfterExitAndQuit;
    u.clock = &parts.clock;
    UpdateSectionsCollaborators::install(std::move(u));

    CoachPatchSectionCollaborators patchSection = CoachPatchSectionCollaborators::over(CoachPatchService::instance());
    patchSection.clock = &parts.clock;
    CoachPatchSectionCollaborators::install(std::move(patchSection));
}

// Troubleshooting, and account and data deletion.
void installTroubleshootingAndAccount(const StartupParts &parts, const ScreenInputs &inputs)
{
    AppProviders &providers = inputs.providers;
    TroubleshootingCollaborators troubleshooting;
    troubleshooting.logEvent = logAnalyticsEvent;
    troubleshooting.navigate = [router = &inputs.router](const QString &location) { router->go(location); };
    troubleshooting.startLogFile = [] { return QuorvalisLogger::instance().initialize(); };
    troubleshooting.logFilePath = [] { return QuorvalisLogger::instance().getLogFilePath(); };
    // Nothing is awaited: the closing co_return makes the lambda a coroutine, so it can return a
    // task. With no clipboard the text is dropped and the task still completes.
    troubleshooting.copyToClipboard = [](QString text) -> QCoro::Task<> {
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(text);
        co_return;
    };
    troubleshooting.uploads = providers.diagnosticsUploadState();
    troubleshooting.clock = &parts.clock;
    TroubleshootingCollaborators::install(std::move(troubleshooting));

    AuthProvider *auth = providers.authProvider();
    AccountDataCollaborators account;
    account.source = new AuthAccountDeletionSource(auth, auth);
    // Both providers are fetched at wiring and guarded separately, so one that is gone does not
    // stop the other from being reset.
    account.resetPlayerData = [performance = QPointer<PerformanceProvider>(providers.performanceProvider()),
                                  profile = QPointer<ProfileProvider>(providers.profileProvider())] {
        if (performance)
            performance->reset();
        if (profile)
            profile->reset();
    };
    account.navigate = [router = &inputs.router](const QString &location) { router->go(location); };
    account.openExternal = [opener = AuthProvider::desktopUrlOpener()](const QUrl &address) {
        // The inner lambda captures nothing. Opener and address are passed as arguments, so they
        // are copied into the coroutine's frame and stay valid after this closure returns, while
        // the opening still waits.
        runDetached(
            [](AuthProvider::UrlOpener open, QUrl link) -> QCoro::Task<> {
                co_await open(std::move(link), AuthProvider::LaunchMode::externalApplication);
            }(opener, address),
            QStringLiteral("data deletion page"));
    };
    account.dataDeletionUrl = QUrl(AppConfig::dataDeletionUrl());
    AccountDataCollaborators::install(std::move(account));
}

} // namespace

// Each step fills a separate set of collaborators. Storage, clock and router are kept by pointer
// in them, so these must live as long as the settings controllers use them.
void installSettingsCollaborators(const StartupParts &parts, const ScreenInputs &inputs)
{
    installPage(parts, inputs);
    installVoiceSections(parts, inputs);
    installDisplayAndCoachToggles(parts, inputs);
    installRoleHotkeys(parts, inputs);
    installUpdateSections(parts, inputs);
    installTroubleshootingAndAccount(parts, inputs);
}

} // namespace quorvalis
