#pragma once

// The state behind one sign-in screen (browser or manual): what the view
// shows of the auth provider, the actions of its buttons, the manual form's
// checks and submission, the link-copied flag, the error toasts, and the
// navigation that follows a finished sign-in. One per screen; it ends with
// the screen, so nothing it queued runs for a screen that is gone.

#include "presentation/providers/sign_in_rules.h"

#include <QObject>
#include <QPointer>

namespace quorvalis {

class AuthProvider;
class SignInServices;

class SignInFlow : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool authenticating READ authenticating NOTIFY changed)
    Q_PROPERTY(bool authenticated READ authenticated NOTIFY changed)
    Q_PROPERTY(bool restricted READ restricted NOTIFY changed)
    Q_PROPERTY(bool inError READ inError NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool hasLink READ hasLink NOTIFY changed)
    Q_PROPERTY(bool linkCopied READ linkCopied NOTIFY changed)
    Q_PROPERTY(bool waiting READ waiting NOTIFY changed)

public:
    // On the installed services (the view's constructor).
    explicit SignInFlow(QObject *parent = nullptr);
    explicit SignInFlow(SignInServices *services, QObject *parent = nullptr);
    ~SignInFlow() override;

    bool authenticating() const;
    bool authenticated() const;
    bool restricted() const;
    bool inError() const;
    QString errorText() const;
    // The provider kept the sign-in link because the browser did not open.
    bool hasLink() const;
    bool linkCopied() const { return m_linkCopied; }
    // The manual screen's loading view: the sign-up check runs, or a browser
    // sign-in still waits for its callback.
    bool waiting() const;

    Q_INVOKABLE void signInWithSteam();
    Q_INVOKABLE void cancelSignIn();
    Q_INVOKABLE void copyLink();
    Q_INVOKABLE void openManualAuth();
    Q_INVOKABLE void openLogin();
    Q_INVOKABLE void createSteamAccount();
    Q_INVOKABLE void backToSignIn();
    Q_INVOKABLE QString steamIdError(const QString &typed) const { return signin::steamIdError(typed); }
    Q_INVOKABLE QString apiTokenError(const QString &typed) const { return signin::apiTokenError(typed); }
    // Submits the form when both fields pass; false (and nothing sent) otherwise.
    Q_INVOKABLE bool submitManual(const QString &steamId, const QString &token);

Q_SIGNALS:
    void changed();
    // After the frame: the manual screen shows this text as its toast.
    void toastRequested(const QString &text);

private:
    void onAuthChanged();
    void navigateAfterSignIn();

    QPointer<SignInServices> m_services;
    QPointer<AuthProvider> m_auth;
    signin::ToastGate m_toasts;
    bool m_linkCopied = false;
    bool m_navigationQueued = false;
};

} // namespace quorvalis
