/*
 * Decodes the profile's text in one forward pass and hands the pieces to playerStatsFromParts.
 * ProfileWalk sorts the root's members: known keys are read into a small Json object, the objects
 * kept raw are cut out as text, and the rest are skipped over. Format and kind errors come back as
 * fields of the result, with the document left unset. The background form runs the same function
 * on a thread pool.
 */
#include "data/models/player_stats/player_stats_reader.h"

#include "core/utils/ondemand_json.h"
#include "data/models/player_stats/read_rules.h"

#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <array>
#include <string_view>

namespace quorvalis {

namespace {

namespace od = simdjson::ondemand;

// The members the records read; everything else is only checked.
constexpr std::array<std::string_view, 12> kTypedKeys { "faction_winrates", "match_trends", "quorvalis_metrics",
    "most_played_heroes", "overview_summary", "player_name", "player_photo", "player_steam_id", "rank_info",
    "role_distribution", "total_matches_available", "rank_name" };
// These have to match the keys AiInsightsModel::fromJson asks for. A key missing here is skipped
// without an error and shows up only in the raw text.
constexpr std::array<std::string_view, 6> kInsightsKeys { "performance_summary", "carry", "mid", "offlane",
    "soft_support", "hard_support" };

bool listed(std::string_view key, auto &keys)
{
    for (std::string_view known : keys) {
        if (known == key)
            return true;
    }
    return false;
}

// The walk of the whole document comes first, so that undecodable bytes
// anywhere are a format error; kind errors are raised after it.
struct ProfileWalk
{
    ondemand::ObjectDocument &document;
    Json typed = Json::object();
    std::shared_ptr<const RawJsonObject> statClassification;
    std::shared_ptr<const RawJsonObject> insightsRaw;
    std::shared_ptr<const RawJsonObject> insightsText;
    std::optional<Json> insights;
    QString kindError;

    // Only the first refusal is kept, and the value is still consumed so that the walk can go on
    // to check the bytes behind it.
    void refuse(std::string_view key, od::value value)
    {
        if (kindError.isEmpty())
            kindError = QStringLiteral("%1 is not an object").arg(QString::fromUtf8(key.data(), qsizetype(key.size())));
        ondemand::skipValue(value, 1);
    }

    // An object member kept as its exact text; null when absent or null.
    std::shared_ptr<const RawJsonObject> raw(std::string_view key, od::value value, Json *picked = nullptr)
    {
        const od::json_type type = value.type();
        if (type == od::json_type::null) {
            ondemand::skipValue(value, 1);
            return nullptr;
        }
        if (type != od::json_type::object) {
            refuse(key, value);
            return nullptr;
        }
        // Taken before the value is read, because the text kept is the stretch from here to where
        // reading has got to.
        const char *start = ondemand::startOf(value);
        // The forward-only parser does not go over the object twice, so its typed members are
        // picked out during the same pass that measures the text.
        if (picked) {
            *picked = Json::object();
            for (auto field : value.get_object()) {
                const std::string_view member = field.unescaped_key();
                if (listed(member, kInsightsKeys))
                    (*picked)[std::string(member)] = ondemand::readValue(field.value(), 2);
                else
                    ondemand::skipValue(field.value(), 2);
            }
        } else {
            ondemand::skipValue(value, 1);
        }
        return std::make_shared<const RawJsonObject>(
            RawJsonObject { std::string(ondemand::textSince(document, start)) });
    }

    void walk()
    {
        for (auto field : document.root()) {
            const std::string_view key = field.unescaped_key();
            od::value value = field.value();
            if (key == "stat_classification") {
                statClassification = raw(key, value);
            } else if (key == "ai_insights_raw") {
                insightsRaw = raw(key, value);
            } else if (key == "ai_insights") {
                Json picked;
                insightsText = raw(key, value, &picked);
                // Assigned even when nothing was read, so that for a repeated key a later null
                // also clears what an earlier object left.
                insights = insightsText ? std::optional<Json>(std::move(picked)) : std::nullopt;
            } else if (listed(key, kTypedKeys)) {
                typed[std::string(key)] = ondemand::readValue(value, 1);
            } else {
                ondemand::skipValue(value, 1);
            }
        }
        document.finish();
    }
};

} // namespace

PlayerStatsDecodeResult decodePlayerStats(const QByteArray &bytes)
{
    PlayerStatsDecodeResult result;
    result.decodedOn = QThread::currentThread();
    try {
        ondemand::ObjectDocument document(bytes, kMaxStatsDocumentBytes);
        ProfileWalk walk { document };
        walk.walk();
        // Looked at only after the full walk: with a number under "ai_insights_raw" and broken
        // syntax further on, the format error is reported, not the kind.
        if (!walk.kindError.isEmpty()) {
            result.typeError = walk.kindError;
            return result;
        }
        std::optional<AiInsightsModel> insights;
        if (walk.insights)
            insights = AiInsightsModel::fromJson(*walk.insights);
        // Prefers the raw key over "ai_insights", as PlayerStatsResponseModel::fromJson does; the
        // two must agree.
        result.document = std::make_shared<const PlayerStatsResponseModel>(
            playerStatsFromParts(walk.typed, std::move(walk.statClassification),
                walk.insightsRaw ? walk.insightsRaw : walk.insightsText, std::move(insights)));
    } catch (const ondemand::JsonFormatError &error) {
        stats::refuseFormat(result, error.what());
    } catch (const simdjson::simdjson_error &error) {
        stats::refuseFormat(result, error.what());
    } catch (const ModelFormatError &error) {
        result.typeError = error.message();
    }
    return result;
}

QFuture<PlayerStatsDecodeResult> decodePlayerStatsInBackground(QByteArray bytes, QThreadPool *pool)
{
    // The task holds its own QByteArray, so the caller's variable may go away before the future
    // finishes.
    return QtConcurrent::run(
        pool ? pool : QThreadPool::globalInstance(), [bytes = std::move(bytes)] { return decodePlayerStats(bytes); });
}

} // namespace quorvalis
