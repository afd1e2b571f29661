#pragma once

// One attempt on the wire, over QNetworkAccessManager, with the three
// time-outs as timers of the injected Clock (QNAM's own transfer time-out is
// 0, "none", and cannot tell connect, send and receive apart).

#include "core/network/http_types.h"
#include "core/utils/clock.h"

#include <qcorotask.h>

class QNetworkAccessManager;

namespace quorvalis {

// Sends `request` once. The body is handed over raw: Accept-Encoding is
// "identity" unless the request names an encoding itself, and QNAM never
// decompresses a reply whose encoding the caller asked for. Redirects are
// followed by the rules of http_response_path (at most 5, never https to
// http, credentials only to the role's hosts); a refused redirect is the
// final reply. Bodies are capped as they arrive. Throws HttpClientError.
QCoro::Task<HttpResponse> sendHttpRequest(QNetworkAccessManager &manager, Clock &clock, HttpRequestPtr request);

// The manager of the calling thread (one per thread, as Qt requires).
QNetworkAccessManager &threadNetworkManager();

} // namespace quorvalis
