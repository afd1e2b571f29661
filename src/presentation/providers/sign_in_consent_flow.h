#pragma once

// The consent screen's state: the existing-consent lookup that lets a player
// with a record on the server pass through, the three ticks, and Continue,
// which records the consent remotely before it stores anything locally. One
// per screen; work that finishes after the screen closed leaves the view
// alone.

#include <QObject>
#include <QPointer>
#include <qcorotask.h>

namespace quorvalis {

class SignInServices;

class ConsentFlow : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isReconsent READ isReconsent WRITE setIsReconsent NOTIFY changed)
    Q_PROPERTY(bool reconsentMode READ reconsentMode NOTIFY changed)
    Q_PROPERTY(bool checking READ checking NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool recordFailed READ recordFailed NOTIFY changed)
    Q_PROPERTY(bool termsTicked READ termsTicked WRITE setTermsTicked NOTIFY changed)
    Q_PROPERTY(bool privacyTicked READ privacyTicked WRITE setPrivacyTicked NOTIFY changed)
    Q_PROPERTY(bool telemetryTicked READ telemetryTicked WRITE setTelemetryTicked NOTIFY changed)
    Q_PROPERTY(bool canContinue READ canContinue NOTIFY changed)

public:
    explicit ConsentFlow(QObject *parent = nullptr);
    // Starts in re-consent mode when the current route asks for it.
    explicit ConsentFlow(SignInServices *services, QObject *parent = nullptr);
    ~ConsentFlow() override;

    bool isReconsent() const { return m_isReconsent; }
    void setIsReconsent(bool value);
    // The provider asks for re-consent, or the route said so.
    bool reconsentMode() const;
    bool checking() const { return m_checking; }
    bool saving() const { return m_saving; }
    bool recordFailed() const { return m_recordFailed; }
    bool termsTicked() const { return m_terms; }
    bool privacyTicked() const { return m_privacy; }
    bool telemetryTicked() const { return m_telemetry; }
    void setTermsTicked(bool value) { setTick(m_terms, value); }
    void setPrivacyTicked(bool value) { setTick(m_privacy, value); }
    void setTelemetryTicked(bool value) { setTick(m_telemetry, value); }
    bool canContinue() const { return m_terms && m_privacy && !m_saving; }

    // After the first frame: the lookup, or straight to the form in
    // re-consent mode.
    Q_INVOKABLE void start();
    Q_INVOKABLE void continueClicked();
    Q_INVOKABLE void openTermsOfUse();
    Q_INVOKABLE void openPrivacyPolicy();

    // The awaitable forms of the two steps.
    QCoro::Task<> checkExistingConsent();
    QCoro::Task<> submit();

Q_SIGNALS:
    void changed();

private:
    void setTick(bool &tick, bool value);
    QString steamId() const;

    QPointer<SignInServices> m_services;
    bool m_isReconsent = false;
    bool m_started = false;
    bool m_checking = true;
    bool m_saving = false;
    bool m_recordFailed = false;
    bool m_terms = false;
    bool m_privacy = false;
    bool m_telemetry = false;
};

} // namespace quorvalis
