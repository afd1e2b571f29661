/*
 * Drives the coach process on behalf of the app: starts it at sign-in or game launch, configures
 * the player on it, takes its match webhooks and turns a finished session into benchmarks and a
 * summary. setCoachServices has to run before updateAuth, which starts the coach when an id first
 * appears. Recorded matches gather in m_sessionMatches; handleSessionEnded takes a snapshot and
 * passes it to analyzeSession. m_sessionGeneration and m_summaryGeneration tell a late answer
 * whether its session still counts. Coroutines that use members after a suspension hold a QPointer
 * and test it first.
 */
#include "presentation/providers/goal_setting_provider.h"

#include "core/services/coach/link/coach_player_registration.h"
#include "core/services/coach/link/webhook_server.h"
#include "core/services/coach/supervision/quorvalis_backend_service.h"
#include "core/services/game/game_monitor.h"
#include "core/services/hotkeys/hotkey_manager_service.h"
#include "core/services/storage/storage_service.h"
#include "core/services/telemetry/error_logger.h"
#include "core/services/telemetry/quorvalis_logger.h"
#include "core/services/telemetry/sentry_service.h"
#include "core/utils/detached_task.h"
#include "presentation/providers/ui_build_phase.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSet>

#include <stdexcept>

namespace quorvalis {

namespace {
Q_LOGGING_CATEGORY(lcGoalSetting, "quorvalis.goalsetting")

bool isVoiceWarmUpLine(const QString &line)
{
    // Only lines with one of these markers count as noise; another line that begins with "[KOKORO"
    // is kept by friendlyBackendStatus and goes on to its later rules.
    static const QStringList markers = { QStringLiteral("[KOKORO-PREGEN]"), QStringLiteral("[KOKORO-CACHE]"),
        QStringLiteral("[KOKORO] Pre-generating"), QStringLiteral("[KOKORO] Cached in"),
        QStringLiteral("[KOKORO] synthesis "), QStringLiteral("[BUFFER]") };
    for (const QString &marker : markers) {
        if (line.contains(marker))
            return true;
    }
    return false;
}

// Pairs a case-sensitive fragment of coach output with the text shown for it. Plain char16_t
// pointers let the table be constexpr; a QString is built when a rule is tried.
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
// Awaits the call and drops any result, which gives runDetached a task without a value. It holds
// the registration rather than the provider, so it can go on after the provider has gone.
QCoro::Task<> clearCoachPlayer(CoachPlayerRegistration *registration)
{
    co_await registration->clearCoachPlayer();
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// QJsonDocument parses a top-level array or object, so the value is wrapped in an array and taken
// out again: 5 becomes [5], then a list of one, then 5. JSON null and text that does not parse
// both give an invalid QVariant.
QVariant toVariant(const Json &value)
{
    if (value.is_null())
        return {};
    const QByteArray text = "[" + toCompactJson(value) + "]";
    const QVariantList wrapped = QJsonDocument::fromJson(text).toVariant().toList();
    return wrapped.isEmpty() ? QVariant() : wrapped.first();
}

// Shared by the providers of the process and counted up by notifyListeners; nothing sets it back,
// so it tells how many notifications were deferred since the application started.
int g_buildPhaseDeferrals = 0;
} // namespace

void GoalSettingProvider::updateAuth(const QString &token, const QString &steamId)
{
    // Copied first, because the base class call further down replaces the id while wasEmpty and
    // the account comparison need the old one.
    const QString oldId = AuthScopedProvider::steamId();
    qCDebug(lcGoalSetting).noquote() << "[Provider] 📝 updateAuth called";
    qCDebug(lcGoalSetting).noquote() << "[Provider] Steam ID:" << steamId << "(empty:" << yesNo(steamId.isEmpty())
                                     << ")";
    qCDebug(lcGoalSetting).noquote() << "[Provider] Current _steamId:" << oldId << "(empty:" << yesNo(oldId.isEmpty())
                                     << ")";
    const bool wasEmpty = oldId.isEmpty();
    if (steamId == oldId && token == AuthScopedProvider::token())
        return;
    if (steamId != oldId) {
        // Whatever a summary poll of the previous account brings is not this
        // player's, nor is its session.
        ++m_summaryGeneration;
        // Read before startNewSession empties the lists, so listeners are told only when there was
        // something to clear.
        const bool hadSession = !m_sessionMatches.isEmpty() || !m_sessionBenchmarks.isEmpty()
            || !m_processedMatches.isEmpty() || m_sessionAnalytics;
        startNewSession();
        if (hadSession)
            notifyListeners();
        if (CoachPlayerRegistration *registration
            = m_services.registration ? m_services.registration : CoachPlayerRegistration::instance()) {
            registration->forgetUserSettings();
            // With no previous id the coach holds no player from this provider, so there is nobody
            // to clear. The cached user settings are forgotten on any change of id.
            if (!wasEmpty)
                runDetached(clearCoachPlayer(registration), QStringLiteral("clear_player"));
        }
    }
    AuthScopedProvider::updateAuth(token, steamId);
    // A new non-empty token rebuilds the goal-settings data sources.
    rebuildGoalSettingsRepository();
    // Only a step from no id to some id starts the coach. Going straight from one account to
    // another, or receiving a new token for the same one, leaves a running coach alone.
    const bool willStart = wasEmpty && !steamId.isEmpty();
    qCDebug(lcGoalSetting).noquote() << "[Provider] Checking backend start condition...";
    qCDebug(lcGoalSetting).noquote() << "[Provider]   wasEmpty:" << yesNo(wasEmpty);
    qCDebug(lcGoalSetting).noquote() << "[Provider]   _steamId.isNotEmpty:" << yesNo(!steamId.isEmpty());
    qCDebug(lcGoalSetting).noquote() << "[Provider]   Will start backend:" << yesNo(willStart);
    if (willStart) {
        qCInfo(lcGoalSetting).noquote() << "[Quorvalis] Auth completed, starting backend...";
        runDetached(startBackendOnStartup(), QStringLiteral("coach start at sign-in"));
    } else {
        qCDebug(lcGoalSetting).noquote() << "[Provider] ❌ Skipping backend start (wasEmpty=" + yesNo(wasEmpty)
                + ", isNotEmpty=" + yesNo(!steamId.isEmpty()) + ")";
    }
}

GoalSettingProvider::GoalSettingProvider(QObject *parent) : AuthScopedProvider(parent)
{
    qCDebug(lcGoalSetting).noquote() << "[Provider] 🚀 GoalSettingProvider constructor called";
}

// Without this the connection would last until ~QObject, which runs after this class's members are
// destroyed, while the handler uses those members.
GoalSettingProvider::~GoalSettingProvider()
{
    if (m_gameRunningSubscription)
        disconnect(m_gameRunningSubscription);
}

void GoalSettingProvider::setCoachServices(CoachServices services)
{
    m_services = std::move(services);
}

// The returned function may outlive the provider: the guarded pointer turns null on destruction,
// and a gone or disposed provider answers that no match is in progress.
std::function<bool()> GoalSettingProvider::matchInProgressQuery(GoalSettingProvider *provider)
{
    return [guard = QPointer<GoalSettingProvider>(provider)] {
        return guard && !guard->isDisposed() && guard->isMatchInProgress();
    };
}

Clock &GoalSettingProvider::clock() const
{
    return m_services.clock ? *m_services.clock : Clock::system();
}

// As in the two setters that follow, an unchanged value returns early, so listeners are not woken
// for nothing.
void GoalSettingProvider::setBackendReady(bool ready)
{
    if (ready == m_isBackendReady)
        return;
    m_isBackendReady = ready;
    notifyListeners();
}

void GoalSettingProvider::setDownload(double progress, const QString &status)
{
    if (progress == m_downloadProgress && status == m_downloadStatus)
        return;
    m_downloadProgress = progress;
    m_downloadStatus = status;
    notifyListeners();
}

void GoalSettingProvider::setBackendStatus(const QString &status)
{
    if (status == m_backendStatus)
        return;
    m_backendStatus = status;
    notifyListeners();
}

// Lowers the flag that handleSessionEnded raises once a session's benchmarks are in.
void GoalSettingProvider::clearPendingNavigation()
{
    m_hasPendingSessionNavigation = false;
    notifyListeners();
}

// Reduces a chunk of coach output to a status text, or nullopt when the status on screen should
// stay. Voice warm-up lines go first, then a "UIMSG - " message wins, then the fixed rules, then
// the text after INFO. "INFO - TTS started" gives "Initializing voice engine...", while "INFO -
// Loading map" gives "Loading map".
std::optional<QString> GoalSettingProvider::friendlyBackendStatus(const QString &line)
{
    QString text = line;
    // Splitting and trimming are done only for chunks with these markers; other text goes on
    // unchanged. "[KOKORO-CACHE] x" followed by a line "INFO - Ready" is cut down to "INFO -
    // Ready".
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
        // A prefix with nothing behind it gives no status, so it cannot blank the one on screen.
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

// This helper and the three after it use the callback from CoachServices when one is set and a
// built-in sink otherwise, so callers need not test for either. The fallback here is a warning in
// the logging category.
void GoalSettingProvider::record(const QString &line) const
{
    if (m_services.record)
        m_services.record(line, QStringLiteral("coach"));
    else
        qCWarning(lcGoalSetting).noquote() << line;
}

void GoalSettingProvider::breadcrumb(const QString &message) const
{
    if (m_services.breadcrumb)
        m_services.breadcrumb(message);
    else
        SentryService::instance().log(message);
}

void GoalSettingProvider::reportError(const QString &error, const QString &reason) const
{
    if (m_services.reportError)
        m_services.reportError(error, reason);
    else
        ErrorLogger::logError(error, reason);
}

void GoalSettingProvider::sessionLog(const QString &message, const QString &tag) const
{
    if (m_services.sessionLog)
        m_services.sessionLog(message, tag);
    else
        runDetached(QuorvalisLogger::instance().log(message, tag), QStringLiteral("session log"));
}

// Takes both pointers by value and guarded, so the download can finish after the provider is gone;
// from then on progress is simply not shown. A failed download is thrown on to whoever awaits the
// step.
QCoro::Task<> GoalSettingProvider::downloadStep(
    QPointer<GoalSettingProvider> self, QPointer<QuorvalisBackendService> backend)
{
    qCDebug(lcGoalSetting).noquote() << "[Quorvalis] Coach missing or out of date, downloading...";
    if (!backend)
        throw CoachInstallException(CoachInstallStage::download, QStringLiteral("supervisor gone"));
    // Writes both fields and notifies once per report. Going through setDownload would do the same
    // but skip reports that change nothing.
    auto onProgress = [self](double fraction, const QString &text) {
        if (!self)
            return;
        self->m_downloadProgress = fraction;
        self->m_downloadStatus = text;
        self->notifyListeners();
    };
    std::exception_ptr failure;
    try {
        QCoro::Task<> download = backend->downloadAndPrepareBackend(onProgress);
        co_await download;
    } catch (...) {
        // Held back until the progress fields are cleared, so they are reset after a success and a
        // failure alike. The caller's next status change tells listeners.
        failure = std::current_exception();
    }
    if (self) {
        self->m_downloadProgress = 0.0;
        self->m_downloadStatus.clear();
    }
    if (failure)
        std::rethrow_exception(failure);
}

// The full start at sign-in: check or install the coach, start it, ask whether it is ready, then
// configure player, game state integration, volume and hotkeys, and begin polling. An exception
// from a step that does not handle its own ends in the one catch below, which marks the coach not
// ready. backendStartFinished follows success and failure, but not the early returns for a missing
// id, a missing supervisor or a destroyed object.
QCoro::Task<> GoalSettingProvider::startBackendOnStartup()
{
    QPointer<GoalSettingProvider> self(this);
    const QString id = steamId();
    qCDebug(lcGoalSetting).noquote() << "[Quorvalis] Steam ID:" << id << "(empty:" << id.isEmpty() << ")";
    if (id.isEmpty()) {
        qCInfo(lcGoalSetting).noquote() << "[Quorvalis] No Steam ID yet, skipping backend startup";
        co_return;
    }
    // Guarded as well as self: the supervisor can be destroyed while this coroutine is suspended,
    // and is tested again after the longer waits.
    QPointer<QuorvalisBackendService> backend = m_services.backend;
    if (!backend) {
        qCInfo(lcGoalSetting).noquote() << "[Quorvalis] No coach supervisor, skipping backend startup";
        co_return;
    }
    qCInfo(lcGoalSetting).noquote() << "[Quorvalis] Starting backend on app startup...";
    // The start-up milestones go to the session log too: a healthy session
    // logs no failure, and the file the player hands over would say nothing
    // of how the coach came up.
    sessionLog(QStringLiteral("Starting backend on app startup..."), QStringLiteral("BACKEND"));
    std::exception_ptr failure;
    try {
        // Neither this lambda nor the next is itself a coroutine. Each returns a task made by
        // another function, so no suspended frame depends on the lambda's captures.
        auto check = [backend]() -> QCoro::Task<CoachInstallCheck> {
            if (!backend)
                throw CoachInstallException(CoachInstallStage::download, QStringLiteral("supervisor gone"));
            return backend->checkCoachInstall();
        };
        auto install = [self, backend]() -> QCoro::Task<> { return downloadStep(self, backend); };
        // For a failed update with an installed version to fall back on. It records and reports
        // the error but does not throw, so the start goes on with the version that is there.
        auto keptAfterFailure = [self](std::exception_ptr error) {
            if (!self)
                return;
            const QString text = exceptionMessage(error);
            self->record(QStringLiteral("[Quorvalis] Coach upgrade failed, starting the installed Coach: ") + text);
            self->reportError(text, QStringLiteral("coach_upgrade_failed_kept_installed"));
            self->m_backendStatus = QStringLiteral("Couldn't update the coach. Starting the installed version...");
            self->notifyListeners();
        };
        QCoro::Task<CoachPrepareOutcome> prepare = prepareCoachForLaunch(check, install, keptAfterFailure);
        co_await prepare;
        if (!self || !backend)
            co_return;
        m_backendStatus = QStringLiteral("Starting backend...");
        notifyListeners();
        auto onStatusLine = [self](const QString &line) {
            if (!self)
                return;
            const std::optional<QString> status = friendlyBackendStatus(line);
            // Coach output can repeat a line; comparing first avoids a notification for a status
            // already shown. A line without a usable status leaves the old one standing.
            if (status && *status != self->m_backendStatus) {
                self->m_backendStatus = *status;
                self->notifyListeners();
            }
        };
        QCoro::Task<> start = backend->startBackend(false, onStatusLine);
        co_await start;
        if (!self || !backend)
            co_return;
        // The start is over, so the last status line is dropped. Listeners hear of it with the
        // next notification, from the player configuration or at the end of this block.
        m_backendStatus.clear();
        QCoro::Task<bool> readyCheck = backend->checkBackendReady();
        const bool ready = co_await readyCheck;
        if (!self)
            co_return;
        // Has to be set before the steps below: configureMentorPlayer throws while it is false,
        // and loadDotaKeybinds and refreshDotaDetected return without asking.
        m_isBackendReady = ready;
        // The id is read afresh instead of using the copy from the beginning, because the sign-in
        // can change while the coach starts. A ready coach without a player gets none of the steps
        // below.
        if (ready && !steamId().isEmpty()) {
            QCoro::Task<> configure = configureMentorPlayer(token(), steamId());
            co_await configure;
            if (!self)
                co_return;
            qCInfo(lcGoalSetting).noquote() << "[Quorvalis] ✅ Backend ready for settings";
            sessionLog(QStringLiteral("Backend ready"), QStringLiteral("BACKEND"));
            QCoro::Task<> gsi = ensureGsiConfigured();
            co_await gsi;
            if (!self)
                co_return;
            QCoro::Task<> volume = restoreSavedVolume();
            co_await volume;
            if (!self)
                co_return;
            // The three are independent; each already swallows its own errors.
            QCoro::Task<> bindings = loadHotkeyBindings();
            QCoro::Task<> keybinds = loadDotaKeybinds();
            QCoro::Task<> detected = refreshDotaDetected();
            // QCoro tasks begin to run when they are created, so the three are already under way
            // and these awaits just collect them. The bindings and the detected flag must both be
            // settled before the next two steps read them.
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
            // pollWatcherStatus registers hotkeys only when detection changes. If Dota is already
            // running here, the first tick sees no change, so without this step the hotkeys would
            // stay unregistered.
            if (m_isDotaDetected && m_hotkeyBindings && m_services.hotkeys) {
                // Has its own try so that a hotkey that cannot be registered does not reach the
                // outer catch, which would mark a working coach as not ready.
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
            // Comes last, so the first tick compares against the detection state just fetched and
            // finds the bindings loaded.
            startWatcherPolling();
        } else if (!ready) {
            sessionLog(QStringLiteral("Backend not ready after start"), QStringLiteral("WARNING"));
        }
        notifyListeners();
    } catch (...) {
        // Kept and handled after the test of self, because the handling writes members.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        const QString text = exceptionMessage(failure);
        record(QStringLiteral("[Quorvalis] Backend startup failed: ") + text);
        sessionLog(QStringLiteral("Backend startup failed: ") + text, QStringLiteral("ERROR"));
        reportError(text, QStringLiteral("coach_startup_failed"));
        m_backendStatus = coachFailureUserMessage(failure);
        m_isBackendReady = false;
        notifyListeners();
    }
    // Emitted after the state is final, so a receiver can read readiness and status at once.
    Q_EMIT backendStartFinished();
}

// Sends the player to the coach and stores its answer. Failures are thrown and the caller decides:
// startBackendOnStartup treats one as a failed start, initializeBackend logs it and goes on. Token
// and id are taken by value, so the caller's sign-in may change while the request is out.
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
        // The uid goes along only when telemetry is selected; otherwise the option keeps its
        // default.
        if (telemetry && uid)
            options.firebaseUid = *uid;
        // Without a store the setting counts as on. launch and pushMatchLogConsentToCoach derive
        // the value the same way, so the three have to be changed together.
        const bool autoUpload = !m_services.storage || m_services.storage->matchLogAutoUpload();
        QCoro::Task<Json> set = m_services.registration->setPlayer(steamId, token, autoUpload, options);
        const Json answer = co_await set;
        if (!self)
            co_return;
        // A reply whose status is not exactly "success" counts as a refusal. Its message, when it
        // is a string, becomes the text of the exception.
        if (jsonAt(answer, "status") != Json("success")) {
            const std::optional<QString> message = asString(jsonAt(answer, "message"));
            throw std::runtime_error(message.value_or(QStringLiteral("the coach refused the player")).toStdString());
        }
        // Set only after the coach has accepted, so a refused player never shows as configured
        // through this method.
        m_isPlayerConfigured = true;
        m_playerInfo = answer;
        notifyListeners();
        qCDebug(lcGoalSetting).noquote() << "[Quorvalis] ✅ Player configured";
    } catch (...) {
        qCDebug(lcGoalSetting).noquote() << "[Quorvalis] Failed to configure player:"
                                         << exceptionMessage(std::current_exception());
        throw;
    }
}

// Makes sure the game's integration cfg exists and points at the coach's current port. A recorded
// cfg that is present with the right port ends the work; otherwise it is written again, into the
// recorded folder if that is still an installation, else into one found by detection. Errors are
// logged and not thrown, so the start goes on. After a suspension it uses locals only, and the
// store has to outlive it.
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
        // The recorded flag alone is not trusted: the file may have been deleted, or the coach may
        // now listen on another port, so both are checked.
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
        // Recorded only with both paths known. After a failed setup nothing is marked, so the next
        // start goes through the setup again.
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

// Asks once for the detection state and stores it, without registering hotkeys;
// startBackendOnStartup and pollWatcherStatus do that. A failed request keeps the last known
// state.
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
            notifyListeners();
        }
    } catch (...) { }
}

