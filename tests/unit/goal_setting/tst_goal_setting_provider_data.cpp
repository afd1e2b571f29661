// The goals tab's data on GoalSettingProvider against a scripted repository
// whose answers are held until the test releases them, so overlapping
// requests can be arranged.

#include "presentation/providers/goal_setting_provider.h"
#include "support/task_probe.h"

#include <QSignalSpy>
#include <QTest>
#include <qcorosignal.h>

#include <deque>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

// Drives the provider through sign-ins, meta fetches and focus-area fetches and checks what it
// holds, asks for and signals along the way. init() gives each test a fresh provider whose factory
// hands back one scripted repository; the test queues answers there, starts provider tasks and
// then reads the recorded calls. An answer paired with a gate suspends the repository's coroutine
// until the test calls release(), which lets a second request, a new sign-in or the provider's
// destruction happen in between. Tests sign in before they expect a request, since the repository
// is built from the session token.
class Gate : public QObject
{
    Q_OBJECT
public:
    // Read before waiting: a gate released early has already sent its signal, and a fetch that
    // waited for it then would never resume.
    bool open = false;
    void release()
    {
        // Set before the signal, so a fetch begun while released() is being delivered finds the
        // gate open.
        open = true;
        Q_EMIT released();
    }
Q_SIGNALS:
    void released();
};

// Fills in just the version, which is how the tests tell one model from another.
MetaDataModel meta(const char *version)
{
    MetaDataModel model;
    model.version = QString::fromLatin1(version);
    return model;
}

// Gives each listed role the same single focus area, so a test can see which answer a role's goals
// came from: areas({ "carry", "mid" }, "first") puts "first" under both.
AreasToFocusResponse areas(std::initializer_list<const char *> roles, const char *tag)
{
    AreasToFocusResponse response;
    for (const char *role : roles)
        response.setGoals(QString::fromLatin1(role), RoleGoals { { QString::fromLatin1(tag) }, 1, false });
    response.success = true;
    return response;
}

// Answers are taken in order; each waits for its gate when one is given.
class ScriptedRepository final : public GoalSettingsRepository
{
public:
    // Covers three outcomes: a model, an answer without a model (data empty), or an exception. The
    // default is an answer without a model, given at once.
    struct MetaAnswer
    {
        std::optional<MetaDataModel> data;
        bool throws = false;
        // Not owned; the test's gate has to outlive the fetch that waits on it.
        Gate *gate = nullptr;
    };
    std::deque<MetaAnswer> metaAnswers;
    std::deque<std::pair<std::optional<AreasToFocusResponse>, Gate *>> areaAnswers;
    // Recorded on entry, before any wait, so a held request already counts.
    QList<QPair<std::optional<qint64>, QString>> metaCalls;
    QList<QStringList> areaCalls;

    QCoro::Task<GoalSettingsResult> fetchMetaData(bool, std::optional<qint64> rank, QString role) override
    {
        metaCalls.append({ rank, role });
        // Copied and popped before the first suspension, so a call arriving while this one is held
        // takes the next answer, and nothing refers to the queue after the wait.
        MetaAnswer answer = metaAnswers.empty() ? MetaAnswer {} : metaAnswers.front();
        if (!metaAnswers.empty())
            metaAnswers.pop_front();
        if (answer.gate && !answer.gate->open)
            co_await qCoro(answer.gate, &Gate::released);
        // Comes after the gate, so a failure can be held back just like a model.
        if (answer.throws)
            throw std::runtime_error("repository broke");
        co_return GoalSettingsResult { answer.data };
    }
    QCoro::Task<std::optional<AreasToFocusResponse>> fetchAreasToFocus(QStringList roles, QString) override
    {
        areaCalls.append(roles);
        auto answer
            = areaAnswers.empty() ? std::pair<std::optional<AreasToFocusResponse>, Gate *> {} : areaAnswers.front();
        if (!areaAnswers.empty())
            areaAnswers.pop_front();
        if (answer.second && !answer.second->open)
            co_await qCoro(answer.second, &Gate::released);
        co_return answer.first;
    }
    // This and the benchmark call below answer at once with empty results; no test here scripts or
    // records them.
    QCoro::Task<SessionAnalyticsResult> analyzeSession(
        QList<std::optional<BenchmarGCSModel>>, QList<MatchEndModel>, StillWanted) override
    {
        co_return SessionAnalyticsResult {};
    }
    QCoro::Task<BenchmarkResult> fetchBenchmarkDataV2(qint64, qint64, QString, QString) override
    {
        co_return BenchmarkResult {};
    }
};

using State = GoalSettingProvider::MetadataFetchState;

} // namespace

