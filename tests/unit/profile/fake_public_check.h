/*
 * Lets a test decide what a public-profile check answers, when it answers and what the store
 * already holds. The test queues results built by answer() or failed(), and isProfilePublic() logs
 * the call, waits on a gate if hold is set, then takes the front result. The store keeps verdicts
 * and cooldown times in two separate maps that a test can fill or inspect directly.
 */
#pragma once

// Stand-ins for the public-profile check's repository and verdict store.

#include "data/datasources/local/public_check_unlock_store.h"
#include "data/repositories/public_account_check_repository.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <qcorosignal.h>

#include <deque>
#include <memory>
#include <vector>

namespace quorvalis::test {

// Holds one check until the test opens it.
class Gate : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void opened();
};

inline PlayerPublicAccountCheckResult answer(
    int status, std::optional<int> refreshAfter = std::nullopt, bool inProgress = false, bool retryable = false)
{
    PlayerPublicAccountCheckModel model;
    model.status = status;
    model.refreshAfterSeconds = refreshAfter;
    model.refreshInProgress = inProgress;
    model.retryable = retryable;
    return { model, nullptr, false };
}

inline PlayerPublicAccountCheckResult failed(const QString &message = QStringLiteral("No internet connection"))
{
    return { std::nullopt, std::make_shared<NetworkFailure>(message), false };
}

// Answers each check with the next scripted result (status 1 when none is
// left), recording what was asked.
class FakePublicCheckRepository final : public PublicAccountCheckRepository
{
public:
    struct Call
    {
        QString steamId;
        bool refresh;
    };
    QList<Call> calls;
    std::deque<PlayerPublicAccountCheckResult> answers;
    // While set, every check waits until its own gate opens.
    bool hold = false;
    std::vector<std::shared_ptr<Gate>> gates;

    // steamId is taken by value, so it lives in the coroutine frame and stays valid while the
    // check is suspended.
    QCoro::Task<PlayerPublicAccountCheckResult> isProfilePublic(QString steamId, bool refresh) override
    {
        Call call;
        call.steamId = steamId;
        call.refresh = refresh;
        calls.append(call);
        if (hold) {
            // The frame shares ownership of the gate, so clearing gates cannot destroy it under a
            // waiting check.
            const auto gate = std::make_shared<Gate>();
            gates.push_back(gate);
            co_await qCoro(gate.get(), &Gate::opened);
        }
        // The result is picked after the wait, so held checks take answers in the order their
        // gates open, not the order of the calls. With answers 16 and 1, opening the second gate
        // first gives 16 to the second check.
        PlayerPublicAccountCheckResult result = answer(1);
        if (!answers.empty()) {
            result = answers.front();
            answers.pop_front();
        }
        co_return result;
    }
};

// The verdict store in memory.
class MemoryUnlockStore final : public PublicCheckUnlockStore
{
public:
    // Mutable because the interface's write and remove methods are const.
    mutable QHash<QString, PublicCheckUnlock> unlocks;
    mutable QHash<QString, QDateTime> refreshAt;
    mutable int removes = 0;

    std::optional<PublicCheckUnlock> read(const QString &id) const override
    {
        return unlocks.contains(id) ? std::optional(unlocks.value(id)) : std::nullopt;
    }
    QCoro::Task<> write(const QString &id, const PublicCheckUnlock &unlock) const override
    {
        unlocks.insert(id, unlock);
        co_return;
    }
    // Leaves refreshAt alone, so a cooldown outlives its verdict. The count rises even when there
    // was nothing to remove.
    QCoro::Task<> remove(const QString &id) const override
    {
        ++removes;
        unlocks.remove(id);
        co_return;
    }
    std::optional<QDateTime> readRefreshAvailableAt(const QString &id) const override
    {
        return refreshAt.contains(id) ? std::optional(refreshAt.value(id)) : std::nullopt;
    }
    QCoro::Task<> writeRefreshAvailableAt(const QString &id, const QDateTime &time) const override
    {
        refreshAt.insert(id, time.toUTC());
        co_return;
    }
};

} // namespace quorvalis::test