// Leaves m_hotkeyBindings set in either case: the stored roles when they can be had, the defaults
// otherwise. updateHotkeyBinding refuses to work until this has run. Nothing here suspends;
// co_return is what makes it a coroutine that can be awaited with its neighbours.
QCoro::Task<> GoalSettingProvider::loadHotkeyBindings()
{
    std::optional<HotkeyBindingModel> model;
    if (m_services.storage) {
        if (const std::optional<Json> roles = m_services.storage->getHotkeyBindings())
            model = HotkeyBindingModel::fromRolesJson(*roles);
    }
    m_hotkeyBindings = model ? *model : HotkeyBindingModel::defaultBindings();
    notifyListeners();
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
        // An answer without a list leaves the previous keybinds in place, so checkDotaCollision
        // keeps working with what was last known.
        if (self && keybinds) {
            m_dotaKeybinds = std::move(*keybinds);
            notifyListeners();
        }
    } catch (...) {
        qCDebug(lcGoalSetting).noquote() << "[Hotkeys] loadDotaKeybinds error:"
                                         << exceptionMessage(std::current_exception());
    }
}

// Returns the action of the first Dota binding with the same key and exactly the same modifiers,
// ignoring case and order. A binding held as "Ctrl, Alt" becomes {ctrl, alt}: a request for alt
// and ctrl collides with it, a request for ctrl alone does not.
std::optional<QString> GoalSettingProvider::checkDotaCollision(const QString &key, const QStringList &modifiers) const
{
    // With no keybinds loaded the answer is also nullopt, so no collision can mean that nothing is
    // known yet.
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
        // Equal sizes plus containment make the sets equal; containment alone would let a request
        // for ctrl match a binding on ctrl and alt.
        if (held.size() == requested.size() && held.contains(requested))
            return binding.action;
    }
    return std::nullopt;
}

