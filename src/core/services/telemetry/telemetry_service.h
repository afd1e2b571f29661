#pragma once

// The one consent flag that decides whether the application reports
// anything about itself. Starts off; start-up reads the stored choice.

#include <QObject>
#include <qcorotask.h>

#include <functional>

namespace quorvalis {

class TelemetryService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool telemetryConsent READ telemetryConsent NOTIFY telemetryConsentChanged)

public:
    // Reads the stored choice ("telemetry_selected" of "eula_box"); may throw
    // when the store cannot be read.
    using ConsentReader = std::function<bool()>;

    explicit TelemetryService(ConsentReader reader = {}, QObject *parent = nullptr);

    static TelemetryService &instance();
    // The composition root installs the application's instance.
    static void setInstance(TelemetryService *service);

    bool telemetryConsent() const { return m_telemetryConsent; }
    bool initialized() const { return m_initialized; }

    // Once: takes the stored consent. A failing reader leaves consent off
    // and is rethrown for start-up to log.
    QCoro::Task<> initialize();
    // The player's choice, already stored by the caller; counts as
    // initialisation.
    void setEnabled(bool enabled);

Q_SIGNALS:
    void telemetryConsentChanged();

private:
    void setConsent(bool consent);

    ConsentReader m_reader;
    bool m_telemetryConsent = false;
    bool m_initialized = false;
};

} // namespace quorvalis
