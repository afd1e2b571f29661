#include "presentation/providers/lessons_provider.h"

#include "core/network/backend_http_client.h"
#include "data/datasources/remote/lessons_remote_datasource.h"

#include <QPointer>

namespace quorvalis {

LessonsProvider::LessonsProvider(QObject *parent)
    : LessonsProvider(
        [](const QString &token) {
            return std::make_shared<LessonsRemoteDataSourceImpl>(
                std::shared_ptr<BackendHttpClient>(BackendHttpClient::lessonsApi(token)));
        },
        parent)
{ }

LessonsProvider::LessonsProvider(DataSourceFactory factory, QObject *parent)
    : AuthScopedProvider(parent), m_factory(std::move(factory))
{ }

LessonsProvider::~LessonsProvider() = default;

void LessonsProvider::updateAuth(const QString &token, const QString &steamId)
{
    if (token == this->token() && steamId == this->steamId())
        return;
    m_availabilities.clear();
    // Without a session there is nothing to ask with.
    m_dataSource = token.isEmpty() || !m_factory ? nullptr : m_factory(token);
    AuthScopedProvider::updateAuth(token, steamId);
}

QCoro::Task<std::optional<LessonFetchResult>> LessonsProvider::refreshAvailability(QString matchId)
{
    const QString match = matchId.trimmed();
    const QString steamId = this->steamId();
    if (match.isEmpty() || steamId.isEmpty() || !m_dataSource)
        co_return std::nullopt;
    // The source and this provider may both go while the answer is awaited.
    const std::shared_ptr<LessonsRemoteDataSource> source = m_dataSource;
    const QPointer<LessonsProvider> self(this);
    LessonFetchResult result = co_await source->getLaneLessons(match, steamId);
    if (self && !self->m_disposed && self->steamId() == steamId)
        self->store(match, result);
    co_return result;
}

std::optional<LessonFetchResult> LessonsProvider::availabilityFor(const QString &matchId) const
{
    const auto it = m_availabilities.constFind(matchId.trimmed());
    if (it == m_availabilities.constEnd())
        return std::nullopt;
    return *it;
}

void LessonsProvider::dispose()
{
    m_disposed = true;
}

void LessonsProvider::store(const QString &matchId, const LessonFetchResult &result)
{
    if (result.availability == LessonAvailability::unreachable)
        m_unreachableCounts[matchId] += 1;
    else
        m_unreachableCounts.remove(matchId);
    m_availabilities.insert(matchId, result);
    Q_EMIT changed();
}

} // namespace quorvalis