// Returns nullopt when the binding holds and a text for the player when it does not. The new set
// goes to the store first, then to the coach, and only then into m_hotkeyBindings, so the value in
// memory is one both have accepted. If the coach declines it, the previous set is written back to
// the store.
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
    // The combination is already in place, which counts as success without a write or a push.
    if (const std::optional<SingleHotkey> current = previous.binding(role); current && *current == combination)
        co_return std::nullopt;
    // One combination may serve one role only. The role being changed is left out of the
    // comparison.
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
    // Past this point storage is known to be non-null, which the write-back below relies on.
    if (!self || !saved)
        co_return notSaved;
    // With no ready coach the stored roles are enough for now: startBackendOnStartup loads them
    // and pushes them to the coach.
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
    notifyListeners();
    // Hotkeys are registered only while Dota is detected; otherwise pollWatcherStatus does it when
    // the game appears. A failure here is logged and does not undo the binding, which is saved by
    // now.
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

// Goes through updateHotkeyBinding, so a reset is checked and saved like any other change. It is
// turned down when another role has meanwhile taken the default combination. A role without a
// default changes nothing and returns nullopt, as a success does.
QCoro::Task<std::optional<QString>> GoalSettingProvider::resetHotkeyBinding(QString role)
{
    const std::optional<SingleHotkey> fallback = HotkeyBindingModel::defaultBindings().binding(role);
    if (!fallback)
        co_return std::nullopt;
    QCoro::Task<std::optional<QString>> update = updateHotkeyBinding(fallback->key, fallback->modifiers, role);
    co_return co_await update;
}

// Assigning the new timer releases an earlier one, so a second start does not leave two timers
// ticking.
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

// Ends further ticks. A tick that is already waiting for its answer still runs to its end.
void GoalSettingProvider::stopWatcherPolling()
{
    m_watcherTimer.reset();
}

// Acts on changes, not on states: the answers no, yes, yes, no register the hotkeys once and
// release them once.
QCoro::Task<> GoalSettingProvider::pollWatcherStatus()
{
    QPointer<GoalSettingProvider> self(this);
    if (!m_isBackendReady || !m_services.control)
        co_return;
    // Raised after the early return, which would otherwise leave it up and shut out later ticks.
    // It stays up during registration as well, so registering and releasing cannot overlap between
    // ticks.
    m_watcherTickBusy = true;
    bool detected = false;
    try {
        QCoro::Task<bool> ask = m_services.control->getWatcherDotaDetected();
        detected = co_await ask;
    } catch (...) {
        // A failed request is not taken as the game having closed: detection and hotkeys stay as
        // they are and the next tick asks again.
        if (self)
            m_watcherTickBusy = false;
        co_return;
    }
    if (!self)
        co_return;
    if (detected != m_isDotaDetected) {
        m_isDotaDetected = detected;
        notifyListeners();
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

// Readiness is lowered only after the supervisor has stopped the coach. If stopping throws, the
// flag keeps its value, since the coach may still be running.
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
    notifyListeners();
}

// ---- notification, disposal --------------------------------------------

int GoalSettingProvider::buildPhaseDeferrals()
{
    return g_buildPhaseDeferrals;
}

// Emits changed at once outside a UI build. During a build the signal is put off to the event
// loop, so listeners do not run in the middle of it. After dispose nothing is emitted.
void GoalSettingProvider::notifyListeners()
{
    if (m_isDisposed)
        return;
    if (!UiBuildPhase::isActive()) {
        Q_EMIT changed();
        return;
    }
    // Counts deferred calls, not deliveries: three changes during one build add 3 here but lead to
    // a single queued signal.
    ++g_buildPhaseDeferrals;
    if (m_services.setCustomKey)
        m_services.setCustomKey(kBuildPhaseDeferralsKey, g_buildPhaseDeferrals);
    else
        SentryService::instance().setCustomKey(kBuildPhaseDeferralsKey, g_buildPhaseDeferrals);
    // One queued delivery carries every change made during the build.
    if (m_notifyQueued)
        return;
    m_notifyQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Lowered before the signal, so a change that a listener makes during another build
            // can queue a new delivery. The call has this object as its context and is dropped if
            // the object is destroyed first; disposal in between is covered by the test below.
            m_notifyQueued = false;
            if (!m_isDisposed)
                Q_EMIT changed();
        },
        Qt::QueuedConnection);
}

