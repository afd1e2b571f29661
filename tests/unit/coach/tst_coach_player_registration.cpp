// Player registration races on a manual clock. The coach is a scripted
// client whose every request waits until the test answers it (or its limit
// passes in virtual time), so each interleaving is played out exactly.

#include "core/services/coach/link/coach_control_api.h"
#include "core/services/coach/link/coach_http_client.h"
#include "core/services/coach/link/coach_player_registration.h"
#include "core/utils/with_timeout.h"
#include "presentation/providers/goal_setting_provider.h"
#include "support/manual_clock.h"
#include "support/task_probe.h"

#include <QCoreApplication>
#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;
using namespace std::chrono_literals;

// Each test drives CoachPlayerRegistration through a Rig that joins a manual clock, a recording
// HTTP client and a list of log lines. A started coroutine runs until it waits on the reply of an
// Exchange or on the clock; respond() or advance() ends that wait, and settle() runs the event
// loop so that the resumed code gets to its next wait before anything is checked. The checks read
// the recorded requests, the task outcome, the log and the registration's own state. The metatype
// declarations let the data tables carry these types as columns.
Q_DECLARE_METATYPE(ClearPlayerOutcome)
Q_DECLARE_METATYPE(std::optional<QByteArray>)

namespace {

using PendingReply = CoachPlayerRegistration::Pending<CoachReply>;

// One request as send() saw it, with the reply it waits for. The list in ScriptedCoach and the
// suspended send() share it, so clearing the list does not pull it from under a waiting request.
struct Exchange
{
    QByteArray method;
    QString path;
    QByteArray body;
    // Virtual time from the manual clock. Tests use it only as a difference from an earlier
    // reading of the same clock.
    std::chrono::milliseconds sentAt;
    // Starts open. A value or an error is stored first, then done is set, then settled() is
    // emitted.
    std::shared_ptr<PendingReply> reply = std::make_shared<PendingReply>();

    std::optional<Json> json() const { return parseJson(body); }
};

CoachReply answer(int status, const QByteArray &body = {}, HttpHeaders headers = {})
{
    CoachReply reply;
    reply.status = status;
    reply.body = body;
    reply.headers = std::move(headers);
    return reply;
}

// Resumptions after a signal are queued: run the loop until they are done.
void settle()
{
    // A resumed coroutine can queue another resumption, so one pass may not reach the end of a
    // chain. The fixed count keeps the loop finite even if something keeps posting events, but a
    // chain needing more than fifty passes would be cut short.
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
}

// The coach as a script: every request is recorded and waits for the test,
// unless `autoAnswer` answers it at once.
class ScriptedCoach : public CoachHttpClient
{
public:
    // The base keeps working with a pointer to the clock and m_clock is a reference to it, so the
    // clock has to outlive the coach.
    explicit ScriptedCoach(ManualClock &clock)
        : CoachHttpClient({ &clock, nullptr, [] { return CoachRuntimeDir(QStringLiteral("/nonexistent")); } })
        , m_clock(clock)
    { }

    // Returning nullopt leaves the request waiting like an unscripted one. A request answered here
    // never waits on its reply object, which stays open; hangUp() later marks it failed with
    // nobody listening.
    std::function<std::optional<CoachReply>(const Exchange &)> autoAnswer;
    // In the order of sending. A test that clears the list takes those requests out of reach of
    // hangUp(), so it should do so only once they are all answered.
    QList<std::shared_ptr<Exchange>> exchanges;

    QStringList paths() const
    {
        QStringList list;
        for (const auto &e : exchanges)
            list << e->path;
        return list;
    }
    int count(const QString &path) const { return int(paths().count(path)); }
    // Searches from the newest, because a path can be requested several times. The reference is
    // good only while the list or a waiting send() still holds the exchange.
    Exchange &last(const QString &path)
    {
        for (auto it = exchanges.rbegin(); it != exchanges.rend(); ++it) {
            if ((*it)->path == path)
                return **it;
        }
        // qFail() records the failure but does not leave this function, so something must still be
        // returned. The static dummy gives callers a valid reference until the test ends.
        QTest::qFail(qPrintable(QStringLiteral("no request to ") + path), __FILE__, __LINE__);
        static Exchange none;
        return none;
    }
    void respond(Exchange &exchange, const CoachReply &reply)
    {
        // A reply is settled at most once, so a second answer to the same exchange changes
        // nothing.
        if (exchange.reply->done)
            return;
        // Value and done are in place before the signal, so whoever reacts to it finds a finished
        // reply. The closing settle() lets a test check the consequences on its next line.
        exchange.reply->value = reply;
        exchange.reply->done = true;
        Q_EMIT exchange.reply->settled();
        settle();
    }
    // Answers the newest request on the path. To answer an older one while a newer is open, pass
    // the exchange itself to the other overload.
    void respond(const QString &path, const CoachReply &reply) { respond(last(path), reply); }

