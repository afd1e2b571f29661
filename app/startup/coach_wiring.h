#pragma once

// The coach's wiring: its supervisor (which starts nothing until sign-in
// asks), the webhook server it reports to, and the patch service that
// updates its bundle in place.

#include <QtGlobal>

#include <memory>
#include <optional>

namespace quorvalis {

class BootForensicsService;
class Clock;
class CoachFailureReporter;
class CoachPatchService;
class SentryService;
class GameMonitor;
class QuorvalisBackendService;
struct ProductionCoachSupervisor;
struct ProductionWebhooks;
struct StartupParts;

struct CoachWiring
{
    CoachWiring();
    CoachWiring(CoachWiring &&) noexcept;
    CoachWiring &operator=(CoachWiring &&) noexcept;
    ~CoachWiring();

    // None until the wiring ran.
    QuorvalisBackendService *backend() const;
    // The port the webhook server is bound to; none while it does not run.
    std::optional<quint16> webhookPort() const;

    std::unique_ptr<ProductionCoachSupervisor> supervisor;
    // Goes after the supervisor: its server reads it.
    std::unique_ptr<ProductionWebhooks> webhooks;
};

// The webhook server listens from here on, before any sign-in, so the coach
// (and a probe) always finds it on the same port.
CoachWiring wireCoach(const StartupParts &parts, GameMonitor &gameMonitor);

// The coach patch service with its readers of the supervisor; `backend` may
// be none, and the service then only reports.
CoachPatchService &wireCoachPatchService(const StartupParts &parts, QuorvalisBackendService *backend);

// What earlier coach runs left behind: an abnormal exit, the spool and the
// forensics, read on workers and reported; installed as the instance.
std::unique_ptr<CoachFailureReporter> startCoachFailureRelay(SentryService *sentry, Clock &clock);

// The system scan runs on a worker; forensics_done.json keeps it to one
// classification per boot of the machine. Installed as the instance.
std::unique_ptr<BootForensicsService> startBootForensics(SentryService *sentry, Clock &clock);

} // namespace quorvalis