// Can be called more than once; later calls return at once. The flag is set first so that the
// detached stopBackend, which ends in notifyListeners, no longer reaches listeners.
void GoalSettingProvider::dispose()
{
    if (m_isDisposed)
        return;
    m_isDisposed = true;
    stopWatcherPolling();
    if (m_services.hotkeys)
        runDetached(m_services.hotkeys->unregisterAll(), QStringLiteral("unregister hotkeys"));
    if (m_gameRunningSubscription)
        disconnect(m_gameRunningSubscription);
    m_gameRunningSubscription = {};
    runDetached(stopBackend(), QStringLiteral("stop coach"));
}

// ---- what the views read -------------------------------------------------

QVariant GoalSettingProvider::playerInfoVariant() const
{
    return toVariant(m_playerInfo);
}

QVariant GoalSettingProvider::hotkeyBindingsVariant() const
{
    return m_hotkeyBindings ? toVariant(m_hotkeyBindings->rolesJson()) : QVariant();
}

QVariantList GoalSettingProvider::dotaKeybindsVariant() const
{
    QVariantList list;
    for (const DotaBinding &binding : m_dotaKeybinds) {
        // The modifier entry is present even when the binding has none and then holds an invalid
        // QVariant, so the maps share one shape.
        list << QVariantMap { { QStringLiteral("action"), binding.action }, { QStringLiteral("key"), binding.key },
            { QStringLiteral("modifier"), binding.modifier ? QVariant(*binding.modifier) : QVariant() } };
    }
    return list;
}

namespace {
// Used for both the history and the session list, so their entries look alike to the views. The
// maps hold copies and do not follow later changes.
QVariantList matchesVariant(const QList<MatchEndModel> &matches)
{
    QVariantList list;
    for (const MatchEndModel &match : matches) {
        list << QVariantMap { { QStringLiteral("matchId"), match.matchId }, { QStringLiteral("heroId"), match.heroId },
            { QStringLiteral("role"), match.role }, { QStringLiteral("result"), match.result },
            { QStringLiteral("durationSeconds"), match.durationSeconds }, { QStringLiteral("kills"), match.kills },
            { QStringLiteral("deaths"), match.deaths }, { QStringLiteral("assists"), match.assists },
            { QStringLiteral("kda"), match.kdaString() }, { QStringLiteral("gameDuration"), match.gameDuration() } };
    }
    return list;
}
} // namespace

QVariantList GoalSettingProvider::matchHistoryVariant() const
{
    return matchesVariant(m_matchHistory);
}

QVariantList GoalSettingProvider::sessionMatchesVariant() const
{
    return matchesVariant(m_sessionMatches);
}

QVariantList GoalSettingProvider::sessionBenchmarksVariant() const
{
    QVariantList list;
    for (const std::optional<BenchmarGCSModel> &benchmark : m_sessionBenchmarks) {
        // A match without a benchmark keeps its place as an invalid QVariant. Skipping it would
        // shift the entries after it away from their matches, which are paired by position.
        if (!benchmark) {
            list << QVariant();
            continue;
        }
        QVariantMap values;
        for (const char *key : { "net_worth", "xp_per_min", "gold_per_min", "last_hits", "denies", "kills", "deaths",
                 "assists", "kill_participation", "death_participation", "kda" }) {
            // A value the benchmark does not have is left out of the map instead of being shown as
            // 0.
            if (const std::optional<double> value = benchmark->value(QString::fromLatin1(key)))
                values.insert(QString::fromLatin1(key), *value);
        }
        list << values;
    }
    return list;
}

QVariant GoalSettingProvider::sessionAnalyticsVariant() const
{
    if (!m_sessionAnalytics)
        return {};
    return QVariantMap { { QStringLiteral("sessionId"), m_sessionAnalytics->result.sessionId },
        { QStringLiteral("summary"), m_sessionAnalytics->result.summary } };
}

void GoalSettingProvider::updatePlayerRank(const QString &rankName)
{
    // Used by benchmark requests made from now on. Benchmarks already fetched are not asked for
    // again, and listeners are not told.
    m_playerRank = rankName;
    qCDebug(lcGoalSetting).noquote() << "[Analytics] Player rank updated to:" << rankName;
}

// ---- webhooks ------------------------------------------------------------

namespace {
// A free function with parameters by value: the pointer and the payload live in the coroutine's
// own frame, not in the lambda that called it. A provider that is gone or disposed answers
// noHandler, which keeps the case apart from a match that was handled.
QCoro::Task<MatchEndDisposition> dispatchMatchEnd(QPointer<GoalSettingProvider> self, Json payload)
{
    if (!self || self->isDisposed())
        co_return MatchEndDisposition::noHandler;
    QCoro::Task<MatchEndDisposition> handled = self->handleMatchEnded(std::move(payload));
    co_return co_await handled;
}
} // namespace

// The handlers hold a guarded pointer, so they may be called after the provider is destroyed.
// matchEnded hands its result back to the caller, while sessionEnded runs detached because
// fetching benchmarks can take a while.
WebhookHandlers GoalSettingProvider::webhookHandlers()
{
    QPointer<GoalSettingProvider> self(this);
    WebhookHandlers handlers;
    handlers.matchStarted = [self](const QString &matchId) {
        if (self && !self->isDisposed())
            self->handleMatchStarted(matchId);
    };
    handlers.matchEnded = [self](Json payload) { return dispatchMatchEnd(self, std::move(payload)); };
    handlers.sessionEnded = [self](Json payload) {
        if (self && !self->isDisposed())
            runDetached(self->handleSessionEnded(std::move(payload)), QStringLiteral("session end"));
    };
    return handlers;
}

bool GoalSettingProvider::hasEnded(const QString &matchId) const
{
    return m_endedMatchIds.contains(matchId);
}

void GoalSettingProvider::rememberEnded(const QString &matchId)
{
    // Removing the id first moves a repeated one to the newest end: [A, B, C] with A again becomes
    // [B, C, A]. The oldest ids go once the list exceeds the gate's own limit.
    m_endedMatchIds.removeAll(matchId);
    m_endedMatchIds.append(matchId);
    while (m_endedMatchIds.size() > LiveMatchWebhookGate::kMaxHandled)
        m_endedMatchIds.removeFirst();
}

// Empties the current session but leaves m_matchHistory alone. The raised generation makes work
// still running for the old session recognise itself as out of date. It does not notify, so the
// caller has to.
void GoalSettingProvider::startNewSession()
{
    ++m_sessionGeneration;
    m_sessionEnded = false;
    m_sessionMatches.clear();
    m_sessionBenchmarks.clear();
    m_processedMatches.clear();
    m_sessionAnalytics.reset();
}

void GoalSettingProvider::handleMatchStarted(const QString &matchId)
{
    // A coach that restarts replays its last webhooks. Hibernating for a
    // match that already ended would hide the window for good: the gate
    // answers the replayed end as a duplicate, so nothing wakes it.
    if (hasEnded(matchId)) {
        qCInfo(lcGoalSetting).noquote() << "[Quorvalis] Match started ignored: match" << matchId << "already ended";
        return;
    }
    // Set before the window is hibernated, so the match is tracked even if hibernating throws.
    m_currentMatchId = matchId;
    try {
        qCInfo(lcGoalSetting).noquote() << "[Quorvalis] 🎮 Match started:" << matchId;
        if (m_services.hibernate)
            m_services.hibernate(QStringLiteral("match_started webhook"));
        notifyListeners();
    } catch (...) {
        const QString text = exceptionMessage(std::current_exception());
        qCWarning(lcGoalSetting).noquote() << "[Quorvalis] Failed to handle match started:" << text;
        reportError(text, QStringLiteral("Unexpected error - GoalSettingProvider._handleMatchStarted"));
        sessionLog(QStringLiteral("Error handling match started: ") + text, QStringLiteral("goal_setting_provider"));
    }
}

