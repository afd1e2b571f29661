/*
 * Builds error, warning and performance reports and hands them to the client, adding product
 * context on the way out. A report method makes an event and a scope callback; `send` passes both
 * to the client, which runs the scope and then calls back into `enrichEvent` through the
 * before-send hook. Scope tags are copied when a report is sent, while custom keys and user ids
 * are read when the hook runs. `initializeClient` has to run first, because reports made without a
 * client are dropped silently. Consent is asked live at several points, the last of them in the
 * hook.
 */
#include "core/services/telemetry/sentry_service.h"

#include "core/services/telemetry/app_version.h"
#include "core/services/telemetry/report_time.h"
#include "native/platform.h"

#include <chrono>

namespace quorvalis {

Q_LOGGING_CATEGORY(lcSentry, "quorvalis.sentry")

namespace {

// Not owned. Whoever installs a service keeps it alive, and the destructor clears this pointer.
SentryService *g_instance = nullptr;

Json withoutSteamIds(const QVariantMap &map)
{
    Json out = Json::object();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (!SentryService::isSteamIdKey(it.key()))
            out[it.key().toStdString()] = variantToJson(it.value());
    }
    return out;
}

// A tag that already exists is overwritten, so the last caller to set a key wins. `send` relies on
// this.
void setTags(SentryEvent &event, const QMap<QString, QString> &tags)
{
    for (auto it = tags.constBegin(); it != tags.constEnd(); ++it) {
        if (!SentryService::isSteamIdKey(it.key()))
            event.tags[it.key().toStdString()] = it.value().toStdString();
    }
}

} // namespace

// Converts recursively, so nested maps and lists keep their structure. An invalid or null-typed
// variant becomes JSON null.
Json variantToJson(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return nullptr;
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return value.toLongLong();
    // Unsigned values have their own branch because the signed one would turn 18446744073709551615
    // into -1.
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toULongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QVariantMap: {
        Json out = Json::object();
        const QVariantMap map = value.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            out[it.key().toStdString()] = variantToJson(it.value());
        return out;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        Json out = Json::array();
        for (const QVariant &item : value.toList())
            out.push_back(variantToJson(item));
        return out;
    }
    // Other types, such as dates or URLs, go out as their text. A type that Qt cannot convert to a
    // string becomes an empty string.
    default:
        return value.toString().toStdString();
    }
}

SentryService::SentryService(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
    // The clock is dereferenced later without a test, so the caller must supply one. The assertion
    // checks this in debug builds only.
    Q_ASSERT(m_deps.clock);
}

SentryService::~SentryService()
{
    // The comparison matters when a newer service has been installed meanwhile: destroying the
    // older one must not unhook it.
    if (g_instance == this)
        g_instance = nullptr;
}

// Without an installed service this creates a static fallback on first use and installs it. The
// fallback has no client until `initializeClient` is called on it, so until then its reports go
// nowhere. After `setInstance(nullptr)` the next call returns to the same fallback.
SentryService &SentryService::instance()
{
    if (!g_instance) {
        static SentryService fallback(Dependencies { &TelemetryService::instance() });
        g_instance = &fallback;
    }
    return *g_instance;
}

void SentryService::setInstance(SentryService *service)
{
    g_instance = service;
}

// Asks the telemetry service every time instead of caching, so a withdrawal takes effect at the
// next check. No telemetry service counts as no consent.
bool SentryService::consent() const
{
    return m_deps.telemetry && m_deps.telemetry->telemetryConsent();
}

// Matches the whole key without regard to case: "SteamID" and "Steam_Id" match, "steam_id_64" does
// not.
bool SentryService::isSteamIdKey(const QString &key)
{
    const QString lower = key.toLower();
    return lower == u"steam_id" || lower == u"steamid";
}

// Fills the platform and version once and keeps them. `productContext` is const and only reads
// these values, so this has to run before it. A package lookup that throws or gives nothing is
// remembered as "unknown" and not tried again.
void SentryService::fillIns()
{
    if (!m_platform) {
        const std::string_view name = native::platformName();
        m_platform = QString::fromLatin1(name.data(), qsizetype(name.size()));
    }
    if (!m_appVersion) {
        std::optional<PackageInfo> info;
        try {
            if (m_deps.packageInfo)
                info = m_deps.packageInfo();
        } catch (...) { }
        m_appVersion = info ? formatAppVersion(info->version, info->buildNumber) : QStringLiteral("unknown");
    }
}