    // What the coach never answered fails as a dropped connection, so no
    // request (nor the registration waiting on it) stays suspended after the
    // test. Failures may send new requests: a few rounds end those too.
    void hangUp()
    {
        // Resumptions are queued, so emitting inside the inner loop does not add to the list being
        // walked. Follow-up requests appear during settle() and are failed in the next round; a
        // round that finds nothing open ends the work early.
        for (int round = 0; round < 8; ++round) {
            bool any = false;
            for (const auto &exchange : exchanges) {
                if (exchange->reply->done)
                    continue;
                any = true;
                exchange->reply->error = std::make_exception_ptr(HttpClientError(HttpErrorKind::connectionError,
                    std::make_shared<HttpRequest>(), QStringLiteral("the test hung up")));
                exchange->reply->done = true;
                Q_EMIT exchange->reply->settled();
            }
            if (!any)
                return;
            settle();
        }
    }

protected:
    // Records the request before the first suspension, so a test sees it as soon as the caller has
    // run that far. Only the path of the address is kept, the headers are dropped, and a missing
    // body is recorded just like an empty one.
    QCoro::Task<CoachReply> send(QByteArray method, QUrl uri, HttpHeaders, std::optional<QByteArray> body,
        std::chrono::milliseconds limit) override
    {
        auto exchange = std::make_shared<Exchange>();
        exchange->method = method;
        exchange->path = uri.path();
        exchange->body = body.value_or(QByteArray());
        exchange->sentAt = m_clock.monotonic();
        exchanges << exchange;
        if (autoAnswer) {
            if (std::optional<CoachReply> reply = autoAnswer(*exchange))
                co_return *reply;
        }
        // The limit runs on the manual clock, so a request stays open for as long as the test
        // neither answers it nor advances time.
        std::optional<CoachReply> reply
            = co_await withTimeout(CoachPlayerRegistration::awaitPending(exchange->reply), limit, m_clock);
        // An empty result means that the limit passed first. It becomes the receiveTimeout error,
        // which the "no answer" row of clearOutcomes expects to find named in the log.
        if (!reply)
            throw HttpClientError(HttpErrorKind::receiveTimeout, std::make_shared<HttpRequest>(),
                QStringLiteral("TimeoutException after %1 ms: Future not completed").arg(limit.count()));
        co_return *reply;
    }

private:
    ManualClock &m_clock;
};

// The status word matters as well as the code: a 200 to /clear_player with another status counts
// as a failed clear.
const QByteArray kSuccess = R"({"status": "success"})";

// Member order matters. Each object is given pointers to ones declared above it, and the
// registration's callbacks read running and log, so those come before it. Destruction runs in
// reverse and ends the registration first.
struct Rig
{
    // The destructor body runs before any member is destroyed, so coroutines woken by hangUp()
    // still find the clock, the log and the registration alive.
    ~Rig() { coach.hangUp(); }

    ManualClock clock;
    ScriptedCoach coach { clock };
    // The callback drops its text, so rig.log holds only the lines written by the registration.
    // Tests that compare the whole log depend on this.
    CoachControlApi control { { &coach, {}, {}, [](const QString &) {} } };
    // Read through a callback whenever the registration asks, so a test can switch it halfway
    // through.
    bool running = true;
    QStringList log;
    CoachPlayerRegistration registration { { &clock, &coach, &control, [this] { return running; },
        [this](const QString &line) { log << line; } } };

    void advance(std::chrono::milliseconds step)
    {
        // Work already queued must run before time moves; otherwise a delay that is about to begin
        // would be measured from the later time. The second settle() runs what has come due.
        settle();
        clock.advance(step);
        settle();
    }

    // On return the task has either finished or reached a wait. Check done and error before
    // reading value, which is there only after a successful end.
    template<typename T>
    std::shared_ptr<TaskOutcome<T>> start(QCoro::Task<T> task)
    {
        auto outcome = startTask(std::move(task));
        settle();
        return outcome;
    }