// Wakes the window, then records the match if its numbers can be used, and reports which of these
// happened. Nothing in here suspends, so the lists are up to date when the call returns, and only
// the benchmark is left to run detached.
QCoro::Task<MatchEndDisposition> GoalSettingProvider::handleMatchEnded(Json payload)
{
    // Checked before anything else, so a payload that cannot be read neither wakes the window nor
    // ends the tracked match.
    if (const std::optional<QString> reason = MatchEndModel::malformedReason(payload)) {
        breadcrumb(
            QStringLiteral("session: ignored malformed match_end %1 (%2)").arg(webhookMatchId(payload), *reason));
        co_return MatchEndDisposition::malformed;
    }
    // A separate try: a window that fails to wake must not cost the player the match record.
    try {
        if (m_services.wake)
            m_services.wake(QStringLiteral("match_ended webhook"), true);
    } catch (...) {
        reportError(exceptionMessage(std::current_exception()),
            QStringLiteral("Unexpected error - GoalSettingProvider._handleMatchEnded"));
    }
    // Copied before the reset for the comparison below. A differing id leaves just a breadcrumb,
    // and the id in the payload is the one that counts.
    const std::optional<QString> tracked = m_currentMatchId;
    m_currentMatchId.reset();
    const QString matchId = webhookMatchId(payload);
    if (tracked && *tracked != matchId)
        breadcrumb(QStringLiteral("session: match_end %1 while tracking %2").arg(matchId, *tracked));
    // Done before the statistics are judged, so a match that is not recorded still counts as ended
    // when handleMatchStarted sees its start replayed.
    rememberEnded(matchId);
    try {
        if (const std::optional<QString> reason = MatchEndModel::statsRejectionReason(payload)) {
            breadcrumb(QStringLiteral("session: ignored match_end %1 (%2)").arg(matchId, *reason));
            notifyListeners();
            co_return MatchEndDisposition::endedNotRecorded;
        }
        const MatchEndModel match = MatchEndModel::fromJson(payload);
        // The finished session stays on screen until the next recorded match arrives. It has to be
        // cleared before the append, or the new match would be wiped with the old ones.
        if (m_sessionEnded)
            startNewSession();
        // The history runs newest first and the session oldest first, so cutting the history at
        // its end drops the oldest matches.
        m_matchHistory.prepend(match);
        m_sessionMatches.append(match);
        if (m_matchHistory.size() > kMatchHistoryLimit)
            m_matchHistory.resize(kMatchHistoryLimit);
        notifyListeners();
        // The generation is read here, after a possible startNewSession, so the benchmark is filed
        // under the session that holds the match.
        runDetached(cacheEndedMatch(match, m_sessionGeneration), QStringLiteral("match benchmark"));
        co_return MatchEndDisposition::recorded;
    } catch (...) {
        reportError(exceptionMessage(std::current_exception()),
            QStringLiteral("Unexpected error - GoalSettingProvider._handleMatchEnded"));
    }
    notifyListeners();
    co_return MatchEndDisposition::endedNotRecorded;
}

// Fetches one match's benchmark ahead of the session's end and then refreshes the player's data.
// The refresh runs even when the benchmark came too late for its session.
QCoro::Task<> GoalSettingProvider::cacheEndedMatch(MatchEndModel match, quint64 session)
{
    QPointer<GoalSettingProvider> self(this);
    try {
        std::optional<BenchmarGCSModel> benchmark;
        // The local shared_ptr keeps this repository alive through the fetch, even if a new token
        // replaces the member meanwhile.
        if (std::shared_ptr<GoalSettingsRepository> repository = m_goalSettingsRepository) {
            QCoro::Task<BenchmarkResult> fetch
                = repository->fetchBenchmarkDataV2(match.durationSeconds, match.heroId, m_playerRank, match.role);
            // A failed fetch is stored as an empty benchmark below. The entry still exists, so
            // handleSessionEnded treats the match as looked up and does not ask again.
            benchmark = (co_await fetch).data;
            if (!self)
                co_return;
        }
        // A benchmark of a session that has ended since, or was emptied,
        // stays out of the next one's lists; that session end fetched it itself.
        if (session == m_sessionGeneration)
            m_processedMatches.insert(match.matchId, benchmark);
        QCoro::Task<> refresh = refreshDataAfterSession();
        co_await refresh;
    } catch (...) {
        if (!self)
            co_return;
        reportError(exceptionMessage(std::current_exception()),
            QStringLiteral("Unexpected error - GoalSettingProvider._cacheEndedMatch"));
        notifyListeners();
    }
}

// Closes the session, publishes its benchmarks and leaves the summary to analyzeSession. It works
// on a snapshot, because a match recorded during a fetch opens a new session and clears
// m_sessionMatches. Benchmarks already cached are reused and the missing ones are fetched one
// after another.
QCoro::Task<> GoalSettingProvider::handleSessionEnded(Json payload)
{
    QPointer<GoalSettingProvider> self(this);
    try {
        if (m_services.wake)
            m_services.wake(QStringLiteral("session_ended webhook"), false);
    } catch (...) {
        reportError(exceptionMessage(std::current_exception()),
            QStringLiteral("Unexpected error - GoalSettingProvider._handleSessionEnded"));
    }
    // The lists of a session that already ended are only shown: this end
    // closes a session without matches.
    const QList<MatchEndModel> snapshot = m_sessionEnded ? QList<MatchEndModel>() : m_sessionMatches;
    if (!m_sessionEnded) {
        // Closing raises the generation, so a cacheEndedMatch still waiting carries the older
        // number and its result stays out of the cache.
        m_sessionEnded = true;
        ++m_sessionGeneration;
    }
    // Read after the step above, so it names the closed session. It changes again when the next
    // session opens or the account changes.
    const quint64 session = m_sessionGeneration;
    const QString rule = QStringLiteral("[SessionEnd] ══════════════════════════════════════");
    qCInfo(lcGoalSetting).noquote() << rule;
    qCDebug(lcGoalSetting).noquote() << "[SessionEnd] Raw webhook data:" << toQString(payload.dump());
    qCInfo(lcGoalSetting).noquote() << "[SessionEnd] Session ended with" << snapshot.size() << "matches";
    for (qsizetype i = 0; i < snapshot.size(); ++i) {
        const MatchEndModel &m = snapshot.at(i);
        qCInfo(lcGoalSetting).noquote() << QStringLiteral(
            "[SessionEnd] Match[%1]: id=%2 hero=%3 result=%4 role=%5 kda=%6/%7/%8")
                                               .arg(i)
                                               .arg(m.matchId)
                                               .arg(m.heroId)
                                               .arg(m.result, m.role)
                                               .arg(m.kills)
                                               .arg(m.deaths)
                                               .arg(m.assists);
    }
    qCInfo(lcGoalSetting).noquote() << rule;
    if (snapshot.isEmpty()) {
        qCInfo(lcGoalSetting).noquote() << "[Quorvalis] No matches to analyze";
        m_currentMatchId.reset();
        notifyListeners();
        m_processedMatches.clear();
        co_return;
    }
    std::shared_ptr<GoalSettingsRepository> repository = m_goalSettingsRepository;
    if (!repository) {
        qCInfo(lcGoalSetting).noquote() << "[Analytics] Repository not initialized";
        // Without a repository there can be neither benchmarks nor a summary, so the session's
        // matches are let go. They remain in m_matchHistory.
        m_sessionMatches.clear();
        m_processedMatches.clear();
        m_currentMatchId.reset();
        notifyListeners();
        co_return;
    }
    // This session's summary is not the last one's: the screen waits for its
    // own, and a poll still running for an earlier session is dropped.
    m_sessionAnalytics.reset();
    // An analyzeSession still running for an earlier summary compares this number and finds itself
    // unwanted.
    const quint64 generation = ++m_summaryGeneration;
    // A recorded match end while benchmarks are fetched opens the next
    // session: its lists are left alone, though this summary is still asked for.
    const auto stillShown = [&self, session] { return self && self->m_sessionGeneration == session; };
    try {
        notifyListeners();
        QList<std::optional<BenchmarGCSModel>> benchmarks;
        QList<qsizetype> missing;
        for (qsizetype i = 0; i < snapshot.size(); ++i) {
            const MatchEndModel &match = snapshot.at(i);
            // benchmarks has one slot per match in snapshot order, and missing holds the positions
            // still to fetch: of three matches with only the second uncached it is [1]. The
            // separate contains test tells a match never looked up from one looked up without a
            // result.
            benchmarks << m_processedMatches.value(match.matchId);
            if (!m_processedMatches.contains(match.matchId))
                missing << i;
        }
        // Published before the fetches, so views have a slot for each match at once; the list is
        // published again as fetched ones come in.
        m_sessionBenchmarks = benchmarks;
        for (const qsizetype i : std::as_const(missing)) {
            const MatchEndModel &match = snapshot.at(i);
            qCInfo(lcGoalSetting).noquote() << "[Cache] ⚠ Match" << match.matchId << "not in cache, fetching now...";
            QCoro::Task<BenchmarkResult> fetch
                = repository->fetchBenchmarkDataV2(match.durationSeconds, match.heroId, m_playerRank, match.role);
            benchmarks[i] = (co_await fetch).data;
            if (!self)
                co_return;
            // The number moved on because the account changed or a later session ended with
            // matches. The rest of this work, summary included, is given up.
            if (generation != m_summaryGeneration)
                co_return;
            if (stillShown())
                m_sessionBenchmarks = benchmarks;
        }
        if (stillShown()) {
            // Navigation is asked for only now, when the benchmarks are complete. The cache is
            // emptied afterwards because its entries have been copied into the list.
            m_currentMatchId.reset();
            m_hasPendingSessionNavigation = true;
            notifyListeners();
            m_processedMatches.clear();
        }
        qCInfo(lcGoalSetting).noquote() << "[Analytics] Analyzing session with LLM (background)...";
        runDetached(analyzeSession(benchmarks, snapshot, generation, session), QStringLiteral("session summary"));
    } catch (...) {
        if (!self)
            co_return;
        const QString text = exceptionMessage(std::current_exception());
        qCWarning(lcGoalSetting).noquote() << "[Analytics] Error processing session:" << text;
        reportError(text, QStringLiteral("Unexpected error - GoalSettingProvider._handleSessionEnded"));
        // On failure the lists are cleared only while they belong to this session; a newer session
        // keeps its own.
        if (stillShown()) {
            m_sessionMatches.clear();
            m_sessionBenchmarks.clear();
            m_currentMatchId.reset();
            m_processedMatches.clear();
        }
        notifyListeners();
    }
}

