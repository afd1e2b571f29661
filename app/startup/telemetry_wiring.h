#pragma once

// The reporters' wiring: what the error-report client and analytics read
// of this process and its machine.

#include "core/services/telemetry/analytics_service.h"
#include "core/services/telemetry/sentry_service.h"

class QNetworkAccessManager;
class QQmlEngine;

namespace quorvalis {

class AnalyticsMachineFacts;
class AppErrorLog;
class Clock;
class KeyValueCache;
class TelemetryService;

// Reports queue in `offlineQueueDir` while they cannot be sent.
SentryService::Dependencies sentryDependencies(
    TelemetryService *telemetry, Clock &clock, QNetworkAccessManager *manager, const QString &offlineQueueDir);

AnalyticsService::Dependencies analyticsDependencies(TelemetryService &telemetry, KeyValueCache &store,
    AnalyticsMachineFacts &machine, Clock &clock, QNetworkAccessManager &manager);

// From here on nothing fails unseen: a dying process writes app_errors.log,
// and un-awaited work logs its failure; both report too once the
// error-report client runs. The view toolkit's errors are shown in the log,
// then kept in app_errors.log with an empty stack.
void installErrorHooks(QQmlEngine &engine, const AppErrorLog *errorLog, SentryService *sentry);

} // namespace quorvalis
