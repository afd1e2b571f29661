#pragma once

// One match's post-game analysis for the signed-in player: the fresh
// document when the backend has it, the stored copy when it cannot be
// reached, and "still being analysed" when neither exists. Never throws.

#include "core/errors/failure.h"
#include "data/models/pga_detailed/pga_details_model.h"

#include <QString>
#include <qcorotask.h>

#include <memory>

namespace quorvalis {

// No document yet and none stored.
class PgaProcessingFailure final : public Failure
{
public:
    PgaProcessingFailure() : Failure(QStringLiteral("Match is still being analyzed"), QStringLiteral("PGA_PROCESSING"))
    { }
};

// The one shared instance; preloads compare against it by identity.
const std::shared_ptr<const Failure> &pgaProcessingFailure();

struct PGADetailResult
{
    // Exactly one of `data` and `failure` is set.
    std::shared_ptr<const PGADetailsModel> data;
    std::shared_ptr<const Failure> failure;
    // `data` is the stored copy, not a fresh answer.
    bool fromCache = false;
};

class PGADetailRepository
{
public:
    virtual ~PGADetailRepository() = default;
    virtual QCoro::Task<PGADetailResult> fetchMatchAnalysis(QString matchId, QString steamId) = 0;
};

} // namespace quorvalis