// Asks for the session's summary and takes it only if both numbers passed in are still current.
// Benchmarks and matches are copies, so changes to the member lists do not reach a running
// analysis.
QCoro::Task<> GoalSettingProvider::analyzeSession(
    QList<std::optional<BenchmarGCSModel>> benchmarks, QList<MatchEndModel> matches, quint64 summary, quint64 session)
{
    QPointer<GoalSettingProvider> self(this);
    std::shared_ptr<GoalSettingsRepository> repository = m_goalSettingsRepository;
    // Wanted while it is still the summary of the session on screen.
    auto stillWanted = [self, summary, session] {
        return self && !self->isDisposed() && self->m_summaryGeneration == summary
            && self->m_sessionGeneration == session;
    };
    try {
        QCoro::Task<SessionAnalyticsResult> analysis
            = repository->analyzeSession(std::move(benchmarks), std::move(matches), stillWanted);
        const SessionAnalyticsResult answer = co_await analysis;
        // Asked again here: the account or the session can have changed by the time the answer is
        // back, and the members below would then belong to another session.
        if (!stillWanted()) {
            qCInfo(lcGoalSetting).noquote() << "[Analytics] Summary dropped: the session or the sign-in changed";
            co_return;
        }
        // A failed analysis stores nothing. handleSessionEnded cleared the earlier summary, so the
        // views are not left with a stale one.
        if (!answer.data) {
            qCInfo(lcGoalSetting).noquote()
                << "[Analytics] Failed:" << (answer.failure ? answer.failure->message() : QString());
        } else {
            m_sessionAnalytics = answer.data;
            const QString line = QStringLiteral("═══════════════════════════════════════");
            qCInfo(lcGoalSetting).noquote() << "[Analytics] Session analysis complete";
            qCInfo(lcGoalSetting).noquote() << "[Analytics] Session ID:" << answer.data->result.sessionId;
            qCDebug(lcGoalSetting).noquote() << "[Analytics] LLM Summary:";
            qCDebug(lcGoalSetting).noquote() << line;
            qCDebug(lcGoalSetting).noquote() << answer.data->result.summary;
            qCDebug(lcGoalSetting).noquote() << line;
        }
        notifyListeners();
        runDetached(refreshDataAfterSession(), QStringLiteral("refresh after session"));
    } catch (...) {
        // An unwanted analysis that throws is dropped without a report, and this test also covers
        // a destroyed provider.
        if (!stillWanted())
            co_return;
        notifyListeners();
        reportError(exceptionMessage(std::current_exception()),
            QStringLiteral("Unexpected error - GoalSettingProvider._handleSessionEnded"));
    }
}

// Reloads the statistics and then the match history, one after the other. Members are read before
// the first suspension and the two providers are held guarded, so either may go away meanwhile.
// Errors are logged and not thrown, which lets callers run it detached.
QCoro::Task<> GoalSettingProvider::refreshDataAfterSession()
{
    QPointer<PerformanceProvider> performance = m_performance;
    QPointer<GameAnalysisProvider> analysis = m_gameAnalysis;
    const QString player = steamId();
    qCDebug(lcGoalSetting).noquote() << "[Refresh] Refreshing data after session...";
    try {
        if (performance && !player.isEmpty()) {
            QCoro::Task<> reload = performance->loadPlayerStats(player);
            co_await reload;
        }
        // The history's first page, loaded even when no tab has asked for
        // it yet: the session's cards open analyses that step through it.
        if (analysis && !player.isEmpty()) {
            QCoro::Task<> reload = analysis->loadGameAnalysis(player);
            co_await reload;
        }
        qCDebug(lcGoalSetting).noquote() << "[Refresh] Data refresh complete";
    } catch (...) {
        qCWarning(lcGoalSetting).noquote()
            << "[Refresh] Error refreshing data:" << exceptionMessage(std::current_exception());
    }
}

// Clears the whole session, matches and benchmarks included, and not just the summary. The raised
// generation also makes a summary still on its way unwanted.
void GoalSettingProvider::clearSessionAnalytics()
{
    startNewSession();
    notifyListeners();
}

// ---- game launch ---------------------------------------------------------

namespace {
QString launchStateName(GoalSettingProvider::LaunchGameState state)
{
    switch (state) {
    case GoalSettingProvider::LaunchGameState::ready:
        return QStringLiteral("ready");
    case GoalSettingProvider::LaunchGameState::launching:
        return QStringLiteral("launching");
    case GoalSettingProvider::LaunchGameState::running:
        return QStringLiteral("running");
    case GoalSettingProvider::LaunchGameState::error:
        return QStringLiteral("error");
    }
    return {};
}
} // namespace

void GoalSettingProvider::setLaunchState(LaunchGameState state)
{
    m_launchState = state;
    notifyListeners();
}

// Connects at most once, so repeated launches do not stack handlers. The exit signal puts the
// state back to ready, which is what allows the next launch.
void GoalSettingProvider::subscribeToGameRunning()
{
    if (m_gameRunningSubscription || !m_services.gameMonitor)
        return;
    m_gameRunningSubscription
        = connect(m_services.gameMonitor, &GameMonitor::gameRunningChanged, this, [this](bool running) {
              if (running) {
                  qCInfo(lcGoalSetting).noquote() << "[Notifier] onGameStarted";
                  setLaunchState(LaunchGameState::running);
              } else {
                  qCInfo(lcGoalSetting).noquote() << "[Notifier] onGameExited";
                  setLaunchState(LaunchGameState::ready);
              }
          });
}

