#pragma once

// Everything the start-up sequence calls outside itself, one operation per
// step. The production set talks to the real services; tests hand in a
// recording set that can fail or hang any step.

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <qcorotask.h>

#include <functional>
#include <optional>

namespace quorvalis {

class AuthProvider;
class KeyValueBox;
class RestartLoopGuard;

using Initialisation = std::function<QCoro::Task<>()>;

struct GroupedInitialisation
{
    QString name;
    Initialisation run;
};

class StartupSteps
{
public:
    virtual ~StartupSteps() = default;

    virtual void mark(const QString &name) = 0;
    virtual void initClientIdentity() = 0;
    virtual QCoro::Task<> unregisterAllHotkeys() = 0;
    virtual void installErrorHooks() = 0;
    virtual void limitImageCache(qint64 bytes, int images) = 0;
    virtual QCoro::Task<> loadEnvironmentFile() = 0;
    virtual QCoro::Task<> loadTourCopy() = 0;
    virtual QCoro::Task<QString> applicationSupportFolder() = 0;
    // Throws StorageLockException (core/services/storage) when another copy
    // holds the lock.
    virtual QCoro::Task<> openStorage() = 0;
    virtual void runStorageLockedApp(const QString &lockFileName) = 0;
    virtual QCoro::Task<> initTelemetry() = 0;
    virtual QString releaseName() = 0;
    virtual QCoro::Task<> initErrorReporting(QString release) = 0;
    virtual void startCoachFailureRelay() = 0;
    virtual void startBootForensics() = 0;
    virtual RestartLoopGuard &restartLoopGuard() = 0;
    virtual KeyValueBox *updateGuardBox() = 0;
    virtual void wireCoachUpdaterHooks() = 0;
    virtual QList<GroupedInitialisation> groupedInitialisations() = 0;
    virtual void afterServicesReady() = 0;
    virtual QCoro::Task<> initAnalytics() = 0;
    virtual AuthProvider &buildAuthProvider() = 0;
    // The provider's restoreManualSession.
    virtual QCoro::Task<> restoreManualSession(AuthProvider &auth) = 0;
    virtual void installDeepLinkHandler(std::function<QCoro::Task<>(QString method, QVariant argument)> handler) = 0;
    virtual void setUpUiScale() = 0;
    virtual QCoro::Task<> setUpWindow() = 0;
    virtual QCoro::Task<> applyWindowBorder() = 0;
    // {"patch_number": ..., "track": ...} of the code-push updater.
    virtual QCoro::Task<QVariantMap> readPatchMetadata() = 0;
    // Sets the tags on every later report; false when error reporting does
    // not run, so no report would carry them.
    virtual QCoro::Task<bool> setErrorReportTags(QVariantMap tags) = 0;
    virtual void listenToUpdateStateReady(std::function<void()> onReady) = 0;
    virtual void runRoot() = 0;
    // No root ran: a failure without a guard of its own ended start-up.
    virtual void runStartupErrorRoot(const QString &error, const QString &errorLogPath) = 0;

    // Error reporting (a no-op until error reporting is up).
    virtual void reportException(const QString &error, const QString &stackTrace, QVariantMap tags) = 0;
    virtual void reportWarning(const QString &message, QVariantMap tags) = 0;
};

} // namespace quorvalis
