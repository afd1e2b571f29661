#pragma once

// A player-statistics repository that answers what the test scripted: one
// answer per call, in order, the last one repeating (a profile named "Nyx
// Main" when nothing was scripted). An answer may be held back behind a gate
// until the test opens it, so answers can be released in any order. Every
// call is recorded.

#include "core/utils/json.h"
#include "data/repositories/player_stats_repository.h"
#include "presentation/providers/performance_provider.h"
#include "support/test_gate.h"

#include <QList>
#include <QPointer>
#include <qcorosignal.h>

#include <memory>

namespace quorvalis::test {

class FakePlayerStatsRepository final : public PlayerStatsRepository
{
public:
    struct Answer
    {
        Answer(PlayerStatsResult result, TestGate *gate = nullptr) : result(std::move(result)), gate(gate) { }

        PlayerStatsResult result;
        // Held back until the gate opens (a repeated answer whose gate has
        // opened is answered at once); none: answered at once.
        QPointer<TestGate> gate;
    };
    struct Call
    {
        QString steamId;
        int matchLimit = 0;
    };

    QList<Answer> answers;
    QList<Call> calls;
    // What getCachedPlayerStats gives, and how often it was asked.
    std::shared_ptr<const PlayerStatsResponseModel> stored;
    int storedReads = 0;

    // A profile read from a document, the way the backend's would be.
    static std::shared_ptr<const PlayerStatsResponseModel> profile(const Json &document)
    {
        return std::make_shared<const PlayerStatsResponseModel>(PlayerStatsResponseModel::fromJson(document));
    }
    static std::shared_ptr<const PlayerStatsResponseModel> profile(
        const QString &name, const QString &photo = QString(), qint64 rankInfo = 0)
    {
        Json document = Json::object();
        document["player_name"] = name.toStdString();
        document["player_photo"] = photo.toStdString();
        document["rank_info"] = rankInfo;
        return profile(document);
    }

    static PlayerStatsResult found(std::shared_ptr<const PlayerStatsResponseModel> data, bool fromCache = false)
    {
        PlayerStatsResult result;
        result.data = std::move(data);
        result.fromCache = fromCache;
        return result;
    }
    static PlayerStatsResult failed(std::shared_ptr<const Failure> failure)
    {
        PlayerStatsResult result;
        result.failure = std::move(failure);
        return result;
    }

    // Adds an answer; with a gate it waits for the gate to open.
    void answer(PlayerStatsResult result, TestGate *gate = nullptr) { answers.append({ std::move(result), gate }); }

    QCoro::Task<PlayerStatsResult> getPlayerStats(QString steamId, int matchLimit) override
    {
        calls.append({ steamId, matchLimit });
        const Answer next = answers.isEmpty() ? Answer(found(profile(QStringLiteral("Nyx Main"))))
            : answers.size() > 1              ? answers.takeFirst()
                                              : answers.first();
        if (next.gate && !next.gate->everOpened)
            co_await qCoro(next.gate.data(), &TestGate::opened);
        co_return next.result;
    }

    QCoro::Task<std::shared_ptr<const PlayerStatsResponseModel>> getCachedPlayerStats(QString) override
    {
        ++storedReads;
        // A copy: GCC 12 moves from a member named in co_return.
        std::shared_ptr<const PlayerStatsResponseModel> copy = stored;
        co_return copy;
    }
};

// A performance provider's sources over `repository`, with analytics and
// the consent records left alone: views' tests need the profile, not the
// milestone.
inline PerformanceProvider::Dependencies performanceDependencies(std::shared_ptr<PlayerStatsRepository> repository)
{
    PerformanceProvider::Dependencies d;
    d.repository = [repository](const QString &) { return repository; };
    d.setAnalyticsContext = [](qint64, QString, double) -> QCoro::Task<> { co_return; };
    d.logEvent = [](QString) -> QCoro::Task<> { co_return; };
    d.isMilestonePending = [](QString) -> QCoro::Task<bool> { co_return false; };
    d.markMilestoneCompleted = [](QString) -> QCoro::Task<> { co_return; };
    return d;
}

} // namespace quorvalis::test
