#pragma once

// What the explorer suites share: the sample request (carry with two
// heroes, mid and soft support with one, no offlane or hard support) and a
// benchmark file with two qualifying buckets.

#include "presentation/screens/performance/role_insights/benchmark_explorer/benchmark_explorer_request.h"

#include <QByteArray>

namespace quorvalis::test {

inline BenchmarkExplorerRequest explorerRequest(const QString &rank, RiRole role = RiRole::carry)
{
    BenchmarkExplorerRequest request;
    request.rankName = rank;
    request.role = role;
    request.goalStats = { QStringLiteral("kills") };
    request.heroesByRole[RiRole::carry] = { { 1, 10, 60.0 }, { 8, 4, 50.0 } };
    request.heroesByRole[RiRole::mid] = { { 11, 3, 100.0 } };
    request.heroesByRole[RiRole::softSupport] = { { 26, 7, 42.9 } };
    request.heroesByRole[RiRole::offlane] = {};
    return request;
}

inline const QByteArray kBenchmarkFile = R"({"hero_id": 1, "by_duration": {
    "20_25": {"total_games": 12, "kills": 4, "net_worth": 9000},
    "30_35": {"total_games": 40, "kills": 7, "net_worth": 15000},
    "not_a_bucket": 3}})";

} // namespace quorvalis::test