// Creates the client, replacing an earlier one together with the breadcrumbs it held. Without
// consent the DSN is left empty, which disables that client for good; consent given later needs
// another call of this method to start reporting.
QCoro::Task<> SentryService::initializeClient(const QString &dsn, std::optional<QString> release)
{
    const bool consentAtStart = consent();
    SentryClientOptions options;
    options.dsn = consentAtStart ? dsn : QString();
    if (release) {
        options.release = *release;
    } else {
        std::optional<PackageInfo> info;
        try {
            if (m_deps.packageInfo)
                info = m_deps.packageInfo();
        } catch (...) { }
        // Without package information the release stays empty; no placeholder version is made up.
        if (info)
            options.release = kReleasePrefix + u'@' + formatAppVersion(info->version, info->buildNumber);
    }
    if (consentAtStart) {
        // Capturing `this` is sound because the service owns the client, so the hooks do not
        // outlive it.
        options.beforeSend = [this](SentryEvent event) { return enrichEvent(std::move(event)); };
        options.beforeSendTransaction = [this](SentryEvent event) { return enrichTransaction(std::move(event)); };
        options.tracesSampleRate = 0.25;
        options.profilesSampleRate = 0.1;
    } else {
        // These hooks return nothing, so the client has no event to send even if one is captured.
        options.beforeSend = [](SentryEvent) -> QCoro::Task<std::optional<SentryEvent>> { co_return std::nullopt; };
        options.beforeSendTransaction = options.beforeSend;
    }
    options.offlineQueueDir = m_deps.offlineQueueDir;
    // Asked live, unlike `consentAtStart`: consent withdrawn during the session also stops writing
    // to the offline queue.
    options.mayPersist = [this] { return consent(); };
    m_client = std::make_unique<SentryClient>(std::move(options), *m_deps.clock, m_deps.manager);
    // Delivers what earlier runs left behind, including events stored by
    // `recordFatalForNextStart`.
    if (m_client->isEnabled())
        co_await m_client->flushQueue();
}

// An existing key keeps its position and gets the new value, so the list holds each key once.
// Steam id keys are ignored.
void SentryService::setCustomKey(const QString &key, const QVariant &value)
{
    if (isSteamIdKey(key))
        return;
    for (auto &entry : m_customKeys) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    m_customKeys.append({ key, value });
}

QCoro::Task<> SentryService::send(SentryEvent event, std::function<void(SentryEvent &)> scope)
// Callers name their scope lambda first: GCC 12 destroys a lambda temporary
// of a co_await expression twice when the await suspends.
{
    if (!m_client)
        co_return;
    // Copied because the capture may suspend; tags changed meanwhile do not affect this report.
    const QMap<QString, QString> scopeTags = m_scopeTags;
    const std::function<void(SentryEvent &)> withScopeTags = [scopeTags, scope](SentryEvent &e) {
        // Scope tags go in before the report's own scope, so the report wins a clash: with a scope
        // tag mode=a and a report tag mode=b, the event carries mode=b.
        setTags(e, scopeTags);
        if (scope)
            scope(e);
    };
    QCoro::Task<QString> capture = m_client->capture(std::move(event), withScopeTags);
    co_await capture;
}

// False means the tag was not kept, so a caller that sets tags before reporting has started must
// set them again.
bool SentryService::setScopeTag(const QString &key, const QString &value)
{
    if (!isReporting() || isSteamIdKey(key))
        return false;
    m_scopeTags.insert(key, value);
    return true;
}

// Consent is not tested here; the before-send hook drops the event without it. Nothing is caught
// either, so an exception reaches whoever awaits the task.
QCoro::Task<> SentryService::captureException(QString error, QString stackTrace, QMap<QString, QString> tags)
{
    fillIns();
    SentryEvent event;
    event.exception = SentryException { QStringLiteral("Error"), error, stackTrace };
    const std::function<void(SentryEvent &)> scope = [tags](SentryEvent &e) {
        e.level = SentryLevel::error;
        setTags(e, tags);
    };
    co_await send(std::move(event), scope);
}