// Starts the coach if it is not ready, applies a role if one is given, then starts the game. A
// coach that throws on start ends the launch with the error state and a normal return; a failed
// role is shown but does not stop the launch; a failed game start sets the error state and is
// thrown to the caller.
QCoro::Task<> GoalSettingProvider::launch(std::optional<QString> roleOverride)
{
    QPointer<GoalSettingProvider> self(this);
    // A failed launch may be tried again: only a launch in progress or a
    // running game turns a new one away.
    if (m_launchState == LaunchGameState::launching || m_launchState == LaunchGameState::running) {
        qCInfo(lcGoalSetting).noquote() << "[Notifier] launch ignored, state=" + launchStateName(m_launchState);
        co_return;
    }
    // Set before the first suspension, so a second click while the coach starts is turned away by
    // the test above.
    setLaunchState(LaunchGameState::launching);
    if (m_isBackendReady) {
        qCInfo(lcGoalSetting).noquote() << "[Launch] Backend already running";
    } else {
        qCInfo(lcGoalSetting).noquote() << "[Launch] Backend not ready, starting now...";
        QString failure;
        try {
            // A coach that starts but is not ready does not throw, and the game is then launched
            // all the same.
            QCoro::Task<> start = initializeBackend();
            co_await start;
        } catch (...) {
            failure = exceptionMessage(std::current_exception());
        }
        if (!self)
            co_return;
        if (!failure.isNull()) {
            qCWarning(lcGoalSetting).noquote() << "[Launch] Backend start failed:" << failure;
            sessionLog(QStringLiteral("Backend start failed: ") + failure + u'\n', QStringLiteral("ERROR"));
            setLaunchState(LaunchGameState::error);
            co_return;
        }
    }
    // A message left by an earlier launch must not appear to belong to this one.
    m_roleOverrideError.reset();
    if (roleOverride && !roleOverride->isEmpty() && !steamId().isEmpty() && !token().isEmpty()) {
        QString failure;
        try {
            if (!m_services.registration)
                throw std::runtime_error("the coach is not running");
            SetPlayerOptions options;
            options.force = true;
            // The player is sent again with this one role selected. That needs an id and a token,
            // so without a sign-in the role is passed over.
            options.selectedRoles = { *roleOverride };
            const bool autoUpload = !m_services.storage || m_services.storage->matchLogAutoUpload();
            QCoro::Task<Json> set = m_services.registration->setPlayer(steamId(), token(), autoUpload, options);
            co_await set;
        } catch (...) {
            failure = exceptionMessage(std::current_exception());
        }
        if (!self)
            co_return;
        if (failure.isNull()) {
            qCInfo(lcGoalSetting).noquote() << "[Launch] applied role override:" << *roleOverride;
        } else {
            qCWarning(lcGoalSetting).noquote() << "[Launch] role override apply failed:" << failure;
            m_roleOverrideError = kRoleOverrideFailedText;
            notifyListeners();
        }
    }
    // Listening and monitoring begin before the launch command, so a game that comes up quickly is
    // not missed.
    subscribeToGameRunning();
    if (m_services.gameMonitor) {
        m_services.gameMonitor->start();
        m_services.gameMonitor->boost();
    }
    qCInfo(lcGoalSetting).noquote() << "[Launch] 🎮 Launching Dota 2...";
    // The local copy keeps the launcher alive while the launch is awaited, even if
    // setCoachServices replaces the services.
    std::shared_ptr<GameLauncher> launcher = m_services.launcher;
    std::exception_ptr failure;
    try {
        if (!launcher)
            throw std::runtime_error("no game launcher");
        QCoro::Task<> start = launcher->launch();
        co_await start;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!failure) {
        // The state stays at launching; the monitor's signal moves it to running once the game is
        // seen.
        qCInfo(lcGoalSetting).noquote() << "[Launch] ✅ Dota 2 launch command sent";
        co_return;
    }
    const QString text = exceptionMessage(failure);
    qCWarning(lcGoalSetting).noquote() << "[Launch] Game launch failed:" << text;
    sessionLog(QStringLiteral("Game launch failed: ") + text + u'\n', QStringLiteral("ERROR"));
    // Disconnected so that a later signal from the monitor does not replace the error state.
    // Clearing the handle lets subscribeToGameRunning connect again on the next try.
    if (m_gameRunningSubscription)
        disconnect(m_gameRunningSubscription);
    m_gameRunningSubscription = {};
    setLaunchState(LaunchGameState::error);
    // Thrown on after the state is settled; launchForView turns it into the launchFailed signal.
    std::rethrow_exception(failure);
}

namespace {
// Translates the outcome of launch into a signal for the views. The Steam case is caught first
// because it has its own wording; the catch-all behind it would otherwise take it. The pointer is
// tested again in the handlers, since the provider may have gone during the launch.
QCoro::Task<> launchForView(QPointer<GoalSettingProvider> self, QString roleOverride)
{
    if (!self)
        co_return;
    try {
        // An empty string from a view means that no role override was chosen.
        QCoro::Task<> launch
            = self->launch(roleOverride.isEmpty() ? std::nullopt : std::optional<QString>(roleOverride));
        co_await launch;
    } catch (const SteamNotRunningException &) {
        if (self)
            Q_EMIT self->launchFailed(QStringLiteral("Steam is not running. Please start Steam first."));
    } catch (...) {
        if (self)
            Q_EMIT self->launchFailed(
                QStringLiteral("Failed to launch: ") + exceptionMessage(std::current_exception()));
    }
}
} // namespace

void GoalSettingProvider::launchGame(const QString &roleOverride)
{
    runDetached(launchForView(QPointer<GoalSettingProvider>(this), roleOverride), QStringLiteral("game launch"));
}

// Returns early when no error is shown, so listeners are not notified without a change.
void GoalSettingProvider::clearRoleOverrideError()
{
    if (!m_roleOverrideError)
        return;
    m_roleOverrideError.reset();
    notifyListeners();
}

// The shorter start used by launch: no install check, game state integration, hotkeys or polling,
// unlike startBackendOnStartup. An exception while starting is logged and thrown on. A coach that
// is merely not ready, or that refuses the player, is logged and the method returns normally.
QCoro::Task<> GoalSettingProvider::initializeBackend()
{
    QPointer<GoalSettingProvider> self(this);
    QPointer<QuorvalisBackendService> backend = m_services.backend;
    qCInfo(lcGoalSetting).noquote() << "[Quorvalis] Starting backend...";
    qCDebug(lcGoalSetting).noquote() << "[Quorvalis] Current Steam ID:" << steamId();
    sessionLog(QStringLiteral("Starting backend..."), QStringLiteral("BACKEND"));
    bool ready = false;
    try {
        if (!backend)
            throw std::runtime_error("no coach supervisor");
        QCoro::Task<> start = backend->startBackend();
        co_await start;
        qCInfo(lcGoalSetting).noquote() << "[Quorvalis] ✅ Backend startBackend() completed";
        // Tested a second time because the supervisor can be destroyed while its start is awaited.
        if (!backend)
            throw std::runtime_error("no coach supervisor");
        QCoro::Task<bool> check = backend->checkBackendReady();
        ready = co_await check;
    } catch (...) {
        const QString text = exceptionMessage(std::current_exception());
        qCWarning(lcGoalSetting).noquote() << "[Quorvalis] Backend start failed:" << text;
        // sessionLog is a member, so it is called only while the provider lives; the exception is
        // thrown on either way.
        if (self)
            sessionLog(QStringLiteral("Backend start failed: ") + text + u'\n', QStringLiteral("ERROR"));
        throw;
    }
    if (!self)
        co_return;
    // Set before the player is configured, because configureMentorPlayer throws while the coach is
    // not marked ready.
    m_isBackendReady = ready;
    if (!ready) {
        qCInfo(lcGoalSetting).noquote() << "[Quorvalis] Backend not ready, continuing anyway...";
        sessionLog(QStringLiteral("Backend not ready after start"), QStringLiteral("WARNING"));
        notifyListeners();
        co_return;
    }
    qCInfo(lcGoalSetting).noquote() << "[Quorvalis] ✅ Backend ready";
    if (!steamId().isEmpty()) {
        qCInfo(lcGoalSetting).noquote() << "[Quorvalis] Configuring player with Steam ID:" << steamId()
                                        << "(force: true)";
        QString failure;
        // Caught here so that a refused player does not keep the game from being launched;
        // startBackendOnStartup lets the same failure end its start.
        try {
            QCoro::Task<> configure = configureMentorPlayer(token(), steamId());
            co_await configure;
        } catch (...) {
            failure = exceptionMessage(std::current_exception());
        }
        if (!self)
            co_return;
        if (failure.isNull()) {
            m_isPlayerConfigured = true;
        } else {
            qCWarning(lcGoalSetting).noquote() << "[Quorvalis] Failed to configure player:" << failure;
            sessionLog(QStringLiteral("Player config failed: ") + failure + u'\n', QStringLiteral("ERROR"));
            m_isPlayerConfigured = false;
        }
    }
    if (m_services.control) {
        QCoro::Task<std::optional<Json>> info = m_services.control->getPlayerInfo();
        const std::optional<Json> answer = co_await info;
        if (!self)
            co_return;
        // Replaces the answer stored by configureMentorPlayer with the coach's own view of the
        // player. No answer gives a JSON null, which playerInfoVariant shows as an invalid
        // QVariant.
        m_playerInfo = answer.value_or(Json());
    }
    qCDebug(lcGoalSetting).noquote() << "[Quorvalis] Player info after config:" << toQString(m_playerInfo.dump());
    notifyListeners();
}

// ---- voice and volume ----------------------------------------------------

