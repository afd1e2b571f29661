/*
 * Turns the backend's receipt into a record and throws at the first missing or mistyped value, so
 * a caller gets a complete record or none.
 */
#include "data/models/diagnostics_upload_response.h"

namespace quorvalis {

namespace {

QString requiredText(const Json &json, const char *key)
{
    const Json &value = jsonAt(json, key);
    if (!value.is_string())
        throw DiagnosticsResponseTypeError(std::string(key) + ": expected a text, got " + value.type_name());
    return toQString(value.get_ref<const std::string &>());
}

} // namespace

DiagnosticsUploadResponse DiagnosticsUploadResponse::fromJson(const Json &json)
{
    DiagnosticsUploadResponse response;
    response.ticketId = requiredText(json, "ticket_id");
    // The text is checked and then dropped, since the record has no member for it.
    requiredText(json, "received_at");
    const Json &files = jsonAt(json, "files_received");
    if (!files.is_array())
        throw DiagnosticsResponseTypeError(std::string("files_received: expected a list, got ") + files.type_name());
    // An empty list passes and leaves filesReceived empty; one entry of another kind rejects the
    // whole receipt.
    for (const Json &name : files) {
        if (!name.is_string())
            throw DiagnosticsResponseTypeError(std::string("files_received: expected texts, got ") + name.type_name());
        response.filesReceived.append(toQString(name.get_ref<const std::string &>()));
    }
    return response;
}

} // namespace quorvalis
