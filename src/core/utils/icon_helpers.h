#pragma once

// The five icon and name tables the screens look heroes, key items, ranks,
// roles and hero facets up in, and the order of a player's most-played
// heroes. Each table is filled once by its initialize() at start-up; until
// then its lookups find nothing. A failed load leaves the table empty and
// reaches the caller; a later call tries again.

#include "core/utils/json.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <qcorotask.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace quorvalis {

// Reads an asset ("assets/hero_icons_mapped.json") as bytes; throws when it
// cannot. The default reads the embedded resources.
using AssetReader = std::function<QByteArray(const QString &assetPath)>;
void setIconAssetReader(AssetReader reader);

// The "qrc:/" address of a picture the tables name ("/apps/.../blink.png?t=1"
// or "assets/ranks/rank_1_1.png"), or empty when the app does not embed it:
// the tables also name pictures the app does not ship, and a view given an
// empty address shows its stand-in at once instead of failing to load one.
QString embeddedAssetUrl(const QString &assetPath);

class HeroIconHelper
{
public:
    static constexpr auto kAsset = "assets/hero_icons_mapped.json";
    static QCoro::Task<> initialize();
    static bool isLoaded();
    static std::optional<Json> getHeroById(qint64 heroId);
    static std::optional<QString> getHeroIconPath(qint64 heroId);
    static void reset();
};

class KeyItemHelper
{
public:
    static constexpr auto kAsset = "assets/key_item_mapped.json";
    static QCoro::Task<> initialize();
    static bool isLoaded();
    static std::optional<QString> getItemIconPath(qint64 itemId);
    static std::optional<Json> getItemByName(const QString &name);
    static std::optional<QString> getIconPathByName(const QString &name);
    static void reset();
};

class RankIconHelper
{
public:
    static constexpr auto kAsset = "assets/rank_medal_data.json";
    static QCoro::Task<> initialize();
    static bool isLoaded();
    static std::optional<QString> getRankIconPath(const QString &rankKey);
    static std::optional<QString> getRankName(const QString &rankKey);
    static std::optional<QString> getRankNameFromRankInfo(qint64 rankCode);
    static void reset();
};

class RoleIconHelper
{
public:
    static constexpr auto kAsset = "assets/role_icons_mapped.json";
    static QCoro::Task<> initialize();
    static bool isLoaded();
    static std::optional<QString> getRoleIconPath(const QString &role);
    static void reset();
};

class FacetIconHelper
{
public:
    static constexpr auto kAsset = "assets/facet_icons_mapped.json";
    static QCoro::Task<> initialize();
    static bool isLoaded();
    static std::optional<QString> getFacetIconPath(const QString &facet);
    static void reset();
};

class HeroSorter
{
public:
    // Most games first; among equal games, the higher win rate first. The
    // argument is left as it was. Works on any model with `gamesPlayed` and
    // `winRate` (MostPlayedHeroModel).
    template<typename Hero>
    static QList<Hero> sortByPopularityAndWinrate(const QList<Hero> &heroes)
    {
        QList<Hero> sorted = heroes;
        std::sort(sorted.begin(), sorted.end(), [](const Hero &a, const Hero &b) {
            if (a.gamesPlayed != b.gamesPlayed)
                return a.gamesPlayed > b.gamesPlayed;
            return a.winRate > b.winRate;
        });
        return sorted;
    }
};

} // namespace quorvalis