QCoro::Task<> SentryService::captureWarningWithContext(
    QString message, QMap<QString, QString> tags, QString contextName, Json context)
{
    const std::function<void(SentryEvent &)> scope = [tags, contextName, context](SentryEvent &e) {
        setTags(e, tags);
        e.contexts[contextName.toStdString()] = context;
    };
    QCoro::Task<> capture = captureMessage(message, SentryLevel::warning, scope);
    co_await capture;
}

// Failures end in a debug log line, so a report that cannot be made does not disturb the code that
// asked for it. `scope` is called without a test and must not be empty.
QCoro::Task<> SentryService::captureMessage(
    QString message, SentryLevel level, std::function<void(SentryEvent &)> scope)
{
    if (!consent())
        co_return;
    try {
        fillIns();
        SentryEvent event;
        event.message = message;
        const std::function<void(SentryEvent &)> leveled = [level, scope](SentryEvent &e) {
            // Set before the scope runs, so a scope may still replace the level.
            e.level = level;
            scope(e);
        };
        co_await send(std::move(event), leveled);
    } catch (...) {
        qCDebug(lcSentry).noquote()
            << QStringLiteral("[Sentry] handled %1 could not be captured").arg(sentryLevelName(level));
    }
}

// Runs without suspending, because a dying process may never resume a coroutine. It bypasses
// `send` and the client's hook, and so applies the scope tags and calls `enrichNow` itself.
bool SentryService::recordFatalForNextStart(const QString &error, const QString &stackTrace)
{
    if (!consent() || !isReporting())
        return false;
    try {
        fillIns();
        SentryEvent event;
        event.exception = SentryException { QStringLiteral("Error"), error, stackTrace };
        setTags(event, m_scopeTags);
        // Not final: `enrichNow` runs afterwards and lowers the level to warning when, for
        // example, the error text contains "Failed assertion:".
        event.level = SentryLevel::fatal;
        std::optional<SentryEvent> enriched = enrichNow(std::move(event));
        return enriched && m_client->storeForNextStart(std::move(*enriched));
    } catch (...) {
        return false;
    }
}

// The parameters are references, so they are copied into the event and the lambda before the first
// await. Keep that order, since a detached caller's strings may be gone once the task resumes.
QCoro::Task<> SentryService::recordError(const QString &error, const QString &stackTrace, const QString &reason)
{
    if (!consent())
        co_return;
    fillIns();
    SentryEvent event;
    event.exception = SentryException { QStringLiteral("Error"), error, stackTrace };
    const std::function<void(SentryEvent &)> scope = [reason](SentryEvent &e) {
        e.level = SentryLevel::error;
        // The reason shares its context name with the product context. `enrichNow` merges the two
        // instead of dropping this one.
        if (!reason.isEmpty())
            e.contexts["quorvalis"] = Json { { "reason", reason.toStdString() } };
    };
    co_await send(std::move(event), scope);
}

// Not a coroutine itself: the arguments are copied into the by-value parameters of
// `captureHandledMessage` during the call, so the caller's objects need not live until the task
// ends.
QCoro::Task<> SentryService::captureHandledWarning(const QString &message,
    const std::optional<QStringList> &fingerprint, const QMap<QString, QString> &tags, const QVariantMap &extras)
{
    return captureHandledMessage(message, SentryLevel::warning, fingerprint, tags, extras);
}

QCoro::Task<> SentryService::captureHandledMessage(QString message, SentryLevel level,
    std::optional<QStringList> fingerprint, QMap<QString, QString> tags, QVariantMap extras)
{
    const std::function<void(SentryEvent &)> scope = [level, fingerprint, tags, extras](SentryEvent &e) {
        if (fingerprint)
            e.fingerprint = *fingerprint;
        setTags(e, tags);
        // The context name follows the level, for example "handled_warning". The extras pass
        // through the Steam id filter first.
        if (!extras.isEmpty())
            e.contexts[(QStringLiteral("handled_") + sentryLevelName(level)).toStdString()] = withoutSteamIds(extras);
    };
    QCoro::Task<> capture = captureMessage(message, level, scope);
    co_await capture;
}

