/*
 * Signs a player in and out and keeps the session's state for the screens. A browser sign-in goes
 * from loginWithSteam() to handleAuthCallback(); a manual one and a restore of the saved session
 * begin in their own methods. All three lead to runSignupCheck(), which decides the state, stores
 * new credentials and reconciles consent. m_generation ties these paths together: a new sign-in
 * raises it, and older work that sees a different value after a wait must leave the state alone.
 * Because the provider can be deleted during a wait, a QPointer to it is tested before members are
 * used again.
 */
#include "presentation/providers/auth_provider.h"

#include "core/errors/app_exception.h"
#include "core/errors/exception_text.h"
#include "core/services/credentials/keychain_credential_store.h"
#include "core/services/process/hidden_process_task.h"
#include "core/services/storage/box_signup_completion_store.h"
#include "core/services/storage/storage_service.h"
#include "core/services/telemetry/analytics_service.h"
#include "core/services/telemetry/secret_redactor.h"
#include "core/services/telemetry/sentry_service.h"
#include "core/services/telemetry/telemetry_service.h"
#include "core/utils/clock.h"
#include "core/utils/detached_task.h"
#include "core/utils/json.h"
#include "core/utils/sha256.h"
#include "core/utils/with_timeout.h"
#include "data/datasources/local/auth_local_data_source.h"
#include "data/datasources/remote/auth_remote_datasource.h"
#include "data/datasources/remote/consent_api_service.h"
#include "data/repositories/consent_service.h"

#include <QDesktopServices>
#include <QLoggingCategory>
#include <QPointer>
#include <QRandomGenerator>
#include <QUrlQuery>

#ifndef QUORVALIS_RETIRED_UID_SHA256
#define QUORVALIS_RETIRED_UID_SHA256 ""
#endif

namespace quorvalis {

Q_LOGGING_CATEGORY(lcAuthFlow, "quorvalis.auth")

namespace {

// Applies to each of the two consent waits in runSignupCheck() separately, so a slow consent
// backend can hold a sign-in for about 20 seconds in all, not 10.
constexpr std::chrono::seconds kConsentStepLimit { 10 };

void logLine(const QString &line)
{
    qCInfo(lcAuthFlow).noquote() << line;
}

// The text form of a failure as the screens show it: a failure raised with a
// message reads "Exception: <message>".
QString failureText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppException &e) {
        return QStringLiteral("Exception: ") + e.message();
    } catch (...) {
        return exceptionText(error);
    }
}

bool constantTimeEquals(const QString &a, const QString &b)
{
    const QByteArray left = a.toUtf8();
    const QByteArray right = b.toUtf8();
    // Differences are collected with OR over the whole common length instead of returning at the
    // first one, so the running time does not tell where two values part. Unequal lengths set the
    // result beforehand: for "ab" and "abc" diff starts at 1, both compared bytes match, and the
    // answer is still false.
    unsigned char diff = left.size() == right.size() ? 0 : 1;
    const qsizetype n = std::min(left.size(), right.size());
    for (qsizetype i = 0; i < n; ++i)
        diff |= static_cast<unsigned char>(left[i] ^ right[i]);
    return diff == 0;
}

QString maskedOrNull(const std::optional<QString> &value)
{
    return value ? QStringLiteral("***") : QStringLiteral("null");
}

bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

} // namespace

AuthProvider::AuthProvider(QObject *parent)
    : AuthProvider(std::make_unique<AuthRemoteDatasourceImpl>(),
        std::make_shared<AuthLocalDataSource>(systemSecureCredentialStore()), parent)
{ }

AuthProvider::AuthProvider(std::unique_ptr<AuthRemoteDatasourceImpl> remoteDataSource,
    std::shared_ptr<AuthLocalDataSource> localDataSource, QObject *parent)
    : QObject(parent)
    , m_remoteDataSource(std::move(remoteDataSource))
    , m_localDataSource(std::move(localDataSource))
    , m_urlOpener(desktopUrlOpener())
    , m_retiredUidSha256(buildRetiredUidSha256())
{ }

AuthProvider::~AuthProvider() = default;

QString AuthProvider::buildRetiredUidSha256()
{
    // The digest computed in retireBakedUidIfPresent() is lower-case hex and is compared as text,
    // so a digest given in capitals has to be folded first.
    return QStringLiteral(QUORVALIS_RETIRED_UID_SHA256).toLower();
}

AuthProvider::UrlOpener AuthProvider::desktopUrlOpener()
{
#if defined(Q_OS_LINUX)
    // QDesktopServices answers true once xdg-open has started, whether or
    // not anything can open the address, so its own answer is waited for.
    // An opener still running after the wait stays with what it opened (a
    // browser started in the foreground): that counts as opened.
    return [](QUrl address, LaunchMode) -> QCoro::Task<bool> {
        // The address travels fully encoded as one argument. The lambda captures nothing and takes
        // its parameters by value: a coroutine copies its parameters into its frame, but captures
        // would stay in the lambda object.
        std::vector<std::string> arguments { address.toString(QUrl::FullyEncoded).toStdString() };
        QCoro::Task<LaunchOutcome> launching
            = launchHiddenTask(std::string("xdg-open"), std::move(arguments), kOpenerWait);
        const LaunchOutcome outcome = co_await std::move(launching);
        // Two outcomes count as failure: the program did not start, or it ended with a non-zero
        // code. Exit code 0 and a program still running after kOpenerWait both give true.
        if (outcome.state == LaunchOutcome::State::notStarted) {
            qCWarning(lcAuthFlow).noquote() << "[UrlOpener] xdg-open could not be started";
            co_return false;
        }
        if (outcome.state == LaunchOutcome::State::exited && outcome.exitCode != 0) {
            qCWarning(lcAuthFlow).noquote() << "[UrlOpener] xdg-open exited with" << outcome.exitCode;
            co_return false;
        }
        co_return true;
    };
#else
    // The platform answers whether the address was handed to a program.
    return [](QUrl address, LaunchMode) -> QCoro::Task<bool> { co_return QDesktopServices::openUrl(address); };
#endif
}