class TestGoalSettingProviderData : public QObject
{
    Q_OBJECT

    std::unique_ptr<GoalSettingProvider> m_provider;
    // The factory returns this same object for every token, so queued answers and recorded calls
    // carry over when the provider rebuilds its repository.
    std::shared_ptr<ScriptedRepository> m_repository;
    // Tokens the factory was called with, in order, one entry per build.
    QStringList m_builtFor;

    void signIn(const char *token = "token-a", const char *steamId = "765-a")
    {
        m_provider->updateAuth(QString::fromLatin1(token), QString::fromLatin1(steamId));
    }

private Q_SLOTS:
    // The factory goes in before any sign-in, so nothing is built until a test calls signIn().
    void init()
    {
        m_builtFor.clear();
        m_repository = std::make_shared<ScriptedRepository>();
        m_provider = std::make_unique<GoalSettingProvider>();
        m_provider->setGoalSettingsRepositoryFactory([this](const QString &token) {
            m_builtFor << token;
            return m_repository;
        });
    }

    // Also runs after a test that destroyed the provider itself; resetting an empty pointer does
    // nothing.
    void cleanup() { m_provider.reset(); }

    void repositoryFollowsTheSessionToken()
    {
        QVERIFY(!m_provider->goalSettingsRepository());
        signIn();
        // The same token again must not build a second repository, hence the single entry below.
        signIn();
        QCOMPARE(m_builtFor, QStringList { "token-a" });
        // A new token for the same player rebuilds; a sign-out keeps it.
        signIn("token-b", "765-a");
        m_provider->updateAuth(QString(), QString());
        QCOMPARE(m_builtFor, QStringList({ "token-a", "token-b" }));
        QVERIFY(m_provider->goalSettingsRepository());
        signIn("token-c", "765-c");
        QCOMPARE(m_builtFor.last(), QStringLiteral("token-c"));

        // A factory installed after the sign-in builds at once.
        GoalSettingProvider late;
        late.updateAuth(QStringLiteral("token-z"), QStringLiteral("765-z"));
        QStringList lateBuilt;
        late.setGoalSettingsRepositoryFactory([&lateBuilt, this](const QString &token) {
            lateBuilt << token;
            return m_repository;
        });
        QCOMPARE(lateBuilt, QStringList { "token-z" });
    }

    // Position 1 is held by the gate, so the second request for it finishes without reaching the
    // repository, while position 2 goes through. That makes two calls rather than three, and "v2"
    // lands on position 2 instead of being used up by the duplicate.
    void metaOnePerPosition()
    {
        signIn();
        Gate gate;
        m_repository->metaAnswers = { { meta("v1"), false, &gate }, { meta("v2"), false, nullptr } };
        auto first = startTask(m_provider->fetchMetaForPosition(60, 1));
        auto second = startTask(m_provider->fetchMetaForPosition(60, 1));
        auto otherPosition = startTask(m_provider->fetchMetaForPosition(std::nullopt, 2));
        QVERIFY(second->done && otherPosition->done);
        QCOMPARE(m_repository->metaCalls.size(), 2);
        QCOMPARE(m_repository->metaCalls[0], qMakePair(std::optional<qint64>(60), QStringLiteral("1")));
        QCOMPARE(m_provider->metaFetchStateByPosition().value(1), State::loading);
        QCOMPARE(m_provider->metaFetchesInFlight(), QSet<int> { 1 });
        QCOMPARE(m_provider->metaForPosition(2)->version, QStringLiteral("v2"));

        gate.release();
        QTRY_VERIFY(first->done);
        QCOMPARE(m_provider->metaForPosition(1)->version, QStringLiteral("v1"));
        QCOMPARE(m_provider->metaFetchStateByPosition().value(1), State::loaded);
        QVERIFY(m_provider->metaFetchesInFlight().isEmpty());
        // Loaded, a new request goes out again.
        runUntilDone(m_provider->fetchMetaForPosition(60, 1));
        // The queue is empty by now, so this fetch brings no model; the call count is what
        // matters.
        QCOMPARE(m_repository->metaCalls.size(), 3);
    }

    // The three runs get a model, an empty answer and an exception. The last two both end in the
    // error state, yet "good" stays readable throughout.
    void metaFailureKeepsTheLastModel()
    {
        signIn();
        m_repository->metaAnswers
            = { { meta("good"), false, nullptr }, { std::nullopt, false, nullptr }, { std::nullopt, true, nullptr } };
        for (int i = 0; i < 3; ++i) {
            runUntilDone(m_provider->fetchMetaForPosition(std::nullopt, 4));
            QCOMPARE(m_provider->metaForPosition(4)->version, QStringLiteral("good"));
            QCOMPARE(m_provider->metaFetchStateByPosition().value(4), i == 0 ? State::loaded : State::error);
        }
        QVERIFY(m_provider->metaFetchesInFlight().isEmpty());
    }

