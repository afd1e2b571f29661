/*
 * Turns the auth provider's state into what a sign-in screen shows, and its button presses into
 * provider calls or route changes. Each provider notification passes through one handler, which
 * feeds the toast gate, queues the navigation once per sign-in and then tells the view to read its
 * properties again. Toasts and navigation are queued with zero timers bound to the flow, so they
 * run after the current notification has unwound and are dropped if the flow is destroyed first.
 */
#include "presentation/providers/sign_in_flow.h"

#include "core/navigation/router.h"
#include "core/utils/detached_task.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/sign_in_services.h"

#include <QTimer>

namespace quorvalis {

using State = AuthProvider::AuthState;

SignInFlow::SignInFlow(QObject *parent) : SignInFlow(SignInServices::instance(), parent)
{ }

SignInFlow::SignInFlow(SignInServices *services, QObject *parent)
    : QObject(parent), m_services(services), m_auth(services ? services->auth() : nullptr)
{
    // Without a provider nothing is connected: the state getters return false and the actions that
    // need the provider do nothing.
    if (!m_auth)
        return;
    // The gate is primed before the connection is made, so the first notification does not toast
    // an error that was on show when the screen opened.
    m_toasts.opened(inError(), m_auth->errorMessage());
    connect(m_auth, &AuthProvider::changed, this, &SignInFlow::onAuthChanged);
    // A provider that is signed in already may send no further notification, so the navigation is
    // queued here. The flag keeps onAuthChanged() from queuing it a second time.
    if (authenticated()) {
        m_navigationQueued = true;
        QTimer::singleShot(0, this, &SignInFlow::navigateAfterSignIn);
    }
}

SignInFlow::~SignInFlow() = default;

bool SignInFlow::authenticating() const
{
    return m_auth && m_auth->state() == State::authenticating;
}

bool SignInFlow::authenticated() const
{
    return m_auth && m_auth->state() == State::authenticated;
}

bool SignInFlow::restricted() const
{
    return m_auth && m_auth->state() == State::restricted;
}

bool SignInFlow::inError() const
{
    return m_auth && m_auth->state() == State::error;
}

QString SignInFlow::errorText() const
{
    return inError() ? signin::errorText(m_auth->errorMessage()) : QString();
}

bool SignInFlow::hasLink() const
{
    return m_auth && m_auth->manualLoginUrl().has_value();
}

// Loading alone does not count: without a pending login state it is some other work of the
// provider, and the manual form stays visible.
bool SignInFlow::waiting() const
{
    return m_auth
        && (m_auth->state() == State::checkingEligibility
            || (m_auth->isLoading() && m_auth->pendingLoginState().has_value()));
}

void SignInFlow::onAuthChanged()
{
    // The gate is asked on every notification, not just on errors, because the calls outside the
    // error state are what make it forget the last text.
    if (const std::optional<QString> toast = m_toasts.next(inError(), m_auth->errorMessage())) {
        const QString text = *toast;
        QTimer::singleShot(0, this, [this, text] { Q_EMIT toastRequested(text); });
    }
    // Leaving the authenticated state re-arms the navigation. Two authenticated notifications in a
    // row navigate once; authenticated, error, authenticated navigates twice.
    if (!authenticated())
        m_navigationQueued = false;
    else if (!m_navigationQueued) {
        m_navigationQueued = true;
        QTimer::singleShot(0, this, &SignInFlow::navigateAfterSignIn);
    }
    Q_EMIT changed();
}

void SignInFlow::navigateAfterSignIn()
{
    // The state is tested again because it may have changed between the queuing and this call.
    if (!m_services || !authenticated() || !m_services->c().router)
        return;
    const SignInServices::Collaborators &c = m_services->c();
    const QString steamId = m_auth->steamIdText();
    // An unset reader counts as "not done", which sends the player to the consent or set-up screen
    // instead of past it.
    const bool consent = c.isEulaAcceptedForSteamId && c.isEulaAcceptedForSteamId(steamId);
    const bool gsi = c.isGsiConfigured && c.isGsiConfigured();
    c.router->go(signin::afterSignInRoute(consent, gsi));
}

void SignInFlow::signInWithSteam()
{
    // A click during a running sign-in is dropped before the analytics event, so the event counts
    // only attempts that reach the provider.
    if (!m_auth || authenticating())
        return;
    if (m_services->c().logEvent)
        m_services->c().logEvent(QStringLiteral("b_signin"));
    runDetached(m_auth->loginWithSteam(), QStringLiteral("Steam sign-in"));
}

void SignInFlow::cancelSignIn()
{
    if (m_auth)
        m_auth->cancelSteamLogin(signin::kCancelReason);
}

void SignInFlow::copyLink()
{
    if (!m_auth || !m_auth->manualLoginUrl())
        return;
    if (m_services->c().setClipboardText)
        m_services->c().setClipboardText(*m_auth->manualLoginUrl());
    // The clipboard is written on every click, but the view is notified only for the first, since
    // the flag never goes back to false.
    if (!m_linkCopied) {
        m_linkCopied = true;
        Q_EMIT changed();
    }
}

void SignInFlow::openManualAuth()
{
    if (!m_auth)
        return;
    // The waiting browser sign-in is ended first, so that it is not left pending behind the manual
    // screen.
    m_auth->cancelSteamLogin(signin::kCancelReason);
    if (m_services && m_services->c().router)
        m_services->c().router->go(QStringLiteral("/manual-auth"));
}

void SignInFlow::openLogin()
{
    if (m_services && m_services->c().router)
        m_services->c().router->go(QStringLiteral("/login"));
}

void SignInFlow::createSteamAccount()
{
    if (m_services && m_services->c().openExternal && m_services->c().steamJoinUrl.isValid())
        m_services->c().openExternal(m_services->c().steamJoinUrl);
}

void SignInFlow::backToSignIn()
{
    if (m_auth)
        runDetached(m_auth->resetStoredAuth(), QStringLiteral("stored sign-in reset"));
}

// True means that the form was sent, not that the sign-in succeeded; the outcome arrives through
// the provider's notifications.
bool SignInFlow::submitManual(const QString &steamId, const QString &token)
{
    if (!m_auth || !signin::steamIdError(steamId).isEmpty() || !signin::apiTokenError(token).isEmpty())
        return false;
    runDetached(m_auth->loginManually(token.trimmed(), steamId.trimmed()), QStringLiteral("manual sign-in"));
    return true;
}

} // namespace quorvalis
