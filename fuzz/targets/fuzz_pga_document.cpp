// The post-game analysis reader over any bytes: it may refuse them, with the
// format error or a type error, but never crash, hang or read out of bounds;
// and what it reads must write back into the same document.

#include "data/models/pga_detailed/pga_document_reader.h"
#include "fuzz_support.h"

using namespace quorvalis;

namespace {

// A phase whose statistics are all keys its role does not read writes an
// empty object, which reads back as an empty phase.
bool writesAnEmptyPhase(const PGADetailsModel &model)
{
    const std::pair<const PhaseData *, pga::Phase> phases[] = {
        { &model.phase_wise_stats.laning, pga::Phase::Laning },
        { &model.phase_wise_stats.mid_game, pga::Phase::MidGame },
        { &model.phase_wise_stats.late_game, pga::Phase::LateGame },
    };
    for (const auto &[phase, key] : phases) {
        if (!phase->empty && phase->toJson(key).empty())
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const PGADecodeResult result = decodePGADetails(fuzz::bytesOf(data, size));
    fuzz::require(result.ok() != (result.formatError.has_value() || !result.typeError.isEmpty()),
        "a decode gives a document or one reason");
    if (!result.ok())
        return 0;
    const QByteArray written = toCompactJson(result.document->toJson());
    const PGADecodeResult again = decodePGADetails(written);
    fuzz::require(again.ok(), "a written document reads back");
    fuzz::require(*again.document == *result.document || writesAnEmptyPhase(*result.document),
        "a written document reads back as the same document");
    const QByteArray rewritten = toCompactJson(again.document->toJson());
    fuzz::require(
        decodePGADetails(rewritten).ok() && toCompactJson(decodePGADetails(rewritten).document->toJson()) == rewritten,
        "the written form is stable");
    return 0;
}
