// The lessons provider's own rules on a scripted source, virtual time and
// the application's lifecycle: when it fetches, how a generating lesson is
// polled and parked, what a request stores, and which answers it drops.

#include "core/services/window_focus/app_lifecycle.h"
#include "data/datasources/remote/lessons_remote_datasource.h"
#include "presentation/providers/lessons_provider.h"
#include "support/manual_clock.h"
#include "support/scripted_lessons_source.h"
#include "support/task_probe.h"
#include "support/test_gate.h"

#include <QSignalSpy>
#include <QTest>
#include <qcorosignal.h>

#include <deque>

using namespace quorvalis;
using namespace quorvalis::test;
using namespace std::chrono_literals;

// Drives a LessonsProvider with no network and no real waiting. The scripted source answers from
// its availability map and logs each fetch as match@account; with hold set, an answer waits until
// its gate is opened. Timers fire when a test advances the manual clock, and front or background
// comes from dispatch(). Tests script an answer, act, and then read the stored verdict, the fetch
// log and the number of active timers. Unheld answers land within the call itself, while opened
// gates need settle() before anything is checked.
Q_DECLARE_METATYPE(LessonAvailability)

namespace {

const QString kToken = QStringLiteral("token-A");
const QString kSteamId = QStringLiteral("76561198000000042");
// Differs from kSteamId in the last digit only. Used with the same token, it shows that the Steam
// id alone makes another account.
const QString kOtherSteamId = QStringLiteral("76561198000000043");
const QString kMatch = QStringLiteral("8300000001");
const QString kOtherMatch = QStringLiteral("8300000002");

// A result with just the verdict set; lesson, counts and message keep their defaults.
LessonFetchResult verdict(LessonAvailability availability)
{
    return LessonFetchResult { .availability = availability };
}

// A missing result becomes "nothing", so one comparison covers both cases and a failure prints
// something readable.
QString nameOf(const std::optional<LessonFetchResult> &result)
{
    return result ? lessonAvailabilityName(result->availability) : QStringLiteral("nothing");
}

using ScriptedSource = ScriptedLessonsSource;

} // namespace

class TestLessonsPolling : public QObject
{
    Q_OBJECT

    std::unique_ptr<ManualClock> m_clock;
    // The provider gets this and the clock as raw pointers. Both outlive it, because a provider is
    // local to its test and these are replaced in the next init().
    std::unique_ptr<AppLifecycle> m_lifecycle;
    // The same object is handed out for each token, so the script and the fetch log carry on
    // across a change of account.
    std::shared_ptr<ScriptedSource> m_source;
    // The tokens the provider asked a source for, in order. It shows when a new source is made.
    QStringList m_sourceTokens;

    // Builds a provider on the test's clock, lifecycle and source, signed in unless told
    // otherwise. Without the clock the polls would run in real time.
    std::unique_ptr<LessonsProvider> provider(bool signedIn = true)
    {
        auto made = std::make_unique<LessonsProvider>(LessonsProvider::Dependencies { .dataSource =
                                                                                          [this](const QString &token) {
                                                                                              m_sourceTokens << token;
                                                                                              return m_source;
                                                                                          },
            .clock = m_clock.get(),
            .lifecycle = m_lifecycle.get() });
        if (signedIn)
            made->updateAuth(kToken, kSteamId);
        return made;
    }
    // Lets resumed coroutines run on after a gate opens or the application returns to the front.
    // It does not move the manual clock.
    static void settle() { QCoreApplication::processEvents(); }

private Q_SLOTS:
    void init()
    {
        m_clock = std::make_unique<ManualClock>();
        m_lifecycle = std::make_unique<AppLifecycle>();
        m_source = std::make_shared<ScriptedSource>();
        m_sourceTokens.clear();
    }

