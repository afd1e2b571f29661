/*
 * Builds a fresh HttpClient from the caller's address, headers and time-outs, adding a reply limit
 * of 1 MiB; the second function supplies the configured address for callers to pass in.
 */
#include "data/datasources/remote/sign_in_host_client.h"

#include "core/config/app_config.h"
#include "core/network/client_identity.h"

namespace quorvalis {

std::unique_ptr<HttpClient> makeSignInHostClient(
    const QUrl &baseUrl, HttpHeaders headers, SignInHostTimeouts timeouts, Clock &clock)
{
    HttpClientOptions options;
    options.baseUrl = baseUrl;
    options.connectTimeout = timeouts.connect;
    options.receiveTimeout = timeouts.receive;
    options.sendTimeout = timeouts.send;
    options.headers = std::move(headers);
    // Replies of this host are small documents; anything larger is refused.
    options.maxBodyBytes = 1024 * 1024;
    // The options are moved into the client here, so settings have to be made above this line.
    auto client = std::make_unique<HttpClient>(std::move(options), clock);
    client->addInterceptor(std::make_shared<ClientIdentityInterceptor>());
    return client;
}

QUrl signInHostBaseUrl()
{
    return QUrl(AppConfig::mainApiBaseUrl());
}

} // namespace quorvalis
