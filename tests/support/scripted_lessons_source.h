#pragma once

// A lessons data source that answers with scripted verdicts and records what
// it was asked ("<match>@<Steam id>"); with `hold` set, each call waits until
// the test opens its own gate.

#include "data/datasources/remote/lessons_remote_datasource.h"
#include "support/test_gate.h"

#include <QHash>
#include <QStringList>
#include <qcorosignal.h>

#include <deque>
#include <memory>

namespace quorvalis::test {

struct ScriptedLessonsSource : LessonsRemoteDataSource
{
    // Per match; unscripted ones answer none.
    QHash<QString, LessonFetchResult> availability;
    LessonRequestResult requestAnswer;
    QStringList fetches;
    QStringList requests;
    bool hold = false;
    std::deque<std::unique_ptr<TestGate>> gates;

    QCoro::Task<> maybeWait()
    {
        if (!hold)
            co_return;
        gates.push_back(std::make_unique<TestGate>());
        co_await qCoro(gates.back().get(), &TestGate::opened);
    }
    QCoro::Task<LessonFetchResult> getLaneLessons(QString matchId, QString steamId) override
    {
        fetches << matchId + u'@' + steamId;
        const LessonFetchResult answer = availability.value(matchId);
        co_await maybeWait();
        co_return answer;
    }
    QCoro::Task<LessonRequestResult> requestLaneLesson(QString matchId, QString steamId) override
    {
        requests << matchId + u'@' + steamId;
        const LessonRequestResult answer = requestAnswer;
        co_await maybeWait();
        co_return answer;
    }
};

} // namespace quorvalis::test