    // 30 polls 10 s apart, 10 more 60 s apart, then it is given up:
    // requestable again, as a retry of a failed attempt.
    void generatingIsPolledThenGivenUp()
    {
        // The answer has to be scripted before ensureLoaded(), which fetches and stores within the
        // call.
        m_source->availability.insert(kMatch, verdict(LessonAvailability::generating));
        auto lessons = provider();
        lessons->ensureLoaded(kMatch);
        QCOMPARE(m_source->fetches.size(), 1);
        for (int poll = 1; poll <= LessonsProvider::kMaxPolls; ++poll) {
            // Poll 30 is the last to come after 10 s and poll 31 the first after 60 s. In all that
            // is 30 * 10 s + 10 * 60 s = 900 s, a quarter of an hour.
            const auto delay = poll <= 30 ? 10s : 60s;
            QCOMPARE(m_clock->nextDueIn(), std::optional<std::chrono::milliseconds>(delay));
            m_clock->advance(delay);
            // The fetch from ensureLoaded() is not a poll, hence the 1: after 40 polls the source
            // has been asked 41 times.
            QCOMPARE(m_source->fetches.size(), 1 + poll);
        }
        // The source still says generating on the last poll. The requestable verdict is the
        // provider's own, put in place of that answer.
        const std::optional<LessonFetchResult> given = lessons->availabilityFor(kMatch);
        QCOMPARE(nameOf(given), QStringLiteral("LessonAvailability.requestable"));
        QVERIFY(given->retryOfFailed);
        QCOMPARE(given->message,
            std::optional(QStringLiteral(
                "This is taking longer than expected \u2014 the attempt may have failed. You can try again.")));
        QCOMPARE(m_clock->activeTimerCount(), 0);
        QCOMPARE(lessons->pollCount(kMatch), std::nullopt);
        // With no timer left, even an hour brings no further fetch, so the count stays at 41.
        m_clock->advance(1h);
        QCOMPARE(m_source->fetches.size(), 41);
    }

    // Out of the front (inactive counts too) the polls stop and wait; back
    // in front each waiting match is fetched at once and polled on from its
    // count, a finished one no more.
    void backgroundParksAndResumeGoesOn()
    {
        m_lifecycle->dispatch(AppLifecycleState::resumed);
        m_source->availability.insert(kMatch, verdict(LessonAvailability::generating));
        m_source->availability.insert(kOtherMatch, verdict(LessonAvailability::generating));
        auto lessons = provider();
        lessons->ensureLoaded(kMatch);
        lessons->ensureLoaded(kOtherMatch);
        // Both matches are polled on each 10 s step: 2 first fetches and 2 * 29 polls make 60.
        // Stopping at 29 leaves one quick poll, so the switch to the slow pace falls after the
        // return to the front.
        for (int poll = 0; poll < 29; ++poll)
            m_clock->advance(10s);
        QCOMPARE(m_source->fetches.size(), 2 + 2 * 29);
        QCOMPARE(lessons->pollCount(kMatch), std::optional(29));

        // Leaving the front cancels both timers but keeps the counts, and the matches are marked
        // as parked.
        m_lifecycle->dispatch(AppLifecycleState::inactive);
        QCOMPARE(m_clock->activeTimerCount(), 0);
        QVERIFY(lessons->isPollParked(kMatch) && lessons->isPollParked(kOtherMatch));
        m_lifecycle->dispatch(AppLifecycleState::hidden);
        m_clock->advance(30min);
        QCOMPARE(m_source->fetches.size(), 60);

        // The lesson becomes ready while nobody is polling. The fetch on return has to find that
        // out.
        m_source->availability.insert(kOtherMatch, verdict(LessonAvailability::ready));
        m_lifecycle->dispatch(AppLifecycleState::resumed);
        settle();
        // One fetch for each parked match: 60 + 2 = 62.
        QCOMPARE(m_source->fetches.size(), 62);
        QCOMPARE(nameOf(lessons->availabilityFor(kOtherMatch)), QStringLiteral("LessonAvailability.ready"));
        QCOMPARE(lessons->pollCount(kOtherMatch), std::nullopt);
        // The fetch on return does not count as a poll. The count stays at 29, so going back and
        // forth does not use up the polls.
        QCOMPARE(lessons->pollCount(kMatch), std::optional(29));
        QVERIFY(!lessons->isPollParked(kMatch));
        // The 30th poll is still a quick one; the 31st is a minute later.
        QCOMPARE(m_clock->nextDueIn(), std::optional<std::chrono::milliseconds>(10s));
        m_clock->advance(10s);
        QCOMPARE(m_clock->nextDueIn(), std::optional<std::chrono::milliseconds>(60s));
        // Just kMatch still has a timer, since the other lesson was found ready.
        QCOMPARE(m_clock->activeTimerCount(), 1);

        // A generating answer that lands out of the front waits too.
        m_lifecycle->dispatch(AppLifecycleState::inactive);
        const QString late = QStringLiteral("8300000003");
        m_source->availability.insert(late, verdict(LessonAvailability::generating));
        // Being in the background does not stop a first fetch. It holds back the polling that
        // would follow.
        lessons->ensureLoaded(late);
        QCOMPARE(m_clock->activeTimerCount(), 0);
        QVERIFY(lessons->isPollParked(late));
    }

