#pragma once

// The sign-in state of the one player who uses the application: the signed-in
// Steam account, its session token, whether the account passed the sign-up
// check, and the transient state of a sign-in or account deletion in
// progress. Every operation that changes what a reader sees ends by
// notifying (changed()).

#include <QObject>
#include <QString>
#include <QUrl>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quorvalis {

class AuthLocalDataSource;
class AuthRemoteDatasourceImpl;
class Clock;
class ConsentService;
class SignupCompletionStore;
class StorageService;

class AuthProvider : public QObject
{
    Q_OBJECT
    Q_PROPERTY(AuthState state READ state NOTIFY changed)
    Q_PROPERTY(QString steamId READ steamIdText NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isReconsentRequired READ isReconsentRequired NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY changed)
    Q_PROPERTY(QString manualLoginUrl READ manualLoginUrlText NOTIFY changed)

public:
    enum class AuthState {
        unauthenticated,
        authenticating,
        authenticated,
        error,
        initializing,
        checkingEligibility,
        restricted,
    };
    Q_ENUM(AuthState)

    enum class LaunchMode { platformDefault, externalApplication };
    using UrlOpener = std::function<QCoro::Task<bool>(QUrl address, LaunchMode mode)>;

    static inline const QString kDeleteConfirmationText = QStringLiteral("DELETE MY ACCOUNT");

    // On the configured sign-in host and the system keyring.
    explicit AuthProvider(QObject *parent = nullptr);
    AuthProvider(std::unique_ptr<AuthRemoteDatasourceImpl> remoteDataSource,
        std::shared_ptr<AuthLocalDataSource> localDataSource, QObject *parent = nullptr);
    ~AuthProvider() override;

    // Collaborators; each defaults to the process's shared one.
    void setUrlOpener(UrlOpener opener) { m_urlOpener = std::move(opener); }
    void setConsentService(ConsentService *service) { m_consentService = service; }
    void setSignupCompletionStore(std::shared_ptr<SignupCompletionStore> store);
    void setStorage(StorageService *storage) { m_storage = storage; }
    void setClock(Clock *clock) { m_clock = clock; }
    void setRetiredUidSha256(QString digest) { m_retiredUidSha256 = std::move(digest); }
    // The build's digest of the uid older versions stored for every player.
    static QString buildRetiredUidSha256();
    // The platform's URL launcher (xdg-open, ShellExecute). On Linux none on
    // PATH, or a non-zero exit within kOpenerWait, answers false.
    static UrlOpener desktopUrlOpener();
    static constexpr std::chrono::milliseconds kOpenerWait { 3000 };

    AuthRemoteDatasourceImpl &remoteDataSource() const { return *m_remoteDataSource; }
    AuthLocalDataSource &localDataSource() const { return *m_localDataSource; }

