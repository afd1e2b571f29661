#pragma once

// The exceptions a failed request about one player turns into, as the
// repositories sort them: time-outs, no connection, a malformed Steam id
// (400), an unknown player (404), a refused token (401), else a server error.

#include <QString>

namespace quorvalis {

class HttpClientError;

// `timeoutMessage` for a time-out; `fallbackMessage` for a server error that
// carries no message of its own. Reporting the failure is the caller's.
[[noreturn]] void throwPlayerRequestError(
    const HttpClientError &error, const QString &timeoutMessage, const QString &fallbackMessage);

} // namespace quorvalis
