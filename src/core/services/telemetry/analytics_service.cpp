/*
 * Builds analytics events, keeps the newest in memory and posts each one while consent holds. An
 * event waits for one shared reading of the machine facts, takes a memory sample, lays the common
 * properties over its own and is listed as pending; a detached send then marks it sent or failed
 * and notifies the listeners. Frame timings, memory samples and post durations feed running
 * figures that later events carry. Nothing is sent until init() has had a project key, yet the
 * identity is kept up to date without one. Coroutines that touch members after a suspension first
 * check a QPointer to the service.
 */
#include "core/services/telemetry/analytics_service.h"

#include "core/config/app_config.h"
#include "core/services/telemetry/app_version.h"
#include "core/services/telemetry/report_time.h"
#include "core/services/telemetry/sentry_service.h"
#include "core/utils/detached_task.h"
#include "native/platform.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
#include <qcorosignal.h>

namespace quorvalis {

Q_LOGGING_CATEGORY(lcPostHog, "quorvalis.analytics")

namespace {

constexpr double kMiB = 1'048'576.0;
// Not owned: the service given to setInstance(), or the fallback made in instance().
AnalyticsService *g_instance = nullptr;

// Rounds by way of decimal text, so 59.9412 becomes 59.94.
double round2(double value)
{
    return QString::number(value, 'f', 2).toDouble();
}

QString platformText()
{
    const std::string_view name = native::platformName();
    // The length is passed along because a string_view need not end in a null character.
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

} // namespace

// The one reading of the machine facts that every caller waits for.
class AnalyticsService::ContextReading : public QObject
{
    Q_OBJECT

public:
    // Stays true after the signal, so a caller that comes later does not wait for an emission that
    // is already over.
    bool done = false;
    // Sets the flag first, so a waiter resumed from inside the emission already finds the reading
    // done.
    void finish()
    {
        done = true;
        Q_EMIT finished();
    }
Q_SIGNALS:
    void finished();
};

AnalyticsService::AnalyticsService(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
    Q_ASSERT(m_deps.clock);
}

AnalyticsService::~AnalyticsService()
{
    // Another service may have been installed since, and its registration must stay.
    if (g_instance == this)
        g_instance = nullptr;
}

AnalyticsService &AnalyticsService::instance()
{
    // Without setInstance() the first call builds a service with consent and the default clock but
    // no store, machine facts or frame timings. Its identity then lives only in memory.
    if (!g_instance) {
        static AnalyticsService fallback(Dependencies { &TelemetryService::instance() });
        g_instance = &fallback;
    }
    return *g_instance;
}

void AnalyticsService::setInstance(AnalyticsService *service)
{
    g_instance = service;
}

QList<AnalyticsService::EventEntry> AnalyticsService::events() const
{
    // Copies the entries, so a status that send() sets later does not show in a list already
    // handed out.
    QList<EventEntry> out;
    for (const auto &entry : m_events)
        out.append(*entry);
    return out;
}

QString AnalyticsService::generateDistinctId(qint64 msSinceEpoch)
{
    // The random part runs from 0 to 2147483646 and keeps ids of the same millisecond apart, as in
    // 1700000000000_42.
    return QStringLiteral("%1_%2").arg(msSinceEpoch).arg(QRandomGenerator::global()->bounded(2'147'483'647));
}

std::optional<qint64> AnalyticsService::parseWmicTotalMemory(const QString &output)
{
    static const QRegularExpression pattern(QStringLiteral("TotalPhysicalMemory=(\\d+)"));
    const auto match = pattern.match(output);
    if (!match.hasMatch())
        return std::nullopt;
    const qint64 bytes = match.captured(1).toLongLong();
    // toLongLong() answers 0 for a number too large for 64 bits, so that case also ends here as
    // unknown.
    if (bytes <= 0)
        return std::nullopt;
    // "TotalPhysicalMemory=17179869184" gives 17179869184 / 1048576 = 16384.
    return qint64(std::llround(double(bytes) / kMiB));
}

std::optional<QString> AnalyticsService::parseWmicGpuName(const QString &output)
{
    // Takes the first line that is neither blank nor the column heading: "Name\r\nAdapter
    // A\r\nAdapter B" gives "Adapter A". Trimming also removes the carriage return that splitting
    // at the line feed leaves behind.
    for (const QString &raw : output.split(u'\n')) {
        const QString line = raw.trimmed();
        if (!line.isEmpty() && line.compare(QStringLiteral("name"), Qt::CaseInsensitive) != 0)
            return line;
    }
    return std::nullopt;
}

bool AnalyticsService::shouldSend() const
{
    // Consent is read afresh on each call, so a change takes effect with the next event. A missing
    // telemetry service counts as no consent.
    return m_initialized && !m_projectKey.isEmpty() && m_deps.telemetry && m_deps.telemetry->telemetryConsent();
}

void AnalyticsService::addChangeListener(std::function<void()> listener)
{
    m_listeners.push_back(std::move(listener));
}

void AnalyticsService::notify()
{
    // Loops over a copy, because a listener may call addChangeListener() and make the vector
    // reallocate under the loop.
    const auto listeners = m_listeners;
    for (const auto &listener : listeners)
        listener();
}

void AnalyticsService::persistDistinctId()
{
    try {
        // The throw ends in the handler below, so a missing store is treated like a failing one:
        // the id stays in memory and the caller goes on.
        if (!m_deps.store)
            throw std::runtime_error("no store");
        m_deps.store->cacheString(kDistinctIdKey, m_distinctId);
        qCDebug(lcPostHog).noquote() << QStringLiteral("[PostHog] distinct_id persisted locally key=") + kDistinctIdKey
                + QStringLiteral(" value=") + m_distinctId;
    } catch (...) {
        qCDebug(lcPostHog).noquote() << QStringLiteral("[PostHog] Failed to persist distinct_id locally");
    }
}

QCoro::Task<> AnalyticsService::init(const QString &projectKey)
{
    std::optional<QString> stored;
    // A store that throws is treated like one without an id, and a new id is generated.
    try {
        if (m_deps.store)
            stored = m_deps.store->getCachedString(kDistinctIdKey);
    } catch (...) { }
    if (stored && !stored->isEmpty()) {
        m_distinctId = *stored;
    } else {
        m_distinctId = generateDistinctId(m_deps.clock->nowMsSinceEpoch());
        persistDistinctId();
    }
    // The identity is settled by now, so it exists even when there is no key and analytics stays
    // off.
    if (projectKey.isEmpty())
        co_return;
    m_projectKey = projectKey;
    HttpClientOptions options;
    options.baseUrl = QUrl(AppConfig::posthogHost());
    options.connectTimeout = kTimeout;
    options.sendTimeout = kTimeout;
    options.receiveTimeout = kTimeout;
    options.headers = { { "Content-Type", "application/json" } };
    m_http = std::make_unique<HttpClient>(std::move(options), *m_deps.clock, m_deps.manager);
    // A repeated init() continues the session; reset() is what starts a new one.
    if (!m_sessionStart)
        m_sessionStart = m_deps.clock->now().toUTC();
    if (!m_frameListenerAttached && m_deps.attachFrameTimings) {
        // The toolkit may keep the listener longer than the service lives, so it holds a QPointer
        // and ignores frames after that.
        QPointer<AnalyticsService> self(this);
        m_deps.attachFrameTimings([self](const AnalyticsFrameTiming &timing) {
            if (self)
                self->onFrameTiming(timing);
        });
        m_frameListenerAttached = true;
    }
    m_initialized = true;
}

void AnalyticsService::onFrameTiming(const AnalyticsFrameTiming &timing)
{
    const qint64 total = timing.rasterFinish - timing.vsyncStart;
    // A span of zero or less has no rate and would spoil the division below, so the frame is not
    // counted at all.
    if (total < 1)
        return;
    ++m_frameCount;
    // Frames per second from the span of this one frame: 20,000 microseconds give 50.
    const double rate = 1'000'000.0 / double(total);
    m_frameRateSum += rate;
    m_frameRateAverage = m_frameRateSum / double(m_frameCount);
    m_frameRateMax = std::max(m_frameRateMax.value_or(rate), rate);
    // Build and raster time as a percentage of 16,666 microseconds: 3,000 + 2,000 give about 30,
    // and a slow frame can exceed 100.
    const double load = double(timing.buildDuration + timing.rasterDuration) / 16666.0 * 100.0;
    // Running mean without a stored sum: after one frame at 30, a second at 50 gives (30 * 1 + 50)
    // / 2 = 40. The first frame sets the value directly.
    m_cpuLoadAverage = m_frameCount == 1 || !m_cpuLoadAverage
        ? load
        : (*m_cpuLoadAverage * double(m_frameCount - 1) + load) / double(m_frameCount);
    m_cpuLoadMax = std::max(m_cpuLoadMax.value_or(load), load);
}

QCoro::Task<> AnalyticsService::commonContext()
{
    // The first caller starts the reading, callers during it join the same one, and later callers
    // pass straight through. The pointer is not cleared again, not even by reset(), so the facts
    // are read once per service.
    if (!m_contextReading) {
        m_contextReading = std::make_shared<ContextReading>();
        auto reading = m_contextReading;
        // Handed to the coroutine as parameters, not captures: the lambda object is a temporary,
        // and captures would die with it while the coroutine is still suspended.
        QPointer<AnalyticsService> self(this);
        // Detached: the reading ends on its own and wakes every waiter, also
        // when it fails.
        runDetached(
            [](QPointer<AnalyticsService> service, std::shared_ptr<ContextReading> pending) -> QCoro::Task<> {
                std::exception_ptr error;
                try {
                    if (service)
                        co_await service->readCommonContext();
                } catch (...) {
                    error = std::current_exception();
                }
                // Must come before the rethrow, or the events waiting for the facts would never
                // resume after a failure.
                pending->finish();
                if (error)
                    std::rethrow_exception(error);
            }(self, reading),
            QStringLiteral("analytics common context"));
    }
    // The local shared pointer keeps the sender of the signal alive while this coroutine waits,
    // even if the service is destroyed meanwhile.
    auto reading = m_contextReading;
    if (!reading->done)
        co_await qCoro(reading.get(), &ContextReading::finished);
}

QCoro::Task<> AnalyticsService::readCommonContext()
{
    // The service may be destroyed during either process run, so self is tested after each wait
    // before a member is touched.
    QPointer<AnalyticsService> self(this);
    const bool windows = platformText() == u"windows";
    if (!m_platform)
        m_platform = platformText();
    AnalyticsMachineFacts *machine = m_deps.machine;
    if (!m_cpuCores)
        m_cpuCores = machine && machine->cpuCoreCount() ? machine->cpuCoreCount() : QThread::idealThreadCount();
    if (!m_displayCount)
        m_displayCount = machine ? machine->displayCount().value_or(1) : 1;
    // The native figure comes first; wmic is run only on Windows and only when that figure is
    // missing or zero.
    if (!m_totalMemoryMb) {
        const auto bytes = machine ? machine->totalPhysicalMemoryBytes() : std::nullopt;
        if (bytes && *bytes >= 1) {
            m_totalMemoryMb = qint64(std::llround(double(*bytes) / kMiB));
        } else if (windows && m_deps.runHidden) {
            auto run = m_deps.runHidden(QStringLiteral("wmic"),
                { QStringLiteral("computersystem"), QStringLiteral("get"), QStringLiteral("TotalPhysicalMemory"),
                    QStringLiteral("/value") },
                kMachineQueryLimit);
            const auto output = co_await std::move(run);
            if (!self)
                co_return;
            if (output && output->exitCode == 0)
                m_totalMemoryMb = parseWmicTotalMemory(output->standardOutput);
        }
    }
    std::optional<QString> gpu = machine ? machine->displayAdapterName() : std::nullopt;
    // An empty adapter name counts as unknown and also leads to the wmic query.
    if ((!gpu || gpu->isEmpty()) && windows && m_deps.runHidden) {
        auto run = m_deps.runHidden(QStringLiteral("wmic"),
            { QStringLiteral("path"), QStringLiteral("win32_VideoController"), QStringLiteral("get"),
                QStringLiteral("name") },
            kMachineQueryLimit);
        const auto output = co_await std::move(run);
        if (!self)
            co_return;
        gpu = output && output->exitCode == 0 ? parseWmicGpuName(output->standardOutput) : std::nullopt;
    }
    m_gpu = gpu && !gpu->isEmpty() ? *gpu : QStringLiteral("unknown");
    if (!m_appVersion) {
        std::optional<PackageInfo> info;
        // A version that cannot be read must not hold back events, so a throwing callback leads to
        // "unknown".
        try {
            if (m_deps.packageInfo)
                info = m_deps.packageInfo();
        } catch (...) { }
        m_appVersion = info ? formatAppVersion(info->version, info->buildNumber) : QStringLiteral("unknown");
    }
}

void AnalyticsService::takeMemorySample()
{
    std::optional<std::uint64_t> bytes;
    try {
        if (m_deps.machine)
            bytes = m_deps.machine->residentMemoryBytes();
    } catch (...) { }
    // A missing reading is no sample: counted as 0 it would pull the average down.
    if (!bytes)
        return;
    const double mb = double(*bytes) / kMiB;
    // After 60 samples the list stays as it is, so it shows the start of the session while the
    // average and maximum cover all of it.
    if (m_firstMemorySamples.size() < kMaxMemorySamplesSent)
        m_firstMemorySamples.append(mb);
    ++m_memorySampleCount;
    m_memorySampleSum += mb;
    m_memoryAverage = m_memorySampleSum / double(m_memorySampleCount);
    m_memoryMax = std::max(m_memoryMax.value_or(mb), mb);
}

Json AnalyticsService::commonProperties(const QString &screenName) const
{
    // An optional fact that is not known leaves its key out instead of sending null. The GPU and
    // the current memory are present in any case, as "unknown" and 0 when there is no reading.
    Json p = Json::object();
    p["timestamp"] = isoUtcMicros(m_deps.clock->now()).toStdString();
    if (m_platform && !m_platform->isEmpty())
        p["platform"] = m_platform->toStdString();
    if (m_appVersion && !m_appVersion->isEmpty())
        p["app_version"] = m_appVersion->toStdString();
    if (m_rankInfo)
        p["rank_info"] = *m_rankInfo;
    if (m_rankName && !m_rankName->isEmpty())
        p["rank_name"] = m_rankName->toStdString();
    if (m_averageScore)
        p["average_quorvalis_score"] = *m_averageScore;
    if (m_cpuCores)
        p["system_cpu_cores"] = *m_cpuCores;
    if (m_totalMemoryMb)
        p["system_ram_total_mb"] = *m_totalMemoryMb;
    p["system_gpu"] = m_gpu.toStdString();
    if (m_displayCount)
        p["system_display_count"] = *m_displayCount;
    std::optional<std::uint64_t> resident;
    try {
        if (m_deps.machine)
            resident = m_deps.machine->residentMemoryBytes();
    } catch (...) { }
    p["system_memory_current_mb"] = round2(resident ? double(*resident) / kMiB : 0.0);
    if (m_throughputAverage)
        p["network_speed_avg_mbps_est"] = round2(*m_throughputAverage);
    if (m_frameRateAverage)
        p["fps_with_app_running_avg"] = round2(*m_frameRateAverage);
    if (m_frameRateMax)
        p["fps_with_app_running_max"] = round2(*m_frameRateMax);
    p["fps_without_app_running_avg"] = "unavailable_in_app";
    if (m_sessionStart)
        p["session_start_at"] = m_sessionStart->toUTC().toString(Qt::ISODateWithMs).toStdString();
    if (m_memoryAverage)
        p["session_memory_avg_mb"] = round2(*m_memoryAverage);
    if (m_memoryMax)
        p["session_memory_max_mb"] = round2(*m_memoryMax);
    if (!m_firstMemorySamples.isEmpty()) {
        Json samples = Json::array();
        for (double sample : m_firstMemorySamples)
            samples.push_back(round2(sample));
        // Sent as one string that holds the array, such as "[101.5,102.25]", not as a JSON array.
        p["session_memory_usage_over_time_mb"] = samples.dump();
    }
    if (m_cpuLoadAverage)
        p["session_cpu_used_avg_est_pct"] = round2(*m_cpuLoadAverage);
    if (m_cpuLoadMax)
        p["session_cpu_used_max_est_pct"] = round2(*m_cpuLoadMax);
    if (!screenName.isEmpty()) {
        for (const char *key : { "screen_name", "$screen_name", "$current_url" })
            p[key] = screenName.toStdString();
    }
    return p;
}

QCoro::Task<> AnalyticsService::logEvent(const QString &name, const QVariantMap &parameters)
{
    // Checked before any work, so an event refused here does not appear in events() either.
    if (!shouldSend())
        co_return;
    QPointer<AnalyticsService> self(this);
    co_await commonContext();
    if (!self)
        co_return;
    // Taken before the properties are built, so this event's own sample already counts in the
    // average it carries.
    takeMemorySample();

    std::optional<QString> screen;
    // The event's own screen wins, "screen_name" before "$screen_name"; the screen last given to
    // logScreenView() is used only when neither is set.
    for (const QString &key : { QStringLiteral("screen_name"), QStringLiteral("$screen_name") }) {
        const QVariant value = parameters.value(key);
        if (!screen && value.isValid() && !value.isNull())
            screen = value.toString();
    }
    if (!screen)
        screen = m_screenName;

    Json properties = variantToJson(parameters);
    if (!properties.is_object())
        properties = Json::object();
    const Json common = commonProperties(screen.value_or(QString()));
    // The common properties overwrite parameters of the same name, so a caller cannot replace the
    // timestamp, for example.
    for (const auto &[key, value] : common.items())
        properties[key] = value;

    // Shared by the list and the send, so an entry pushed out by the 201st event stays alive until
    // its post has ended.
    auto entry = std::make_shared<EventEntry>(EventEntry { name, properties, EventStatus::pending });
    m_events.push_front(entry);
    while (int(m_events.size()) > kMaxEvents)
        m_events.pop_back();
    notify();
    // Not awaited: logging never waits for the network.
    runDetached(send(entry), QStringLiteral("analytics capture"));
}

QCoro::Task<> AnalyticsService::send(std::shared_ptr<EventEntry> entry)
{
    // The listeners have run since logEvent() asked, and consent may have changed. An entry
    // stopped here stays pending.
    if (!shouldSend() || !m_http)
        co_return;
    QPointer<AnalyticsService> self(this);
    // A copy, so the distinct id goes into the request but not into what events() shows.
    Json properties = entry->properties;
    properties["distinct_id"] = m_distinctId.toStdString();
    const Json body = { { "api_key", m_projectKey.toStdString() }, { "event", entry->name.toStdString() },
        { "distinct_id", m_distinctId.toStdString() }, { "properties", properties } };
    const QByteArray bytes = toCompactJson(body);
    Clock &clock = *m_deps.clock;
    const auto started = clock.monotonic();
    std::optional<HttpResponse> response;
    try {
        auto posting = m_http->post(QStringLiteral("/capture/"), bytes);
        response = co_await std::move(posting);
    } catch (const HttpClientError &) { }
    if (!self)
        co_return;
    // An answer with an error status still measures the network, so it counts towards the
    // throughput although the entry is marked failed.
    if (response) {
        // At least 1 ms, so a post too quick for the clock does not divide by zero.
        const double elapsedMs = std::max<double>(double((clock.monotonic() - started).count()), 1.0);
        ++m_sendCount;
        // Megabits of request body per second: 125,000 bytes are 1 megabit, and over 500 ms that
        // gives 2. The time includes the wait for the answer, so this is an estimate.
        m_throughputSum += (double(bytes.size()) * 8.0 / 1'000'000.0) / (elapsedMs / 1000.0);
        m_throughputAverage = m_throughputSum / double(m_sendCount);
        entry->status
            = response->statusCode == 200 || response->statusCode == 201 ? EventStatus::sent : EventStatus::failed;
    } else {
        entry->status = EventStatus::failed;
    }
    notify();
}

QCoro::Task<> AnalyticsService::logScreenView(const QString &screenName)
{
    // Remembered before logEvent() checks consent, so later events can name this screen even if
    // the view itself was not sent.
    m_screenName = screenName;
    // logEvent() takes references and reads them after a suspension; these locals stay in this
    // coroutine's frame until it ends.
    const QVariantMap parameters { { QStringLiteral("screen_name"), screenName },
        { QStringLiteral("$screen_name"), screenName }, { QStringLiteral("$current_url"), screenName } };
    const QString name = screenName + QStringLiteral("_view");
    co_await logEvent(name, parameters);
}

QCoro::Task<> AnalyticsService::identify(const QString &steamId)
{
    // While nothing may be sent, the identity is only switched and stored, without an $identify
    // event.
    if (!shouldSend() || !m_http) {
        m_distinctId = steamId;
        persistDistinctId();
        co_return;
    }
    if (steamId == m_distinctId)
        co_return;
    const QString previous = m_distinctId;
    m_distinctId = steamId;
    // Switched and stored before the post, so events logged meanwhile carry the new id and a
    // failed post does not undo it.
    persistDistinctId();
    qCDebug(lcPostHog).noquote() << QStringLiteral("[PostHog] identify: %1 → %2").arg(previous, steamId);
    Json body = Json::object();
    body["api_key"] = m_projectKey.toStdString();
    body["event"] = "$identify";
    body["distinct_id"] = steamId.toStdString();
    // Names the id used until now, which lets PostHog join the earlier anonymous events to this
    // player.
    body["properties"]["$anon_distinct_id"] = previous.toStdString();
    body["properties"]["$set"]["steam_id"] = steamId.toStdString();
    try {
        auto posting = m_http->post(QStringLiteral("/capture/"), toCompactJson(body));
        co_await std::move(posting);
    } catch (const HttpClientError &) { }
}

QCoro::Task<> AnalyticsService::reset()
{
    // Starts a new identity and session. The machine facts, the HTTP client, the last screen name
    // and the listed events stay.
    m_distinctId = generateDistinctId(m_deps.clock->nowMsSinceEpoch());
    qCDebug(lcPostHog).noquote() << QStringLiteral("[PostHog] Generated distinct_id on reset: ") + m_distinctId;
    persistDistinctId();
    m_rankInfo.reset();
    m_rankName.reset();
    m_averageScore.reset();
    m_sessionStart = m_deps.clock->now().toUTC();
    m_firstMemorySamples.clear();
    m_memorySampleCount = 0;
    m_memorySampleSum = 0;
    m_memoryAverage.reset();
    m_memoryMax.reset();
    // The count goes back to 0 together with the averages, so the next frame sets the load average
    // directly again.
    m_frameCount = 0;
    m_frameRateSum = 0;
    m_frameRateAverage.reset();
    m_frameRateMax.reset();
    m_cpuLoadAverage.reset();
    m_cpuLoadMax.reset();
    m_sendCount = 0;
    m_throughputSum = 0;
    m_throughputAverage.reset();
    co_return;
}

QCoro::Task<> AnalyticsService::setProfileAnalyticsContext(
    qint64 rankInfo, const QString &rankName, double averageScore)
{
    // Set before the wait, so events that go out meanwhile already carry the new rank.
    m_rankInfo = rankInfo;
    m_rankName = rankName;
    m_averageScore = averageScore;
    co_await commonContext();
}

QCoro::Task<> AnalyticsService::syncUserAnalyticsContext()
{
    // Sends nothing; it returns once the machine facts have been read.
    co_await commonContext();
}

} // namespace quorvalis

#include "analytics_service.moc"
