#pragma once

// The backend's receipt for a diagnostics bundle.

#include "core/utils/json.h"

#include <QStringList>

#include <stdexcept>

namespace quorvalis {

// A missing or mistyped key in the receipt.
class DiagnosticsResponseTypeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct DiagnosticsUploadResponse
{
    QString ticketId;
    QStringList filesReceived;

    // `ticket_id` and `received_at` texts and `files_received`, a list of
    // texts, are all required. Throws DiagnosticsResponseTypeError.
    static DiagnosticsUploadResponse fromJson(const Json &json);
};

} // namespace quorvalis