// Sends nothing by itself: the crumb waits in the client and travels with a later event. Its time
// comes from the injected clock, in UTC.
void SentryService::breadcrumb(
    const QString &message, const QString &category, const QMap<QString, QString> &data, SentryLevel level)
{
    if (!consent() || !m_client)
        return;
    SentryBreadcrumb crumb;
    crumb.message = message;
    crumb.category = category;
    for (auto it = data.constBegin(); it != data.constEnd(); ++it) {
        if (!isSteamIdKey(it.key()))
            crumb.data[it.key().toStdString()] = it.value().toStdString();
    }
    crumb.level = level;
    crumb.timestamp = m_deps.clock->now().toUTC();
    m_client->addBreadcrumb(std::move(crumb));
}

// Leaves category and level unset, so `SentryEvent::toJson` omits both for this crumb.
void SentryService::log(const QString &message)
{
    if (!consent() || !m_client)
        return;
    SentryBreadcrumb crumb;
    crumb.message = message;
    m_client->addBreadcrumb(std::move(crumb));
}

QCoro::Task<> SentryService::capturePerformanceAlert(const PerfAlertReport &alert)
{
    if (!consent())
        co_return;
    try {
        fillIns();
        SentryEvent event;
        event.message = QStringLiteral("[perf] ") + alert.message;
        const std::function<void(SentryEvent &)> scope = [alert](SentryEvent &e) {
            e.level = SentryLevel::warning;
            // Kind and route decide the grouping. Two alerts of the same kind on the same route
            // share a fingerprint even when phase or value differ; the phase is only a tag.
            e.fingerprint = QStringList { QStringLiteral("perf"), alert.kind, alert.route };
            e.tags["perf_alert"] = alert.kind.toStdString();
            e.tags["perf_route"] = alert.route.toStdString();
            e.tags["perf_phase"] = alert.phase.toStdString();
            const QVariant coachState = alert.context.value(QStringLiteral("coach_state"));
            // A missing entry gives an invalid variant, which fails this test, so the tag appears
            // only for real text.
            if (coachState.typeId() == QMetaType::QString)
                e.tags["perf_coach_state"] = coachState.toString().toStdString();
            const QVariant driver = alert.context.value(QStringLiteral("driver"));
            if (driver.typeId() == QMetaType::QString)
                e.tags["perf_frame_driver"] = driver.toString().toStdString();
            Json context = { { "value", alert.value }, { "message", alert.message.toStdString() } };
            // Entries are written over the two fields above, so an alert context with its own
            // "value" or "message" key replaces them.
            for (auto it = alert.context.constBegin(); it != alert.context.constEnd(); ++it)
                context[it.key().toStdString()] = variantToJson(it.value());
            e.contexts["perf_alert"] = context;
        };
        co_await send(std::move(event), scope);
    } catch (...) {
        qCDebug(lcSentry) << "[Sentry] performance alert could not be captured";
    }
}

// Reports a coach failure with up to three contexts and an optional dump. Absent or empty parts
// are left off the event, except the incident, which is written even when it is an empty map.
QCoro::Task<> SentryService::captureCoachFailure(const QString &message, const QVariantMap &incident,
    const QStringList &fingerprint, SentryLevel level, const QMap<QString, QString> &tags,
    const std::optional<QVariantMap> &heartbeat, const std::optional<QVariantMap> &forensics,
    const std::optional<QString> &faulthandlerTail)
{
    if (!consent())
        co_return;
    try {
        fillIns();
        SentryEvent event;
        event.message = message;
        // Capturing by value copies the objects behind the reference parameters, so the scope does
        // not depend on the caller's data after a suspension.
        const std::function<void(SentryEvent &)> scope = [=](SentryEvent &e) {
            e.level = level;
            e.fingerprint = fingerprint;
            setTags(e, tags);
            // Shallow: a Steam id nested inside an entry stays as it is.
            e.contexts["coach_incident"] = withoutSteamIds(incident);
            if (heartbeat)
                e.contexts["coach_heartbeat"] = withoutSteamIds(*heartbeat);
            if (forensics)
                e.contexts["coach_forensics"] = withoutSteamIds(*forensics);
            if (faulthandlerTail && !faulthandlerTail->isEmpty())
                e.attachments.append(
                    { QStringLiteral("faulthandler.dump"), QStringLiteral("text/plain"), faulthandlerTail->toUtf8() });
        };
        co_await send(std::move(event), scope);
    } catch (...) {
        qCDebug(lcSentry) << "[Sentry] coach failure could not be captured";
    }
}

