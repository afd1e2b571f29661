#pragma once

// The reference-data models the static shared data hands back. The goal
// setting data reads the same records from the backend's fallbacks, so they
// live here, below both.

#include "core/utils/json.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvalis {

// The hero meta of one role and rank bracket, with its coaching block.
// Throws StaticDataFormatError when a present member has the wrong JSON
// type; an `updated_at` that does not parse is only left out.
struct DrevanData
{
    QStringList lowRankAlternates;
    QStringList heroesToAvoid;

    static DrevanData fromJson(const Json &json);
    Json toJson() const;
    friend bool operator==(const DrevanData &, const DrevanData &) = default;
};

struct CoachingData
{
    DrevanData drevan;

    static CoachingData fromJson(const Json &json);
    Json toJson() const;
    friend bool operator==(const CoachingData &, const CoachingData &) = default;
};

struct MetaDataModel
{
    QString game;
    QString version;
    std::optional<QDateTime> updatedAt;
    QString selectedRole;
    // Role key to hero ids as decimal text, in the source's order.
    QList<QPair<QString, QStringList>> metaHeroes;
    CoachingData coachingData;
    bool dataAvailable = false;

    // The heroes of a role; a missing role has none.
    QStringList heroesFor(const QString &roleKey) const;

    static MetaDataModel fromJson(const Json &json);
    Json toJson() const;
    friend bool operator==(const MetaDataModel &, const MetaDataModel &) = default;
};

// Similar heroes of one role. Throws StaticDataFormatError "similar is not
// an object" or "similar has no heroes list".
struct SimilarHeroesFile
{
    qint64 contractVersion = 0;
    QString schema;
    QString roleName;
    QString dataVersion;
    QList<Json> anchors;

    static SimilarHeroesFile fromJson(const Json &json);
};

// The benchmark of one hero at one rank, role and game length: eighteen
// values, 0.0 when absent or null. Throws StaticDataFormatError for a
// member that is not a number.
struct BenchmarGCSModel
{
    double netWorth = 0.0;
    double xpPerMin = 0.0;
    double goldPerMin = 0.0;
    double lastHits = 0.0;
    double denies = 0.0;
    double kills = 0.0;
    double deaths = 0.0;
    double assists = 0.0;
    double killParticipation = 0.0;
    double deathParticipation = 0.0;
    double obsPlaced = 0.0;
    double senPlaced = 0.0;
    double heroDamage = 0.0;
    double towerDamage = 0.0;
    double heroHealing = 0.0;
    double campsStacked = 0.0;
    double stuns = 0.0;
    double kda = 0.0;

    // The value under its JSON key ("gold_per_min"); none for another key.
    std::optional<double> value(const QString &key) const;
    // "BenchmarkModel(netWorth: 2650.0, kda: 0.0, xpm: 0.0, gpm: 0.0)".
    QString toString() const;
    static BenchmarGCSModel fromJson(const Json &json);
    friend bool operator==(const BenchmarGCSModel &, const BenchmarGCSModel &) = default;
};

} // namespace quorvalis
