#pragma once

// The REST client of the account's consent records on the sign-in host.
// Holds one piece of state: the API key the sign-in paths give it.

#include "core/utils/clock.h"
#include "core/utils/json.h"

#include <QString>
#include <QUrl>
#include <qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace quorvalis {

class AuthLocalDataSource;
class HttpClient;

class ConsentApiService
{
public:
    // `local` gives the stored API key when none was set.
    ConsentApiService(QUrl baseUrl, std::shared_ptr<AuthLocalDataSource> local, Clock &clock = Clock::system());
    ~ConsentApiService();

    static ConsentApiService &instance();
    static void setInstance(ConsentApiService *service);

    void setToken(std::optional<QString> token) { m_token = std::move(token); }
    void forgetToken() { m_token.reset(); }
    const std::optional<QString> &token() const { return m_token; }

    // All raise on a failed request or a status outside 200..299.
    QCoro::Task<std::vector<Json>> getConsentRecords();
    QCoro::Task<QString> createConsentRecord(Json record);
    QCoro::Task<> updateConsentRecord(QString docId, Json changes);
    QCoro::Task<> savePosthogMapping(QString distinctId);
    QCoro::Task<Json> getLegalVersions();

private:
    QCoro::Task<QString> requireApiKey();
    HttpClient &client();

    QUrl m_baseUrl;
    std::shared_ptr<AuthLocalDataSource> m_local;
    Clock &m_clock;
    std::unique_ptr<HttpClient> m_client;
    std::optional<QString> m_token;
};

} // namespace quorvalis