// The id is stored before the task is returned, since nothing here suspends. It stays a variant so
// that a numeric id is sent as a number and not as text.
QCoro::Task<> SentryService::setUserId(const QVariant &id)
{
    m_userId = id;
    co_return;
}

QCoro::Task<> SentryService::setPreloginId(const QString &id)
{
    m_preloginId = id;
    co_return;
}

// Applies to events enriched from now on, including one whose capture has begun but whose hook has
// not yet run.
void SentryService::clearUser()
{
    m_userId = QVariant();
    m_preloginId.reset();
}

// Each entry is matched as a case-sensitive substring, so a short one such as "pixels" catches
// every framework error that mentions the word. Add new entries with that reach in mind.
const QStringList &SentryService::layoutNoiseMarkers()
{
    // The UI toolkit's own layout and build complaints, as our message
    // handler forwards them, and the generic image and assertion texts.
    static const QStringList markers {
        QStringLiteral("Layout polish loop detected"),
        QStringLiteral("Polish loop detected"),
        QStringLiteral("overflowed by"),
        QStringLiteral("pixels"),
        QStringLiteral("Possible anchor loop detected"),
        QStringLiteral("Vertical viewport was given unbounded"),
        QStringLiteral("Cannot anchor to an item that isn't a parent or sibling"),
        QStringLiteral("Layout must be attached to Item elements"),
        QStringLiteral("has been deleted"),
        QStringLiteral("Binding loop detected"),
        QStringLiteral("Cannot read property of a destroyed object"),
        QStringLiteral("is not attached to a Flickable"),
        QStringLiteral("Cannot hit test a render box with no size"),
        QStringLiteral("id is not unique"),
        QStringLiteral("Duplicate signal name"),
        QStringLiteral("No screen available"),
        QStringLiteral("Unknown layout direction"),
        QStringLiteral("The following assertion was thrown during layout"),
        QStringLiteral("The following assertion was thrown during build"),
        QStringLiteral("The following assertion was thrown during paint"),
        QStringLiteral("Invalid geometry"),
        QStringLiteral("does not support returning intrinsic dimensions"),
        QStringLiteral("ImageCodecException"),
        QStringLiteral("Failed to decode image"),
        QStringLiteral("Exception: Invalid image data"),
    };
    return markers;
}

bool SentryService::isLayoutNoise(const QString &errorType, const QString &errorText)
{
    // The type is tested first, so an application error whose text happens to contain "id is not
    // unique" is not treated as noise.
    if (errorType != kFrameworkErrorType)
        return false;
    for (const QString &marker : layoutNoiseMarkers()) {
        if (errorText.contains(marker))
            return true;
    }
    return false;
}

// Later writes replace earlier ones: the built-in fields come first, then the custom keys, then
// the event's own context. A custom key "platform" therefore overrides the detected platform, and
// an event's "reason" overrides a custom key of that name.
Json SentryService::productContext(const Json &eventContext) const
{
    Json context = Json::object();
    context["platform"] = m_platform.value_or(QString()).toStdString();
    context["app_version"] = m_appVersion.value_or(QStringLiteral("unknown")).toStdString();
    const QDateTime now = m_deps.clock->now();
    context["timestamp"] = isoUtcMicros(now).toStdString();
    // Keeps the last three digits of the system clock's microsecond count, so 1700000000123456
    // gives 456. With the injected clock at 1700000000123 ms the id becomes "1700000000123_456".
    // The suffix is not zero-padded: 7 stays "7".
    const auto micros
        = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
              .count()
        % 1000;
    context["log_id"] = QStringLiteral("%1_%2").arg(now.toMSecsSinceEpoch()).arg(micros).toStdString();
    // The text form is tested as well, so an empty string id counts as no user, while a numeric 0
    // becomes "0" and is kept.
    if (m_userId.isValid() && !m_userId.toString().isEmpty())
        context["user_id"] = variantToJson(m_userId);
    // A provider that throws costs only this entry, which then says "unavailable"; the rest of the
    // event still goes out. No provider gives an empty object.
    try {
        context["perf"] = m_deps.perfContext ? variantToJson(m_deps.perfContext()) : Json::object();
    } catch (...) {
        context["perf"] = Json { { "error", "unavailable" } };
    }
    for (const auto &[key, value] : m_customKeys)
        context[key.toStdString()] = variantToJson(value);
    if (eventContext.is_object()) {
        for (const auto &[key, value] : eventContext.items())
            context[key] = value;
    }
    return context;
}

