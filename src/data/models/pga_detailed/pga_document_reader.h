#pragma once

// Reply bytes of the analysis endpoint to the immutable document, on a
// worker: the UI thread never holds the decoded JSON.

#include "core/network/http_types.h"
#include "data/models/pga_detailed/pga_details_model.h"

#include <QByteArray>
#include <QFuture>

#include <memory>

class QThread;
class QThreadPool;

namespace quorvalis {

// A reply above the transport's body cap is not read at all.
inline constexpr qint64 kMaxPgaDocumentBytes = kDefaultMaxBodyBytes;

struct PGADecodeResult
{
    // Set exactly when the bytes made a document.
    std::shared_ptr<const PGADetailsModel> document;
    // Bytes that are not one JSON object within the size and depth caps, as
    // the HTTP client reports a body it cannot decode.
    std::optional<HttpUnderlyingError> formatError;
    // A member of a kind its reading mode refuses.
    QString typeError;
    // The thread the decode ran on.
    QThread *decodedOn = nullptr;

    bool ok() const { return document != nullptr; }
};

// The bytes exactly as they arrived to the record tree; never throws.
PGADecodeResult decodePGADetails(const QByteArray &bytes);
// The same, on `pool` (the global pool when none).
QFuture<PGADecodeResult> decodePGADetailsInBackground(QByteArray bytes, QThreadPool *pool = nullptr);

// The JSON value of the bytes, read with the same caps and the same number
// rules (50 apart from 50.0, 64-bit integers exact); nothing when undecodable.
std::optional<Json> readPgaJson(const QByteArray &bytes, QString *error = nullptr);

} // namespace quorvalis
