// The end of a coached session in the running application: signed in with
// its coach ready and telemetry on, the fake coach plays the demo session's
// four matches (ready; pending, then ready; failed; no match id) and ends it.
// The app opens "/session", reports the page and the first coached match
// (marking it on the consent record), polls the pending match's analysis
// every 30 s until it is ready. That card's "View Full Match Analysis" opens
// the match's analysis on the debrief; its Scorecard chip and Next step
// (through the history the session end reloaded) act, and Back returns to a
// session page that is empty now. Runs under run_with_keyring.sh (private
// HOME and keyring) on its own X display with xdotool.

#include "core/services/storage/box.h"
#include "core/services/storage/box_store.h"
#include "core/utils/json.h"
#include "integration/startup/app_home.h"
#include "integration/startup/app_process.h"
#include "integration/startup/desktop_probe.h"
#include "integration/startup/saved_session.h"
#include "integration/startup/signed_in_seed.h"
#include "integration/startup/window_grab.h"
#include "support/fake_backend/control_post.h"
#include "support/fake_backend/fake_backend.h"
#include "support/fake_backend/pga_role.h"
#include "support/ingest_stubs.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

constexpr auto kSteamId = "76561198000000042";
// The demo session's match whose analysis is still being made at first.
const QString kPendingMatch = QStringLiteral("7712345672");
// The match after it in the player's history.
const QString kNextMatch = QStringLiteral("7712345671");
// The analysis page's selected tab chip, and a scorecard not opened yet.
constexpr QRgb kSelectedChip = 0xFF3D8BFF;
constexpr QRgb kUnopenedScorecardChip = 0xFF102036;
// The match bar's step button beside the chips, and their gap.
constexpr int kStepButtonWidth = 148;
constexpr int kChipGap = 12;
// The title bar's Back button, at 1440 x 900.
constexpr QPoint kTitleBarBack { 20, 14 };
const QString kMilestone = QStringLiteral("_is_mls_firstcoachmatch");
// The cards' poll period, with room on either side for a loaded machine.
constexpr qint64 kPollMs = 30000;
constexpr qint64 kPollSlackMs = 15000;
// The session's webhooks end 36 s after the coach is ready.
constexpr int kSessionEndLimitMs = 120000;
constexpr int kEventLimitMs = 20000;

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The demo session's scenario, reporting to `reportDir`.
QByteArray demoScenario(const QString &reportDir)
{
    QFile file(QStringLiteral(QUORVALIS_DEMO_SCENARIO));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QJsonObject scenario = QJsonDocument::fromJson(file.readAll()).object();
    scenario.insert(QStringLiteral("report_dir"), reportDir);
    scenario.insert(QStringLiteral("max_lifetime_ms"), kCoachReadyLimitMs + 600000);
    return QJsonDocument(scenario).toJson();
}

// The account's newest consent record as the fake backend holds it.
QJsonObject latestConsentRecord(const QUrl &backend, const QString &token)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(backend.resolved(QUrl(QStringLiteral("/consent/records"))));
    request.setRawHeader("X-API-Key", token.toUtf8());
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QElapsedTimer timer;
    timer.start();
    while (!reply->isFinished() && timer.elapsed() < 10'000)
        QTest::qWait(10);
    if (!reply->isFinished())
        return {};
    return QJsonDocument::fromJson(reply->readAll())
        .object()
        .value(QStringLiteral("records"))
        .toArray()
        .first()
        .toObject();
}

bool captured(const AnalyticsIngestStub &stub, const QString &event, const char *key, const QString &value)
{
    for (const Json &capture : stub.captures())
        if (asString(jsonAt(capture, "event")) == event
            && asString(jsonAt(jsonAt(capture, "properties"), key)) == value)
            return true;
    return false;
}

int countOf(const QStringList &log, const QString &prefix)
{
    return int(std::count_if(log.cbegin(), log.cend(), [&](const QString &line) { return line.startsWith(prefix); }));
}

} // namespace

class AppSessionEndTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sessionEndOpensTheCardsAndTheReadyAnalysis()
    {
        QUORVALIS_REQUIRE_ENVIRONMENT(
            keyringMissing(), displayMissing(), xdotoolMissing(QStringLiteral(XDOTOOL_PROGRAM)));
        TempDir dir;
        const std::unique_ptr<FakeBackend> backend = backendOfferingTheFakeCoach(dir.path());
        QVERIFY(backend);
        const QString token = QStringLiteral("session-end-session-token-7");
        QVERIFY(seedSignedInAccount(backend->baseUrl(), token));
        // The player's newer choice: telemetry on.
        QCOMPARE(postJson(backend->baseUrl(), QStringLiteral("/consent/records"),
                     R"({"telemetry_consent":true,"terms_of_use_version":"v1.0","privacy_policy_version":"v1.0",)"
                     R"("consent_method":"clickwrap_checkbox"})",
                     token.toUtf8()),
            201);
        const KeyringSession session(QString::fromLatin1(kSteamId), token);
        if (session.keyringMissing())
            QUORVALIS_SKIP_UNAVAILABLE("the keyring daemon did not start on the private bus");
        QVERIFY(session.saved());
        PgaRole *pga = backend->role<PgaRole>();
        QVERIFY(pga);
        QVERIFY(pga->serveFolder(QStringLiteral(QUORVALIS_PGA_DOCUMENTS_DIR "/sample")));

        AnalyticsIngestStub analytics;
        QVERIFY(analytics.listen());
        const QByteArray base = backend->baseUrl().toString(QUrl::StripTrailingSlash).toUtf8();
        SignedInShell shell;
        QVERIFY(prepareSignedInShell(shell, dir.path(), backend->baseUrl(), QString::fromLatin1(kSteamId),
            "GOAL_SETTING_URL=" + base + "\nSTATIC_DATA_URL=" + base + "\nPOSTHOG_HOST=" + analytics.host().toUtf8()
                + "\nPOSTHOG_TOKEN=" + QByteArray(kLoopbackAnalyticsKey) + "\n"));
        QVERIFY(writeFile(dir.path() + QStringLiteral("/scenario.json"), demoScenario(shell.reportDir)));
        {
            BoxStore seed(shell.support);
            seed.openBox(QStringLiteral("eula_box")).put(QStringLiteral("telemetry_selected"), true);
            // The session-end tour stops would cover the cards.
            seed.openBox(QStringLiteral("cache_box")).put(QStringLiteral("welcome_tour_session_end_seen"), true);
        }

        AppProcess app(shell.support, {}, shell.extra);
        QVERIFY2(app.waitForLine(QStringLiteral("[Quorvalis] ✅ Backend ready for settings"), kCoachReadyLimitMs),
            qPrintable(app.log()));
        const QString window = windowOf(QStringLiteral(XDOTOOL_PROGRAM), app.pid());
        QVERIFY(!window.isEmpty());
        // The cards poll only while the window is in front.
        xdotool(QStringLiteral(XDOTOOL_PROGRAM), { "windowfocus", "--sync", window });

        const QString shots = qEnvironmentVariable("QUORVALIS_SCREENSHOT_DIR", QDir::currentPath() + "/screenshots");
        QDir().mkpath(shots);
        // What a failed step leaves for a look (a failure message is cut
        // short): the last grab and the app's whole log.
        const auto check = [&](bool held, const char *what) {
            if (!held) {
                grabWindow(window).save(QDir::temp().filePath(QStringLiteral("tst_app_session_end.png")));
                QFile log(QDir::temp().filePath(QStringLiteral("tst_app_session_end.log")));
                if (log.open(QIODevice::WriteOnly))
                    log.write(app.log().toUtf8());
                qWarning("%s: see tst_app_session_end.png and .log in the temporary folder", what);
            }
            return held;
        };

        // The pending match's analysis requests, with when each came.
        const QByteArray pendingPath
            = "/stats-api-dev/player/" + QByteArray(kSteamId) + "/pga/" + kPendingMatch.toUtf8();
        QList<qint64> pendingAt;
        // Requests before the session page opened (the profile tab's chart).
        qsizetype askedBefore = 0;
        QElapsedTimer clock;
        clock.start();
        const auto sample = [&] {
            int served = 0;
            for (const PgaRole::Request &request : pga->requests())
                served += request.rawPath == pendingPath;
            while (askedBefore + pendingAt.size() < served)
                pendingAt << clock.elapsed();
        };
        const auto waitSampling = [&](const std::function<bool()> &done, int limitMs) {
            return QTest::qWaitFor(
                [&] {
                    sample();
                    return done();
                },
                limitMs);
        };

        QVERIFY(check(waitSampling([&] { return app.log().contains(QStringLiteral("[Router] location: /session")); },
                          kSessionEndLimitMs),
            "the session end did not open /session"));
        const qint64 openedAt = clock.elapsed();
        // The profile tab's chart asked for its trend's analyses when the app
        // opened, the pending match's among them: only the session page's
        // own requests count, and the match's first (pending) answer is
        // armed again for them.
        sample();
        askedBefore += pendingAt.size();
        pendingAt.clear();
        QVERIFY(pga->serveFolder(QStringLiteral(QUORVALIS_PGA_DOCUMENTS_DIR "/sample")));
        const int patchesBefore = countOf(backend->requestLog(), QStringLiteral("PATCH /consent/records/"));

        // The page and the first coached match are reported, and the match
        // is marked on the consent record.
        for (const QString &event :
            { QStringLiteral("sessend_view"), QStringLiteral("tab_sessend_open"), QStringLiteral("mls_coachedmatch") })
            QVERIFY2(waitSampling([&] { return analytics.eventNames().contains(event); }, kEventLimitMs),
                qPrintable(event + QStringLiteral(" not captured: ") + analytics.eventNames().join(u',')));
        QVERIFY(waitSampling(
            [&] { return countOf(backend->requestLog(), QStringLiteral("PATCH /consent/records/")) > patchesBefore; },
            kEventLimitMs));
        QCOMPARE(latestConsentRecord(backend->baseUrl(), token).value(kMilestone), QJsonValue(true));

        // The pending card asks no sooner than 30 s after opening and again
        // no sooner than 30 s later, when the analysis is ready (the fake's
        // first answer is the pending one), and then no more.
        QVERIFY(check(waitSampling([&] { return pendingAt.size() >= 2; }, 3 * (kPollMs + kPollSlackMs)),
            "the pending analysis was not asked for twice"));
        QVERIFY2(pendingAt[0] - openedAt >= kPollMs - 1000, qPrintable(QString::number(pendingAt[0] - openedAt)));
        QVERIFY2(
            pendingAt[1] - pendingAt[0] >= kPollMs - 1000, qPrintable(QString::number(pendingAt[1] - pendingAt[0])));
        QVERIFY2(
            pendingAt[0] - openedAt <= kPollMs + kPollSlackMs, qPrintable(QString::number(pendingAt[0] - openedAt)));
        QVERIFY2(pendingAt[1] - pendingAt[0] <= kPollMs + kPollSlackMs,
            qPrintable(QString::number(pendingAt[1] - pendingAt[0])));
        waitSampling([] { return false; }, int(kPollMs + kPollSlackMs));
        QCOMPARE(pendingAt.size(), 2);
        grabWindow(window).save(shots + QStringLiteral("/app_session_end_cards.png"));

        // The pending card's button is below the window: the page is
        // scrolled until it shows under the first card's, the second
        // full-width outlined box from the top.
        const QString program = QStringLiteral(XDOTOOL_PROGRAM);
        QCOMPARE(xdotool(program, { "mousemove", "--window", window, "--sync", "720", "480" }), 0);
        // The wheel's scroll glides on: a box counts once two grabs apart
        // agree on it.
        QRect viewFull;
        QRect seen;
        for (int step = 0; step < 40 && viewFull.isNull(); ++step) {
            const QList<QRect> boxes = outlinedBoxes(grabWindow(window), 800);
            if (boxes.size() >= 2) {
                if (boxes[1] == seen)
                    viewFull = seen;
                seen = boxes[1];
            } else {
                QCOMPARE(xdotool(program, { "click", "5" }), 0);
            }
            QTest::qWait(400);
        }
        QVERIFY(check(!viewFull.isNull(), "the pending card's button was not found"));
        const QStringList eventsBefore = analytics.eventNames();
        QVERIFY(clickAt(program, window, viewFull.center()));
        QVERIFY(check(app.waitForLine(
                          QStringLiteral("[Router] location: /postgame-game-analysis/") + kPendingMatch, kEventLimitMs),
            "the button did not open the match's analysis"));
        for (const QString &event :
            { QStringLiteral("b_vanalysis_sessend"), QStringLiteral("pga_view"), QStringLiteral("tab_pga_open") })
            QVERIFY2(QTest::qWaitFor([&] { return analytics.eventNames().count(event) > eventsBefore.count(event); },
                         kEventLimitMs),
                qPrintable(event + QStringLiteral(" not captured: ") + analytics.eventNames().join(u',')));

        // The debrief is the selected tab; the scorecard not opened yet
        // stands out beside it.
        QImage image;
        const QRect debrief = waitForFilledBox(window, kSelectedChip, 120, 400, &image, 60, 16);
        QVERIFY(check(!debrief.isNull(), "no selected Debrief chip"));
        image.save(shots + QStringLiteral("/app_session_end_debrief.png"));
        const QRect scorecard
            = filledBox(image, kUnopenedScorecardChip, debrief.top() - 4, debrief.bottom() + 5, 60, 8);
        QVERIFY(check(!scorecard.isNull() && scorecard.left() > debrief.right(), "no unopened Scorecard chip"));
        QVERIFY(clickAt(program, window, scorecard.center()));
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return captured(
                             analytics, QStringLiteral("tab_phanalysis_pga"), "section_viewed", "scorecard");
                     },
                     kEventLimitMs),
            qPrintable(analytics.eventNames().join(u',')));
        QVERIFY(check(
            !waitForFilledBox(window, kSelectedChip, scorecard.top(), scorecard.bottom() + 1, &image, 60, 8).isNull(),
            "the Scorecard chip was not selected"));
        image.save(shots + QStringLiteral("/app_session_end_scorecard.png"));

        // Next: the match after it in the history, in place of this one.
        QVERIFY(clickAt(
            program, window, QPoint(scorecard.right() + kChipGap + kStepButtonWidth / 2, scorecard.center().y())));
        QVERIFY(check(
            app.waitForLine(QStringLiteral("[Router] location: /postgame-game-analysis/") + kNextMatch, kEventLimitMs),
            "Next did not open the next match"));

        // Back, through the match Next left and then to the session page,
        // which the first visit emptied.
        const auto backTo = [&](const QString &location) {
            const qsizetype before = app.log().count(QStringLiteral("[Router] location: ") + location + u'\n');
            return clickAt(program, window, kTitleBarBack)
                && QTest::qWaitFor(
                    [&] { return app.log().count(QStringLiteral("[Router] location: ") + location + u'\n') > before; },
                    kEventLimitMs);
        };
        QVERIFY(check(backTo(QStringLiteral("/postgame-game-analysis/") + kPendingMatch), "Back did not return"));
        QVERIFY(check(backTo(QStringLiteral("/session")), "Back did not return to /session"));
        QTest::qWait(500);
        image = grabWindow(window);
        image.save(shots + QStringLiteral("/app_session_end_empty.png"));
        QVERIFY(check(outlinedBoxes(image, 800).isEmpty(), "the session's cards are still shown"));

        app.end();
    }
};

QTEST_MAIN(AppSessionEndTest)
#include "tst_app_session_end.moc"