namespace {
// The shared shape of the read requests below: nullopt when the coach is not ready, there is no
// control interface, the call throws, or the coach itself gives nothing, so callers cannot tell
// these apart. It takes plain values instead of the provider and needs no guarded pointer. failure
// must outlive the request, which the string literals passed here do.
template<typename T, typename Call>
QCoro::Task<std::optional<T>> askCoach(bool ready, CoachControlApi *control, Call call, const char *failure)
{
    if (!ready || !control)
        co_return std::nullopt;
    try {
        QCoro::Task<std::optional<T>> ask = call(*control);
        co_return co_await ask;
    } catch (...) {
        qCWarning(lcGoalSetting).noquote() << failure << exceptionMessage(std::current_exception());
        co_return std::nullopt;
    }
}
} // namespace

QCoro::Task<std::optional<QString>> GoalSettingProvider::getCurrentVoice()
{
    // Returns askCoach's task directly, so this method is no coroutine and touches no member after
    // the request is out.
    return askCoach<QString>(
        m_isBackendReady, m_services.control, [](CoachControlApi &c) { return c.getVoice(); },
        "[Quorvalis] Failed to get voice:");
}

QCoro::Task<std::optional<QList<Json>>> GoalSettingProvider::getAvailableVoices()
{
    QCoro::Task<std::optional<Json>> ask = askCoach<Json>(
        m_isBackendReady, m_services.control, [](CoachControlApi &c) { return c.getVoiceList(); },
        "[Quorvalis] Failed to get voice list:");
    const std::optional<Json> answer = co_await ask;
    // A reply without a voices array gives nullopt, while an empty array gives an empty list, so
    // no answer and no voices stay distinct.
    if (!answer || !jsonAt(*answer, "voices").is_array())
        co_return std::nullopt;
    QList<Json> voices;
    for (const Json &entry : jsonAt(*answer, "voices")) {
        // The entry is rebuilt with three fields only. A null description becomes an empty string;
        // id and name are passed on as they came.
        const Json &description = jsonAt(entry, "description");
        voices << Json { { "id", jsonAt(entry, "id") }, { "name", jsonAt(entry, "name") },
            { "description", description.is_null() ? Json("") : description } };
    }
    co_return voices;
}

QCoro::Task<std::optional<bool>> GoalSettingProvider::isTtsAvailable()
{
    return askCoach<bool>(
        m_isBackendReady, m_services.control, [](CoachControlApi &c) { return c.isTTSEnabled(); },
        "[Quorvalis] Error checking TTS availability:");
}

QCoro::Task<std::optional<int>> GoalSettingProvider::getMentorVolume()
{
    return askCoach<int>(
        m_isBackendReady, m_services.control, [](CoachControlApi &c) { return c.getVolume(); },
        "[Quorvalis] Failed to get volume:");
}

QCoro::Task<bool> GoalSettingProvider::setMentorVoice(QString voice)
{
    if (!m_isBackendReady || !m_services.control)
        co_return false;
    try {
        QCoro::Task<> set = m_services.control->setVoice(voice);
        co_await set;
        qCInfo(lcGoalSetting).noquote() << "[Quorvalis] Voice set to" << voice;
        // True means that the call went through without an exception; the coach's reply carries no
        // value to check.
        co_return true;
    } catch (...) {
        qCWarning(lcGoalSetting).noquote()
            << "[Quorvalis] Failed to set voice:" << exceptionMessage(std::current_exception());
        co_return false;
    }
}

QCoro::Task<bool> GoalSettingProvider::previewMentorVoice(QString voice)
{
    if (!m_isBackendReady || !m_services.control)
        co_return false;
    try {
        QCoro::Task<bool> preview = m_services.control->previewVoice(voice);
        // False can be the coach's own refusal as well as a failed request; only the latter is
        // logged as a warning.
        const bool accepted = co_await preview;
        qCInfo(lcGoalSetting).noquote() << "[Quorvalis] Voice preview for" << voice << "accepted=" + yesNo(accepted);
        co_return accepted;
    } catch (...) {
        qCWarning(lcGoalSetting).noquote()
            << "[Quorvalis] Failed to preview voice:" << exceptionMessage(std::current_exception());
        co_return false;
    }
}

QCoro::Task<bool> GoalSettingProvider::toggleTTSFeedback(bool enabled)
{
    QPointer<GoalSettingProvider> self(this);
    if (!m_isBackendReady || !m_services.control)
        co_return false;
    try {
        QCoro::Task<std::optional<bool>> toggle = m_services.control->toggleTTS(enabled);
        // An empty answer compares unequal to either bool value, so it counts as a change that was
        // not made.
        const std::optional<bool> state = co_await toggle;
        // A coach that answers with the other state did not make the change.
        const bool taken = state == enabled;
        // Even with the provider gone the caller learns the real outcome; only the log line and
        // the notification are left out.
        if (!self)
            co_return taken;
        if (taken) {
            qCInfo(lcGoalSetting).noquote() << "[Quorvalis] TTS toggled:" << (enabled ? "ON" : "OFF");
            notifyListeners();
        } else {
            qCWarning(lcGoalSetting).noquote() << "[Quorvalis] Failed to toggle TTS";
        }
        co_return taken;
    } catch (...) {
        qCWarning(lcGoalSetting).noquote()
            << "[Quorvalis] Failed to toggle TTS:" << exceptionMessage(std::current_exception());
        co_return false;
    }
}

// Turns the cached text into a volume, or nullopt for a missing text, one that is not a whole
// number such as "80.5", or one outside kMinVolume to kMaxVolume. A spoiled cache entry is thus
// never sent to the coach.
std::optional<int> GoalSettingProvider::storedVolume(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    const int volume = text->toInt(&ok);
    if (!ok || volume < kMinVolume || volume > kMaxVolume)
        return std::nullopt;
    return volume;
}

QCoro::Task<> GoalSettingProvider::setMentorVolume(int volume)
{
    // A value out of range is turned away and not clamped, so a wrong caller shows up in the log
    // instead of changing the volume to a limit.
    if (volume < kMinVolume || volume > kMaxVolume) {
        qCWarning(lcGoalSetting).noquote() << "[Quorvalis] Volume" << volume << "is outside 0 to 100, not sent";
        co_return;
    }
    if (!m_isBackendReady || !m_services.control)
        co_return;
    try {
        QCoro::Task<> set = m_services.control->setVolume(volume);
        co_await set;
        qCInfo(lcGoalSetting).noquote() << "[Quorvalis] Volume set to" << volume;
    } catch (...) {
        qCWarning(lcGoalSetting).noquote()
            << "[Quorvalis] Failed to set volume:" << exceptionMessage(std::current_exception());
    }
}

// Called by startBackendOnStartup once the coach is ready; it does not test readiness itself.
// Errors are caught here so that a lost volume does not fail the start.
QCoro::Task<> GoalSettingProvider::restoreSavedVolume()
{
    try {
        const std::optional<QString> text
            = m_services.storage ? m_services.storage->getCachedString(QStringLiteral("mentor_volume")) : std::nullopt;
        const std::optional<int> volume = storedVolume(text);
        // With no usable stored value nothing is sent, and the coach keeps the volume it has.
        if (!volume || !m_services.control)
            co_return;
        QCoro::Task<> set = m_services.control->setVolume(*volume);
        co_await set;
        qCInfo(lcGoalSetting).noquote() << "[Quorvalis] Restored saved volume:" << *volume;
    } catch (...) {
        qCWarning(lcGoalSetting).noquote()
            << "[Quorvalis] Failed to restore volume:" << exceptionMessage(std::current_exception());
    }
}

// Sends a changed upload setting to the coach at once. Skipping or failing is harmless to the
// setting itself, because configureMentorPlayer reads it from the store again the next time the
// player is sent.
QCoro::Task<> GoalSettingProvider::pushMatchLogConsentToCoach()
{
    if (steamId().isEmpty() || token().isEmpty()) {
        qCInfo(lcGoalSetting).noquote() << "[Consent] skip immediate push — player not configured yet (value will be "
                                           "sent on next configurePlayer call)";
        co_return;
    }
    try {
        if (!m_services.registration)
            throw std::runtime_error("the coach is not running");
        const bool autoUpload = !m_services.storage || m_services.storage->matchLogAutoUpload();
        SetPlayerOptions options;
        // Unlike configureMentorPlayer and launch, which force the update, this call leaves force
        // off.
        options.force = false;
        QCoro::Task<Json> set = m_services.registration->setPlayer(steamId(), token(), autoUpload, options);
        co_await set;
        qCInfo(lcGoalSetting).noquote() << "[Consent] pushed match_log_auto_upload =" << yesNo(autoUpload);
    } catch (...) {
        qCWarning(lcGoalSetting).noquote()
            << "[Consent] immediate push failed (non-fatal):" << exceptionMessage(std::current_exception());
    }
}

} // namespace quorvalis