    AuthState state() const { return m_state; }
    std::optional<QString> steamId() const { return m_steamId; }
    QString steamIdText() const { return m_steamId.value_or(QString()); }
    std::optional<QString> token() const { return m_token; }
    std::optional<QString> firebaseToken() const { return m_firebaseToken; }
    std::optional<QString> firebaseUid() const { return m_firebaseUid; }
    std::optional<QString> fallbackUid() const { return m_fallbackUid; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    bool isLoading() const { return m_isLoading; }
    std::optional<QString> pendingLoginState() const { return m_pendingLoginState; }
    std::optional<QString> manualLoginUrl() const { return m_manualLoginUrl; }
    QString manualLoginUrlText() const { return m_manualLoginUrl.value_or(QString()); }
    QString deleteConfirmationInput() const { return m_deleteConfirmationInput; }
    bool isDeletingAccount() const { return m_isDeletingAccount; }
    std::optional<QString> deleteAccountError() const { return m_deleteAccountError; }
    bool accountCreated() const { return m_accountCreated; }
    bool signupQuotaRefused() const { return m_signupQuotaRefused; }
    std::optional<QString> restoreStep() const { return m_restoreStep; }
    bool isReconsentRequired() const { return m_isReconsentRequired; }
    bool isSignedIn() const { return m_state == AuthState::authenticated; }
    // The browser did not open and the sign-in waits for the copied link; the
    // resume rule leaves such a sign-in pending.
    bool isAwaitingCopiedLink() const { return m_isLoading && m_manualLoginUrl.has_value(); }

    // A session set from outside the sign-in roads (views and tests that
    // need a signed-in state); notifies on a change.
    struct Session
    {
        AuthState state = AuthState::unauthenticated;
        std::optional<QString> steamId;
        std::optional<QString> token;
        bool accountCreated = false;
        bool isReconsentRequired = false;
    };
    void applySession(const Session &session);
    // The restore step a restore has reached (start-up tags its time-out report with it).
    void setRestoreStep(std::optional<QString> step) { m_restoreStep = std::move(step); }

    // Browser sign-in.
    QCoro::Task<> loginWithSteam();
    QCoro::Task<> handleAuthCallback(QUrl uri);
    void cancelSteamLogin(const QString &reason = {});
    void clearReconsentRequired();

    // Manual sign-in, restore, sign-out.
    QCoro::Task<> loginManually(QString token, QString steamId);
    QCoro::Task<> restoreManualSession();
    QCoro::Task<> logout();
    QCoro::Task<> resetStoredAuth();

    // Account deletion.
    bool isDeleteConfirmationValid() const { return m_deleteConfirmationInput == kDeleteConfirmationText; }
    bool canSubmitDeleteMyAccount() const { return isDeleteConfirmationValid() && !m_isDeletingAccount; }
    void updateDeleteConfirmationInput(const QString &text);
    void resetDeleteAccountFlow();
    QCoro::Task<bool> submitDeleteMyAccount();

    // The text of a quota refusal for a retry time (UTC), against `now`.
    static QString quotaRefusalMessage(const std::optional<QDateTime> &retryAt, const QDateTime &now);
    // The uid in the middle part of an account token; none when unreadable.
    static std::optional<QString> extractUidFromCustomToken(const QString &token);
    // 16 random bytes as base64url with padding (24 characters).
    static QString makeStateNonce();
    // "anon_" and 14 random letters and digits.
    static QString generateFallbackFirebaseUid();

Q_SIGNALS:
    void changed();

private:
    using SaveStep = std::function<QCoro::Task<>()>;

    SaveStep sessionSaver(QString apiKey, std::optional<QString> firebaseToken, QString steamId, QString savedLine);
    QCoro::Task<> saveSession(QString apiKey, std::optional<QString> firebaseToken, QString steamId, QString savedLine);
    QCoro::Task<bool> runSignupCheck(QString token, bool skipIfRegistered, quint64 generation, SaveStep save);
    QCoro::Task<> finishSignInBookkeeping(int status);
    QCoro::Task<> setAnalyticsUserProperties();
    QCoro::Task<> syncPosthogMapping();
    QString effectiveFirebaseUid();
    QCoro::Task<> syncSentryUserId();
    QCoro::Task<> setUidFromCustomToken(QString token);
    QCoro::Task<> retireBakedUidIfPresent();
    QCoro::Task<> migrateLegacyBoxCredentials();
    void failSignInWithoutSecureStorage();
    void forgetSignInSecrets();
    void forgetSession();
    bool isCurrent(quint64 generation) const { return generation == m_generation; }

    ConsentService &consentService() const;
    SignupCompletionStore &signupCompletionStore() const;
    StorageService &storage() const;
    Clock &clock() const;

    std::unique_ptr<AuthRemoteDatasourceImpl> m_remoteDataSource;
    std::shared_ptr<AuthLocalDataSource> m_localDataSource;
    UrlOpener m_urlOpener;
    ConsentService *m_consentService = nullptr;
    std::shared_ptr<SignupCompletionStore> m_signupCompletionStore;
    StorageService *m_storage = nullptr;
    Clock *m_clock = nullptr;
    QString m_retiredUidSha256;

    AuthState m_state = AuthState::unauthenticated;
    std::optional<QString> m_steamId;
    std::optional<QString> m_token;
    std::optional<QString> m_firebaseToken;
    std::optional<QString> m_firebaseUid;
    std::optional<QString> m_fallbackUid;
    std::optional<QString> m_errorMessage;
    bool m_isLoading = false;
    std::optional<QString> m_pendingLoginState;
    std::optional<QString> m_manualLoginUrl;
    QString m_deleteConfirmationInput;
    bool m_isDeletingAccount = false;
    std::optional<QString> m_deleteAccountError;
    bool m_accountCreated = false;
    bool m_signupQuotaRefused = false;
    std::optional<QString> m_restoreStep;
    bool m_isReconsentRequired = false;
    // Moves on at every sign-in, sign-out and reset; work that started under
    // an older value (a restore outliving its budget) leaves the state alone.
    quint64 m_generation = 0;
    bool m_restoreRunning = false;
};

} // namespace quorvalis
