#pragma once

// The goal-setting data kept as JSON text in "cache_box", without expiry:
// the hero meta per role and rank bucket, the areas to focus per role.

#include "core/network/static_data/shared_data_models.h"
#include "data/models/areas_to_focus_response.h"

#include <qcorotask.h>

#include <functional>
#include <optional>

namespace quorvalis {

class StorageService;

class GoalSettingsLocalDataSource
{
public:
    virtual ~GoalSettingsLocalDataSource() = default;
    // The writes throw CacheException (already reported); the reads answer
    // none for a missing entry and for one that no longer reads.
    virtual QCoro::Task<> cacheMetaData(MetaDataModel meta, std::optional<qint64> rank, QString role) = 0;
    virtual std::optional<MetaDataModel> getCachedMetaData(std::optional<qint64> rank, const QString &role) = 0;
    virtual QCoro::Task<> cacheAreasToFocusForRole(RoleGoals goals, QString role) = 0;
    virtual std::optional<RoleGoals> getCachedAreasToFocusForRole(const QString &role) = 0;
};

class GoalSettingsLocalDataSourceImpl final : public GoalSettingsLocalDataSource
{
public:
    // The "cache_box" operations this source uses; either may throw.
    struct Store
    {
        std::function<std::optional<QString>(const QString &key)> read;
        std::function<QCoro::Task<>(QString key, QString text)> write;

        static Store over(StorageService &storage);
    };

    explicit GoalSettingsLocalDataSourceImpl(Store store);

    // "goal_settingrole=<role>&rank=<bucket>&noCoach=false"; the bucket is
    // "all" without a rank, else "rank-<rank>" with a rank below 10 as 30.
    static QString metaCacheKey(std::optional<qint64> rank, const QString &role);
    // "goal_setting_areas_role=<role>".
    static QString areasCacheKey(const QString &role);

    QCoro::Task<> cacheMetaData(MetaDataModel meta, std::optional<qint64> rank, QString role) override;
    std::optional<MetaDataModel> getCachedMetaData(std::optional<qint64> rank, const QString &role) override;
    QCoro::Task<> cacheAreasToFocusForRole(RoleGoals goals, QString role) override;
    std::optional<RoleGoals> getCachedAreasToFocusForRole(const QString &role) override;

private:
    std::optional<Json> readJson(const QString &key);

    Store m_store;
};

} // namespace quorvalis
