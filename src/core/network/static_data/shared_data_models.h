#pragma once

// The few reference-data models the static shared data hands back, read as
// far as this layer needs them; the screens' own models read the rest of
// each document from `raw`.

#include "core/utils/json.h"

#include <QList>
#include <QMap>
#include <QString>

namespace quorvalis {

// The meta heroes of one variant. Throws StaticDataFormatError when a member
// has the wrong type.
struct MetaDataModel
{
    QString game;
    QString version;
    QString updatedAt;
    QString selectedRole;
    QList<Json> metaHeroes;
    Json raw;

    static MetaDataModel fromJson(const Json &json);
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

// One benchmark bucket: the optional statistics of a hero at one rank, role
// and game length. Throws StaticDataFormatError for a non-number member.
struct BenchmarGCSModel
{
    QMap<QString, double> values;

    std::optional<double> value(const QString &name) const;
    static BenchmarGCSModel fromJson(const Json &json);
};

} // namespace quorvalis
