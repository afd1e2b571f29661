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

// The meta standing of a hero. A value that is not an object gives no
// score, no rank, of 0 and insufficient data.
struct MetaSummary
{
    std::optional<double> score;
    // The hero's place in the role's meta.
    std::optional<qint64> rank;
    qint64 of = 0;
    // When the file does not say: exactly when there is no score.
    bool insufficientData = true;

    static MetaSummary fromJson(const Json &json);
    friend bool operator==(const MetaSummary &, const MetaSummary &) = default;
};

// A hero like an anchor, with the reasons for the likeness in file order.
struct SimilarCandidate
{
    qint64 heroId = 0;
    QString heroDisplay;
    QStringList reasons;
    MetaSummary meta;

    // Nothing for an element that is not an object or has no hero id above 0.
    static std::optional<SimilarCandidate> fromJson(const Json &json);
    friend bool operator==(const SimilarCandidate &, const SimilarCandidate &) = default;
};

struct SimilarAnchor
{
    qint64 heroId = 0;
    QString heroDisplay;
    MetaSummary meta;
    QList<SimilarCandidate> similar;

    // The same rule as a candidate's.
    static std::optional<SimilarAnchor> fromJson(const Json &json);
    friend bool operator==(const SimilarAnchor &, const SimilarAnchor &) = default;
};

// Only whether the version block had a patch block; its texts are not kept.
struct SharedDataPatch
{
    static std::optional<SharedDataPatch> fromJson(const Json &json);
    friend bool operator==(const SharedDataPatch &, const SharedDataPatch &) = default;
};

// Facts about the matches behind the data.
struct SharedDataCorpus
{
    // Lower-cased, trimmed bracket name to a share in 0..1.
    QMap<QString, double> bracketShares;
    std::optional<QString> through;

    static std::optional<SharedDataCorpus> fromJson(const Json &json);
    friend bool operator==(const SharedDataCorpus &, const SharedDataCorpus &) = default;
};

// The version block the shared-data files carry; a value that is not an
// object gives a block of nothing.
struct SharedDataVersion
{
    std::optional<QString> etag;
    std::optional<QDateTime> generatedUtc;
    std::optional<QString> model;
    std::optional<QString> vocab;
    std::optional<SharedDataPatch> patch;
    std::optional<SharedDataCorpus> corpus;

    static SharedDataVersion fromJson(const Json &json);
    friend bool operator==(const SharedDataVersion &, const SharedDataVersion &) = default;
};

// Similar heroes of one role. Throws StaticDataFormatError "similar is not
// an object" or "similar has no heroes list"; anything else unusable is
// skipped or takes its default.
struct SimilarHeroesFile
{
    qint64 contractVersion = 0;
    QString schema;
    QString roleName;
    SharedDataVersion dataVersion;
    // By hero id; a later anchor of the same hero replaces an earlier one.
    QMap<qint64, SimilarAnchor> anchors;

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
