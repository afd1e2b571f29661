#pragma once

// The lessons backend's availability answer for one of the player's matches.
// Every failure becomes a verdict; nothing here throws to the caller.

#include "data/models/lessons/lesson_models.h"

#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quorvalis {

class BackendHttpClient;

class LessonsRemoteDataSource
{
public:
    virtual ~LessonsRemoteDataSource() = default;
    virtual QCoro::Task<LessonFetchResult> getLaneLessons(QString matchId, QString steamId) = 0;
    virtual QCoro::Task<LessonRequestResult> requestLaneLesson(QString matchId, QString steamId) = 0;
};

class LessonsRemoteDataSourceImpl final : public LessonsRemoteDataSource
{
public:
    // Where the breadcrumbs go; the error reporter's log when unset.
    using Breadcrumb = std::function<void(const QString &message)>;

    explicit LessonsRemoteDataSourceImpl(std::shared_ptr<BackendHttpClient> client, Breadcrumb breadcrumb = {});
    ~LessonsRemoteDataSourceImpl() override;

    // An id that is not plain decimal digits after trimming (a match id also
    // above 0) gives none without a request: the ids come from a route and a
    // session, and a "/", "?" or ".." in them would change what is asked.
    QCoro::Task<LessonFetchResult> getLaneLessons(QString matchId, QString steamId) override;
    // Asks for a lesson to be made. A 429 comes straight back (the limit is
    // the player's to see, not the client's to wait out); no answer, or one
    // that cannot be read, gives a result with a message. A bad id sends
    // nothing: a bad Steam id is "Not signed in.", a bad match id not
    // eligible.
    QCoro::Task<LessonRequestResult> requestLaneLesson(QString matchId, QString steamId) override;

    // The trimmed id, or none when it is not a usable path id.
    static std::optional<QString> pathId(const QString &text, bool positive);
    // "/player/<steam id>/pga/<match id>/visualizations/lane_lessons", or
    // none for a bad id.
    static std::optional<QString> availabilityPath(const QString &matchId, const QString &steamId);
    // "/player/<steam id>/pga/<match id>/lessons/request", or none.
    static std::optional<QString> requestPath(const QString &matchId, const QString &steamId);

private:
    std::shared_ptr<BackendHttpClient> m_client;
    Breadcrumb m_breadcrumb;
};

} // namespace quorvalis
