// The profile reader over any bytes: it may refuse them, with the format
// error or a type error, but never crash, hang or read out of bounds; what it
// reads must write back into the same profile, the raw objects verbatim.

#include "data/models/player_stats/player_stats_reader.h"
#include "fuzz_support.h"

using namespace quorvalis;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const PlayerStatsDecodeResult result = decodePlayerStats(fuzz::bytesOf(data, size));
    fuzz::require(result.ok() != (result.formatError.has_value() || !result.typeError.isEmpty()),
        "a decode gives a profile or one reason");
    if (!result.ok())
        return 0;
    const PlayerStatsResponseModel &first = *result.document;
    const PlayerStatsDecodeResult again = decodePlayerStats(first.toJsonString());
    fuzz::require(again.ok(), "a written profile reads back");
    const PlayerStatsResponseModel &second = *again.document;
    fuzz::require(!first.statClassification || second.statClassification->text == first.statClassification->text,
        "the classification comes back verbatim");
    fuzz::require(!first.aiInsightsRaw || second.aiInsightsRaw->text == first.aiInsightsRaw->text,
        "the insights come back verbatim");
    // The one difference: a profile without insights comes back with the
    // written structured insights as its raw insights.
    Json before = first.toJson();
    const Json after = second.toJson();
    if (!first.aiInsightsRaw && after.contains("ai_insights_raw"))
        before["ai_insights_raw"] = after.at("ai_insights_raw");
    fuzz::require(toCompactJson(before) == toCompactJson(after), "a written profile reads back as the same profile");
    const QByteArray rewritten = second.toJsonString();
    const PlayerStatsDecodeResult third = decodePlayerStats(rewritten);
    fuzz::require(third.ok() && third.document->toJsonString() == rewritten, "the written form is stable");
    return 0;
}
