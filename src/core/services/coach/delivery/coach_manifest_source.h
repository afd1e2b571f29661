#pragma once

// What the first-run coach install reads of the coach release manifest: the
// manifest held now, or the run's first fetch waited for a bounded time; the
// last fetch error; whether the selected track is the production one; and a
// fresh fetch of the production manifest. Read-only: nothing here installs.

#include "core/services/coach/delivery/coach_manifest.h"
#include "core/utils/clock.h"

#include <QObject>
#include <QString>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

namespace quorvalis {

class CoachManifestCache;
class CoachManifestFetcher;

class CoachManifestSource
{
public:
    static constexpr std::chrono::seconds kWaitLimit { 30 };

    virtual ~CoachManifestSource() = default;

    virtual std::optional<CoachManifest> manifest() const = 0;
    // The held manifest at once; otherwise the first fetch's result, none
    // after kWaitLimit.
    virtual QCoro::Task<std::optional<CoachManifest>> waitForManifest() = 0;
    virtual std::optional<QString> lastError() const = 0;
    virtual bool isOnProductionManifest() const = 0;
    // Fetched now whatever track is selected; none on any failure.
    virtual QCoro::Task<std::optional<CoachManifest>> fetchProductionManifest() = 0;
};

// "<host>/coach/staging/manifest.json" for the track "staging" (any case),
// "<host>/coach/manifest.json" for anything else.
QString coachManifestUrlForTrack(const QString &releaseHost, const QString &track);

// The verified manifest at `url` fetched now; none on any failure.
QCoro::Task<std::optional<CoachManifest>> fetchVerifiedManifestAt(CoachManifestFetcher &fetcher, QString url);

// Over the signed fetch and the manifest cache, against the release host.
// The first wait starts the run's one fetch when nothing started it before,
// so a run that never installs fetches nothing.
class FetchedCoachManifestSource final : public QObject, public CoachManifestSource
{
    Q_OBJECT

public:
    FetchedCoachManifestSource(CoachManifestFetcher &fetcher, CoachManifestCache *cache, QString releaseHost,
        Clock &clock, QString track = QStringLiteral("production"), std::function<void(const QString &)> debug = {},
        QObject *parent = nullptr);

    // Loads the stored manifest, then starts the fetch without waiting for
    // it. A second call does nothing.
    QCoro::Task<> initialize();

    std::optional<CoachManifest> manifest() const override { return m_manifest; }
    QCoro::Task<std::optional<CoachManifest>> waitForManifest() override;
    std::optional<QString> lastError() const override { return m_lastError; }
    bool isOnProductionManifest() const override;
    QCoro::Task<std::optional<CoachManifest>> fetchProductionManifest() override;

    void setWaitLimit(std::chrono::milliseconds limit) { m_waitLimit = limit; }

signals:
    void checkFinished();

private:
    QCoro::Task<> checkOnce();
    QString productionUrl() const;
    QString selectedUrl() const;
    void debug(const QString &line) const;

    CoachManifestFetcher &m_fetcher;
    CoachManifestCache *m_cache;
    QString m_releaseHost;
    Clock &m_clock;
    QString m_track;
    std::function<void(const QString &)> m_debug;
    std::chrono::milliseconds m_waitLimit = kWaitLimit;
    bool m_initialized = false;
    bool m_checkDone = false;
    std::optional<CoachManifest> m_manifest;
    std::optional<QString> m_lastError;
};

} // namespace quorvalis