// Runs after the report's scope, so the tags set here replace scope tags of the same name. Display
// data and ids are added only when known.
void SentryService::applyCommon(SentryEvent &event, const Json &ownQuorvalisContext) const
{
    event.contexts["quorvalis"] = productContext(ownQuorvalisContext);
    std::optional<DisplayInfo> display;
    try {
        if (m_deps.displayInfo)
            display = m_deps.displayInfo();
    } catch (...) { }
    if (display) {
        // The cast drops any fraction of the size. The ratio below keeps two decimals, 1.5 giving
        // "1.50", and the refresh rate is rounded, 59.94 giving "60".
        event.tags["display.physicalSize"] = QStringLiteral("%1x%2")
                                                 .arg(qint64(display->physicalWidth))
                                                 .arg(qint64(display->physicalHeight))
                                                 .toStdString();
        event.tags["display.devicePixelRatio"] = QString::number(display->devicePixelRatio, 'f', 2).toStdString();
        event.tags["display.refreshRate"] = QString::number(display->refreshRate, 'f', 0).toStdString();
    }
    if (m_preloginId && !m_preloginId->isEmpty())
        event.tags["prelogin_id"] = m_preloginId->toStdString();
    if (m_userId.isValid() && !m_userId.toString().isEmpty())
        event.user = Json { { "id", variantToJson(m_userId) } };
}

// Gives the synchronous `enrichNow` the coroutine form the client's hook type requires, so normal
// reports and stored fatal ones get the same treatment.
QCoro::Task<std::optional<SentryEvent>> SentryService::enrichEvent(SentryEvent event)
{
    co_return enrichNow(std::move(event));
}

// Checks consent again because it may have been withdrawn since the report was started. An empty
// result tells the caller to drop the event.
std::optional<SentryEvent> SentryService::enrichNow(SentryEvent event)
{
    if (!consent())
        return std::nullopt;
    fillIns();
    const QString errorType = event.exception ? event.exception->type : QString();
    const QString errorText = event.exception ? event.exception->value : QString();
    const bool noise = event.exception && isLayoutNoise(errorType, errorText);
    const bool assertion = event.exception
        && (errorText.contains(QStringLiteral("Failed assertion:"))
            || errorText.contains(QStringLiteral("Assertion failed")));
    // Taken as a copy before `applyCommon` replaces this context. The `contains` test avoids
    // inserting a null entry by lookup, and the null used otherwise is skipped by
    // `productContext`.
    const Json own = event.contexts.contains("quorvalis") ? event.contexts["quorvalis"] : Json();
    applyCommon(event, own);
    // Comes after the scope has set its level, so it has the last word: an error or fatal event
    // that is layout noise or a failed assertion leaves as a warning.
    if (noise || assertion)
        event.level = SentryLevel::warning;
    return event;
}

// Adds the same common data as `enrichNow` but skips the noise check and the level, since a
// transaction's payload carries no level.
QCoro::Task<std::optional<SentryEvent>> SentryService::enrichTransaction(SentryEvent transaction)
{
    if (!consent())
        co_return std::nullopt;
    fillIns();
    const Json own = transaction.contexts.contains("quorvalis") ? transaction.contexts["quorvalis"] : Json();
    applyCommon(transaction, own);
    co_return transaction;
}

} // namespace quorvalis
