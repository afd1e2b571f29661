#pragma once

// Lane-lesson availability per match for the signed-in player: what the
// lesson banner shows and where the lesson viewer gets a fresh signed page.
// Answers are kept only for the account they were fetched for.

#include "data/models/lessons/lesson_models.h"
#include "presentation/providers/auth_scoped_provider.h"

#include <QHash>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quorvalis {

class LessonsRemoteDataSource;

class LessonsProvider : public AuthScopedProvider
{
    Q_OBJECT

public:
    // The data source for a session token.
    using DataSourceFactory = std::function<std::shared_ptr<LessonsRemoteDataSource>(const QString &token)>;

    // Over the lessons backend.
    explicit LessonsProvider(QObject *parent = nullptr);
    explicit LessonsProvider(DataSourceFactory factory, QObject *parent = nullptr);
    ~LessonsProvider() override;

    // A new token or Steam id forgets every availability and makes a new
    // data source; the same pair changes nothing. Does not notify.
    void updateAuth(const QString &token, const QString &steamId);

    // Fetches the match's availability now and stores it while the account
    // is unchanged; none when not signed in.
    QCoro::Task<std::optional<LessonFetchResult>> refreshAvailability(QString matchId);
    std::optional<LessonFetchResult> availabilityFor(const QString &matchId) const;
    // Unreachable answers in a row for the match.
    int unreachableCount(const QString &matchId) const { return m_unreachableCounts.value(matchId.trimmed()); }

    // Answers that arrive afterwards are dropped.
    void dispose();

Q_SIGNALS:
    void changed();

private:
    void store(const QString &matchId, const LessonFetchResult &result);

    DataSourceFactory m_factory;
    std::shared_ptr<LessonsRemoteDataSource> m_dataSource;
    QHash<QString, LessonFetchResult> m_availabilities;
    QHash<QString, int> m_unreachableCounts;
    bool m_disposed = false;
};

} // namespace quorvalis
