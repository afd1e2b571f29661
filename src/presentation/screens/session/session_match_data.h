#pragma once

// The session-end screen's view records, made afresh from the coach's
// match-end reports, their benchmarks and the analyses held.

#include "core/network/static_data/shared_data_models.h"
#include "data/models/match_end_model.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace quorvalis {

class PGADetailProvider;

struct SessionStat
{
    QString label;
    QString value;
    // Empty without a benchmark.
    QString benchmark;
    bool operator==(const SessionStat &) const = default;
};

struct MatchData
{
    QString matchId;
    QString heroName;
    QString heroIconPath;
    QString role;
    QString facet;
    QString date;
    QString duration;
    QList<SessionStat> stats;
    bool isLoss = false;
    // None while no finished analysis of the match is held.
    std::optional<double> score;
    QString result;

    QVariantMap toVariant() const;
};

// A date-time as "DD/MM/YYYY" (the UTC date when it names a zone); a text
// with "/" or one that is no date is returned as it is.
QString formatSessionDate(const QString &date);

// Exactly seven rows, in the order the card shows them.
QList<SessionStat> buildMatchStatsFromMatchEnd(
    const MatchEndModel &match, const std::optional<BenchmarGCSModel> &benchmark);

// One record per match, in the order of `matches`; a benchmark list shorter
// than the match list leaves the rest without benchmarks.
QList<MatchData> buildMatchDataFromMatchEndModel(const QList<MatchEndModel> &matches,
    const QList<std::optional<BenchmarGCSModel>> &benchmarks, const PGADetailProvider *provider);

} // namespace quorvalis
