/*
 * Keeps one coach release manifest in memory, filled first from the cache and then replaced by a
 * signed download. initialize() loads the cache and starts checkOnce() detached; checkOnce()
 * stores and persists what it fetched, and emits checkFinished whether or not the fetch succeeded.
 * waitForManifest() answers from the held manifest or sleeps on that signal up to the wait limit.
 * The object may be destroyed while a coroutine is suspended, so the member coroutines test a
 * QPointer after an await before they touch a member again.
 */
#include "core/services/coach/delivery/coach_manifest_source.h"

#include "core/services/coach/delivery/coach_manifest_cache.h"
#include "core/services/coach/delivery/coach_manifest_fetcher.h"
#include "core/utils/detached_task.h"
#include "core/utils/with_timeout.h"

#include <QPointer>
#include <qcorosignal.h>

#include <exception>

namespace quorvalis {

QString coachManifestUrlForTrack(const QString &releaseHost, const QString &track)
{
    QString host = releaseHost;
    // Trailing slashes go, so "host//" and "host" give the same address; isOnProductionManifest()
    // compares these addresses as text.
    while (host.endsWith(u'/'))
        host.chop(1);
    if (track.toLower() == QStringLiteral("staging"))
        return host + QStringLiteral("/coach/staging/manifest.json");
    return host + QStringLiteral("/coach/manifest.json");
}

FetchedCoachManifestSource::FetchedCoachManifestSource(CoachManifestFetcher &fetcher, CoachManifestCache *cache,
    QString releaseHost, Clock &clock, QString track, std::function<void(const QString &)> debug, QObject *parent)
    : QObject(parent)
    , m_fetcher(fetcher)
    , m_cache(cache)
    , m_releaseHost(std::move(releaseHost))
    , m_clock(clock)
    , m_track(track.isEmpty() ? QStringLiteral("production") : std::move(track))
    , m_debug(std::move(debug))
{ }

QString FetchedCoachManifestSource::productionUrl() const
{
    return coachManifestUrlForTrack(m_releaseHost, QStringLiteral("production"));
}

QString FetchedCoachManifestSource::selectedUrl() const
{
    return coachManifestUrlForTrack(m_releaseHost, m_track);
}

bool FetchedCoachManifestSource::isOnProductionManifest() const
{
    // Compares addresses, not track names: a track such as "beta" has no address of its own and so
    // counts as production.
    return selectedUrl() == productionUrl();
}

void FetchedCoachManifestSource::debug(const QString &line) const
{
    if (m_debug)
        m_debug(line);
}

QCoro::Task<> FetchedCoachManifestSource::initialize()
{
    if (m_initialized)
        co_return;
    // Set before the first await, so a call that arrives while the cache is still loading returns
    // at once and starts no second fetch.
    m_initialized = true;
    QPointer<FetchedCoachManifestSource> self(this);
    if (m_cache) {
        QCoro::Task<std::optional<CoachManifest>> load = m_cache->loadCachedManifest();
        std::optional<CoachManifest> cached = co_await load;
        if (!self)
            co_return;
        if (cached && !m_manifest)
            m_manifest = std::move(cached);
    }
    // Started only after the cache was read, so a stored manifest cannot overwrite a newly fetched
    // one.
    runDetached(checkOnce(), QStringLiteral("coach manifest check"), DetachedReport::logOnly);
}

QCoro::Task<> FetchedCoachManifestSource::checkOnce()
{
    QPointer<FetchedCoachManifestSource> self(this);
    try {
        QCoro::Task<std::optional<VerifiedCoachManifest>> fetch = m_fetcher.fetchVerifiedManifest(selectedUrl());
        std::optional<VerifiedCoachManifest> verified = co_await fetch;
        if (!self)
            co_return;
        // A failed fetch keeps what the cache gave.
        if (verified) {
            m_manifest = verified->manifest;
            if (m_cache) {
                QCoro::Task<> persist = m_cache->persistCachedManifest(verified->body, verified->signature);
                co_await persist;
                if (!self)
                    co_return;
            }
        }
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        m_lastError = QString::fromUtf8(error.what());
        debug(QStringLiteral("[CoachUpdater] manifest check failed: ") + *m_lastError);
    }
    // Reached after a success, an empty result and a caught exception alike, so a waiter wakes in
    // each case. The flag goes before the signal: a later caller reads the flag and does not wait
    // for a signal already sent.
    m_checkDone = true;
    emit checkFinished();
}

// QCoro 0.8 moves from a non-const lvalue given to co_return: the held
// manifest is handed out as a copy, never by name.
QCoro::Task<std::optional<CoachManifest>> FetchedCoachManifestSource::waitForManifest()
{
    if (m_manifest)
        co_return manifest();
    QPointer<FetchedCoachManifestSource> self(this);
    if (!m_initialized) {
        QCoro::Task<> init = initialize();
        co_await init;
        if (!self)
            co_return std::nullopt;
        if (m_manifest)
            co_return manifest();
    }
    if (!m_checkDone) {
        auto finished = [](QPointer<FetchedCoachManifestSource> source) -> QCoro::Task<> {
            if (source)
                co_await qCoro(source.data(), &FetchedCoachManifestSource::checkFinished);
        };
        QCoro::Task<bool> wait = withTimeout(finished(self), m_waitLimit, m_clock);
        const bool inTime = co_await wait;
        if (!self)
            co_return std::nullopt;
        if (!inTime) {
            debug(QStringLiteral("[CoachUpdater] waitForManifest timed out after 30s"));
            co_return std::nullopt;
        }
    }
    co_return manifest();
}

QCoro::Task<std::optional<CoachManifest>> fetchVerifiedManifestAt(CoachManifestFetcher &fetcher, QString url)
{
    try {
        QCoro::Task<std::optional<VerifiedCoachManifest>> fetch = fetcher.fetchVerifiedManifest(url);
        std::optional<VerifiedCoachManifest> verified = co_await fetch;
        if (verified)
            co_return std::move(verified->manifest);
    } catch (const std::exception &) { }
    co_return std::nullopt;
}

QCoro::Task<std::optional<CoachManifest>> FetchedCoachManifestSource::fetchProductionManifest()
{
    // Not a coroutine itself: the task it returns holds the fetcher and its own URL, not this
    // object, and leaves the held manifest and the last error as they were.
    return fetchVerifiedManifestAt(m_fetcher, productionUrl());
}

} // namespace quorvalis
