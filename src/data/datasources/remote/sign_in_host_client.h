#pragma once

// The short-lived HTTP client that every request to the sign-in host builds
// for itself: the host's base address, JSON headers, the given time-outs and
// the client identity headers as its only interceptor (no retries, no rate
// limiting, no timing).

#include "core/network/http_client.h"

#include <chrono>
#include <memory>

namespace quorvalis {

struct SignInHostTimeouts
{
    std::chrono::milliseconds connect { 10000 };
    std::chrono::milliseconds receive { 10000 };
    std::chrono::milliseconds send { 10000 };
};

std::unique_ptr<HttpClient> makeSignInHostClient(
    const QUrl &baseUrl, HttpHeaders headers, SignInHostTimeouts timeouts, Clock &clock = Clock::system());

// The sign-in host's base address (MAIN_API_URL).
QUrl signInHostBaseUrl();

} // namespace quorvalis
