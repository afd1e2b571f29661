#pragma once

// Lane-lesson availability per match for the signed-in player: what the
// lesson banner shows and where the lesson viewer gets a fresh signed page.
// A generating lesson is polled while the application is in front (10 s
// apart for the first 30 polls, then 60 s, given up after 40); in the
// background the polls wait, counts kept, until it is resumed. Answers are
// kept only for the account they were fetched for.

#include "core/services/window_focus/app_lifecycle.h"
#include "data/models/lessons/lesson_models.h"
#include "presentation/providers/auth_scoped_provider.h"

#include <QHash>
#include <QSet>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace quorvalis {

class Clock;
class ClockTimer;
class LessonsRemoteDataSource;

class LessonsProvider : public AuthScopedProvider
{
    Q_OBJECT

public:
    // The data source for a session token.
    using DataSourceFactory = std::function<std::shared_ptr<LessonsRemoteDataSource>(const QString &token)>;

    static constexpr int kFastPolls = 30;
    static constexpr int kMaxPolls = 40;
    static constexpr std::chrono::seconds kFastPollDelay { 10 };
    static constexpr std::chrono::seconds kSlowPollDelay { 60 };
    static constexpr int kMaxUnreachable = 3;

    struct Dependencies
    {
        // Over the lessons backend when unset.
        DataSourceFactory dataSource;
        // The system clock when unset.
        Clock *clock = nullptr;
        // Without one the application counts as always in front.
        AppLifecycle *lifecycle = nullptr;
    };

    // Over the lessons backend.
    explicit LessonsProvider(QObject *parent = nullptr);
    explicit LessonsProvider(DataSourceFactory factory, QObject *parent = nullptr);
    explicit LessonsProvider(Dependencies dependencies, QObject *parent = nullptr);
    ~LessonsProvider() override;

    // A new token or Steam id forgets every availability, fetch in flight and
    // poll, and makes a new data source; the same pair changes nothing.
    // Unreachable counts stay. Does not notify.
    void updateAuth(const QString &token, const QString &steamId);

    // Starts a fetch of the match's availability unless one runs, one is
    // known, or it was unreachable 3 times in a row. Returns at once.
    void ensureLoaded(const QString &matchId);
    // Fetches the match's availability now and stores it while the account
    // is unchanged; none when not signed in.
    QCoro::Task<std::optional<LessonFetchResult>> refreshAvailability(QString matchId);
    std::optional<LessonFetchResult> availabilityFor(const QString &matchId) const;
    // Asks for the match's lesson; an accepted one is stored as generating
    // (and polled) or fetched when already ready. Signed out: "Not signed
    // in.", nothing sent.
    QCoro::Task<LessonRequestResult> requestLesson(QString matchId);

    // Unreachable answers in a row for the match.
    int unreachableCount(const QString &matchId) const { return m_unreachableCounts.value(matchId.trimmed()); }
    // Polls made for a generating lesson; none when it is not polled.
    std::optional<int> pollCount(const QString &matchId) const;
    bool isPollParked(const QString &matchId) const { return m_parked.contains(matchId.trimmed()); }

    // Resumed (or never reported) is the front here; inactive is not.
    void didChangeAppLifecycleState(AppLifecycleState state);

    // Stops observing the lifecycle, cancels every poll and lets go of the
    // listeners; answers that arrive afterwards are dropped.
    void dispose();

Q_SIGNALS:
    void changed();

private:
    // A match and a session to ask for it with.
    bool canAsk(const QString &matchId) const;
    bool appIsForeground() const;
    void store(const QString &matchId, const LessonFetchResult &result);
    void startPolling(const QString &matchId);
    void stopPolling(const QString &matchId);
    void cancelAllPolls();
    void exhaust(const QString &matchId);
    void pollDue(const QString &matchId);
    QCoro::Task<> load(QString matchId);

    DataSourceFactory m_factory;
    Clock &m_clock;
    AppLifecycle *m_lifecycle = nullptr;
    LifecycleState m_lifecycleState;
    std::shared_ptr<LessonsRemoteDataSource> m_dataSource;
    // Bumped by every account change, so a fetch of the previous one does
    // not clear the in-flight mark of a new fetch of the same match.
    quint64 m_authGeneration = 0;
    QHash<QString, LessonFetchResult> m_availabilities;
    QSet<QString> m_inFlight;
    std::map<QString, std::unique_ptr<ClockTimer>> m_pollTimers;
    QHash<QString, int> m_pollCounts;
    QSet<QString> m_parked;
    QHash<QString, int> m_unreachableCounts;
    bool m_disposed = false;
};

} // namespace quorvalis