    void ensureLoadedFetchesOnlyWhenNeeded()
    {
        m_source->hold = true;
        m_source->availability.insert(kMatch, verdict(LessonAvailability::requestable));
        auto lessons = provider();
        lessons->ensureLoaded(kMatch);
        // With the space trimmed this is the same match, whose fetch is still waiting at its gate,
        // so no second one starts.
        lessons->ensureLoaded(QStringLiteral(" ") + kMatch);
        QCOMPARE(m_source->fetches.size(), 1);
        m_source->gates.front()->open();
        settle();
        QCOMPARE(nameOf(lessons->availabilityFor(kMatch)), QStringLiteral("LessonAvailability.requestable"));
        // A requestable verdict is a final answer for ensureLoaded(); asking again would take
        // refreshAvailability().
        lessons->ensureLoaded(kMatch);
        QCOMPARE(m_source->fetches.size(), 1);

        // Unreachable is asked again until it has been the answer 3 times.
        m_source->hold = false;
        m_source->availability.insert(kOtherMatch, verdict(LessonAvailability::unreachable));
        // Five calls but three fetches: after the third unreachable answer the rest do nothing.
        // With the earlier one that makes 1 + 3 = 4.
        for (int i = 0; i < 5; ++i)
            lessons->ensureLoaded(kOtherMatch);
        QCOMPARE(m_source->fetches.size(), 4);
        QCOMPARE(lessons->unreachableCount(kOtherMatch), 3);

        // Signed out, or no match: nothing is asked.
        lessons->ensureLoaded(QStringLiteral("  "));
        // Empty token and Steam id mean signed out. The match asked for next is a new one, so the
        // missing session is the reason it is not fetched.
        lessons->updateAuth(QString(), QString());
        lessons->ensureLoaded(QStringLiteral("8300000009"));
        QCOMPARE(m_source->fetches.size(), 4);
    }

    // A fetch or request of the previous account answers after the switch:
    // given to its caller, never stored, and it leaves the new account's
    // fetch of the same match in flight.
    void signInChangeDropsAnswersInFlight()
    {
        m_source->hold = true;
        m_source->availability.insert(kMatch, verdict(LessonAvailability::generating));
        m_source->requestAnswer = { true, LessonAvailability::generating, std::nullopt, 1, 3 };
        auto lessons = provider();
        // Gates are kept in the order of the calls: 0 is this fetch, 1 the request, and 2 the new
        // account's fetch below.
        lessons->ensureLoaded(kMatch);
        auto request = startTask(lessons->requestLesson(kOtherMatch));

        lessons->updateAuth(kToken, kOtherSteamId);
        // The old fetch of this match is still open, yet the new account starts its own. The mark
        // for a fetch in flight does not carry over.
        lessons->ensureLoaded(kMatch);
        QCOMPARE(m_source->fetches, QStringList({ kMatch + u'@' + kSteamId, kMatch + u'@' + kOtherSteamId }));
        m_source->gates[0]->open();
        m_source->gates[1]->open();
        settle();
        // The caller still learns that its request was accepted, though nothing of it is stored
        // for the new account.
        QVERIFY(request->done && request->value->accepted);
        QCOMPARE(nameOf(lessons->availabilityFor(kMatch)), QStringLiteral("nothing"));
        QCOMPARE(nameOf(lessons->availabilityFor(kOtherMatch)), QStringLiteral("nothing"));
        QCOMPARE(m_clock->activeTimerCount(), 0);
        // Adds no fetch, as the new account's own is still waiting. Had the old answer cleared
        // that mark when it landed, this would start a third.
        lessons->ensureLoaded(kMatch);
        QCOMPARE(m_source->fetches.size(), 2);

        m_source->gates[2]->open();
        settle();
        QCOMPARE(nameOf(lessons->availabilityFor(kMatch)), QStringLiteral("LessonAvailability.generating"));

        // A new account also ends the polls of the old one.
        QCOMPARE(m_clock->activeTimerCount(), 1);
        // This time the token changes and the Steam id stays, which also counts as another account
        // and cancels the poll.
        lessons->updateAuth(QStringLiteral("token-B"), kOtherSteamId);
        QCOMPARE(m_clock->activeTimerCount(), 0);
        QCOMPARE(lessons->pollCount(kMatch), std::nullopt);
        // One source per change of session, even when the token is the same. The last was made at
        // sign-in, before any fetch needed it.
        QCOMPARE(m_sourceTokens, QStringList({ kToken, kToken, QStringLiteral("token-B") }));
    }