void AuthProvider::setSignupCompletionStore(std::shared_ptr<SignupCompletionStore> store)
{
    m_signupCompletionStore = std::move(store);
}

ConsentService &AuthProvider::consentService() const
{
    return m_consentService ? *m_consentService : ConsentService::instance();
}

SignupCompletionStore &AuthProvider::signupCompletionStore() const
{
    if (!m_signupCompletionStore)
        const_cast<AuthProvider *>(this)->m_signupCompletionStore
            = std::make_shared<BoxSignupCompletionStore>(m_storage);
    return *m_signupCompletionStore;
}

StorageService &AuthProvider::storage() const
{
    return m_storage ? *m_storage : StorageService::instance();
}

Clock &AuthProvider::clock() const
{
    return m_clock ? *m_clock : Clock::system();
}

void AuthProvider::applySession(const Session &session)
{
    // An identical session returns without a notification, so applying the same one twice does not
    // start another round of updates in the listeners. The Firebase token and uid, the error
    // message and m_generation are not touched here and keep their values.
    if (session.state == m_state && session.steamId == m_steamId && session.token == m_token
        && session.accountCreated == m_accountCreated && session.isReconsentRequired == m_isReconsentRequired)
        return;
    m_state = session.state;
    m_steamId = session.steamId;
    m_token = session.token;
    m_accountCreated = session.accountCreated;
    m_isReconsentRequired = session.isReconsentRequired;
    Q_EMIT changed();
}

// ---- Browser sign-in ----------------------------------------------------

QString AuthProvider::makeStateNonce()
{
    // 16 random bytes, drawn from the system generator because the value has to be unpredictable,
    // become 24 base64url characters, the last two of them "==" padding. The callback must bring
    // back the same text.
    QByteArray bytes(16, Qt::Uninitialized);
    QRandomGenerator *random = QRandomGenerator::system();
    for (char &byte : bytes)
        byte = static_cast<char>(random->bounded(256));
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding));
}

QCoro::Task<> AuthProvider::loginWithSteam()
{
    // Raising the generation first makes a sign-up check that is still waiting give way. The nonce
    // and m_isLoading must be set before the browser opens, because handleAuthCallback() ignores a
    // callback without m_isLoading and rejects one without a matching nonce.
    ++m_generation;
    m_errorMessage.reset();
    m_manualLoginUrl.reset();
    m_state = AuthState::authenticating;
    m_isLoading = true;
    m_pendingLoginState = makeStateNonce();
    Q_EMIT changed();

    const QString address = m_remoteDataSource->getSteamLoginUrl(m_pendingLoginState);
    QPointer<AuthProvider> self(this);
    QString failure;
    try {
        const QUrl url(address, QUrl::StrictMode);
        if (!url.isValid())
            throw AppException(QStringLiteral("FormatException: ") + url.errorString());
        if (!co_await m_urlOpener(url, LaunchMode::externalApplication))
            failure = QStringLiteral("launchUrl returned false");
    } catch (...) {
        failure = exceptionText(std::current_exception());
    }
    if (failure.isEmpty() || !self)
        co_return;
    // The nonce and isLoading stay: the message sends the player to the
    // copied link, whose callback then completes this sign-in.
    m_manualLoginUrl = address;
    m_errorMessage = QStringLiteral("Couldn't open your browser for Steam sign-in. Copy the sign-in link and open it "
                                    "manually to continue.");
    m_state = AuthState::error;
    logLine(QStringLiteral("[AuthFlow] Steam login could not open a browser: ") + failure);
    Q_EMIT changed();
}