    // Derives the key from the id, so "7656" is sent with "api-7656", and always turns the match
    // log upload on.
    std::shared_ptr<TaskOutcome<Json>> setPlayer(const QString &steamId)
    {
        return start(registration.setPlayer(steamId, QStringLiteral("api-") + steamId, true));
    }

    // Compares whole lines, not parts of them. Tests that look for a fragment filter the log
    // instead.
    bool logged(const QString &line) const { return log.contains(line); }
};

// A body that does not parse, or has no such field, gives an empty string, so the comparison fails
// instead of reading a missing value.
QString steamIdSent(const Exchange &exchange)
{
    return asString(jsonAt(exchange.json().value_or(Json()), "steam_id")).value_or(QString());
}

} // namespace

// Qt Test runs the slots in the order they are declared, and unsupportedIsLoggedOncePerRun relies
// on that. Otherwise each test builds its own Rig and shares no requests, log or clock with the
// others.
class TstCoachPlayerRegistration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void setPlayerBody()
    {
        Rig rig;
        auto plain = rig.setPlayer(QStringLiteral("7656"));
        // The exact bytes are compared, so the order of the keys counts too. Without options,
        // force is sent as false while firebase_uid and selected_roles are left out.
        QCOMPARE(rig.coach.last("/set_player").body,
            QByteArray(R"({"steam_id":"7656","api_key":"api-7656","force":false,"match_log_auto_upload":true})"));
        rig.coach.respond("/set_player", answer(200, kSuccess));
        QVERIFY(plain->done && !plain->error);
        QVERIFY(jsonAt(*plain->value, "status") == Json("success"));
        QCOMPARE(rig.registration.acceptedGeneration(), 1);

        SetPlayerOptions options;
        options.firebaseUid = QStringLiteral("fb-1");
        options.force = true;
        options.selectedRoles = { QStringLiteral("mid"), QStringLiteral("carry") };
        auto full = rig.start(rig.registration.setPlayer(QStringLiteral("7657"), QStringLiteral("k"), false, options));
        QCOMPARE(rig.coach.last("/set_player").body,
            QByteArray(R"({"steam_id":"7657","api_key":"k","force":true,"firebase_uid":"fb-1",)"
                       R"("selected_roles":["mid","carry"],"match_log_auto_upload":false})"));
        // "already_set" counts as accepted just like "success", so the generation goes from 1 to
        // 2.
        rig.coach.respond("/set_player", answer(200, R"({"status": "already_set"})"));
        QCOMPARE(rig.registration.acceptedGeneration(), 2);
    }

    // A registration that fails reaches the caller; the body is kept, so
    // the next respawn sends it again.
    void failedRegistrationReachesTheCallerAndIsKept_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // Status 0 is no HTTP code here: it tells the test to leave the request unanswered until
        // its limit passes.
        QTest::addRow("time-out") << 0 << QByteArray();
        QTest::addRow("text body") << 500 << QByteArray("Internal Server Error");
        // A 200 with well-formed JSON still fails when the body is not an object.
        QTest::addRow("array body") << 200 << QByteArray("[]");
    }

    void failedRegistrationReachesTheCallerAndIsKept()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        Rig rig;
        auto call = rig.setPlayer(QStringLiteral("1"));
        if (status == 0) {
            // Stops one millisecond short and then steps onto the limit, which pins it from both
            // sides.
            rig.advance(CoachPlayerRegistration::kSetPlayerTimeout - 1ms);
            QVERIFY(!call->done);
            rig.advance(1ms);
        } else {
            rig.coach.respond("/set_player", answer(status, body));
        }
        QVERIFY(call->done);
        QVERIFY(call->error);
        QVERIFY(rig.registration.rememberedRegistration());
        QCOMPARE(rig.registration.acceptedGeneration(), 0);
    }

    // Runs before any other 404 or 405 of this process.
    void unsupportedIsLoggedOncePerRun()
    {
        Rig rig;
        for (int i = 0; i < 2; ++i) {
            auto clear = rig.start(rig.registration.clearCoachPlayer());
            rig.coach.respond("/clear_player", answer(404));
            QCOMPARE(*clear->value, ClearPlayerOutcome::unsupported);
        }
        // Two 404 answers, one line: the second clear has the same outcome but adds nothing to the
        // log.
        QCOMPARE(rig.log.filter(QStringLiteral("has no /clear_player")),
            QStringList { QStringLiteral("clear_player: coach has no /clear_player (404); skipped") });
    }

    // statuses are the answers in order, with 0 for none, and body goes with the last of them.
    // pending is expected both of the kept clear and of its retry timer.
    void clearOutcomes_data()
    {
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<ClearPlayerOutcome>("expected");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<QString>("logLine");
        QTest::addRow("cleared") << QList<int> { 200 } << kSuccess << ClearPlayerOutcome::cleared << false
                                 << "clear_player: coach forgot the previous player";
        QTest::addRow("200 with another status")
            << QList<int> { 200 } << QByteArray(R"({"status": "error"})") << ClearPlayerOutcome::failed << true
            << "clear_player: coach could not clear; clear deferred";
        QTest::addRow("200 with a text body") << QList<int> { 200 } << QByteArray("ok") << ClearPlayerOutcome::failed
                                              << true << "clear_player: coach could not clear; clear deferred";
        // The empty line skips the log check. The note about an unsupported coach is written once
        // per process, and an earlier test has used it up.
        QTest::addRow("405") << QList<int> { 405 } << QByteArray() << ClearPlayerOutcome::unsupported << false
                             << QString();
        QTest::addRow("500") << QList<int> { 500 } << QByteArray() << ClearPlayerOutcome::failed << true
                             << "clear_player: coach answered 500; clear deferred";
        QTest::addRow("401") << QList<int> { 401 } << QByteArray() << ClearPlayerOutcome::failed << true
                             << "clear_player: coach answered 401; clear deferred";
        // The first 429 is retried within the same call, after the default 1000 ms because the
        // answer carries no Retry-After.
        QTest::addRow("429 then cleared") << QList<int> { 429, 200 } << kSuccess << ClearPlayerOutcome::cleared << false
                                          << "clear_player: coach busy (429); retrying in 1000 ms";
        // There is only one such retry per call: a second 429 ends it as busy and leaves the rest
        // to the deferred clear.
        QTest::addRow("429 twice") << QList<int> { 429, 429 } << QByteArray() << ClearPlayerOutcome::busy << true
                                   << "clear_player: coach answered 429; clear deferred";
        QTest::addRow("no answer") << QList<int> { 0 } << QByteArray() << ClearPlayerOutcome::unreachable << true
                                   << "clear_player: coach unreachable (receiveTimeout); clear deferred";
    }

    void clearOutcomes()
    {
        QFETCH(QList<int>, statuses);
        QFETCH(QByteArray, body);
        QFETCH(ClearPlayerOutcome, expected);
        QFETCH(bool, pending);
        QFETCH(QString, logLine);
        Rig rig;
        auto clear = rig.start(rig.registration.clearCoachPlayer());
        // For 429, 429 the first pass answers and advances 1000 ms, which brings out request 2.
        // The second pass finds two requests, answers 429 again and does not advance, since the
        // call must now end by itself.
        for (int i = 0; i < statuses.size(); ++i) {
            QCOMPARE(rig.coach.count("/clear_player"), i + 1);
            QCOMPARE(rig.coach.last("/clear_player").method, QByteArray("POST"));
            QVERIFY(rig.coach.last("/clear_player").body.isEmpty());
            if (statuses[i] == 0) {
                rig.advance(CoachPlayerRegistration::kClearTimeout);
            } else {
                rig.coach.respond("/clear_player", answer(statuses[i], i + 1 == statuses.size() ? body : QByteArray()));
                if (statuses[i] == 429 && i == 0)
                    rig.advance(CoachPlayerRegistration::kDefaultBusyDelay);
            }
        }
        QVERIFY(clear->done);
        QCOMPARE(*clear->value, expected);
        QCOMPARE(rig.registration.clearPending(), pending);
        // In these rows a kept clear also has a timer running. The two differ when no coach is
        // running, as a later test shows.
        QCOMPARE(rig.registration.clearRetryScheduled(), pending);
        if (!logLine.isEmpty())
            QVERIFY2(rig.logged(logLine), qPrintable(rig.log.join(u'\n')));
    }

    void busyDelay_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("header");
        QTest::addColumn<int>("ms");
        // Readable values are seconds, limited to 250 to 3000 ms: 0.1 s is 100 ms and becomes 250,
        // 10 s becomes 3000. Anything unusable gives the default of 1000.
        QTest::addRow("0.1 s is raised to 250 ms") << std::optional<QByteArray>("0.1") << 250;
        QTest::addRow("10 s is cut to 3000 ms") << std::optional<QByteArray>("10") << 3000;
        QTest::addRow("1.5 s") << std::optional<QByteArray>("1.5") << 1500;
        QTest::addRow("padded") << std::optional<QByteArray>("  2 ") << 2000;
        // 0.7505 s is 750.5 ms, which is rounded up to 751, not cut to 750.
        QTest::addRow("rounded") << std::optional<QByteArray>("0.7505") << 751;
        QTest::addRow("zero") << std::optional<QByteArray>("0") << 250;
        QTest::addRow("not a number") << std::optional<QByteArray>("soon") << 1000;
        QTest::addRow("http date") << std::optional<QByteArray>("Wed, 21 Oct 2026 07:28:00 GMT") << 1000;
        // A negative value is treated as unusable and gives 1000, unlike zero, which is valid and
        // is raised to 250.
        QTest::addRow("negative") << std::optional<QByteArray>("-1") << 1000;
        // Some number parsers accept "nan" and a limit check does not catch it, so it needs a row
        // of its own.
        QTest::addRow("nan") << std::optional<QByteArray>("nan") << 1000;
        QTest::addRow("huge") << std::optional<QByteArray>("1e300") << 3000;
        QTest::addRow("empty") << std::optional<QByteArray>("") << 1000;
        QTest::addRow("missing") << std::optional<QByteArray>() << 1000;
    }

    void busyDelay()
    {
        QFETCH(std::optional<QByteArray>, header);
        QFETCH(int, ms);
        QCOMPARE(CoachPlayerRegistration::clearPlayerBackoff(header).count(), ms);
    }

    // The second attempt goes out exactly when the header asked.
    void busyDelayIsWaitedOnTheClock()
    {
        Rig rig;
        auto clear = rig.start(rig.registration.clearCoachPlayer());
        rig.coach.respond("/clear_player", answer(429, {}, HttpHeaders { { "Retry-After", "1.5" } }));
        QVERIFY(rig.logged(QStringLiteral("clear_player: coach busy (429); retrying in 1500 ms")));
        rig.advance(1499ms);
        QCOMPARE(rig.coach.count("/clear_player"), 1);
        rig.advance(1ms);
        QCOMPARE(rig.coach.count("/clear_player"), 2);
        rig.coach.respond("/clear_player", answer(429));
        QCOMPARE(*clear->value, ClearPlayerOutcome::busy);
    }

    // Sign-out and a new sign-in at once: the new registration waits for the
    // clear, so the coach ends up with the new player.
    void signOutThenSignIn()
    {
        Rig rig;
        rig.setPlayer(QStringLiteral("old"));
        rig.coach.respond("/set_player", answer(200, kSuccess));
        auto clear = rig.start(rig.registration.clearCoachPlayer());
        rig.registration.forgetUserSettings();
        auto signIn = rig.setPlayer(QStringLiteral("new"));
        // The sign-in has already run as far as it can, yet its request is missing: it is held
        // until the clear is answered.
        QCOMPARE(rig.coach.paths(), (QStringList { "/set_player", "/clear_player" }));
        rig.coach.respond("/clear_player", answer(200, kSuccess));
        QCOMPARE(*clear->value, ClearPlayerOutcome::cleared);
        QCOMPARE(rig.coach.paths(), (QStringList { "/set_player", "/clear_player", "/set_player" }));
        QCOMPARE(steamIdSent(rig.coach.last("/set_player")), QStringLiteral("new"));
        rig.coach.respond("/set_player", answer(200, kSuccess));
        QVERIFY(signIn->done && !signIn->error);
    }

    // A clear waiting for its retry when the new registration is accepted is
    // dropped: it would clear the new player.
    void acceptedRegistrationDropsAPendingClear()
    {
        Rig rig;
        rig.setPlayer(QStringLiteral("old"));
        rig.coach.respond("/set_player", answer(200, kSuccess));
        auto clear = rig.start(rig.registration.clearCoachPlayer());
        rig.coach.respond("/clear_player", answer(500));
        QCOMPARE(*clear->value, ClearPlayerOutcome::failed);
        QVERIFY(rig.registration.clearRetryScheduled());
        QCOMPARE(rig.registration.clearGeneration(), 1);

        auto signIn = rig.setPlayer(QStringLiteral("new"));
        // Settling sends the pending clear once more before the registration.
        QCOMPARE(rig.coach.count("/clear_player"), 2);
        // A failed clear does not block the sign-in: the registration goes out right after this
        // 503.
        rig.coach.respond("/clear_player", answer(503));
        QCOMPARE(steamIdSent(rig.coach.last("/set_player")), QStringLiteral("new"));
        rig.coach.respond("/set_player", answer(200, kSuccess));
        QVERIFY(signIn->done && !signIn->error);
        QVERIFY(!rig.registration.clearPending());
        QVERIFY(!rig.registration.clearRetryScheduled());
        // The longest delay in the retry schedule is 20 s, so within 60 s a surviving timer would
        // have sent a third clear.
        rig.advance(60s);
        QCOMPARE(rig.coach.count("/clear_player"), 2);
    }

    // A clear asked for while a registration is on the wire waits for its
    // answer before it is sent.
    void clearWaitsForTheRegistrationInFlight()
    {
        Rig rig;
        rig.setPlayer(QStringLiteral("old"));
        auto clear = rig.start(rig.registration.clearCoachPlayer());
        QCOMPARE(rig.coach.count("/clear_player"), 0);
        rig.coach.respond("/set_player", answer(200, kSuccess));
        QCOMPARE(rig.coach.count("/clear_player"), 1);
        rig.coach.respond("/clear_player", answer(200, kSuccess));
        QCOMPARE(*clear->value, ClearPlayerOutcome::cleared);
    }

    // The clear waits on a slow registration; a newer registration goes out
    // after the 12 s settle wait and is accepted: the older clear is never
    // sent.
    void clearOlderThanAnAcceptedRegistrationIsNotSent()
    {
        Rig rig;
        rig.setPlayer(QStringLiteral("old"));
        auto clear = rig.start(rig.registration.clearCoachPlayer());
        auto signIn = rig.setPlayer(QStringLiteral("new"));
        QCOMPARE(rig.coach.count("/set_player"), 1);
        // Three calls overlap: "old" is unanswered, the clear waits for it, and "new" waits for
        // the clear. This only works while the set_player limit is longer than the settle wait;
        // otherwise "old" would time out first and free the clear.
        rig.advance(CoachPlayerRegistration::kSettleWait - 1ms);
        QCOMPARE(rig.coach.count("/set_player"), 1);
        rig.advance(1ms);
        QVERIFY(rig.logged(QStringLiteral("clear_player: still pending after 12000 ms; continuing")));
        QCOMPARE(rig.coach.count("/set_player"), 2);
        QCOMPARE(steamIdSent(rig.coach.last("/set_player")), QStringLiteral("new"));

        // Answers "old" by its exchange, because the path would pick "new". The clear still waits
        // afterwards, since the newer registration is now on the wire and its answer decides
        // whether the clear is still wanted.
        rig.coach.respond(*rig.coach.exchanges.first(), answer(200, kSuccess));
        QVERIFY(!clear->done);
        rig.coach.respond("/set_player", answer(200, kSuccess));
        QVERIFY(clear->done);
        QCOMPARE(*clear->value, ClearPlayerOutcome::superseded);
        QVERIFY(rig.logged(QStringLiteral("clear_player: superseded by a newer set_player; not sent")));
        QCOMPARE(rig.coach.count("/clear_player"), 0);
        QVERIFY(signIn->done && !signIn->error);
        QVERIFY(!rig.registration.clearPending());
    }

    // No coach: the clear waits, without a timer, for the next registration
    // after a coach is there.
    void clearWithoutACoachIsSentAtTheNextRegistration()
    {
        Rig rig;
        rig.running = false;
        auto clear = rig.start(rig.registration.clearCoachPlayer());
        QCOMPARE(*clear->value, ClearPlayerOutcome::notRunning);
        QVERIFY(rig.logged(QStringLiteral("clear_player: coach not running; clear deferred")));
        QVERIFY(rig.registration.clearPending());
        QVERIFY(!rig.registration.clearRetryScheduled());
        rig.advance(60s);
        QCOMPARE(rig.coach.exchanges.size(), 0);

        rig.running = true;
        auto signIn = rig.setPlayer(QStringLiteral("new"));
        // The kept clear goes first and the registration waits for it, so the late clear cannot
        // wipe the new player.
        QCOMPARE(rig.coach.paths(), QStringList { "/clear_player" });
        rig.coach.respond("/clear_player", answer(200, kSuccess));
        QCOMPARE(rig.coach.paths(), (QStringList { "/clear_player", "/set_player" }));
        rig.coach.respond("/set_player", answer(200, kSuccess));
        QVERIFY(signIn->done && !signIn->error);
    }

    // Retried 2, 5, 10 and 20 s after each failure, five attempts in all,
    // then only when asked again.
    void failingClearIsRetriedOnItsSchedule()
    {
        Rig rig;
        // Answering at once takes no virtual time, so the recorded send times show the retry
        // delays alone.
        rig.coach.autoAnswer = [](const Exchange &) { return std::optional<CoachReply>(answer(500)); };
        const auto start = rig.clock.monotonic();
        auto clear = rig.start(rig.registration.clearCoachPlayer());
        QCOMPARE(*clear->value, ClearPlayerOutcome::failed);
        rig.advance(200s);
        QList<qint64> at;
        for (const auto &exchange : rig.coach.exchanges)
            at << (exchange->sentAt - start).count();
        // Each delay is added to the previous attempt: 2, 2 + 5 = 7, 7 + 10 = 17 and 17 + 20 = 37
        // s. The 200 s step leaves ample room for a sixth attempt to show up.
        QCOMPARE(at, (QList<qint64> { 0, 2000, 7000, 17'000, 37'000 }));
        QVERIFY(rig.registration.clearPending());
        QVERIFY(!rig.registration.clearRetryScheduled());

        // Asking again sends attempt six at once and starts the schedule afresh, so the seventh
        // follows after the first delay of 2 s.
        auto again = rig.start(rig.registration.clearCoachPlayer());
        QCOMPARE(rig.coach.count("/clear_player"), 6);
        rig.advance(2s);
        QCOMPARE(rig.coach.count("/clear_player"), 7);
    }

    // Two registrations while a clear is in flight: only the later is sent.
    void onlyTheLaterOfTwoWaitingRegistrationsIsSent()
    {
        Rig rig;
        auto clear = rig.start(rig.registration.clearCoachPlayer());
        auto first = rig.setPlayer(QStringLiteral("first"));
        auto second = rig.setPlayer(QStringLiteral("second"));
        QCOMPARE(rig.coach.paths(), QStringList { "/clear_player" });
        rig.coach.respond("/clear_player", answer(200, kSuccess));
        // The overtaken call ends normally, with a "cancelled" status as its value and no error,
        // so a caller has to read the status to know that nothing was sent.
        QVERIFY(first->done && !first->error);
        QCOMPARE(toCompactJson(*first->value), QByteArray(R"({"status":"cancelled","message":"Player changed"})"));
        QVERIFY(rig.logged(QStringLiteral("set_player: superseded while a clear was pending; not sent")));
        QCOMPARE(rig.coach.count("/set_player"), 1);
        QCOMPARE(steamIdSent(rig.coach.last("/set_player")), QStringLiteral("second"));
        rig.coach.respond("/set_player", answer(200, kSuccess));
        QVERIFY(second->done && !second->error);
    }

    // The first ready of the run restores nothing; every later one restores
    // the player (forced), role, volume and hotkeys, in that order.
    void restoreAfterRespawn()
    {
        Rig rig;
        rig.coach.autoAnswer = [](const Exchange &e) -> std::optional<CoachReply> {
            if (e.path == u"/hotkey_config")
                return answer(200, R"({"status": "ok"})");
            return answer(200, kSuccess);
        };
        // This uses up the first ready of the run. Without it, the first pass of the loop below
        // would restore nothing.
        auto first = rig.start(rig.registration.onCoachReady());
        QVERIFY(first->done);
        QCOMPARE(rig.coach.exchanges.size(), 0);

        QVERIFY(!rig.start(rig.registration.setPlayer(QStringLiteral("p"), QStringLiteral("k"), true))->error);
        QVERIFY(*rig.start(rig.control.callRoleOverride(QStringLiteral("offlane")))->value);
        QVERIFY(rig.start(rig.control.setVolume(40))->done);
        QVERIFY(*rig.start(rig.control.pushHotkeyConfig(Json { { "role_mid", "F2" } }))->value);
        rig.coach.exchanges.clear();

        // Two rounds show that restoring does not use up what was remembered.
        for (int ready = 0; ready < 2; ++ready) {
            auto restore = rig.start(rig.registration.onCoachReady());
            QVERIFY(restore->done && !restore->error);
            QCOMPARE(
                rig.coach.paths(), (QStringList { "/set_player", "/role_override", "/volume_set", "/hotkey_config" }));
            // The player was registered without force, but the restored body carries force as
            // true.
            QCOMPARE(rig.coach.exchanges[0]->body,
                QByteArray(R"({"steam_id":"p","api_key":"k","force":true,"match_log_auto_upload":true})"));
            QCOMPARE(rig.coach.exchanges[1]->body, QByteArray(R"({"role":"offlane"})"));
            QCOMPARE(rig.coach.exchanges[2]->body, QByteArray(R"({"volume":40})"));
            rig.coach.exchanges.clear();
        }
        // Both rounds have logged by now, eight lines in all, so only the first four are compared.
        QCOMPARE(rig.log.filter(QStringLiteral("after respawn")).mid(0, 4),
            (QStringList { "✅ Restored player config after respawn",
                "✅ Restored role override \"offlane\" after respawn", "✅ Restored TTS volume 40 after respawn",
                "✅ Restored hotkey config after respawn" }));

        // After a sign-out nothing of the old player is given to a new coach.
        rig.registration.forgetUserSettings();
        QVERIFY(rig.start(rig.registration.onCoachReady())->done);
        // No request at all means that role, volume and hotkeys are forgotten too, although they
        // were set through control and not through the registration.
        QCOMPARE(rig.coach.exchanges.size(), 0);
    }

    void restoreFailuresAreLoggedNotRaised()
    {
        Rig rig;
        rig.coach.autoAnswer = [](const Exchange &) { return std::optional<CoachReply>(answer(200, kSuccess)); };
        QVERIFY(rig.start(rig.registration.onCoachReady())->done);
        QVERIFY(!rig.start(rig.registration.setPlayer(QStringLiteral("p"), QStringLiteral("k"), true))->error);
        QVERIFY(*rig.start(rig.control.callRoleOverride(QStringLiteral("mid")))->value);
        rig.start(rig.control.setVolume(70));
        rig.start(rig.control.pushHotkeyConfig(Json::object()));
        // From here each restore step fails. Four log lines are expected, so one failure must not
        // stop the steps after it, and the restore itself still ends without an error.
        rig.coach.autoAnswer = [](const Exchange &) { return std::optional<CoachReply>(answer(503)); };
        rig.log.clear();

        auto restore = rig.start(rig.registration.onCoachReady());
        QVERIFY(restore->done && !restore->error);
        QCOMPARE(rig.log,
            (QStringList { "⚠️ Could not restore player config after respawn: /set_player answered 503",
                "⚠️ Role override \"mid\" not re-applied after respawn",
                "⚠️ Could not restore TTS volume after respawn: /volume_set answered 503",
                "⚠️ Hotkey config not re-applied after respawn" }));
    }

    // A change of the signed-in account drops what the coach was given for
    // the previous one, and asks the coach to forget it when there was one.
    void accountChangeForgetsAndClears()
    {
        Rig rig;
        rig.coach.autoAnswer = [](const Exchange &) { return std::optional<CoachReply>(answer(200, kSuccess)); };
        GoalSettingProvider goals;
        QVERIFY(!rig.start(rig.registration.setPlayer(QStringLiteral("A"), QStringLiteral("k"), true))->error);
        // Going from no account to "A" drops the remembered registration, but there was no
        // previous account, so the coach is not asked to clear.
        goals.updateAuth(QStringLiteral("token"), QStringLiteral("A"));
        settle();
        QVERIFY(!rig.registration.rememberedRegistration());
        QCOMPARE(rig.coach.count("/clear_player"), 0);

        QVERIFY(!rig.start(rig.registration.setPlayer(QStringLiteral("A"), QStringLiteral("k"), true))->error);
        // Only the token changes and the account stays "A", so the registration must be kept.
        goals.updateAuth(QStringLiteral("token-2"), QStringLiteral("A"));
        settle();
        QVERIFY(rig.registration.rememberedRegistration());

        // An empty token and id mean signed out. Now there was a previous account, so the
        // registration is dropped and exactly one clear is sent.
        goals.updateAuth(QString(), QString());
        settle();
        QVERIFY(!rig.registration.rememberedRegistration());
        QCOMPARE(rig.coach.count("/clear_player"), 1);
    }
};

// Creates a QCoreApplication without any GUI, which is enough for the event loop that settle()
// runs.
QTEST_GUILESS_MAIN(TstCoachPlayerRegistration)
#include "tst_coach_player_registration.moc"
