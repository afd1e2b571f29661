#include "presentation/providers/goal_setting_provider.h"

#include "core/services/coach/coach_player_registration.h"
#include "core/services/coach/quorvalis_backend_service.h"
#include "core/services/error_logger.h"
#include "core/services/hotkeys/hotkey_manager_service.h"
#include "core/services/storage/storage_service.h"
#include "core/utils/detached_task.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSet>

#include <stdexcept>

namespace quorvalis {

namespace {
Q_LOGGING_CATEGORY(lcGoalSetting, "quorvalis.goalsetting")

bool isVoiceWarmUpLine(const QString &line)
{
    static const QStringList markers = { QStringLiteral("[KOKORO-PREGEN]"), QStringLiteral("[KOKORO-CACHE]"),
        QStringLiteral("[KOKORO] Pre-generating"), QStringLiteral("[KOKORO] Cached in"),
        QStringLiteral("[KOKORO] synthesis "), QStringLiteral("[BUFFER]") };
    for (const QString &marker : markers) {
        if (line.contains(marker))
            return true;
    }
    return false;
}

struct StatusRule
{
    const char16_t *contains;
    const char16_t *status;
};

// First match wins: "TTS started" beats the generic INFO rule below.
constexpr StatusRule kStatusRules[] = {
    { u"TTS started", u"Initializing voice engine..." },
    { u"PromptManager loaded", u"Loading AI prompts..." },
    { u"DotaAnalyzer initialized", u"Setting up Dota analyzer..." },
    { u"Application startup complete", u"Almost ready..." },
    { u"Started server process", u"Almost ready..." },
    { u"Waiting for application startup", u"Starting server..." },
};
} // namespace

namespace {
QCoro::Task<> clearCoachPlayer(CoachPlayerRegistration *registration)
{
    co_await registration->clearCoachPlayer();
}
} // namespace

void GoalSettingProvider::updateAuth(const QString &token, const QString &steamId)
{
    const QString previous = AuthScopedProvider::steamId();
    AuthScopedProvider::updateAuth(token, steamId);
    rebuildGoalSettingsRepository();
    CoachPlayerRegistration *registration = CoachPlayerRegistration::instance();
    if (steamId == previous || !registration)
        return;
    registration->forgetUserSettings();
    if (!previous.isEmpty())
        runDetached(clearCoachPlayer(registration), QStringLiteral("clear_player"));
}

GoalSettingProvider::GoalSettingProvider(QObject *parent) : AuthScopedProvider(parent)
{
    connect(this, &AuthScopedProvider::authUpdated, this, &GoalSettingProvider::onAuthUpdated);
}

void GoalSettingProvider::setCoachServices(CoachServices services)
{
    m_services = std::move(services);
}

Clock &GoalSettingProvider::clock() const
{
    return m_services.clock ? *m_services.clock : Clock::system();
}

void GoalSettingProvider::setBackendReady(bool ready)
{
    if (ready == m_isBackendReady)
        return;
    m_isBackendReady = ready;
    Q_EMIT changed();
}

void GoalSettingProvider::setDownload(double progress, const QString &status)
{
    if (progress == m_downloadProgress && status == m_downloadStatus)
        return;
    m_downloadProgress = progress;
    m_downloadStatus = status;
    Q_EMIT changed();
}

void GoalSettingProvider::setBackendStatus(const QString &status)
{
    if (status == m_backendStatus)
        return;
    m_backendStatus = status;
    Q_EMIT changed();
}

void GoalSettingProvider::clearPendingNavigation()
{
    m_hasPendingNavigation = false;
    Q_EMIT changed();
}

std::optional<QString> GoalSettingProvider::friendlyBackendStatus(const QString &line)
{
    QString text = line;
    if (text.contains(QLatin1String("[KOKORO")) || text.contains(QLatin1String("[BUFFER]"))) {
        QStringList kept;
        for (const QString &part : text.split(u'\n')) {
            if (!isVoiceWarmUpLine(part))
                kept << part;
        }
        text = kept.join(u'\n').trimmed();
        if (text.isEmpty())
            return std::nullopt;
    }
    const QLatin1String userPrefix("UIMSG - ");
    if (text.startsWith(userPrefix)) {
        const QString rest = text.mid(userPrefix.size()).trimmed();
        return rest.isEmpty() ? std::nullopt : std::optional<QString>(rest);
    }
    for (const StatusRule &rule : kStatusRules) {
        if (text.contains(QString::fromUtf16(rule.contains)))
            return QString::fromUtf16(rule.status);
    }
    if (text.contains(QLatin1String("INFO"))) {
        // "." stops at a line break, so the status is one line of the chunk.
        static const QRegularExpression info(QStringLiteral(R"(INFO\s*-\s*(.+))"));
        const QRegularExpressionMatch match = info.match(text);
        if (match.hasMatch())
            return match.captured(1).trimmed();
    }
    return std::nullopt;
}

void GoalSettingProvider::onAuthUpdated()
{
    const QString previous = m_lastSteamId;
    m_lastSteamId = steamId();
    if (previous.isEmpty() && !m_lastSteamId.isEmpty())
        runDetached(startBackendOnStartup(), QStringLiteral("coach start at sign-in"));
}

void GoalSettingProvider::record(const QString &line) const
{
    if (m_services.record)
        m_services.record(line, QStringLiteral("coach"));
    else
        qCWarning(lcGoalSetting).noquote() << line;
}

QCoro::Task<> GoalSettingProvider::downloadStep(
    QPointer<GoalSettingProvider> self, QPointer<QuorvalisBackendService> backend)
{
    qCDebug(lcGoalSetting).noquote() << "[Quorvalis] Coach missing or out of date, downloading...";
    if (!backend)
        throw CoachInstallException(CoachInstallStage::download, QStringLiteral("supervisor gone"));
    auto onProgress = [self](double fraction, const QString &text) {
        if (!self)
            return;
        self->m_downloadProgress = fraction;
        self->m_downloadStatus = text;
        Q_EMIT self->changed();
    };
    std::exception_ptr failure;
    try {
        QCoro::Task<> download = backend->downloadAndPrepareBackend(onProgress);
        co_await download;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        self->m_downloadProgress = 0.0;
        self->m_downloadStatus.clear();
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> GoalSettingProvider::startBackendOnStartup()
{
    QPointer<GoalSettingProvider> self(this);
    const QString id = steamId();
    qCDebug(lcGoalSetting).noquote() << "[Quorvalis] Steam ID:" << id << "(empty:" << id.isEmpty() << ")";
    if (id.isEmpty()) {
        qCInfo(lcGoalSetting).noquote() << "[Quorvalis] No Steam ID yet, skipping backend startup";
        co_return;
    }
    QPointer<QuorvalisBackendService> backend = m_services.backend;
    if (!backend) {
        qCInfo(lcGoalSetting).noquote() << "[Quorvalis] No coach supervisor, skipping backend startup";
        co_return;
    }
    qCInfo(lcGoalSetting).noquote() << "[Quorvalis] Starting backend on app startup...";
    std::exception_ptr failure;
    try {
        auto check = [backend]() -> QCoro::Task<CoachInstallCheck> {
            if (!backend)
                throw CoachInstallException(CoachInstallStage::download, QStringLiteral("supervisor gone"));
            return backend->checkCoachInstall();
        };
        auto install = [self, backend]() -> QCoro::Task<> { return downloadStep(self, backend); };
        auto keptAfterFailure = [self](std::exception_ptr error) {
            if (!self)
                return;
            const QString text = exceptionMessage(error);
            self->record(QStringLiteral("[Quorvalis] Coach upgrade failed, starting the installed Coach: ") + text);
            ErrorLogger::logError(text, QStringLiteral("coach_upgrade_failed_kept_installed"));
            self->m_backendStatus = QStringLiteral("Couldn't update the coach. Starting the installed version...");
            Q_EMIT self->changed();
        };
        QCoro::Task<CoachPrepareOutcome> prepare = prepareCoachForLaunch(check, install, keptAfterFailure);
        co_await prepare;
        if (!self || !backend)
            co_return;
        m_backendStatus = QStringLiteral("Starting backend...");
        Q_EMIT changed();
        auto onStatusLine = [self](const QString &line) {
            if (!self)
                return;
            const std::optional<QString> status = friendlyBackendStatus(line);
            if (status && *status != self->m_backendStatus) {
                self->m_backendStatus = *status;
                Q_EMIT self->changed();
            }
        };
        QCoro::Task<> start = backend->startBackend(false, onStatusLine);
        co_await start;
        if (!self || !backend)
            co_return;
        m_backendStatus.clear();
        QCoro::Task<bool> readyCheck = backend->checkBackendReady();
        const bool ready = co_await readyCheck;
        if (!self)
            co_return;
        m_isBackendReady = ready;
        if (ready && !steamId().isEmpty()) {
            QCoro::Task<> configure = configureMentorPlayer(token(), steamId());
            co_await configure;
            if (!self)
                co_return;
            qCInfo(lcGoalSetting).noquote() << "[Quorvalis] ✅ Backend ready for settings";
            QCoro::Task<> gsi = ensureGsiConfigured();
            co_await gsi;
            if (!self)
                co_return;
            // The three are independent; each already swallows its own errors.
            QCoro::Task<> bindings = loadHotkeyBindings();
            QCoro::Task<> keybinds = loadDotaKeybinds();
            QCoro::Task<> detected = refreshDotaDetected();
            co_await bindings;
            co_await keybinds;
            co_await detected;
            if (!self)
                co_return;
            if (m_hotkeyBindings && m_services.control) {
                QCoro::Task<bool> push = m_services.control->pushHotkeyConfig(m_hotkeyBindings->rolesJson());
                co_await push;
                if (!self)
                    co_return;
            }
            if (m_isDotaDetected && m_hotkeyBindings && m_services.hotkeys) {
                try {
                    QCoro::Task<int> registerAll = m_services.hotkeys->registerAll(*m_hotkeyBindings);
                    co_await registerAll;
                } catch (...) {
                    qCWarning(lcGoalSetting).noquote()
                        << "[Hotkeys] registerAll on startup failed:" << exceptionMessage(std::current_exception());
                }
                if (!self)
                    co_return;
            }
            startWatcherPolling();
        }
        Q_EMIT changed();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        const QString text = exceptionMessage(failure);
        record(QStringLiteral("[Quorvalis] Backend startup failed: ") + text);
        ErrorLogger::logError(text, QStringLiteral("coach_startup_failed"));
        m_backendStatus = coachFailureUserMessage(failure);
        m_isBackendReady = false;
        Q_EMIT changed();
    }
    Q_EMIT backendStartFinished();
}

QCoro::Task<> GoalSettingProvider::configureMentorPlayer(QString token, QString steamId)
{
    QPointer<GoalSettingProvider> self(this);
    if (!m_isBackendReady)
        throw std::runtime_error("Backend not running. Launch the game first.");
    try {
        const bool telemetry = m_services.storage && m_services.storage->isTelemetrySelected();
        const std::optional<QString> uid
            = m_services.storage ? m_services.storage->getAuthFirebaseUid() : std::optional<QString>();
        qCDebug(lcGoalSetting).noquote() << "[Quorvalis] Configuring player (telemetry:" << telemetry
                                         << ", uid:" << (uid && !uid->isEmpty() ? "present" : "null") << ")";
        if (!m_services.registration)
            throw std::runtime_error("Backend not running. Launch the game first.");
        SetPlayerOptions options;
        options.force = true;
        if (telemetry && uid)
            options.firebaseUid = *uid;
        const bool autoUpload = m_services.storage && m_services.storage->matchLogAutoUpload();
        QCoro::Task<Json> set = m_services.registration->setPlayer(steamId, token, autoUpload, options);
        const Json answer = co_await set;
        if (!self)
            co_return;
        if (jsonAt(answer, "status") != Json("success")) {
            const std::optional<QString> message = asString(jsonAt(answer, "message"));
            throw std::runtime_error(message.value_or(QStringLiteral("the coach refused the player")).toStdString());
        }
        m_isPlayerConfigured = true;
        m_playerInfo = answer;
        Q_EMIT changed();
        qCDebug(lcGoalSetting).noquote() << "[Quorvalis] ✅ Player configured";
    } catch (...) {
        qCDebug(lcGoalSetting).noquote() << "[Quorvalis] Failed to configure player:"
                                         << exceptionMessage(std::current_exception());
        throw;
    }
}

QCoro::Task<> GoalSettingProvider::ensureGsiConfigured()
{
    StorageService *storage = m_services.storage;
    if (!storage)
        co_return;
    QString failure;
    try {
        BoxGsiAuthTokenStore tokens(*storage);
        GsiService service(tokens, GsiService::ConfigRecord::of(*storage), m_services.isDotaRunning);
        const int port = CoachPorts::current().gsi;
        const std::optional<QString> stored = storage->dotaInstallPath();
        if (storage->isGsiConfigured() && stored) {
            QCoro::Task<bool> present = service.isGsiConfigured(*stored);
            if (co_await present) {
                QCoro::Task<bool> targets = service.gsiConfigTargetsPort(*stored, port);
                if (co_await targets) {
                    qCDebug(lcGoalSetting).noquote() << "[GSI] Already configured ✅";
                    co_return;
                }
                qCInfo(lcGoalSetting).noquote()
                    << "[GSI] cfg present but targets a different port — rewriting for GSI port" << port << "...";
            } else {
                qCInfo(lcGoalSetting).noquote()
                    << "[GSI] The store records the cfg as configured but the file is missing; recreating it";
            }
        }
        // A folder the player picked by hand is not found by detection: write
        // into the recorded one while it is still an installation.
        bool storedIsInstall = false;
        if (stored) {
            QCoro::Task<bool> valid = service.validateDotaPath(*stored);
            storedIsInstall = co_await valid;
        }
        GsiResult result;
        if (storedIsInstall) {
            QCoro::Task<GsiResult> create = service.createGsiConfig(*stored);
            result = co_await create;
        } else {
            qCInfo(lcGoalSetting).noquote() << "[GSI] Running auto GSI setup...";
            QCoro::Task<GsiResult> setup = service.performGsiSetup();
            result = co_await setup;
        }
        if (result.success && result.configPath && result.dotaPath) {
            QCoro::Task<> mark = storage->markGsiConfigured(*result.configPath, *result.dotaPath);
            co_await mark;
            qCInfo(lcGoalSetting).noquote() << "[GSI] ✅ GSI auto setup complete:" << *result.configPath;
        } else {
            qCInfo(lcGoalSetting).noquote() << "[GSI] ⚠ Auto setup failed:" << result.errorMessage.value_or(QString());
        }
        co_return;
    } catch (...) {
        failure = exceptionMessage(std::current_exception());
    }
    qCWarning(lcGoalSetting).noquote() << "[GSI] ❌ Error during auto GSI setup:" << failure;
}

QCoro::Task<> GoalSettingProvider::refreshDotaDetected()
{
    QPointer<GoalSettingProvider> self(this);
    if (!m_isBackendReady || !m_services.control)
        co_return;
    try {
        QCoro::Task<bool> ask = m_services.control->getWatcherDotaDetected();
        const bool detected = co_await ask;
        if (self && detected != m_isDotaDetected) {
            m_isDotaDetected = detected;
            Q_EMIT changed();
        }
    } catch (...) { }
}

QCoro::Task<> GoalSettingProvider::loadHotkeyBindings()
{
    std::optional<HotkeyBindingModel> model;
    if (m_services.storage) {
        if (const std::optional<Json> roles = m_services.storage->getHotkeyBindings())
            model = HotkeyBindingModel::fromRolesJson(*roles);
    }
    m_hotkeyBindings = model ? *model : HotkeyBindingModel::defaultBindings();
    Q_EMIT changed();
    co_return;
}

QCoro::Task<> GoalSettingProvider::loadDotaKeybinds()
{
    QPointer<GoalSettingProvider> self(this);
    if (!m_isBackendReady || !m_services.control)
        co_return;
    try {
        QCoro::Task<std::optional<QList<DotaBinding>>> load = m_services.control->getDotaKeybinds();
        std::optional<QList<DotaBinding>> keybinds = co_await load;
        if (self && keybinds) {
            m_dotaKeybinds = std::move(*keybinds);
            Q_EMIT changed();
        }
    } catch (...) {
        qCDebug(lcGoalSetting).noquote() << "[Hotkeys] loadDotaKeybinds error:"
                                         << exceptionMessage(std::current_exception());
    }
}

std::optional<QString> GoalSettingProvider::checkDotaCollision(const QString &key, const QStringList &modifiers) const
{
    if (m_dotaKeybinds.isEmpty())
        return std::nullopt;
    const QString wanted = key.toLower();
    QSet<QString> requested;
    for (const QString &modifier : modifiers)
        requested.insert(modifier.toLower());
    for (const DotaBinding &binding : m_dotaKeybinds) {
        if (binding.key.toLower() != wanted)
            continue;
        QSet<QString> held;
        if (binding.modifier) {
            for (const QString &part : binding.modifier->split(u',')) {
                const QString name = part.trimmed().toLower();
                if (!name.isEmpty())
                    held.insert(name);
            }
        }
        if (held.size() == requested.size() && held.contains(requested))
            return binding.action;
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> GoalSettingProvider::updateHotkeyBinding(
    QString key, QStringList modifiers, QString role)
{
    QPointer<GoalSettingProvider> self(this);
    const QString notSaved = QStringLiteral("The hotkey was not saved. Try again.");
    if (!m_hotkeyBindings)
        co_return notSaved;
    SingleHotkey combination;
    combination.key = key.toLower();
    for (const QString &modifier : modifiers)
        combination.modifiers << modifier.toLower();
    const HotkeyBindingModel previous = *m_hotkeyBindings;
    if (const std::optional<SingleHotkey> current = previous.binding(role); current && *current == combination)
        co_return std::nullopt;
    for (const HotkeyBindingModel::Binding &binding : previous.bindings()) {
        if (binding.first != role && binding.second == combination)
            co_return QStringLiteral("This combo is already assigned to another role.");
    }
    const HotkeyBindingModel next = previous.copyWithBinding(role, combination);
    StorageService *storage = m_services.storage;
    bool saved = storage && storage->isInitialized();
    if (saved) {
        try {
            QCoro::Task<> save = storage->saveHotkeyBindings(next.rolesJson());
            co_await save;
        } catch (...) {
            qCDebug(lcGoalSetting).noquote()
                << "[Hotkeys] saving to the key-value store failed:" << exceptionMessage(std::current_exception());
            saved = false;
        }
    }
    if (!self || !saved)
        co_return notSaved;
    if (m_isBackendReady && m_services.control) {
        QCoro::Task<bool> push = m_services.control->pushHotkeyConfig(next.rolesJson());
        const bool pushed = co_await push;
        if (!self)
            co_return notSaved;
        if (!pushed) {
            try {
                QCoro::Task<> restore = storage->saveHotkeyBindings(previous.rolesJson());
                co_await restore;
            } catch (...) { }
            co_return notSaved;
        }
    }
    m_hotkeyBindings = next;
    Q_EMIT changed();
    if (m_isDotaDetected && m_services.hotkeys) {
        try {
            QCoro::Task<int> registerAll = m_services.hotkeys->registerAll(next);
            co_await registerAll;
        } catch (...) {
            qCWarning(lcGoalSetting).noquote()
                << "[Hotkeys] registerAll after binding change failed:" << exceptionMessage(std::current_exception());
        }
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> GoalSettingProvider::resetHotkeyBinding(QString role)
{
    const std::optional<SingleHotkey> fallback = HotkeyBindingModel::defaultBindings().binding(role);
    if (!fallback)
        co_return std::nullopt;
    QCoro::Task<std::optional<QString>> update = updateHotkeyBinding(fallback->key, fallback->modifiers, role);
    co_return co_await update;
}

void GoalSettingProvider::startWatcherPolling()
{
    m_watcherTimer = clock().createTimer();
    connect(m_watcherTimer.get(), &ClockTimer::timeout, this, [this] {
        // A tick still waiting for its answer keeps the next one out, so a
        // late answer can never undo a newer one.
        if (!m_watcherTickBusy)
            runDetached(pollWatcherStatus(), QStringLiteral("watcher status"));
    });
    m_watcherTimer->start(std::chrono::seconds(5));
    qCInfo(lcGoalSetting).noquote() << "[Hotkeys] Watcher polling started (5s interval)";
}

void GoalSettingProvider::stopWatcherPolling()
{
    m_watcherTimer.reset();
}

QCoro::Task<> GoalSettingProvider::pollWatcherStatus()
{
    QPointer<GoalSettingProvider> self(this);
    if (!m_isBackendReady || !m_services.control)
        co_return;
    m_watcherTickBusy = true;
    bool detected = false;
    try {
        QCoro::Task<bool> ask = m_services.control->getWatcherDotaDetected();
        detected = co_await ask;
    } catch (...) {
        if (self)
            m_watcherTickBusy = false;
        co_return;
    }
    if (!self)
        co_return;
    if (detected != m_isDotaDetected) {
        m_isDotaDetected = detected;
        Q_EMIT changed();
        HotkeyManagerService *hotkeys = m_services.hotkeys;
        if (detected) {
            qCInfo(lcGoalSetting).noquote() << "[Hotkeys] Dota detected: registering hotkeys";
            if (m_hotkeyBindings && hotkeys) {
                try {
                    QCoro::Task<int> registerAll = hotkeys->registerAll(*m_hotkeyBindings);
                    co_await registerAll;
                } catch (...) {
                    qCWarning(lcGoalSetting).noquote()
                        << "[Hotkeys] registerAll on Dota launch failed:" << exceptionMessage(std::current_exception());
                }
            }
        } else {
            qCInfo(lcGoalSetting).noquote() << "[Hotkeys] Dota no longer detected: unregistering hotkeys";
            if (hotkeys) {
                QCoro::Task<> release = hotkeys->unregisterAll();
                co_await release;
            }
        }
    }
    if (self)
        m_watcherTickBusy = false;
}

QCoro::Task<> GoalSettingProvider::stopBackend()
{
    qCInfo(lcGoalSetting).noquote() << "[Quorvalis] Stopping backend...";
    QPointer<GoalSettingProvider> self(this);
    QPointer<QuorvalisBackendService> backend = m_services.backend;
    if (!backend)
        co_return;
    try {
        QCoro::Task<> stop = backend->stopBackend();
        co_await stop;
    } catch (...) {
        qCWarning(lcGoalSetting).noquote()
            << "[Quorvalis] Error stopping backend:" << exceptionMessage(std::current_exception());
        co_return;
    }
    if (!self)
        co_return;
    m_isBackendReady = false;
    Q_EMIT changed();
}

} // namespace quorvalis