QCoro::Task<> AuthProvider::handleAuthCallback(QUrl uri)
{
    logLine(QStringLiteral("[AuthFlow] handleAuthCallback() started"));
    if (!m_isLoading) {
        logLine(QStringLiteral("[AuthFlow] Ignoring callback - no login in progress"));
        co_return;
    }
    const QUrlQuery query(uri);
    // Taking the nonce out of the member makes it usable once: even a rejected callback spends it,
    // and a new sign-in has to be started.
    const std::optional<QString> expected = std::exchange(m_pendingLoginState, std::nullopt);
    const bool hasState = query.hasQueryItem(QStringLiteral("state"));
    // Full decoding is needed because the nonce's padding may arrive as "%3D%3D" and has to equal
    // the stored "==".
    const QString state = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    // The missing nonce is tested on its own because restoreManualSession() also raises
    // m_isLoading, so a callback can get this far with no browser sign-in started.
    if (!expected || !hasState || !constantTimeEquals(state, *expected)) {
        m_isLoading = false;
        m_errorMessage = QStringLiteral("Authentication could not be verified. Please try again.");
        m_state = AuthState::error;
        logLine(QStringLiteral("[AuthFlow] Rejecting callback — state nonce mismatch"));
        Q_EMIT changed();
        co_return;
    }
    // From here this callback owns the sign-in. The number is kept locally and compared after the
    // check, so a manual sign-in or a sign-out started meanwhile takes over.
    const quint64 generation = ++m_generation;
    m_isLoading = false;
    m_manualLoginUrl.reset();

    QPointer<AuthProvider> self(this);
    std::exception_ptr failure;
    bool storageFailed = false;
    try {
        if (query.hasQueryItem(QStringLiteral("error"))) {
            const QString message = query.hasQueryItem(QStringLiteral("message"))
                ? query.queryItemValue(QStringLiteral("message"), QUrl::FullyDecoded)
                : QStringLiteral("Authentication failed");
            m_errorMessage = message;
            m_state = AuthState::error;
            logLine(QStringLiteral("[AuthFlow] Callback returned auth error: ") + message);
            Q_EMIT changed();
            co_return;
        }
        const auto items = query.queryItems(QUrl::FullyDecoded);
        if (items.isEmpty()) {
            logLine(QStringLiteral("[AuthFlow] handleAuthCallback queryParameters: <empty>"));
        } else {
            QString lines = QStringLiteral("[AuthFlow] handleAuthCallback queryParameters:");
            for (const auto &[name, value] : items) {
                // These two values are masked by name; a further parameter that carries a secret
                // has to be added here, or it would be logged in full.
                const bool secret = name == u"token" || name == u"firebase_token";
                lines += QStringLiteral("\n  - ") + name + QStringLiteral(": ")
                    + (secret ? QStringLiteral("***") : value);
            }
            logLine(lines);
        }
        if (!query.hasQueryItem(QStringLiteral("steam_id")) || !query.hasQueryItem(QStringLiteral("token")))
            throw AppException(QStringLiteral("Invalid auth callback"));
        const QString steamId = query.queryItemValue(QStringLiteral("steam_id"), QUrl::FullyDecoded);
        const QString token = query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
        m_steamId = steamId;
        m_token = token;
        logLine(QStringLiteral("[AuthFlow] Callback parsed steam_id/token successfully"));
        m_firebaseToken = query.hasQueryItem(QStringLiteral("firebase_token"))
            ? std::optional(query.queryItemValue(QStringLiteral("firebase_token"), QUrl::FullyDecoded))
            : std::nullopt;
        if (m_firebaseToken && !m_firebaseToken->isEmpty()) {
            co_await setUidFromCustomToken(*m_firebaseToken);
            if (!self)
                co_return;
        }
        // Runs without a Firebase token as well: it registers the new token with the redactor and
        // settles on an id for reports, making one up if no uid is known.
        co_await syncSentryUserId();
        if (!self)
            co_return;
        m_state = AuthState::checkingEligibility;
        Q_EMIT changed();

        const std::optional<QString> firebaseToken = m_firebaseToken;
        // The saver is passed in instead of being run beforehand, so credentials that fail the
        // check are not written. The argument false asks the server even for an account already
        // marked as registered.
        const bool passed
            = co_await runSignupCheck(token, false, generation, sessionSaver(token, firebaseToken, steamId, QString()));
        if (!self || !isCurrent(generation))
            co_return;
        // runSignupCheck() has already set the state and the message. What remains is to remove
        // the saved session of an earlier sign-in and take the token away from the consent API.
        if (!passed) {
            co_await m_localDataSource->clear();
            if (!self)
                co_return;
            consentService().api().forgetToken();
        }
    } catch (const SecureStorageUnavailableException &) {
        storageFailed = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (storageFailed) {
        logLine(QStringLiteral("[AuthFlow] handleAuthCallback() secure storage failed"));
        failSignInWithoutSecureStorage();
    } else if (failure) {
        logLine(QStringLiteral("[AuthFlow] handleAuthCallback() failed: ") + exceptionText(failure));
        m_errorMessage = failureText(failure);
        m_state = AuthState::error;
    }
    Q_EMIT changed();
}

void AuthProvider::cancelSteamLogin(const QString &reason)
{
    // Does nothing once the callback has been accepted, because that lowers m_isLoading. A late
    // callback after a cancel is ignored by the same flag.
    if (!m_isLoading)
        return;
    m_isLoading = false;
    m_errorMessage
        = reason.isEmpty() ? QStringLiteral("Steam login failed or was cancelled. Please try again.") : reason;
    m_state = AuthState::error;
    logLine(QStringLiteral("[AuthFlow] cancelSteamLogin(): ") + *m_errorMessage);
    Q_EMIT changed();
}

void AuthProvider::clearReconsentRequired()
{
    m_isReconsentRequired = false;
    Q_EMIT changed();
}

// ---- Manual sign-in, restore, sign-out -------------------------------------

// Not a coroutine: GCC 12 destroys class-type captures of a lambda made
// inside a coroutine body twice.
AuthProvider::SaveStep AuthProvider::sessionSaver(
    QString apiKey, std::optional<QString> firebaseToken, QString steamId, QString savedLine)
{
    // The closure holds copies of its values, but `this` is unguarded, so it must be run while the
    // provider exists. It merely returns the task of saveSession(), whose parameters are copied
    // into that coroutine's own frame.
    return [this, apiKey, firebaseToken, steamId, savedLine]() -> QCoro::Task<> {
        return saveSession(apiKey, firebaseToken, steamId, savedLine);
    };
}

QCoro::Task<> AuthProvider::saveSession(
    QString apiKey, std::optional<QString> firebaseToken, QString steamId, QString savedLine)
{
    // The uid is read now and not when the saver was made, so whatever uid is current at this
    // moment is stored. If the write throws, the log line below is not reached.
    co_await m_localDataSource->saveSession(apiKey, firebaseToken, m_firebaseUid, steamId);
    if (!savedLine.isEmpty())
        logLine(savedLine);
}

// Needs no browser and no nonce, and it does not raise m_isLoading. Being the newest sign-in, it
// makes a running restore or callback yield through m_generation.
QCoro::Task<> AuthProvider::loginManually(QString token, QString steamId)
{
    logLine(QStringLiteral("[AuthFlow] loginManually() started. Input: steam_id=") + steamId
        + QStringLiteral(", apiKey=***, firebaseToken=") + QStringLiteral("null"));
    const quint64 generation = ++m_generation;
    QPointer<AuthProvider> self(this);
    // A restore that outlived its budget yields: its loading is over for the
    // screens, and it will not clear the flag itself any more.
    if (m_restoreRunning)
        m_isLoading = false;
    m_errorMessage.reset();
    m_state = AuthState::authenticating;
    Q_EMIT changed();

    std::exception_ptr failure;
    bool storageFailed = false;
    try {
        // Just the length is checked here, 17 characters as in a SteamID64; the sign-up request
        // judges the rest. Throwing inside the try sends both input errors through the same ending
        // as later failures.
        if (steamId.size() != 17)
            throw AppException(QStringLiteral("Invalid Steam ID"));
        if (token.isEmpty())
            throw AppException(QStringLiteral("Invalid API token"));
        m_steamId = steamId;
        m_token = token;
        m_firebaseToken.reset();
        co_await syncSentryUserId();
        if (!self)
            co_return;
        m_state = AuthState::checkingEligibility;
        Q_EMIT changed();
        const bool passed = co_await runSignupCheck(token, false, generation,
            sessionSaver(token, std::nullopt, steamId,
                QStringLiteral("[AuthFlow] Manual session persisted to secure storage after successful checks")));
        // The check outlives a provider deleted meanwhile (sign-out, shutdown).
        if (!self || !isCurrent(generation))
            co_return;
        if (!passed) {
            co_await m_localDataSource->clear();
            logLine(QStringLiteral("[AuthFlow] Manual login checks failed - session cleared"));
        }
    } catch (const SecureStorageUnavailableException &) {
        storageFailed = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (storageFailed) {
        logLine(QStringLiteral("[AuthFlow] loginManually() secure storage failed"));
        failSignInWithoutSecureStorage();
    } else if (failure) {
        logLine(QStringLiteral("[AuthFlow] loginManually() failed: ") + exceptionText(failure));
        m_accountCreated = false;
        runDetached(SentryService::instance().recordError(exceptionText(failure), QString(),
                        QStringLiteral("User Action Failure - AuthProvider.loginManually")),
            QStringLiteral("loginManually report"));
        m_errorMessage = failureText(failure);
        m_state = AuthState::error;
    }
    Q_EMIT changed();
}

QCoro::Task<> AuthProvider::migrateLegacyBoxCredentials()
{
    std::exception_ptr failure;
    try {
        co_await m_localDataSource->migrateLegacyBoxCredentials();
    } catch (...) {
        // The exception is carried out of the handler because C++ does not allow co_await inside a
        // catch block, and the report below is awaited. The failure ends here: a restore goes on
        // with whatever the current storage holds.
        failure = std::current_exception();
    }
    if (failure) {
        logLine(QStringLiteral("[AuthFlow] legacy credential migration threw: ") + exceptionText(failure));
        co_await SentryService::instance().recordError(exceptionText(failure), QString(),
            QStringLiteral("User Action Failure - AuthProvider.restoreManualSession (legacy credential migration)"));
    }
}

QCoro::Task<> AuthProvider::restoreManualSession()
{
    QPointer<AuthProvider> self(this);
    // The generation is read but not raised: a restore gives way to any sign-in that starts after
    // it and does not displace one itself.
    const quint64 generation = m_generation;
    logLine(QStringLiteral("[AuthFlow] restoreManualSession() started"));
    m_restoreRunning = true;
    m_isLoading = true;
    Q_EMIT changed();
    m_restoreStep = QStringLiteral("credential_migration");

    // After every wait: a sign-in started meanwhile owns the state now.
    auto superseded = [&] {
        // self is tested first because isCurrent() reads a member. When a newer sign-in exists,
        // m_restoreRunning is lowered but m_isLoading is not, since it may already belong to a
        // browser sign-in waiting for its callback.
        if (!self)
            return true;
        if (isCurrent(generation))
            return false;
        m_restoreRunning = false;
        logLine(QStringLiteral("[AuthFlow] restoreManualSession() outlived by a newer sign-in - leaving its state"));
        return true;
    };

    std::exception_ptr failure;
    try {
        co_await migrateLegacyBoxCredentials();
        if (superseded())
            co_return;
        m_restoreStep = QStringLiteral("read_session");
        const std::optional<QString> steamId = co_await m_localDataSource->getSteamId();
        const std::optional<QString> apiKey = co_await m_localDataSource->getApiKey();
        const std::optional<QString> firebaseToken = co_await m_localDataSource->getFirebaseToken();
        const std::optional<QString> uid = co_await m_localDataSource->getFirebaseUidFromBox();
        if (superseded())
            co_return;
        logLine(QStringLiteral("[AuthFlow] Restored session: steam_id=") + steamId.value_or(QStringLiteral("null"))
            + QStringLiteral(", apiKey=") + maskedOrNull(apiKey) + QStringLiteral(", firebaseToken=")
            + maskedOrNull(firebaseToken));
        // The Steam id and the API key are both required; the Firebase token and the uid may be
        // missing. Having no saved session is a normal start, so the state is unauthenticated and
        // no error is set.
        if (!steamId || !apiKey) {
            logLine(QStringLiteral("[AuthFlow] restoreManualSession() no saved credentials"));
            forgetSession();
            m_state = AuthState::unauthenticated;
        } else {
            m_steamId = steamId;
            m_token = apiKey;
            m_firebaseToken = firebaseToken;
            m_firebaseUid = uid;
            m_restoreStep = QStringLiteral("sentry_user_id");
            co_await syncSentryUserId();
            if (!self)
                co_return;
            if (firebaseToken && !firebaseToken->isEmpty()) {
                co_await setUidFromCustomToken(*firebaseToken);
                if (!self)
                    co_return;
            }
            m_restoreStep = QStringLiteral("retire_baked_uid");
            // Comes after decoding, because the uid taken from the token is the one that has to be
            // compared.
            co_await retireBakedUidIfPresent();
            if (superseded())
                co_return;
            m_state = AuthState::checkingEligibility;
            Q_EMIT changed();
            m_restoreStep = QStringLiteral("signup_check");
            // The argument true lets an account already marked as registered pass without a
            // sign-up request, and the empty saver skips the write, because these credentials came
            // from storage.
            const bool passed = co_await runSignupCheck(*apiKey, true, generation, {});
            if (superseded())
                co_return;
            if (!passed) {
                // A quota refusal says nothing about the credentials. They are dropped from memory
                // but stay in storage, so a later restore can try them again; the message set by
                // runSignupCheck() remains for the screens.
                if (m_signupQuotaRefused) {
                    consentService().api().forgetToken();
                    forgetSession();
                    m_state = AuthState::error;
                    logLine(QStringLiteral("[AuthFlow] restoreManualSession() refused by signup quota - session kept"));
                } else {
                    co_await m_localDataSource->clear();
                    if (superseded())
                        co_return;
                    forgetSession();
                    m_state = AuthState::unauthenticated;
                    logLine(QStringLiteral("[AuthFlow] restoreManualSession() checks failed - session cleared"));
                }
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Tested even on failure: an error from an abandoned restore must not overwrite the state
        // of the sign-in that replaced it.
        if (superseded())
            co_return;
        m_errorMessage = failureText(failure);
        m_state = AuthState::error;
        runDetached(SentryService::instance().recordError(exceptionText(failure), QString(),
                        QStringLiteral("User Action Failure - AuthProvider.restoreManualSession")),
            QStringLiteral("restoreManualSession report"));
    }
    m_restoreStep.reset();
    m_restoreRunning = false;
    m_isLoading = false;
    Q_EMIT changed();
}

void AuthProvider::forgetSession()
{
    m_steamId.reset();
    m_token.reset();
    m_firebaseToken.reset();
    m_firebaseUid.reset();
}

// Only the sign-in's own secrets go: the running coach's per-launch tokens
// stay registered with the redactor.
void AuthProvider::forgetSignInSecrets()
{
    // Has to run before forgetSession(): the redactor is told which values to drop, and these come
    // from m_token and m_firebaseToken.
    consentService().api().forgetToken();
    SentryService::instance().clearUser();
    SecretRedactor::forgetSecret(m_token);
    SecretRedactor::forgetSecret(m_firebaseToken);
}

QCoro::Task<> AuthProvider::logout()
{
    QPointer<AuthProvider> self(this);
    // A check still waiting sees the new number and gives up instead of signing the player in
    // again after the sign-out.
    ++m_generation;
    // These records are kept per Steam id, so they have to be cleared while the id is still known.
    // Without the completion mark, a 429 for this account is no longer read as already registered.
    if (m_steamId && !m_steamId->isEmpty()) {
        const QString steamId = *m_steamId;
        co_await storage().resetEulaForSteamId(steamId);
        co_await signupCompletionStore().clear(steamId);
    }
    co_await m_localDataSource->clear();
    if (!self)
        co_return;
    forgetSignInSecrets();
    co_await AnalyticsService::instance().reset();
    if (!self)
        co_return;
    forgetSession();
    m_accountCreated = false;
    m_isLoading = false;
    m_state = AuthState::unauthenticated;
    Q_EMIT changed();
}

// Clears the saved and the current session without the per-account EULA and sign-up records or the
// analytics identity, which logout() resets as well. It also removes the error message, which
// logout() leaves.
QCoro::Task<> AuthProvider::resetStoredAuth()
{
    QPointer<AuthProvider> self(this);
    ++m_generation;
    co_await m_localDataSource->clear();
    if (!self)
        co_return;
    forgetSignInSecrets();
    forgetSession();
    m_errorMessage.reset();
    m_state = AuthState::unauthenticated;
    Q_EMIT changed();
}

void AuthProvider::failSignInWithoutSecureStorage()
{
    forgetSignInSecrets();
    forgetSession();
    m_accountCreated = false;
    m_errorMessage = SecureStorageUnavailableException::text();
    m_state = AuthState::error;
}

std::optional<QString> AuthProvider::extractUidFromCustomToken(const QString &token)
{
    const QStringList parts = token.split(u'.');
    if (parts.size() != 3)
        return std::nullopt;
    // JWTs leave the base64 padding off, while the padded length is a multiple of four: a part of
    // 10 characters gets two "=" and becomes 12.
    QByteArray middle = parts[1].toLatin1();
    while (middle.size() % 4 != 0)
        middle.append('=');
    const auto decoded = QByteArray::fromBase64Encoding(
        middle, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    QString error;
    std::optional<Json> json;
    // The second test catches an "=" inside the part, as in "ab=c", where the text does not end
    // with one. The JSON is parsed in the else branch, so json stays empty when decoding failed.
    if (!decoded || (parts[1].contains(u'=') && !parts[1].endsWith(u'=')))
        error = QStringLiteral("invalid base64url");
    else if (json = parseJson(*decoded, &error); !json)
        error = error.isEmpty() ? QStringLiteral("invalid JSON") : error;
    if (!error.isEmpty()) {
        logLine(QStringLiteral("[AuthFlow] Failed to extract uid from custom token: ") + error);
        return std::nullopt;
    }
    const Json &uid = jsonAt(*json, "uid");
    if (!json->is_object() || uid.is_null())
        return std::nullopt;
    if (const auto text = asString(uid))
        return *text;
    return QString::fromStdString(uid.dump());
}

QCoro::Task<> AuthProvider::setUidFromCustomToken(QString token)
{
    const std::optional<QString> uid = extractUidFromCustomToken(token);
    // An undecodable token clears the uid, so one from an earlier account does not survive;
    // syncSentryUserId() then puts the fallback in its place.
    if (uid && !uid->isEmpty()) {
        m_firebaseUid = uid;
        logLine(QStringLiteral("[AuthFlow] uid decoded from custom token: ") + *uid);
    } else {
        m_firebaseUid.reset();
        logLine(QStringLiteral("[AuthFlow] Could not decode uid from custom token"));
    }
    co_await syncSentryUserId();
}

QCoro::Task<> AuthProvider::retireBakedUidIfPresent()
{
    if (!m_firebaseUid || m_firebaseUid->isEmpty() || m_retiredUidSha256.isEmpty())
        co_return;
    const QString digest = QString::fromLatin1(Sha256::hash(m_firebaseUid->toUtf8()).toHex());
    if (digest != m_retiredUidSha256)
        co_return;
    // The token has to go along with the uid, because the next restore would decode the same uid
    // from it again. The sync that follows fills m_firebaseUid with the fallback, and that is what
    // gets saved below.
    m_firebaseToken.reset();
    m_firebaseUid.reset();
    QPointer<AuthProvider> self(this);
    co_await syncSentryUserId();
    if (!self || !m_steamId || !m_token)
        co_return;
    std::exception_ptr failure;
    try {
        co_await m_localDataSource->saveSession(*m_token, std::nullopt, m_firebaseUid, *m_steamId);
        logLine(QStringLiteral("[AuthFlow] retired the shared baked uid (#418)"));
    } catch (...) {
        // A failed write is logged and nothing more: memory already holds the replacement, and the
        // next restore finds the old uid in storage and repeats the step.
        failure = std::current_exception();
    }
    if (failure)
        logLine(QStringLiteral("[AuthFlow] could not persist the retired uid: ") + exceptionText(failure));
}

// ---- Sign-up check ----------------------------------------------------------

QString AuthProvider::generateFallbackFirebaseUid()
{
    static const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    // The result has 19 characters: the prefix of 5 and 14 drawn from 62 letters and digits, with
    // indexes from 0 to 61.
    QString uid = QStringLiteral("anon_");
    QRandomGenerator *random = QRandomGenerator::system();
    for (int i = 0; i < 14; ++i)
        uid += alphabet[int(random->bounded(alphabet.size()))];
    return uid;
}

QString AuthProvider::effectiveFirebaseUid()
{
    if (m_firebaseUid && !m_firebaseUid->isEmpty())
        return *m_firebaseUid;
    if (!m_fallbackUid)
        m_fallbackUid = generateFallbackFirebaseUid();
    return *m_fallbackUid;
}

QCoro::Task<> AuthProvider::syncSentryUserId()
{
    SecretRedactor::registerSecret(m_token);
    SecretRedactor::registerSecret(m_firebaseToken);
    const QString uid = effectiveFirebaseUid();
    // The fallback is adopted as the uid too, which is how it comes to be saved with the session.
    if (!m_firebaseUid)
        m_firebaseUid = uid;
    QPointer<AuthProvider> self(this);
    co_await SentryService::instance().setUserId(uid);
    if (!self)
        co_return;
    // True when a decoded uid has replaced a fallback used earlier. Suppose reports began under
    // "anon_a" and a token then yields "u1": u1 becomes the user id, anon_a is passed on as the
    // pre-login id, and the fallback is dropped so that this happens once. While the fallback is
    // itself the uid, the two are equal and nothing is done.
    if (m_fallbackUid && *m_fallbackUid != uid) {
        const QString fallbackUid = *m_fallbackUid;
        co_await SentryService::instance().setPreloginId(fallbackUid);
        if (!self)
            co_return;
        m_fallbackUid.reset();
    }
    logLine(QStringLiteral("[AuthFlow] Sentry user id set from decoded uid"));
}

QString AuthProvider::quotaRefusalMessage(const std::optional<QDateTime> &retryAt, const QDateTime &now)
{
    if (!retryAt)
        return QStringLiteral("Too many sign-in attempts today. Please try again later today.");
    const QDateTime local = retryAt->toLocalTime();
    QString when = local.toString(QStringLiteral("HH:mm"));
    // Counts calendar days in local time, not spans of 24 hours: at 23:50 a retry at 00:10 is one
    // day away and reads "00:10 tomorrow". The same day, or a day already past, gives the bare
    // time.
    const qint64 days = now.toLocalTime().date().daysTo(local.date());
    if (days == 1)
        when += QStringLiteral(" tomorrow");
    else if (days > 1)
        when += QStringLiteral(" on ") + local.date().toString(QStringLiteral("yyyy-MM-dd"));
    return QStringLiteral("Too many sign-in attempts today.") + QStringLiteral(" Please try again after ") + when
        + QStringLiteral(".");
}

// Decides whether the credentials may be used and leaves the outcome in m_state and
// m_errorMessage. True means signed in. False means either refused, with the state set and
// changed() emitted, or overtaken by a newer sign-in or the provider's deletion; callers tell the
// two apart with isCurrent() and their own QPointer. Failures become an error state here, except
// SecureStorageUnavailableException, which goes to the caller. The order is sign-up request,
// re-consent test, save, consent snapshot, bookkeeping.
QCoro::Task<bool> AuthProvider::runSignupCheck(QString token, bool skipIfRegistered, quint64 generation, SaveStep save)
{
    QPointer<AuthProvider> self(this);
    logLine(QStringLiteral("[AuthFlow] _runSignupCheck() started"));
    m_signupQuotaRefused = false;
    std::exception_ptr failure;
    try {
        consentService().api().setToken(token);
        const QString steamId = m_steamId.value_or(QString());
        int status = 0;
        if (skipIfRegistered && signupCompletionStore().isComplete(steamId)) {
            logLine(QStringLiteral("[AuthFlow] Signup already complete for this account - skipping /signup"));
            // 409 stands for "already registered" in the rest of the method, so a skipped request
            // follows the same path as an answered one.
            status = 409;
        } else {
            m_restoreStep = QStringLiteral("signup_request");
            status = co_await m_remoteDataSource->signup(token, steamId);
            if (!self || !isCurrent(generation))
                co_return false;
            logLine(QStringLiteral("[AuthFlow] Signup check status code: ") + QString::number(status));
            // Remembers the answer for later: the next restore can then skip the request, and a
            // 429 can be told apart from a real refusal. A 2xx is not marked here.
            if (status == 409)
                co_await signupCompletionStore().markComplete(steamId);
            // Reached by sign-ins that ask in spite of a completion mark. The account is known to
            // be registered, so the quota refusal is read as 409 and the sign-in goes on.
            if (status == 429 && signupCompletionStore().isComplete(steamId)) {
                logLine(QStringLiteral("[AuthFlow] Signup quota refused (429) for a registered account - proceeding "
                                       "as 409"));
                status = 409;
            }
        }
        m_accountCreated = isSuccess(status);

        if (status == 409 || isSuccess(status)) {
            logLine(QStringLiteral("[AuthFlow] Signup check passed. Authenticating user"));
            m_isReconsentRequired = false;
            if (!steamId.isEmpty()) {
                m_restoreStep = QStringLiteral("reconsent_check");
                // No answer in time yields an empty optional, which counts as no re-consent
                // needed: a slow consent backend does not block the sign-in.
                const std::optional<bool> reconsent = co_await withTimeout(
                    consentService().needsReconsentForSteamId(steamId), kConsentStepLimit, clock());
                if (!self || !isCurrent(generation))
                    co_return false;
                if (!reconsent)
                    logLine(QStringLiteral("[AuthFlow] reconsent check exceeded its budget — treating as no "
                                           "re-consent needed"));
                m_isReconsentRequired = reconsent.value_or(false);
            }
            logLine(QStringLiteral("[AuthFlow] Re-consent flag after legal version check: isReconsentRequired=")
                + (m_isReconsentRequired ? QStringLiteral("true") : QStringLiteral("false")));
            // The credentials are stored before anyone hears of the sign-in;
            // a refused write ends it here, in the caller's guard.
            if (save) {
                co_await save();
                if (!self || !isCurrent(generation))
                    co_return false;
            }
            // A player who has to consent again is signed in too, but the snapshot and the
            // bookkeeping below are left out, so the stored consent state is not touched before
            // the new answer.
            if (m_isReconsentRequired) {
                logLine(QStringLiteral("[AuthFlow] Legal versions mismatch detected. Re-consent required."));
                m_state = AuthState::authenticated;
            } else {
                m_state = AuthState::authenticated;
                logLine(QStringLiteral("[AuthFlow] Login flow completed successfully"));
                m_restoreStep = QStringLiteral("consent_snapshot");
                const std::optional<ConsentSnapshot> found
                    = co_await withTimeout(consentService().getConsentSnapshot(steamId), kConsentStepLimit, clock());
                if (!self || !isCurrent(generation))
                    co_return false;
                if (!found)
                    logLine(QStringLiteral("[AuthFlow] consent snapshot exceeded its budget — keeping local "
                                           "EULA/telemetry state as-is"));
                const ConsentSnapshot snapshot = found.value_or(ConsentSnapshot {});
                // An unavailable lookup must not be mistaken for a withdrawn consent, so it
                // changes nothing. noConsent clears the EULA acceptance and turns telemetry off.
                switch (snapshot.lookup) {
                case ConsentLookup::unavailable:
                    logLine(QStringLiteral("[AuthFlow] Consent lookup unavailable - keeping local EULA/telemetry "
                                           "state as-is"));
                    break;
                case ConsentLookup::noConsent:
                    co_await storage().resetEulaForSteamId(steamId);
                    co_await storage().clearTelemetrySelected();
                    TelemetryService::instance().setEnabled(false);
                    break;
                case ConsentLookup::hasConsent:
                    co_await storage().acceptEulaForSteamId(steamId);
                    // This tests whether an answer exists, not what it says. A missing answer
                    // clears the choice and turns telemetry off; an explicit false goes to the
                    // else branch and is stored as the player's choice.
                    if (!snapshot.telemetryConsent) {
                        co_await storage().clearTelemetrySelected();
                        TelemetryService::instance().setEnabled(false);
                    } else {
                        co_await storage().setTelemetrySelected(*snapshot.telemetryConsent);
                        TelemetryService::instance().setEnabled(*snapshot.telemetryConsent);
                    }
                    break;
                }
                if (!self)
                    co_return false;
                // Detached, so that analytics calls cannot delay the sign-in or turn it into a
                // failure.
                runDetached(finishSignInBookkeeping(status), QStringLiteral("sign-in bookkeeping"));
            }
            Q_EMIT changed();
            co_return true;
        }

        if (status == 400) {
            m_state = AuthState::restricted;
            logLine(QStringLiteral("[AuthFlow] Signup check restricted (status 400)"));
        } else if (status == 502) {
            m_state = AuthState::error;
            m_errorMessage = QStringLiteral("Steam is temporarily unreachable. Please try again in a moment.");
            logLine(QStringLiteral("[AuthFlow] Signup blocked by Steam transient failure (502)"));
        } else if (status == 503) {
            m_state = AuthState::error;
            m_errorMessage = QStringLiteral("Our servers are temporarily busy. Please try again in a moment.");
            logLine(QStringLiteral("[AuthFlow] Signup blocked by GCS transient failure (503)"));
        } else if (status == 429) {
            // One reading of the clock serves both the retry time and the wording of the message,
            // so the two cannot disagree about the day.
            const QDateTime now = clock().now().toUTC();
            const auto &throttle = m_remoteDataSource->lastSignupThrottle();
            const std::optional<QDateTime> retryAt = throttle ? throttle->retryAt(now) : std::nullopt;
            m_state = AuthState::error;
            m_errorMessage = quotaRefusalMessage(retryAt, now);
            m_signupQuotaRefused = true;
            logLine(QStringLiteral("[AuthFlow] Signup refused by quota (429): ") + *m_errorMessage);
            const QString scope = throttle && throttle->scope ? *throttle->scope : QStringLiteral("unknown");
            runDetached(SentryService::instance().captureHandledWarning(QStringLiteral("Signup refused by quota (429)"),
                            QStringList { QStringLiteral("auth"), QStringLiteral("signup_quota_429") },
                            { { QStringLiteral("signup_quota_scope"), scope },
                                { QStringLiteral("signup_quota_reset_known"),
                                    retryAt ? QStringLiteral("true") : QStringLiteral("false") } }),
                QStringLiteral("signup quota warning"));
        } else {
            m_state = AuthState::error;
            m_errorMessage = QStringLiteral("Unexpected server response (") + QString::number(status) + u')';
            logLine(QStringLiteral("[AuthFlow] Signup check unexpected status: ") + QString::number(status));
        }
    } catch (const SecureStorageUnavailableException &) {
        // Has to stand before the catch-all, which would turn it into an ordinary error and return
        // false, and the callers' handling of unavailable storage would not run.
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    if (failure) {
        logLine(QStringLiteral("[AuthFlow] _runSignupCheck() failed: ") + exceptionText(failure));
        runDetached(SentryService::instance().recordError(exceptionText(failure), QString(),
                        QStringLiteral("User Action Failure - AuthProvider._runSignupCheck")),
            QStringLiteral("signup check report"));
        m_state = AuthState::error;
        m_errorMessage = failureText(failure);
    }
    Q_EMIT changed();
    co_return false;
}

QCoro::Task<> AuthProvider::setAnalyticsUserProperties()
{
    if (m_steamId && !m_steamId->isEmpty())
        co_await AnalyticsService::instance().identify(*m_steamId);
    co_await AnalyticsService::instance().syncUserAnalyticsContext();
}

QCoro::Task<> AuthProvider::syncPosthogMapping()
{
    std::exception_ptr failure;
    try {
        const QString uid = effectiveFirebaseUid();
        if (!m_firebaseUid)
            m_firebaseUid = uid;
        const QString distinctId = AnalyticsService::instance().distinctId();
        logLine(QStringLiteral("[AuthFlow] _syncPosthogMapping called with firebaseUid=") + *m_firebaseUid
            + QStringLiteral(" distinctId=") + distinctId);
        if (!m_steamId || m_steamId->isEmpty()) {
            logLine(QStringLiteral("[AuthFlow] _syncPosthogMapping skipped: missing firebaseUid or steamId"));
            co_return;
        }
        logLine(QStringLiteral("[AuthFlow] Posting post_hog mapping to backend..."));
        const QString syncedUid = *m_firebaseUid;
        co_await consentService().api().savePosthogMapping(distinctId);
        logLine(QStringLiteral("[AuthFlow] post_hog mapping synced for uid=") + syncedUid);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logLine(QStringLiteral("[AuthFlow] Failed to sync post_hog mapping: ") + exceptionText(failure));
}

// Three independent steps with a guard each: a failed analytics call does not keep the consent
// fields or the milestone from being handled. The provider is tested again between them, because
// this task is detached and can outlive it.
QCoro::Task<> AuthProvider::finishSignInBookkeeping(int status)
{
    QPointer<AuthProvider> self(this);
    std::exception_ptr failure;
    try {
        co_await setAnalyticsUserProperties();
        if (self)
            co_await syncPosthogMapping();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logLine(QStringLiteral("[AuthFlow] analytics identity sync failed: ") + exceptionText(failure));
    if (!self || !m_steamId || m_steamId->isEmpty())
        co_return;
    // Cleared before reuse, or an earlier failure would be logged a second time under the wrong
    // step.
    failure = nullptr;
    try {
        co_await consentService().ensureMilestoneFieldsOnLatestConsent(*m_steamId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logLine(QStringLiteral("[AuthFlow] ensureMilestoneFieldsOnLatestConsent failed: ") + exceptionText(failure));
    if (!self || !(status == 409 || isSuccess(status)))
        co_return;
    failure = nullptr;
    try {
        const QString key = QStringLiteral("_is_mls_ac");
        if (co_await consentService().isMilestonePending(key)) {
            // The event goes out before the milestone is marked. If logging throws, the milestone
            // stays pending and a later sign-in can try again; the reverse order could lose the
            // event.
            co_await AnalyticsService::instance().logEvent(QStringLiteral("mls_accountcreated"));
            co_await consentService().markMilestoneCompleted(key);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logLine(QStringLiteral("[AuthFlow] accountCreated milestone check/update failed: ") + exceptionText(failure));
}

// ---- Account deletion -------------------------------------------------------

void AuthProvider::updateDeleteConfirmationInput(const QString &text)
{
    m_deleteConfirmationInput = text.trimmed();
    m_deleteAccountError.reset();
    Q_EMIT changed();
}

void AuthProvider::resetDeleteAccountFlow()
{
    m_deleteConfirmationInput.clear();
    m_deleteAccountError.reset();
    m_isDeletingAccount = false;
    Q_EMIT changed();
}

// Returns true when the server accepted the request and the local clean-up went through. The
// session is not ended here, so the player stays signed in as far as this method is concerned.
QCoro::Task<bool> AuthProvider::submitDeleteMyAccount()
{
    if (!canSubmitDeleteMyAccount()) {
        m_deleteAccountError = QStringLiteral("Please type DELETE MY ACCOUNT to confirm.");
        Q_EMIT changed();
        co_return false;
    }
    if (!m_token || m_token->isEmpty()) {
        m_deleteAccountError = QStringLiteral("Missing session token. Please login again.");
        Q_EMIT changed();
        co_return false;
    }
    QPointer<AuthProvider> self(this);
    m_isDeletingAccount = true;
    m_deleteAccountError.reset();
    Q_EMIT changed();
    std::exception_ptr failure;
    bool accepted = false;
    try {
        logLine(QStringLiteral("[DeleteAccountFlow] submitDeleteMyAccount() started"));
        accepted = co_await m_remoteDataSource->deleteMyAccount(*m_token);
        logLine(QStringLiteral("[DeleteAccountFlow] deleteMyAccount success: ")
            + (accepted ? QStringLiteral("true") : QStringLiteral("false")));
        // The completion mark goes with the account; left in place, it would let a later restore
        // skip the sign-up request for an account whose deletion was accepted.
        if (accepted && self) {
            if (m_steamId && !m_steamId->isEmpty())
                co_await signupCompletionStore().clear(*m_steamId);
            co_await storage().clearMatchLogAutoUpload();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    if (failure) {
        logLine(QStringLiteral("[DeleteAccountFlow] submitDeleteMyAccount() failed: ") + exceptionText(failure));
        m_deleteAccountError = QStringLiteral("Failed to submit delete account request.");
        accepted = false;
    }
    m_isDeletingAccount = false;
    Q_EMIT changed();
    co_return accepted;
}

} // namespace quorvalis
