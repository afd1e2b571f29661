#include "presentation/providers/goal_setting_provider.h"

#include "core/services/coach/coach_player_registration.h"
#include "core/services/coach/quorvalis_backend_service.h"
#include "core/services/error_logger.h"
#include "core/utils/detached_task.h"

#include <QLoggingCategory>
#include <QRegularExpression>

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

void GoalSettingProvider::setBackendService(QuorvalisBackendService *backend)
{
    m_backend = backend;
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
    if (m_record)
        m_record(line, QStringLiteral("coach"));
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
    QPointer<QuorvalisBackendService> backend = m_backend;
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
        if (ready)
            qCInfo(lcGoalSetting).noquote() << "[Quorvalis] ✅ Backend ready for settings";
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

QCoro::Task<> GoalSettingProvider::stopBackend()
{
    qCInfo(lcGoalSetting).noquote() << "[Quorvalis] Stopping backend...";
    QPointer<GoalSettingProvider> self(this);
    QPointer<QuorvalisBackendService> backend = m_backend;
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
