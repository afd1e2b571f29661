#pragma once

// The typed front of the static shared data: turns a question into the file
// that answers it through the index's URL templates, validates the question
// before anything is fetched and the file's contract after.

#include "core/network/static_data/shared_data_models.h"
#include "core/network/static_data/static_data_client.h"

#include <QHash>
#include <QMap>

namespace quorvalis {

class StaticSharedData
{
public:
    static inline const QString kIndexPath = QStringLiteral("/shared-data/v1/index.json");
    static inline const QStringList kRoles { QStringLiteral("carry"), QStringLiteral("mid"), QStringLiteral("offlane"),
        QStringLiteral("soft_support"), QStringLiteral("hard_support") };
    static inline const QStringList kRanks { QStringLiteral("herald"), QStringLiteral("guardian"),
        QStringLiteral("crusader"), QStringLiteral("archon"), QStringLiteral("legend"), QStringLiteral("ancient"),
        QStringLiteral("divine") };

    explicit StaticSharedData(std::unique_ptr<StaticDataClient> client);

    // The process-wide instance over the configured static file host; the
    // composition root installs it (with its disk cache) before first use.
    static StaticSharedData &instance();
    static void setInstance(std::unique_ptr<StaticSharedData> instance);

    StaticDataClient &client() { return *m_client; }

    QCoro::Task<MetaDataModel> meta(int playerRank, const QString &role);
    QCoro::Task<SimilarHeroesFile> similar(const QString &role);
    QCoro::Task<SimilarHeroesFile> tryNextSimilar(const QString &role);
    QCoro::Task<std::optional<BenchmarGCSModel>> benchmark(
        qint64 seconds, qint64 heroId, const QString &rank, const QString &role);

    // Throw StaticDataException with the messages of each rule.
    static QString sharedDataUrl(const StaticDataPointer &index, const QString &indexUrl, const QString &entry,
        const QMap<QString, QString> &values);
    // Throws std::invalid_argument naming the argument and value.
    static QString metaVariantName(int playerRank, const QString &role);
    static QString benchmarkBucketKey(qint64 seconds);
    static QString normalizeBenchmarkRank(const QString &rank);
    static QString normalizeBenchmarkRole(const QString &role);

private:
    static QString checkedRole(const QString &role);
    static QString roleDatasetUrl(
        const StaticDataPointer &index, const QString &indexUrl, const QString &entry, const QString &role);

    std::unique_ptr<StaticDataClient> m_client;
    QHash<QString, QPair<QString, SimilarHeroesFile>> m_similarMemo;
};

} // namespace quorvalis
