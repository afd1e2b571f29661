/*
 * Turns each question into a file URL by way of the index, has the client fetch that file, and
 * parses the JSON into a model. The queries check their arguments first, then await the index,
 * fill a URL template and fetch the body. Rejected arguments, missing index entries and bodies
 * that do not parse reach the caller as StaticDataException. Parsed similar-heroes files are also
 * kept per role beside the URL they came from. The tasks use this object after they suspend, so it
 * must outlive them.
 */
#include "core/network/static_data/static_shared_data.h"

#include "core/config/app_config.h"

#include <stdexcept>

namespace quorvalis {

namespace {

std::unique_ptr<StaticSharedData> &instanceSlot()
{
    // A function-local static is built on first use, so it does not depend on the order in which
    // globals of other files are initialized.
    static std::unique_ptr<StaticSharedData> slot;
    return slot;
}

QString rejection(const char *argument, const QString &value)
{
    return QStringLiteral("Invalid argument (%1): \"%2\"").arg(QLatin1String(argument), value);
}

// Resolves a path template against the index URL with its braces intact
// (QUrl would percent-encode them).
QString resolvedTemplate(const QString &indexUrl, QString pathTemplate)
{
    // The markers are plain lowercase letters, which QUrl leaves as they are. For example
    // "{role}.json" is resolved as "qvtplopenroleqvtplclose.json" and gets its braces back
    // afterwards.
    const QString open = QStringLiteral("qvtplopen");
    const QString close = QStringLiteral("qvtplclose");
    pathTemplate.replace(u'{', open).replace(u'}', close);
    QString resolved = QUrl(indexUrl).resolved(QUrl(pathTemplate)).toString();
    return resolved.replace(open, QStringLiteral("{")).replace(close, QStringLiteral("}"));
}

} // namespace

StaticSharedData::StaticSharedData(std::unique_ptr<StaticDataClient> client) : m_client(std::move(client))
{
    // Q_ASSERT vanishes in release builds, so passing a non-null client is the caller's duty; the
    // queries dereference it without a check.
    Q_ASSERT(m_client);
}

StaticSharedData &StaticSharedData::instance()
{
    auto &slot = instanceSlot();
    if (!slot) {
        // Without an installed instance there is no disk copy: memory only.
        slot = std::make_unique<StaticSharedData>(
            std::make_unique<StaticDataClient>(AppConfig::staticDataBaseUrl() + kIndexPath, nullptr));
    }
    return *slot;
}

// Replacing the instance destroys the previous one, so references obtained from instance() and
// tasks still running on it must be finished by then. Passing null empties the slot, and the next
// instance() call builds the memory-only default.
void StaticSharedData::setInstance(std::unique_ptr<StaticSharedData> instance)
{
    instanceSlot() = std::move(instance);
}

QString StaticSharedData::sharedDataUrl(
    const StaticDataPointer &index, const QString &indexUrl, const QString &entry, const QMap<QString, QString> &values)
{
    const Json &item = jsonAt(index, entry.toStdString());
    if (!item.is_object())
        throw StaticDataException(QStringLiteral("index has no %1 entry").arg(entry));
    QString pattern;
    const auto urlTemplate = asString(jsonAt(item, "url_template"));
    const auto pathTemplate = asString(jsonAt(item, "path_template"));
    if (urlTemplate && urlTemplate->startsWith(QStringLiteral("https://")))
        pattern = *urlTemplate;
    else if (pathTemplate && !pathTemplate->isEmpty())
        pattern = resolvedTemplate(indexUrl, *pathTemplate);
    else
        throw StaticDataException(QStringLiteral("index %1 entry has no template").arg(entry));
    QString filled = pattern;
    // Values are percent-encoded, so "a b/c" goes in as "a%20b%2Fc" and cannot add a path segment
    // or a brace. The replacement order therefore does not matter, and a brace found afterwards
    // comes from the template. A value without a matching placeholder is ignored.
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        filled.replace(u'{' + it.key() + u'}', QString::fromLatin1(QUrl::toPercentEncoding(it.value())));
    if (filled.contains(u'{'))
        throw StaticDataException(QStringLiteral("unfilled %1 template: %2").arg(entry, pattern));
    return filled;
}

// An empty role means "all", a number from 1 to 5 picks from kRoles by position, and a name must
// match kRoles after trimming and lowercasing. Rank 62 with role "2" gives "mid.rank_high"; rank
// 49 with " Mid " gives "mid.rank_low". Inner blanks are not turned into underscores here, so
// "soft support" is rejected, although checkedRole() accepts it.
QString StaticSharedData::metaVariantName(int playerRank, const QString &role)
{
    const QString cleaned = role.trimmed().toLower();
    QString rolePart;
    if (cleaned.isEmpty()) {
        rolePart = QStringLiteral("all");
    } else {
        bool isNumber = false;
        const int number = cleaned.toInt(&isNumber);
        if (isNumber) {
            if (number < 1 || number > 5)
                throw std::invalid_argument(rejection("selectedRole", role).toStdString());
            rolePart = kRoles[number - 1];
        } else if (kRoles.contains(cleaned)) {
            rolePart = cleaned;
        } else {
            throw std::invalid_argument(rejection("selectedRole", role).toStdString());
        }
    }
    if (playerRank < 0 || playerRank > 80)
        throw std::invalid_argument(rejection("playerRank", QString::number(playerRank)).toStdString());
    return rolePart + QStringLiteral(".rank_") + (playerRank >= 50 ? QStringLiteral("high") : QStringLiteral("low"));
}

// Buckets are five minutes wide and named by both ends. 1930 seconds is 32 minutes, rounded down
// to 30, giving "30_35". The clamp sends short and negative durations to "15_20" and long ones to
// "85_90".
QString StaticSharedData::benchmarkBucketKey(qint64 seconds)
{
    const qint64 minutes = std::max<qint64>(seconds, 0) / 60;
    const qint64 lower = std::clamp<qint64>(minutes / 5 * 5, 15, 85);
    return QStringLiteral("%1_%2").arg(lower).arg(lower + 5);
}

QString StaticSharedData::normalizeBenchmarkRank(const QString &rank)
{
    QString normalized = rank.toLower().replace(u' ', u'_');
    // kRanks has no "immortal", so that rank is answered with the divine figures; without this
    // mapping benchmark() would reject it.
    return normalized == u"immortal" ? QStringLiteral("divine") : normalized;
}

QString StaticSharedData::normalizeBenchmarkRole(const QString &role)
{
    return role.toLower().replace(u' ', u'_');
}

QString StaticSharedData::checkedRole(const QString &role)
{
    const QString cleaned = role.trimmed().toLower().replace(u' ', u'_');
    if (!kRoles.contains(cleaned))
        throw StaticDataException(QStringLiteral("unknown role: ") + role);
    return cleaned;
}

QString StaticSharedData::roleDatasetUrl(
    const StaticDataPointer &index, const QString &indexUrl, const QString &entry, const QString &role)
{
    const QString url = sharedDataUrl(index, indexUrl, entry, { { QStringLiteral("role"), role } });
    const Json &roles = jsonAt(jsonAt(index, entry.toStdString()), "roles");
    // When the entry lists its roles, an unlisted one is refused here without requesting the file.
    // Without such an array the check is skipped.
    if (roles.is_array() && std::find(roles.begin(), roles.end(), Json(role.toStdString())) == roles.end())
        throw StaticDataException(QStringLiteral("%1 has no %2 file").arg(entry, role));
    return url;
}

QCoro::Task<MetaDataModel> StaticSharedData::meta(int playerRank, const QString &role)
{
    QString variant;
    // role is a reference, so it is read only before the first co_await, while the caller's string
    // still exists. The std::invalid_argument is translated so that callers meet the same
    // exception type as for other failures.
    try {
        variant = metaVariantName(playerRank, role);
    } catch (const std::invalid_argument &error) {
        throw StaticDataException(QStringLiteral("meta query rejected"), QString::fromUtf8(error.what()));
    }
    StaticDataClient &client = *m_client;
    const StaticDataPointer index = co_await client.pointer();
    const QString url
        = sharedDataUrl(index, client.indexUrl(), QStringLiteral("meta"), { { QStringLiteral("variant"), variant } });
    const auto body = co_await client.getJson(url, QStringLiteral("meta/") + variant);
    if (!body)
        throw StaticDataException(QStringLiteral("meta variant %1 not found (404)").arg(variant));
    if (!body->is_object())
        throw StaticDataException(QStringLiteral("meta is not an object"));
    try {
        co_return MetaDataModel::fromJson(*body);
    } catch (const StaticDataFormatError &error) {
        throw StaticDataException(QStringLiteral("meta body does not parse"), error.message());
    }
}

QCoro::Task<SimilarHeroesFile> StaticSharedData::similar(const QString &role)
{
    const QString checked = checkedRole(role);
    StaticDataClient &client = *m_client;
    const StaticDataPointer index = co_await client.pointer();
    const QString url = roleDatasetUrl(index, client.indexUrl(), QStringLiteral("similar"), checked);
    // The index is awaited before the memo is consulted, and the stored URL must match. When the
    // index starts naming another file for the role, the old entry misses and is replaced below.
    if (const auto memo = m_similarMemo.constFind(checked); memo != m_similarMemo.constEnd() && memo->first == url) {
        // A copy: QCoro moves a co_returned lvalue away.
        SimilarHeroesFile copy = memo->second;
        co_return copy;
    }

    const auto body = co_await client.getJson(url, QStringLiteral("similar/") + checked);
    if (!body)
        throw StaticDataException(QStringLiteral("similar %1 not found (404)").arg(checked));
    SimilarHeroesFile file;
    try {
        file = SimilarHeroesFile::fromJson(*body);
    } catch (const StaticDataFormatError &error) {
        throw StaticDataException(QStringLiteral("similar %1 does not parse").arg(checked), error.message());
    }
    // The version is checked before the schema, so a newer file is reported by its version. A file
    // without a role name is accepted, but one that names another role is not.
    if (file.contractVersion > 1)
        throw StaticDataException(
            QStringLiteral("similar contract_version %1 not supported").arg(file.contractVersion));
    if (file.schema != u"similar_heroes_v1")
        throw StaticDataException(QStringLiteral("similar schema \"%1\" not supported").arg(file.schema));
    if (!file.roleName.isEmpty() && file.roleName != checked)
        throw StaticDataException(QStringLiteral("similar file is for %1, not %2").arg(file.roleName, checked));
    // Stored only after every check has passed, so a rejected file is looked at again on the next
    // call. The insert copies file and must come before the co_return, which moves it away.
    m_similarMemo.insert(checked, { url, file });
    co_return file;
}

// Returns the same data as similar(), but only if the index also has a "role_meta" entry that
// covers the role. The URL built for that entry is discarded; the call is made for the exception
// it throws.
QCoro::Task<SimilarHeroesFile> StaticSharedData::tryNextSimilar(const QString &role)
{
    const QString checked = checkedRole(role);
    const StaticDataPointer index = co_await m_client->pointer();
    (void)roleDatasetUrl(index, m_client->indexUrl(), QStringLiteral("role_meta"), checked);
    co_return co_await similar(checked);
}

QCoro::Task<std::optional<BenchmarGCSModel>> StaticSharedData::benchmark(
    qint64 seconds, qint64 heroId, const QString &rank, const QString &role)
{
    // rank and role are references, so the normalized copies are what the code uses once the
    // coroutine has suspended.
    const QString normalizedRank = normalizeBenchmarkRank(rank);
    const QString normalizedRole = normalizeBenchmarkRole(role);
    if (heroId <= 0 || !kRanks.contains(normalizedRank) || !kRoles.contains(normalizedRole))
        throw StaticDataException(
            QStringLiteral("benchmark query rejected: %1/%2/%3").arg(heroId).arg(normalizedRank, normalizedRole));
    StaticDataClient &client = *m_client;
    const StaticDataPointer index = co_await client.pointer();
    // The duration is not part of the URL: one file holds the buckets of all durations for a hero,
    // rank and role, and the bucket is picked from the body.
    const QString url = sharedDataUrl(index, client.indexUrl(), QStringLiteral("benchmarks"),
        { { QStringLiteral("hero_id"), QString::number(heroId) }, { QStringLiteral("rank"), normalizedRank },
            { QStringLiteral("role"), normalizedRole } });
    const auto body = co_await client.getJson(
        url, QStringLiteral("benchmark/%1/%2/%3").arg(heroId).arg(normalizedRank, normalizedRole));
    // Unlike in meta() and similar(), a 404 is an ordinary answer here, meaning no data for this
    // combination. A file that exists but lacks the bucket is an error.
    if (!body)
        co_return std::nullopt;
    const Json &buckets = jsonAt(*body, "buckets");
    if (!buckets.is_object())
        throw StaticDataException(QStringLiteral("benchmark file has no buckets"));
    const Json &bucket = jsonAt(buckets, benchmarkBucketKey(seconds).toStdString());
    if (!bucket.is_object())
        throw StaticDataException(QStringLiteral("benchmark bucket missing"));
    try {
        co_return BenchmarGCSModel::fromJson(bucket);
    } catch (const StaticDataFormatError &error) {
        throw StaticDataException(QStringLiteral("benchmark bucket does not parse"), error.message());
    }
}

} // namespace quorvalis
