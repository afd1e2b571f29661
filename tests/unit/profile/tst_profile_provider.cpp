// The profile provider over a scripted repository, an in-memory verdict
// store and the manual clock: what a launch shows, when it asks again, the
// manual re-check with its cooldowns and server waits, and that nothing of
// an earlier sign-in is ever applied.

#include "core/utils/detached_task.h"
#include "presentation/providers/profile_provider.h"
#include "support/manual_clock.h"
#include "unit/profile/fake_public_check.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using namespace quorvalis;
using quorvalis::test::ManualClock;
using namespace quorvalis::test;

namespace {

const QString kPlayer = QStringLiteral("76561198000000042");
const QString kOther = QStringLiteral("76561198000000043");

struct Fixture
{
    ManualClock clock;
    PerformanceProvider performance;
    std::shared_ptr<FakePublicCheckRepository> repository = std::make_shared<FakePublicCheckRepository>();
    std::shared_ptr<MemoryUnlockStore> store = std::make_shared<MemoryUnlockStore>();
    QList<std::chrono::milliseconds> waits;
    QStringList tokensBuilt;
    std::unique_ptr<ProfileProvider> profile;

    Fixture()
    {
        ProfileProvider::Dependencies d;
        d.repository = [this](const QString &token) {
            tokensBuilt << token;
            return repository;
        };
        d.unlockStore = store;
        d.clock = &clock;
        d.delay = [this](std::chrono::milliseconds wait) {
            waits << wait;
            return clock.sleep(wait);
        };
        profile = std::make_unique<ProfileProvider>(&performance, std::move(d));
    }
    void signIn(const QString &id = kPlayer, const QString &token = QStringLiteral("tok-1"))
    {
        profile->updateAuth(token, true, id);
    }
    void storeVerdict(int status, std::chrono::hours age)
    {
        store->unlocks.insert(kPlayer,
            PublicCheckUnlock { status, QStringLiteral("public"), clock.now().toUTC().addSecs(-age.count() * 3600) });
    }
    // Lets the held checks answer, in the order they were asked, or only
    // the one asked `index`-th.
    void open(std::optional<size_t> index = std::nullopt)
    {
        const auto gates = repository->gates;
        for (size_t i = 0; i < gates.size(); ++i)
            if (!index || *index == i)
                Q_EMIT gates[i]->opened();
        QCoreApplication::processEvents();
    }
};

} // namespace

Q_DECLARE_METATYPE(PlayerPublicAccountCheckResult)

class ProfileProviderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A stored unlocked verdict shows at once, before anything is asked.
    void launchTrustsAFreshVerdict()
    {
        Fixture f;
        f.storeVerdict(14, 2h);
        f.signIn();
        QVERIFY(f.profile->hasChecked());
        QCOMPARE(f.profile->status(), 14);
        QVERIFY(f.profile->checkResult()->fromCache);
        QVERIFY(f.repository->calls.isEmpty());
    }

    // A day-old verdict shows at once too; the check behind it replaces it
    // only with a definitive answer.
    void staleVerdictIsCheckedInTheBackground_data()
    {
        QTest::addColumn<PlayerPublicAccountCheckResult>("result");
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("stillStored");
        QTest::addRow("network failure keeps it") << failed() << 1 << true;
        QTest::addRow("retryable answer keeps it") << answer(15, std::nullopt, false, true) << 1 << true;
        QTest::addRow("definitive 15 replaces it") << answer(15) << 15 << false;
        QTest::addRow("definitive 14 renews it") << answer(14) << 14 << true;
    }
    void staleVerdictIsCheckedInTheBackground()
    {
        QFETCH(PlayerPublicAccountCheckResult, result);
        QFETCH(int, shown);
        QFETCH(bool, stillStored);
        Fixture f;
        f.storeVerdict(1, 25h);
        f.repository->hold = true;
        f.repository->answers.push_back(result);
        f.signIn();
        QCOMPARE(f.profile->status(), 1);
        QVERIFY(!f.profile->isChecking());
        QCOMPARE(f.repository->calls.size(), 1);
        QVERIFY(f.profile->isBusy());
        f.open();
        QCOMPARE(f.profile->status(), shown);
        QVERIFY(!f.profile->hasError());
        QVERIFY(!f.profile->isBusy());
        QCOMPARE(f.store->unlocks.contains(kPlayer), stillStored);
        if (shown == 14)
            QCOMPARE(f.store->unlocks.value(kPlayer).checkedAt, f.clock.now().toUTC());
    }

    // No verdict stored: the view goes to checking, then the answer (or its
    // failure) is applied; only an unlocked verdict is stored.
    void launchWithoutVerdict_data()
    {
        QTest::addColumn<PlayerPublicAccountCheckResult>("result");
        QTest::addColumn<bool>("hasError");
        QTest::addColumn<int>("status"); // -1: none
        QTest::addColumn<bool>("stored");
        QTest::addRow("unlocked") << answer(1) << false << 1 << true;
        QTest::addRow("private") << answer(15) << false << 15 << false;
        QTest::addRow("no data") << answer(0) << false << 0 << false;
        QTest::addRow("retryable is still applied") << answer(16, std::nullopt, false, true) << false << 16 << false;
        QTest::addRow("failure") << failed() << true << -1 << false;
    }
    void launchWithoutVerdict()
    {
        QFETCH(PlayerPublicAccountCheckResult, result);
        QFETCH(bool, hasError);
        QFETCH(int, status);
        QFETCH(bool, stored);
        Fixture f;
        f.repository->hold = true;
        f.repository->answers.push_back(result);
        f.signIn();
        QVERIFY(f.profile->isChecking());
        QVERIFY(!f.profile->hasChecked());
        QCOMPARE(f.repository->calls.size(), 1);
        QCOMPARE(f.repository->calls[0].refresh, false);
        QCOMPARE(f.tokensBuilt, QStringList({ "tok-1" }));
        f.open();
        QVERIFY(!f.profile->isChecking());
        QVERIFY(f.profile->hasChecked());
        QCOMPARE(f.profile->hasError(), hasError);
        QCOMPARE(f.profile->status().value_or(-1), status);
        QCOMPARE(f.store->unlocks.contains(kPlayer), stored);
        // The same session again asks nothing.
        f.signIn();
        QCOMPARE(f.repository->calls.size(), 1);
    }

    // The main layout's retry, the launch and a refresh at once: one request,
    // and every caller sees it end.
    void callersShareTheRunningCheck()
    {
        Fixture f;
        f.repository->hold = true;
        f.repository->answers.push_back(answer(15));
        f.signIn();
        bool retryDone = false;
        auto retry = [](ProfileProvider *p, bool *done) -> QCoro::Task<> {
            co_await p->isProfilePublic();
            *done = true;
        };
        auto task = retry(f.profile.get(), &retryDone);
        QVERIFY(!f.profile->canRefresh());
        runDetached(f.profile->refreshProfile(), QStringLiteral("refresh"));
        QCOMPARE(f.repository->calls.size(), 1);
        f.open();
        QTRY_VERIFY(retryDone);
        QCOMPARE(f.profile->status(), 15);
        QCOMPARE(f.repository->calls.size(), 1);
    }

    // The cooldown starts before the request and holds even when the check
    // fails; a server-given delay lengthens it.
    void refreshCooldown_data()
    {
        QTest::addColumn<PlayerPublicAccountCheckResult>("result");
        QTest::addColumn<int>("cooldownSeconds");
        QTest::addColumn<bool>("inconclusive");
        QTest::addColumn<int>("shown");
        QTest::addRow("failed check") << failed() << 60 << true << 15;
        QTest::addRow("server asks for 120 s") << answer(15, 120) << 120 << false << 15;
        QTest::addRow("server asks for 30 s") << answer(16, 30) << 60 << false << 16;
        QTest::addRow("retryable answer") << answer(1, std::nullopt, false, true) << 60 << true << 15;
    }
    void refreshCooldown()
    {
        QFETCH(PlayerPublicAccountCheckResult, result);
        QFETCH(int, cooldownSeconds);
        QFETCH(bool, inconclusive);
        QFETCH(int, shown);
        Fixture f;
        f.repository->answers.push_back(answer(15));
        f.signIn();
        QCOMPARE(f.profile->status(), 15);
        QVERIFY(f.profile->canRefresh());

        f.repository->answers.push_back(result);
        const QDateTime pressed = f.clock.now().toUTC();
        runDetached(f.profile->refreshProfile(), QStringLiteral("refresh"));
        QCOMPARE(f.repository->calls.size(), 2);
        QCOMPARE(f.repository->calls[1].refresh, true);
        QVERIFY(!f.profile->isRefreshing());
        QCOMPARE(f.profile->refreshInconclusive(), inconclusive);
        QCOMPARE(f.profile->status(), shown);
        QVERIFY(!f.profile->hasError());
        QCOMPARE(f.profile->refreshAvailableAt(), pressed.addSecs(cooldownSeconds));
        QCOMPARE(f.store->refreshAt.value(kPlayer), pressed.addSecs(cooldownSeconds));
        f.clock.advance(std::chrono::seconds(cooldownSeconds) - 1s);
        QVERIFY(!f.profile->canRefresh());
        runDetached(f.profile->refreshProfile(), QStringLiteral("refresh"));
        QCOMPARE(f.repository->calls.size(), 2);
        f.clock.advance(1s);
        QVERIFY(f.profile->canRefresh());
    }

    // A cooldown stored by an earlier run holds after a restart.
    void storedCooldownIsRead()
    {
        Fixture f;
        f.store->refreshAt.insert(kPlayer, f.clock.now().toUTC().addSecs(30));
        f.signIn();
        QVERIFY(!f.profile->canRefresh());
        QCOMPARE(f.profile->refreshCooldownRemaining(), 30000ms);
    }

    // The server runs its own re-check: wait its delay (within 1..15 s),
    // then ask again without the refresh flag.
    void serverRecheckIsWaitedOut_data()
    {
        QTest::addColumn<int>("refreshAfter"); // -1: none
        QTest::addColumn<int>("waitSeconds");
        QTest::addRow("no delay given") << -1 << 5;
        QTest::addRow("40 s is cut to 15") << 40 << 15;
        QTest::addRow("3 s") << 3 << 3;
    }
    void serverRecheckIsWaitedOut()
    {
        QFETCH(int, refreshAfter);
        QFETCH(int, waitSeconds);
        Fixture f;
        f.repository->answers.push_back(answer(15));
        f.signIn();
        f.repository->answers.push_back(
            answer(15, refreshAfter < 0 ? std::nullopt : std::optional(refreshAfter), true));
        f.repository->answers.push_back(answer(14));
        runDetached(f.profile->refreshProfile(), QStringLiteral("refresh"));
        QVERIFY(f.profile->isWaitingForServer());
        QVERIFY(f.profile->isBusy());
        QCOMPARE(f.waits, QList<std::chrono::milliseconds>({ std::chrono::seconds(waitSeconds) }));
        QCOMPARE(f.repository->calls.size(), 2);
        f.clock.advance(std::chrono::seconds(waitSeconds) - 1ms);
        QCOMPARE(f.repository->calls.size(), 2);
        f.clock.advance(1ms);
        QTRY_COMPARE(f.repository->calls.size(), 3);
        QCOMPARE(f.repository->calls[2].refresh, false);
        QVERIFY(!f.profile->isWaitingForServer());
        QVERIFY(!f.profile->isRefreshing());
        QCOMPARE(f.profile->status(), 14);
        QVERIFY(f.store->unlocks.contains(kPlayer));
    }

    // The check after the server's own re-check gives no verdict: the card
    // says the re-check was inconclusive, as after a failed manual one.
    void failedFollowUpIsInconclusive()
    {
        Fixture f;
        f.repository->answers.push_back(answer(15));
        f.signIn();
        f.repository->answers.push_back(answer(15, 3, true));
        f.repository->answers.push_back(failed());
        runDetached(f.profile->refreshProfile(), QStringLiteral("refresh"));
        QVERIFY(!f.profile->refreshInconclusive());
        f.clock.advance(3s);
        QTRY_COMPARE(f.repository->calls.size(), 3);
        QCOMPARE(f.repository->calls[2].refresh, false);
        QTRY_VERIFY(!f.profile->isRefreshing());
        QVERIFY(f.profile->refreshInconclusive());
        QCOMPARE(f.profile->status(), 15);
        QVERIFY(!f.profile->hasError());
    }

    // Signing out (or another player signing in) during a wait or a check:
    // the late answer is dropped and nothing of the old player remains.
    void earlierSignInIsNeverApplied()
    {
        Fixture f;
        f.repository->answers.push_back(answer(15));
        f.signIn();
        f.repository->answers.push_back(answer(15, std::nullopt, true));
        runDetached(f.profile->refreshProfile(), QStringLiteral("refresh"));
        QVERIFY(f.profile->isWaitingForServer());
        QSignalSpy changed(f.profile.get(), &ProfileProvider::changed);
        f.profile->updateAuth(QString(), false, QString());
        QCOMPARE(changed.count(), 1);
        f.clock.advance(15s);
        QCOMPARE(f.repository->calls.size(), 2);
        QVERIFY(!f.profile->hasChecked() && !f.profile->isWaitingForServer() && !f.profile->isRefreshing());
        QVERIFY(!f.profile->status());
        QVERIFY(f.profile->steamId().isEmpty() && f.profile->token().isEmpty());
        QVERIFY(!f.profile->canRefresh());

        // A check of the first player answers after the second signed in.
        f.repository->hold = true;
        f.signIn(kPlayer, QStringLiteral("tok-2"));
        f.signIn(kOther, QStringLiteral("tok-3"));
        QCOMPARE(f.repository->calls.size(), 4);
        // The second player's check answers first; the first player's
        // unlocked answer comes after it and is dropped, stored nowhere.
        f.repository->answers = { answer(16), answer(1) };
        f.open(1);
        QCOMPARE(f.profile->steamId(), kOther);
        QCOMPARE(f.profile->status(), 16);
        f.open(0);
        QCOMPARE(f.profile->status(), 16);
        QVERIFY(f.store->unlocks.isEmpty());
    }

    void resetClearsAndIgnoresTheRunningCheck()
    {
        Fixture f;
        f.repository->hold = true;
        f.signIn();
        const quint64 generation = f.profile->generation();
        f.profile->reset();
        QCOMPARE(f.profile->generation(), generation + 1);
        f.open();
        QVERIFY(!f.profile->hasChecked());
        QVERIFY(!f.profile->isChecking());
        QVERIFY(!f.profile->isBusy());
        QVERIFY(!f.store->unlocks.contains(kPlayer));
    }
};

QTEST_MAIN(ProfileProviderTest)
#include "tst_profile_provider.moc"