    void destroyedWhileMetaRuns()
    {
        signIn();
        Gate gate;
        m_repository->metaAnswers = { { meta("late"), false, &gate } };
        auto running = startTask(m_provider->fetchMetaForPosition(60, 3));
        // Attached after the fetch has started, so signals from its start are not counted.
        QSignalSpy changed(m_provider.get(), &GoalSettingProvider::changed);
        // The test still holds the repository, so its suspended coroutine keeps a live object; the
        // provider's part must finish without error and without a signal.
        m_provider.reset();
        gate.release();
        QTRY_VERIFY(running->done);
        QVERIFY(!running->error);
        QCOMPARE(changed.count(), 0);
    }

    // "mid" is in both answers and takes the later one, "carry" stays from the first, and
    // "offlane" is added.
    void areasMergeOverTheRun()
    {
        signIn();
        m_repository->areaAnswers = { { areas({ "carry", "mid" }, "first"), nullptr },
            { areas({ "mid", "offlane" }, "second"), nullptr }, { std::nullopt, nullptr } };
        runUntilDone(m_provider->fetchAreasToFocus({ QStringLiteral("carry"), QStringLiteral("mid") }));
        runUntilDone(m_provider->fetchAreasToFocus({ QStringLiteral("mid"), QStringLiteral("offlane") }));
        const AreasToFocusResponse &merged = *m_provider->areasToFocus();
        QCOMPARE(merged.roles(), QStringList({ "carry", "mid", "offlane" }));
        QCOMPARE(merged.goalsFor(QStringLiteral("carry"))->focusAreas, QStringList { "first" });
        QCOMPARE(merged.goalsFor(QStringLiteral("mid"))->focusAreas, QStringList { "second" });
        // The scripted answers leave steamId unset, so the provider fills in the signed-in player.
        QCOMPARE(merged.steamId, QStringLiteral("765-a"));
        QVERIFY(!m_provider->isLoadingAreasToFocus());
        // No answer leaves them as they were.
        runUntilDone(m_provider->fetchAreasToFocus({ QStringLiteral("hard_support") }));
        QCOMPARE(m_provider->areasToFocus()->roles().size(), 3);
        const QVariantMap shown = m_provider->property("areasToFocus").toMap();
        QCOMPARE(shown.value(QStringLiteral("mid")).toMap().value(QStringLiteral("focusAreas")),
            QVariant(QStringList { "second" }));
    }

    void areasNotAskedWithoutWhatTheyNeed()
    {
        // Spans the sign-in below as well, so that must not emit changed() either.
        QSignalSpy changed(m_provider.get(), &GoalSettingProvider::changed);
        runUntilDone(m_provider->fetchAreasToFocus({ QStringLiteral("carry") })); // not signed in
        signIn();
        runUntilDone(m_provider->fetchAreasToFocus({}));
        GoalSettingProvider withoutRepository;
        withoutRepository.updateAuth(QStringLiteral("t"), QStringLiteral("s"));
        runUntilDone(withoutRepository.fetchAreasToFocus({ QStringLiteral("carry") }));
        runUntilDone(withoutRepository.fetchMetaForPosition(1, 1));
        QVERIFY(m_repository->areaCalls.isEmpty());
        QVERIFY(m_repository->metaCalls.isEmpty());
        QCOMPARE(changed.count(), 0);
        // A request that cannot be made leaves no state behind, not even an error.
        QVERIFY(withoutRepository.metaFetchStateByPosition().isEmpty());
    }

    // An answer that arrives after another player signed in is dropped.
    void lateAreasOfThePreviousPlayerDropped()
    {
        signIn();
        Gate gate;
        m_repository->areaAnswers = { { areas({ "carry" }, "player a"), &gate } };
        auto running = startTask(m_provider->fetchAreasToFocus({ QStringLiteral("carry") }));
        QVERIFY(m_provider->isLoadingAreasToFocus());
        // Both players share one scripted repository, so dropping the answer is the provider's own
        // doing. The loading flag must clear as well, although the answer is thrown away.
        signIn("token-b", "765-b");
        gate.release();
        QTRY_VERIFY(running->done);
        QVERIFY(!m_provider->areasToFocus());
        QVERIFY(!m_provider->isLoadingAreasToFocus());
    }
};

QTEST_GUILESS_MAIN(TestGoalSettingProviderData)
#include "tst_goal_setting_provider_data.moc"
