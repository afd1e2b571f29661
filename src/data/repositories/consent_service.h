#pragma once

// The logic over the consent records: the snapshot that restores the terms
// acceptance and telemetry choice on a new machine, the re-consent check
// after the legal versions changed, recording a consent and the one-time
// milestone flags.

#include "core/utils/json.h"

#include <QString>
#include <qcorotask.h>

#include <optional>

namespace quorvalis {

class ConsentApiService;

enum class ConsentLookup { hasConsent, noConsent, unavailable };

struct ConsentSnapshot
{
    ConsentLookup lookup = ConsentLookup::unavailable;
    std::optional<bool> telemetryConsent;
};

class ConsentService
{
public:
    explicit ConsentService(ConsentApiService &api);

    static ConsentService &instance();
    static void setInstance(ConsentService *service);

    ConsentApiService &api() const { return m_api; }

    // Never raises.
    QCoro::Task<ConsentSnapshot> getConsentSnapshot(QString steamId);
    // Never raises.
    QCoro::Task<bool> needsReconsentForSteamId(QString steamId);
    // The new record's id; raises on failure.
    QCoro::Task<QString> recordConsent(QString steamId, bool telemetryConsent);
    QCoro::Task<> ensureMilestoneFieldsOnLatestConsent(QString steamId);
    QCoro::Task<> markMilestoneCompleted(QString key);
    QCoro::Task<bool> isMilestonePending(QString key);

private:
    QCoro::Task<std::optional<Json>> latestConsentRecord();

    ConsentApiService &m_api;
};

} // namespace quorvalis
