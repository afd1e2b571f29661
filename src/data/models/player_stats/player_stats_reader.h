#pragma once

// Reply bytes of the statistics service to immutable records, on a worker:
// the UI thread never holds the decoded JSON.

#include "core/network/http_types.h"
#include "data/models/player_stats/player_stats_models.h"

#include <QByteArray>
#include <QFuture>

#include <memory>
#include <optional>

class QThread;
class QThreadPool;

namespace quorvalis {

// A reply above the transport's body cap is not read at all.
inline constexpr qint64 kMaxStatsDocumentBytes = kDefaultMaxBodyBytes;

template<typename Model>
struct StatsDecodeResult
{
    // Set exactly when the bytes made a document.
    std::shared_ptr<const Model> document;
    // Bytes that are not one JSON object within the size and depth caps, as
    // the HTTP client reports a body it cannot decode.
    std::optional<HttpUnderlyingError> formatError;
    // A member of a kind its reading rule refuses.
    QString typeError;
    // The thread the decode ran on.
    QThread *decodedOn = nullptr;

    bool ok() const { return document != nullptr; }
};

using PlayerStatsDecodeResult = StatsDecodeResult<PlayerStatsResponseModel>;

// The bytes exactly as they arrived to the profile; never throws. The raw
// objects keep their exact text.
PlayerStatsDecodeResult decodePlayerStats(const QByteArray &bytes);
// The same, on `pool` (the global pool when none).
QFuture<PlayerStatsDecodeResult> decodePlayerStatsInBackground(QByteArray bytes, QThreadPool *pool = nullptr);

// The root record from its members read so far; for the readers only.
PlayerStatsResponseModel playerStatsFromParts(const Json &object,
    std::shared_ptr<const RawJsonObject> statClassification, std::shared_ptr<const RawJsonObject> aiInsightsRaw,
    std::optional<AiInsightsModel> aiInsights);

namespace stats {
// A refused document as the decode result reports it.
template<typename Model>
void refuseFormat(StatsDecodeResult<Model> &result, const char *reason)
{
    result.formatError = HttpUnderlyingError { HttpUnderlyingError::Type::format,
        QStringLiteral("FormatException: ") + QString::fromUtf8(reason) };
}
} // namespace stats

} // namespace quorvalis
