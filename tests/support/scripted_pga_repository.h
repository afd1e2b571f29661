#pragma once

// An analysis repository that answers each match with its scripted document
// at once, and a match without one as still being analysed.
#include "data/repositories/pga_detail_repository.h"

#include <QHash>

namespace quorvalis::test {

class ScriptedPgaRepository final : public PGADetailRepository
{
public:
    QHash<QString, std::shared_ptr<const PGADetailsModel>> documents;

    QCoro::Task<PGADetailResult> fetchMatchAnalysis(QString matchId, QString) override
    {
        co_return PGADetailResult { documents.value(matchId), nullptr };
    }
};

} // namespace quorvalis::test
