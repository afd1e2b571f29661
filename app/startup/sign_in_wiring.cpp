/*
 * Gives the sign-in and consent screens their way to storage, telemetry, the consent service and
 * the desktop, and handles two start-up jobs around links. The screens' collaborators are closures
 * over long-lived services, bundled into one object that is registered as the shared instance and
 * owned by the caller. A location to open waits for the sign-in signal if needed, and the link
 * scheme is registered on a worker thread whose result is logged back on the application's thread.
 */
#include "startup/sign_in_wiring.h"

#include "core/config/app_config.h"
#include "core/navigation/router.h"
#include "core/services/storage/storage_service.h"
#include "core/services/telemetry/telemetry_service.h"
#include "data/repositories/consent_service.h"
#include "native/link_scheme.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/sign_in_services.h"
#include "startup/startup_parts.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace quorvalis {

namespace {
Q_LOGGING_CATEGORY(lcStartup, "quorvalis.main")

QCoro::Task<> recordConsentRemotely(QString steamId, bool telemetry)
{
    // The returned text is dropped, so callers learn of completion or an exception. Both arguments
    // sit by value in this coroutine's frame and last across the wait.
    QCoro::Task<QString> record = ConsentService::instance().recordConsent(steamId, telemetry);
    co_await record;
}

} // namespace

std::unique_ptr<SignInServices> wireSignIn(const StartupParts &parts, AuthProvider &auth, Router &router,
    TelemetryService &telemetry, std::function<void(const QString &name)> logEvent)
{
    // The closures capture these two pointers rather than `parts`, a reference that may be gone
    // once this function returns. Storage and telemetry must outlive the returned object.
    StorageService *storage = &parts.storage;
    TelemetryService *consent = &telemetry;
    SignInServices::Collaborators s;
    s.auth = &auth;
    s.router = &router;
    s.isEulaAcceptedForSteamId
        = [storage](const QString &steamId) { return storage->isEulaAcceptedForSteamId(steamId); };
    s.isGsiConfigured = [storage] { return storage->isGsiConfigured(); };
    s.logEvent = std::move(logEvent);
    s.openExternal = [](const QUrl &address) { QDesktopServices::openUrl(address); };
    s.setClipboardText = [](const QString &text) {
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(text);
    };
    s.consentSnapshot = [](QString steamId) { return ConsentService::instance().getConsentSnapshot(steamId); };
    s.recordConsent = [](QString steamId, bool choice) { return recordConsentRemotely(steamId, choice); };
    s.storeTelemetryChoice = [storage](bool choice) { return storage->setTelemetrySelected(choice); };
    s.clearTelemetryChoice = [storage] { return storage->clearTelemetrySelected(); };
    s.setTelemetryEnabled = [consent](bool enabled) { consent->setEnabled(enabled); };
    s.acceptEula = [storage](QString steamId) { return storage->acceptEulaForSteamId(steamId); };
    s.termsOfUseUrl = QUrl(AppConfig::termsOfUseUrl());
    s.privacyPolicyUrl = QUrl(AppConfig::privacyPolicyUrl());
    s.steamJoinUrl = QUrl(AppConfig::steamJoinUrl());
    auto services = std::make_unique<SignInServices>(std::move(s));
    // The registration takes the raw address while the caller gets the ownership. Returning moves
    // the pointer, not the object, so the address stays right.
    SignInServices::setInstance(services.get());
    return services;
}

void openLocationWhenSignedIn(Router &router, AuthProvider *auth, const QString &location)
{
    Router *target = &router;
    // The zero timer waits for the event loop, so other listeners of the same signal finish first.
    // With the router as context, the call is dropped if the router is destroyed before it.
    const auto open
        = [target, location] { QTimer::singleShot(0, target, [target, location] { target->go(location); }); };
    if (!auth || auth->isSignedIn()) {
        open();
        return;
    }
    // The handle exists once connect() has returned, yet the slot needs it to disconnect itself,
    // hence the shared holder. Changes while signed out keep the connection; the first signed-in
    // one ends it, so a later sign-in does not navigate again.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(auth, &AuthProvider::changed, target, [auth, connection, open] {
        if (!auth->isSignedIn())
            return;
        QObject::disconnect(*connection);
        open();
    });
}

void registerLinkSchemeInBackground()
{
    const std::string executable = QCoreApplication::applicationFilePath().toStdString();
    // A link opened from the desktop starts a copy with the desktop's
    // environment: the entry carries the profile this copy runs with, so
    // that copy finds this one instead of starting on other data. Absolute,
    // since the desktop starts it in a folder of its own.
    native::LinkEnvironment profile;
    // An unset or empty variable is left out. With the working folder /srv/app, the value
    // ../qa/./data is stored as /srv/qa/data.
    for (const char *name : { "QUORVALIS_APP_SUPPORT_DIR", "QUORVALIS_ENV_FILE" }) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            profile.emplace_back(name, QDir::cleanPath(QFileInfo(value).absoluteFilePath()).toStdString());
    }
    auto registering = QtConcurrent::run(
        [executable, profile] { return native::registerLinkScheme(executable, std::string(), profile); });
    registering.then(QCoreApplication::instance(), [](const native::LinkSchemeResult &result) {
        if (result.ok)
            qCInfo(lcStartup).noquote() << "[main] quorvalis:// link scheme registered";
        else
            qCWarning(lcStartup).noquote()
                << "[main] quorvalis:// link scheme not registered: " + QString::fromStdString(result.error);
    });
}

} // namespace quorvalis
