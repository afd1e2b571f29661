// The JSON readers and the typed decodes of backend replies, static data and
// the coach's reply bodies: any text through the one capped parse, then every
// decoder over the document. A decoder may refuse with its exception; it may
// not crash, hang or read out of bounds.

#include "core/network/http_types.h"
#include "core/network/static_data/shared_data_models.h"
#include "core/network/static_data/static_data_client.h"
#include "core/services/coach/link/coach_control_api.h"
#include "core/services/coach/supervision/coach_health.h"
#include "core/services/hotkeys/hotkey_binding_model.h"
#include "core/utils/json.h"
#include "data/models/areas_to_focus_response.h"
#include "data/models/diagnostics_upload_response.h"
#include "data/models/lessons/lesson_models.h"
#include "data/models/match_end_model.h"
#include "data/models/player_public_account_check_model.h"
#include "data/models/session_analytics_model.h"
#include "data/models/signup_throttle.h"
#include "fuzz_support.h"
#include "json_documents.h"
#include "wait_for.h"

#include <QDateTime>
#include <qcorotask.h>

#include <exception>

using namespace quorvalis;

namespace {

template<typename Decode>
void tryDecode(Decode &&decode)
{
    try {
        decode();
    } catch (const std::exception &) {
        // A refusal is an answer.
    }
}

void decodeAll(const Json &json, const QString &text)
{
    tryDecode([&] { AreasToFocusResponse::fromJson(json); });
    tryDecode([&] { DiagnosticsUploadResponse::fromJson(json); });
    tryDecode([&] {
        if (!MatchEndModel::malformedReason(json) && !MatchEndModel::statsRejectionReason(json))
            MatchEndModel::fromJson(json);
    });
    tryDecode([&] { PlayerPublicAccountCheckModel::fromJson(json); });
    tryDecode([&] { SessionAnalyticsModel::fromJson(json); });
    tryDecode([&] {
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1'767'225'600, Qt::UTC);
        SignupThrottle::parse(json, text, jsonValueText(jsonAt(json, "retry_after")), now);
    });
    tryDecode([&] { decodeLessonAvailability(json, LessonAvailability::unreachable); });
    tryDecode([&] { LessonReviewModel::fromAvailability(json); });
    tryDecode([&] { DrevanData::fromJson(json); });
    tryDecode([&] { CoachingData::fromJson(json); });
    tryDecode([&] { MetaDataModel::fromJson(json); });
    tryDecode([&] { SimilarHeroesFile::fromJson(json); });
    tryDecode([&] { BenchmarGCSModel::fromJson(json); });
    tryDecode([&] { StaticDataClient::parseSharedDataIndex(json); });
    tryDecode([&] { HotkeyBindingModel::fromJson(json); });
    tryDecode([&] { VoiceWarmupProgress::fromJson(json); });
    tryDecode([&] { parseDotaKeybinds(json); });
    // What is stored must read back as the same document.
    const std::optional<Json> again = parseJson(toCompactJson(json));
    fuzz::require(again && *again == json, "a written document reads back unchanged");
    toPrettyJson(json);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const std::string_view view(bytes.constData(), std::size_t(bytes.size()));
    const int depth = jsonNestingDepth(view);
    QString reason;
    const std::optional<Json> json = parseJson(bytes, &reason);
    fuzz::require(!json || depth <= kMaxJsonDepth, "a parsed document is within the depth cap");
    // Large replies are read by the other reader; it answers as this one does.
    QString largeReason;
    const std::optional<Json> large = parseLargeJson(bytes, &largeReason);
    fuzz::require(
        large.has_value() == json.has_value() && largeReason == reason && (!json || test::sameJson(*large, *json)),
        "the large-reply reader agrees with parseJson");
    const QString text = QString::fromUtf8(bytes);

    // A reply body as the response path hands it to the data sources.
    HttpResponse response;
    response.statusCode = 200;
    response.body = bytes;
    const std::optional<Json> fromResponse = response.bodyAsJson();
    fuzz::require(fromResponse.has_value() == json.has_value(), "a reply body parses as its text does");

    // The disk cache's entry envelope.
    QCoro::Task<std::optional<StaticDataClient::Entry>> entry = StaticDataClient::decodeEntry(text);
    test::waitFor(std::move(entry));

    if (json)
        decodeAll(*json, text);
    return 0;
}
