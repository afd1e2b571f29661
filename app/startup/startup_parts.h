#pragma once

// What every capability's wiring may read. The start-up steps own each of
// these and make them before the root view, so they outlive every wiring.

#include <QString>

class QNetworkAccessManager;

namespace quorvalis {

class AnalyticsService;
class AppLifecycle;
class Clock;
class SentryService;
class StorageService;

struct StartupParts
{
    StorageService &storage;
    Clock &clock;
    AppLifecycle &lifecycle;
    QNetworkAccessManager &network;
    // Reporters: none while their own start-up step has not run.
    SentryService *sentry = nullptr;
    AnalyticsService *analytics = nullptr;
};

// The version, "+" and the build number, as reports, manifests and the
// window title carry it.
QString appVersionWithBuild();

} // namespace quorvalis
