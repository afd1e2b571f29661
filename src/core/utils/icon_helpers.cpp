/*
 * Loads five lookup tables from JSON assets and answers queries from them. Each initialize gets
 * the bytes from the replaceable asset reader, decodes them, checks their shape, and only then
 * fills its table and sets the loaded flag. Lookups read the same function-local tables and never
 * trigger a load, so initialize has to finish first. The hero and key-item texts are decoded on a
 * worker thread, the rank, role and facet texts on the calling one.
 */
#include "core/utils/icon_helpers.h"

#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>
#include <qcorofuture.h>

#include <stdexcept>

namespace quorvalis {

namespace {

QByteArray readEmbedded(const QString &assetPath)
{
    QFile file(QStringLiteral(":/") + assetPath);
    // A missing resource throws, so that a load fails here instead of passing empty bytes to the
    // parser.
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("asset not found: " + assetPath.toStdString());
    return file.readAll();
}

} // namespace

QString embeddedAssetUrl(const QString &assetPath)
{
    // Drops the query and then the leading slashes: "/apps/x/blink.png?t=1" becomes
    // "apps/x/blink.png", and "qrc:/apps/x/blink.png" is returned if that file is embedded.
    QString path = assetPath.section(u'?', 0, 0);
    while (path.startsWith(u'/'))
        path.remove(0, 1);
    // Refuses two dots anywhere in the path, even inside a file name such as "a..b.png".
    if (path.isEmpty() || path.contains(QStringLiteral("..")))
        return {};
    return QFileInfo(QStringLiteral(":/") + path).isFile() ? QStringLiteral("qrc:/") + path : QString();
}

namespace {

AssetReader &assetReader()
{
    static AssetReader reader = readEmbedded;
    return reader;
}

Json decodeOrThrow(const QByteArray &bytes)
{
    std::optional<Json> json = parseJson(bytes);
    if (!json)
        throw std::runtime_error("asset is not valid JSON");
    return std::move(*json);
}

// The large tables are decoded on a one-shot worker that takes the text and
// gives back the value, sharing nothing else.
QCoro::Task<Json> decodeInBackground(QByteArray bytes)
{
    // The worker gives back a value, never an exception, so nothing but
    // plain data crosses the thread boundary.
    QFuture<std::optional<Json>> future = QtConcurrent::run([bytes = std::move(bytes)] { return parseJson(bytes); });
    // Suspends this coroutine without blocking its thread. The result is ready afterwards, and a
    // failed parse arrives as an empty optional that is turned into an exception on this side.
    co_await qCoro(future).waitForFinished();
    std::optional<Json> json = future.result();
    if (!json)
        throw std::runtime_error("asset is not valid JSON");
    co_return std::move(*json);
}

QHash<QString, QString> textMap(const Json &object, const char *what)
{
    if (!object.is_object())
        throw std::runtime_error(std::string(what) + " is not a JSON object");
    QHash<QString, QString> map;
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Members that are not strings are skipped, so one odd entry costs its own key and not the
        // whole table.
        if (const std::optional<QString> text = asString(it.value()))
            map.insert(toQString(it.key()), *text);
    }
    return map;
}

struct HeroTable
{
    bool loaded = false;
    QHash<qint64, Json> heroes;
};
HeroTable &heroTable()
{
    static HeroTable table;
    return table;
}

struct KeyItemTable
{
    bool loaded = false;
    Json items = Json::object(); // keyed by id text, in the file's order
};
KeyItemTable &keyItemTable()
{
    static KeyItemTable table;
    return table;
}

struct RankTable
{
    bool loaded = false;
    QHash<QString, QString> icons;
    QHash<QString, QString> names;
};
RankTable &rankTable()
{
    static RankTable table;
    return table;
}

struct TextTable
{
    bool loaded = false;
    QHash<QString, QString> map;
};
TextTable &roleTable()
{
    static TextTable table;
    return table;
}
TextTable &facetTable()
{
    static TextTable table;
    return table;
}

// An empty optional means the key is absent; a key mapped to empty text still returns that text.
std::optional<QString> lookup(const QHash<QString, QString> &map, const QString &key)
{
    const auto it = map.constFind(key);
    if (it == map.constEnd())
        return std::nullopt;
    return *it;
}

// The table is held by reference across a coroutine, which works because the callers pass
// function-local statics that outlive it.
QCoro::Task<> loadTextTable(TextTable &table, const char *asset)
{
    if (table.loaded)
        co_return;
    const Json json = decodeOrThrow(assetReader()(QString::fromLatin1(asset)));
    // Built aside first: if the asset is not an object this throws with the shared table untouched
    // and loaded still false, so a later call can try again.
    QHash<QString, QString> map = textMap(json, asset);
    table.map = std::move(map);
    table.loaded = true;
}

} // namespace

void setIconAssetReader(AssetReader reader)
{
    // An empty function brings the embedded reader back. Tables already loaded stay as they are;
    // the new reader is used from the next load on.
    assetReader() = reader ? std::move(reader) : AssetReader(readEmbedded);
}

// Heroes

QCoro::Task<> HeroIconHelper::initialize()
{
    if (heroTable().loaded)
        co_return;
    const Json json = co_await decodeInBackground(assetReader()(QString::fromLatin1(kAsset)));
    if (!json.is_array())
        throw std::runtime_error("hero table is not a JSON array");
    // Collected locally so that a bad entry halfway through the array leaves the shared table as
    // it was.
    QHash<qint64, Json> heroes;
    for (const Json &hero : json) {
        // An entry that is not an object yields null here and so fails the integer check too.
        const Json &id = jsonAt(hero, "hero_id");
        if (!id.is_number_integer())
            throw std::runtime_error("hero entry without an integer hero_id");
        // A repeated hero_id replaces the earlier entry, so the last one in the file wins.
        heroes.insert(id.get<qint64>(), hero);
    }
    heroTable().heroes = std::move(heroes);
    heroTable().loaded = true;
}