    void requestOutcomesAreStored_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<LessonAvailability>("answered");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("fetches");
        QTest::addColumn<int>("timers");
        QTest::newRow("accepted, generating")
            << true << LessonAvailability::generating << QStringLiteral("LessonAvailability.generating") << 0 << 1;
        // The request's answer carries no lesson, so a ready verdict leads to one fetch that
        // brings it. A generating one needs no fetch, just the timer for its first poll.
        QTest::newRow("accepted, ready") << true << LessonAvailability::ready
                                         << QStringLiteral("LessonAvailability.ready") << 1 << 0;
        QTest::newRow("refused, expired")
            << false << LessonAvailability::expired << QStringLiteral("LessonAvailability.expired") << 0 << 0;
        // A rate limit says nothing new about the match, so its verdict is not stored and the
        // match stays unknown.
        QTest::newRow("refused, rate limited")
            << false << LessonAvailability::requestable << QStringLiteral("nothing") << 0 << 0;
    }
    void requestOutcomesAreStored()
    {
        QFETCH(bool, accepted);
        QFETCH(LessonAvailability, answered);
        QFETCH(QString, stored);
        QFETCH(int, fetches);
        QFETCH(int, timers);
        // Used in the accepted and ready row, where the provider fetches after the request.
        m_source->availability.insert(kMatch, verdict(LessonAvailability::ready));
        m_source->requestAnswer = { accepted, answered, QStringLiteral("From the backend."), 2, 3 };
        auto lessons = provider();
        QSignalSpy changed(lessons.get(), &LessonsProvider::changed);

        auto asked = runUntilDone(lessons->requestLesson(QStringLiteral(" ") + kMatch));
        QVERIFY(asked->done);
        // The caller gets the source's answer unchanged, whatever the provider stored from it.
        QVERIFY(*asked->value == m_source->requestAnswer);
        settle();
        QCOMPARE(m_source->requests, QStringList({ kMatch + u'@' + kSteamId }));
        QCOMPARE(nameOf(lessons->availabilityFor(kMatch)), stored);
        QCOMPARE(m_source->fetches.size(), fetches);
        QCOMPARE(m_clock->activeTimerCount(), timers);
        // Holds for the rate-limited row too, where no verdict is stored. The exact number of
        // signals is left open.
        QVERIFY(changed.size() >= 1);
        // Counts and message move from the request's answer into the stored result, and the first
        // poll is due after the usual 10 s.
        if (answered == LessonAvailability::generating) {
            const LessonFetchResult generating = *lessons->availabilityFor(kMatch);
            QVERIFY(generating.used == 2 && generating.limit == 3);
            QCOMPARE(generating.message, std::optional(QStringLiteral("From the backend.")));
            QCOMPARE(m_clock->nextDueIn(), std::optional<std::chrono::milliseconds>(10s));
        }
    }

    void signedOutRequestSendsNothing_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("steamId");
        QTest::addColumn<QString>("matchId");
        QTest::newRow("never signed in") << QString() << QString() << kMatch;
        QTest::newRow("no Steam id") << kToken << QString() << kMatch;
        // A blank match is refused with the same answer as a missing sign-in, even for a signed-in
        // account.
        QTest::newRow("no match") << kToken << kSteamId << QStringLiteral(" ");
    }
    void signedOutRequestSendsNothing()
    {
        QFETCH(QString, token);
        QFETCH(QString, steamId);
        QFETCH(QString, matchId);
        auto lessons = provider(false);
        lessons->updateAuth(token, steamId);
        auto asked = runUntilDone(lessons->requestLesson(matchId));
        QVERIFY(asked->done);
        QVERIFY(*asked->value
            == (LessonRequestResult { .accepted = false,
                .availability = LessonAvailability::none,
                .message = QStringLiteral("Not signed in.") }));
        QCOMPARE(m_source->requests, QStringList());
    }

    void disposeEndsPollingAndDropsLaterAnswers()
    {
        m_source->availability.insert(kMatch, verdict(LessonAvailability::generating));
        auto lessons = provider();
        lessons->ensureLoaded(kMatch);
        QCOMPARE(m_clock->activeTimerCount(), 1);
        // Set after the first match has had its answer: that one is already being polled, while
        // the next fetch hangs.
        m_source->hold = true;
        auto pending = startTask(lessons->refreshAvailability(kOtherMatch));

        lessons->dispose();
        QCOMPARE(m_clock->activeTimerCount(), 0);
        m_source->gates.front()->open();
        settle();
        QVERIFY(pending->done);
        QCOMPARE(nameOf(lessons->availabilityFor(kOtherMatch)), QStringLiteral("nothing"));
        // A provider still listening to the lifecycle would fetch its parked matches on this
        // return to the front.
        m_lifecycle->dispatch(AppLifecycleState::hidden);
        m_lifecycle->dispatch(AppLifecycleState::resumed);
        m_clock->advance(1h);
        // The first fetch and the held one make 2. Neither the lifecycle nor an hour of clock time
        // added to them.
        QCOMPARE(m_source->fetches.size(), 2);
    }
};

// The application object made here is what settle() processes events on.
QTEST_GUILESS_MAIN(TestLessonsPolling)
#include "tst_lessons_polling.moc"
