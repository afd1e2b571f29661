/*
 * Drives the consent screen from its start to the step that leaves it. The start either looks up
 * an existing consent or, in re-consent mode, shows the form at once; Continue sends the ticked
 * form through the submission. Both coroutines copy the collaborators and the Steam id before
 * their first wait and hold a guarded pointer to the flow, so their storage steps can finish after
 * the screen has closed, while view state and navigation are touched only if the flow still
 * exists.
 */
#include "presentation/providers/sign_in_consent_flow.h"

#include "core/errors/exception_text.h"
#include "core/navigation/router.h"
#include "core/utils/detached_task.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/sign_in_services.h"

#include <QLoggingCategory>

// Awaited tasks are held in locals first: GCC 12 mishandles class
// temporaries inside a co_await expression.

namespace quorvalis {

namespace {
Q_LOGGING_CATEGORY(lcEula, "quorvalis.eula")

const QString kGsiSetup = QStringLiteral("/gsi-setup");
} // namespace

ConsentFlow::ConsentFlow(QObject *parent) : ConsentFlow(SignInServices::instance(), parent)
{ }

// The argument is read only when the agreement route is current, so a value of the same name on
// another route has no effect. A missing argument converts to false.
ConsentFlow::ConsentFlow(SignInServices *services, QObject *parent) : QObject(parent), m_services(services)
{
    // The route's extra data: {"isReconsent": true} asks for re-consent.
    if (Router *router = services ? services->c().router : nullptr;
        router && router->pattern() == QLatin1String("/end-user-license-agreement"))
        m_isReconsent = router->arguments().value(QStringLiteral("isReconsent")).toBool();
}

ConsentFlow::~ConsentFlow() = default;

void ConsentFlow::setIsReconsent(bool value)
{
    if (m_isReconsent == value)
        return;
    m_isReconsent = value;
    Q_EMIT changed();
}

bool ConsentFlow::reconsentMode() const
{
    return m_isReconsent || (m_services && m_services->auth() && m_services->auth()->isReconsentRequired());
}

void ConsentFlow::setTick(bool &tick, bool value)
{
    if (tick == value)
        return;
    tick = value;
    Q_EMIT changed();
}

QString ConsentFlow::steamId() const
{
    return m_services && m_services->auth() ? m_services->auth()->steamIdText() : QString();
}

// Works once per flow. With no services it returns before marking itself started, so the flow
// stays in its initial checking state.
void ConsentFlow::start()
{
    if (m_started || !m_services)
        return;
    m_started = true;
    if (!reconsentMode()) {
        runDetached(checkExistingConsent(), QStringLiteral("existing consent lookup"));
        return;
    }
    // Checking is true from construction, so the form appears only once this is cleared: here, or
    // after a lookup that found no consent.
    m_checking = false;
    Q_EMIT changed();
}

QCoro::Task<> ConsentFlow::checkExistingConsent()
{
    QPointer<ConsentFlow> self(this);
    // The services outlive every screen; the flow may not.
    const SignInServices::Collaborators c = m_services->c();
    // Read before the first wait, because steamId() needs this object and the flow may be gone
    // when the lookup returns.
    const QString id = steamId();
    QCoro::Task<ConsentSnapshot> lookup = c.consentSnapshot(id);
    const ConsentSnapshot snapshot = co_await lookup;
    if (!self)
        co_return;
    // Every outcome other than a found consent ends here, a failed lookup included: the player
    // gets the form and nothing is stored.
    if (snapshot.lookup != ConsentLookup::hasConsent) {
        m_checking = false;
        Q_EMIT changed();
        co_return;
    }
    // A consent without a telemetry answer is not the same as a refusal: the stored choice is
    // removed instead of being saved as false, and telemetry is switched off for now.
    if (!snapshot.telemetryConsent) {
        QCoro::Task<> clear = c.clearTelemetryChoice();
        co_await clear;
        c.setTelemetryEnabled(false);
    } else {
        QCoro::Task<> store = c.storeTelemetryChoice(*snapshot.telemetryConsent);
        co_await store;
        c.setTelemetryEnabled(*snapshot.telemetryConsent);
    }
    // Acceptance is stored last, so an exception while the telemetry choice is being saved leaves
    // the agreement unaccepted locally.
    QCoro::Task<> accept = c.acceptEula(id);
    co_await accept;
    if (self && c.router)
        c.router->go(kGsiSetup);
}

void ConsentFlow::continueClicked()
{
    // Needs the terms and privacy ticks; the telemetry tick is optional. Setting the saving flag
    // before the submission starts makes canContinue() false, so a second click cannot send a
    // second record.
    if (!canContinue() || !m_services)
        return;
    m_saving = true;
    m_recordFailed = false;
    Q_EMIT changed();
    runDetached(submit(), QStringLiteral("consent record"));
}

QCoro::Task<> ConsentFlow::submit()
{
    QPointer<ConsentFlow> self(this);
    const SignInServices::Collaborators c = m_services->c();
    const QString id = steamId();
    // Copied so that the server, the local store and the telemetry switch get the same answer even
    // if the tick changes while the record is being sent.
    const bool telemetry = m_telemetry;
    try {
        // A raised error skips every step below it. If the server refuses the record, no telemetry
        // choice and no acceptance are stored, the re-consent request stays, and the form returns
        // with its ticks intact and the failure flag set.
        QCoro::Task<> record = c.recordConsent(id, telemetry);
        co_await record;
        QCoro::Task<> store = c.storeTelemetryChoice(telemetry);
        co_await store;
        c.setTelemetryEnabled(telemetry);
        QCoro::Task<> accept = c.acceptEula(id);
        co_await accept;
        if (c.auth)
            c.auth->clearReconsentRequired();
    } catch (...) {
        qCWarning(lcEula).noquote() << QStringLiteral("[EULA] Failed to record consent: ")
                + exceptionText(std::current_exception());
        qCWarning(lcEula).noquote() << QStringLiteral("[EULA] Stack trace: <unavailable>");
        if (self) {
            self->m_saving = false;
            self->m_recordFailed = true;
            Q_EMIT self->changed();
        }
        co_return;
    }
    // Saving stays set: the screen is left.
    if (self && c.router)
        c.router->go(kGsiSetup);
}

void ConsentFlow::openTermsOfUse()
{
    // Does nothing when no opener is set or the address is invalid, as a default-constructed QUrl
    // is.
    if (m_services && m_services->c().openExternal && m_services->c().termsOfUseUrl.isValid())
        m_services->c().openExternal(m_services->c().termsOfUseUrl);
}

void ConsentFlow::openPrivacyPolicy()
{
    if (m_services && m_services->c().openExternal && m_services->c().privacyPolicyUrl.isValid())
        m_services->c().openExternal(m_services->c().privacyPolicyUrl);
}

} // namespace quorvalis