bool HeroIconHelper::isLoaded()
{
    return heroTable().loaded;
}

std::optional<Json> HeroIconHelper::getHeroById(qint64 heroId)
{
    const auto it = heroTable().heroes.constFind(heroId);
    if (it == heroTable().heroes.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<QString> HeroIconHelper::getHeroIconPath(qint64 heroId)
{
    const std::optional<Json> hero = getHeroById(heroId);
    return hero ? asString(jsonAt(*hero, "hero_icon_path")) : std::nullopt;
}

void HeroIconHelper::reset()
{
    // Clears the loaded flag along with the data, so the next initialize reads the asset again.
    heroTable() = {};
}

// Key items

QCoro::Task<> KeyItemHelper::initialize()
{
    if (keyItemTable().loaded)
        co_return;
    Json json = co_await decodeInBackground(assetReader()(QString::fromLatin1(kAsset)));
    if (!json.is_object())
        throw std::runtime_error("key-item table is not a JSON object");
    keyItemTable().items = std::move(json);
    keyItemTable().loaded = true;
}

bool KeyItemHelper::isLoaded()
{
    return keyItemTable().loaded;
}

std::optional<QString> KeyItemHelper::getItemIconPath(qint64 itemId)
{
    // The table is keyed by text, so id 7 is looked up as "7". An unknown id gives null, and
    // jsonAt on null gives null again, so no separate check is needed.
    const Json &item = jsonAt(keyItemTable().items, std::to_string(itemId));
    return asString(jsonAt(item, "icon_url"));
}

// Walks the items in file order and returns a copy of the first whose name matches, ignoring case.
// An exception on the way counts as not found.
std::optional<Json> KeyItemHelper::getItemByName(const QString &name)
{
    try {
        const QString wanted = name.toLower();
        for (const Json &item : keyItemTable().items) {
            const Json &itemName = jsonAt(item, "name");
            if (itemName.is_null())
                continue;
            // A name that is not a string is compared by its JSON text, so a numeric name 42
            // matches "42".
            const QString text
                = itemName.is_string() ? toQString(itemName.get<std::string>()) : toQString(itemName.dump());
            if (text.toLower() == wanted)
                return item;
        }
    } catch (...) { }
    return std::nullopt;
}

std::optional<QString> KeyItemHelper::getIconPathByName(const QString &name)
{
    const std::optional<Json> item = getItemByName(name);
    return item ? asString(jsonAt(*item, "icon_url")) : std::nullopt;
}

void KeyItemHelper::reset()
{
    keyItemTable() = {};
}

// Ranks

QCoro::Task<> RankIconHelper::initialize()
{
    if (rankTable().loaded)
        co_return;
    const Json json = decodeOrThrow(assetReader()(QString::fromLatin1(kAsset)));
    if (!json.is_object())
        throw std::runtime_error("rank table is not a JSON object");
    // An absent or null member counts as an empty map, while a member of another kind throws from
    // textMap with the key in the message.
    auto member = [&json](const char *key) {
        const Json &value = jsonAt(json, key);
        return value.is_null() ? QHash<QString, QString>() : textMap(value, key);
    };
    // Both maps are built before either is stored, so a bad rankNameMap cannot leave new icons
    // beside old names.
    QHash<QString, QString> icons = member("rankIconMap");
    QHash<QString, QString> names = member("rankNameMap");
    rankTable().icons = std::move(icons);
    rankTable().names = std::move(names);
    rankTable().loaded = true;
    co_return;
}

bool RankIconHelper::isLoaded()
{
    return rankTable().loaded;
}

std::optional<QString> RankIconHelper::getRankIconPath(const QString &rankKey)
{
    return lookup(rankTable().icons, rankKey);
}

std::optional<QString> RankIconHelper::getRankName(const QString &rankKey)
{
    return lookup(rankTable().names, rankKey);
}

std::optional<QString> RankIconHelper::getRankNameFromRankInfo(qint64 rankCode)
{
    // The code is used as a decimal text key: 83 looks up "83" in the same map as getRankName.
    return lookup(rankTable().names, QString::number(rankCode));
}

void RankIconHelper::reset()
{
    rankTable() = {};
}

// Roles and facets

QCoro::Task<> RoleIconHelper::initialize()
{
    co_await loadTextTable(roleTable(), kAsset);
}

bool RoleIconHelper::isLoaded()
{
    return roleTable().loaded;
}

std::optional<QString> RoleIconHelper::getRoleIconPath(const QString &role)
{
    // Underscores become spaces before the trim, so one at either end disappears as well:
    // "_Damage_Dealer" finds "damage dealer". The table's keys are not altered, so they must
    // already be lower case with spaces.
    return lookup(roleTable().map, role.toLower().replace(u'_', u' ').trimmed());
}

void RoleIconHelper::reset()
{
    roleTable() = {};
}

QCoro::Task<> FacetIconHelper::initialize()
{
    co_await loadTextTable(facetTable(), kAsset);
}

bool FacetIconHelper::isLoaded()
{
    return facetTable().loaded;
}

std::optional<QString> FacetIconHelper::getFacetIconPath(const QString &facet)
{
    // Facet names must match the table's keys exactly, case included, unlike roles.
    return lookup(facetTable().map, facet);
}

void FacetIconHelper::reset()
{
    facetTable() = {};
}

} // namespace quorvalis
