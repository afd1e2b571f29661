// The match history page reader over any bytes: it may refuse them, with the
// format error or a type error, but never crash, hang or read out of bounds;
// what it reads must write back into an equal page.

#include "data/models/game_analysis/game_analysis_models.h"
#include "fuzz_support.h"

using namespace quorvalis;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const GameAnalysisDecodeResult result = decodeGameAnalysisPage(bytes);
    fuzz::require(result.ok() != (result.formatError.has_value() || !result.typeError.isEmpty()),
        "a decode gives a page or one reason");
    if (!result.ok())
        return 0;
    // The byte reader and the value reader agree.
    const std::optional<Json> value = parseJson(bytes);
    fuzz::require(value.has_value(), "a page the byte reader takes is JSON");
    const QByteArray written = result.document->toJsonString();
    const GameAnalysisDecodeResult again = decodeGameAnalysisPage(written);
    fuzz::require(again.ok() && *again.document == *result.document, "a written page reads back as the same page");
    fuzz::require(again.document->toJsonString() == written, "the written form is stable");
    GameAnalysisMatchModel::withoutUnrecordedReplays(result.document->matches);
    return 0;
}
