// The running application's profile tab, signed in with its coach ready and
// telemetry on: the tab asks the fake backend for the sample player's
// profile with 20 matches, reports its screen view and its opening, and,
// after a wheel scroll that moves the page and settles, the section in view
// ("s_pprofile").
// With the match data private (status 15) the tab shows the private-data
// card above the inert profile, found by its accent bar in a window grab.
// Runs under run_with_keyring.sh (private HOME and keyring) on its own X
// display with xdotool; grabs go to build/screenshots. "Last 50 Games" is
// picked from the chart's range field, found in a grab, and the trend is
// fetched again for 50.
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
#include "support/fake_backend/sample_player_role.h"
#include "support/ingest_stubs.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

// The sample player.
constexpr auto kSteamId = "76561198000000042";
constexpr int kEventLimitMs = 30000;
// The locked card's accent bar down its left edge.
constexpr QRgb kLockedCardAccent = 0xFF3B82F6;

// The paths (with their queries) of the profile requests the fake backend
// logged.
QStringList profileRequests(FakeBackend &backend)
{
    QStringList paths;
    for (const SamplePlayerRole::Request &request : backend.role<SamplePlayerRole>()->requests()) {
        if (request.route == SamplePlayerRole::Route::profile)
            paths << QString::fromUtf8(request.pathWithQuery);
    }
    return paths;
}

// The longest run of exactly `colour` down any column.
int longestColumnRun(const QImage &image, QRgb colour)
{
    int best = 0;
    for (int x = 0; x < image.width(); ++x) {
        int run = 0;
        for (int y = 0; y < image.height(); ++y) {
            run = image.pixel(x, y) == colour ? run + 1 : 0;
            best = std::max(best, run);
        }
    }
    return best;
}

// The chart's range field: a box about 36 px high of the panel fill inside
// its outline, 240 px wide, so runs of that fill between 200 and 250 px that
// start at one x on rows no more than 20 apart (its label cuts the rows in
// between); the panels around it run far wider. Null when no such box is
// below the tab bar.
QRect rangeField(const QImage &image)
{
    constexpr QRgb kFieldFill = 0xFF0A111B;
    struct Box
    {
        QRect rect;
        int rows = 0;
        int lastRow = 0;
    };
    QList<Box> boxes;
    for (int y = image.height() / 3; y < image.height(); ++y) {
        for (int x = 0; x < image.width();) {
            int end = x;
            while (end < image.width() && image.pixel(end, y) == kFieldFill)
                ++end;
            if (end - x >= 200 && end - x <= 250) {
                const QRect run(x, y, end - x, 1);
                auto box = std::find_if(boxes.begin(), boxes.end(), [&](const Box &candidate) {
                    return std::abs(candidate.rect.left() - x) <= 12 && y - candidate.lastRow <= 20;
                });
                if (box == boxes.end())
                    boxes.append({ run, 1, y });
                else if (box->lastRow != y)
                    *box = { box->rect | run, box->rows + 1, y };
            }
            x = std::max(end, x + 1);
        }
    }
    for (const Box &box : boxes) {
        if (box.rows >= 8 && box.rect.height() >= 24 && box.rect.height() <= 44)
            return box.rect;
    }
    return {};
}

QString shotPath(const QString &name)
{
    QDir().mkpath(QStringLiteral(QUORVALIS_SCREENSHOT_DIR));
    return QStringLiteral(QUORVALIS_SCREENSHOT_DIR "/") + name + QStringLiteral(".png");
}

} // namespace

class AppProfileTabTest : public QObject
{
    Q_OBJECT

    struct Run
    {
        TempDir dir;
        std::unique_ptr<FakeBackend> backend;
        std::optional<KeyringSession> session;
        AnalyticsIngestStub analytics;
        SignedInShell shell;
        std::unique_ptr<AppProcess> app;
        QString window;
    };

    QString program() const { return QStringLiteral(XDOTOOL_PROGRAM); }

    // The app signed in as the sample player with telemetry on, its coach
    // ready and its window found; `publicCheck` is the fake's mode for the
    // player.
    bool start(Run &run, const QString &publicCheck)
    {
        run.backend = backendOfferingTheFakeCoach(run.dir.path());
        const QString token = QStringLiteral("profile-tab-session-token-3");
        if (!run.backend || !seedSignedInAccount(run.backend->baseUrl(), token))
            return false;
        // The player's newer choice: telemetry on.
        if (postJson(run.backend->baseUrl(), QStringLiteral("/consent/records"),
                R"({"telemetry_consent":true,"terms_of_use_version":"v1.0","privacy_policy_version":"v1.0",)"
                R"("consent_method":"clickwrap_checkbox"})",
                token.toUtf8())
            != 201)
            return false;
        const QByteArray mode = QJsonDocument(
            QJsonObject { { QStringLiteral("steam_id"), QString::fromLatin1(kSteamId) },
                { QStringLiteral("mode"),
                    publicCheck } }).toJson(QJsonDocument::Compact);
        if (postJson(run.backend->baseUrl(), QStringLiteral("/control/public-check"), mode) != 200)
            return false;
        run.session.emplace(QString::fromLatin1(kSteamId), token);
        if (!run.session->saved() || !run.analytics.listen())
            return false;
        const QByteArray base = run.backend->baseUrl().toString(QUrl::StripTrailingSlash).toUtf8();
        if (!prepareSignedInShell(run.shell, run.dir.path(), run.backend->baseUrl(), QString::fromLatin1(kSteamId),
                "GOAL_SETTING_URL=" + base + "\nSTATIC_DATA_URL=" + base + "\nPOSTHOG_HOST="
                    + run.analytics.host().toUtf8() + "\nPOSTHOG_TOKEN=" + QByteArray(kLoopbackAnalyticsKey) + "\n"))
            return false;
        {
            BoxStore seed(run.shell.support);
            seed.openBox(QStringLiteral("eula_box")).put(QStringLiteral("telemetry_selected"), true);
        }
        run.app = std::make_unique<AppProcess>(run.shell.support, QStringList {}, run.shell.extra);
        if (!run.app->waitForLine(QStringLiteral("[Quorvalis] ✅ Backend ready for settings"), kCoachReadyLimitMs)) {
            qWarning("%s", qPrintable(run.app->log().right(4000)));
            return false;
        }
        run.window = windowOf(program(), run.app->pid());
        if (run.window.isEmpty())
            return false;
        xdotool(program(), { "windowfocus", "--sync", run.window });
        return xdotool(program(), { "mousemove", "--window", run.window, "--sync", "720", "600" }) == 0;
    }

    // Saves the grab and the log of a failed step, where the message is cut
    // short.
    static bool check(Run &run, bool held, const char *what)
    {
        if (!held) {
            grabWindow(run.window).save(QDir::temp().filePath(QStringLiteral("tst_app_profile_tab.png")));
            QFile log(QDir::temp().filePath(QStringLiteral("tst_app_profile_tab.log")));
            if (log.open(QIODevice::WriteOnly))
                log.write(run.app ? run.app->log().toUtf8() : QByteArray());
            qWarning("%s: see tst_app_profile_tab.png and .log in the temporary folder", what);
        }
        return held;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QUORVALIS_REQUIRE_ENVIRONMENT(
            keyringMissing(), displayMissing(), xdotoolMissing(QStringLiteral(XDOTOOL_PROGRAM)));
    }

    void tabLoadsTwentyMatchesAndReportsItsSections()
    {
        Run run;
        const bool started = start(run, QStringLiteral("unlocked"));
        if (run.session && run.session->keyringMissing())
            QUORVALIS_SKIP_UNAVAILABLE("the keyring daemon did not start on the private bus");
        QVERIFY(check(run, started, "the app did not start signed in"));

        QVERIFY(check(run,
            QTest::qWaitFor(
                [&] {
                    const QStringList paths = profileRequests(*run.backend);
                    return !paths.isEmpty() && paths.first().contains(QStringLiteral("match_limit=20"));
                },
                kEventLimitMs),
            "no profile request with match_limit 20"));
        for (const QString &event : { QStringLiteral("pprofile_view"), QStringLiteral("tab_pprofile_open") })
            QVERIFY2(QTest::qWaitFor([&] { return run.analytics.eventNames().contains(event); }, kEventLimitMs),
                qPrintable(event + QStringLiteral(" not captured: ") + run.analytics.eventNames().join(u',')));
        QTest::qWait(1500);
        const QImage top = grabWindow(run.window);
        top.save(shotPath(QStringLiteral("app_profile_tab")));

        // A wheel scroll over the chart moves the page, and once it settles
        // the section in view is reported.
        for (int step = 0; step < 4; ++step) {
            QCOMPARE(xdotool(program(), { "click", "5" }), 0);
            QTest::qWait(80);
        }
        const QRect header(0, top.height() / 6, top.width(), top.height() / 10);
        QVERIFY(
            check(run, QTest::qWaitFor([&] { return grabWindow(run.window).copy(header) != top.copy(header); }, 5000),
                "the wheel did not scroll the page"));
        QVERIFY(check(run,
            QTest::qWaitFor(
                [&] { return run.analytics.eventNames().contains(QStringLiteral("s_pprofile")); }, kEventLimitMs),
            "no s_pprofile after the scroll"));
        grabWindow(run.window).save(shotPath(QStringLiteral("app_profile_tab_scrolled")));

        // Back at the top, then down a step at a time until the chart's range
        // field shows (the role insights panel stands above the chart), and
        // "Last 50 Games" from it: the trend is fetched again for 50.
        for (int step = 0; step < 8; ++step) {
            QCOMPARE(xdotool(program(), { "click", "4" }), 0);
            QTest::qWait(80);
        }
        QRect field;
        for (int step = 0; step < 40 && field.isNull(); ++step) {
            QTest::qWait(400);
            field = rangeField(grabWindow(run.window));
            if (field.isNull())
                QCOMPARE(xdotool(program(), { "click", "5" }), 0);
        }
        QVERIFY(check(run, !field.isNull(), "no range field in the window"));
        const QString x = QString::number(field.center().x());
        const QString y = QString::number(field.center().y());
        QCOMPARE(xdotool(program(), { "mousemove", "--window", run.window, "--sync", x, y }), 0);
        QCOMPARE(xdotool(program(), { "click", "1" }), 0);
        QTest::qWait(500);
        grabWindow(run.window).save(shotPath(QStringLiteral("app_profile_tab_range_menu")));
        QCOMPARE(xdotool(program(), { "key", "--window", run.window, "Down", "Return" }), 0);
        QVERIFY(check(run,
            QTest::qWaitFor(
                [&] {
                    const QStringList paths = profileRequests(*run.backend);
                    return !paths.isEmpty() && paths.last().contains(QStringLiteral("match_limit=50"));
                },
                kEventLimitMs),
            "no profile request with match_limit 50 after \"Last 50 Games\""));
        QTest::qWait(3000);
        grabWindow(run.window).save(shotPath(QStringLiteral("app_profile_tab_50")));
        run.app->end();
    }

    void privateMatchDataShowsTheLockedCard()
    {
        Run run;
        const bool started = start(run, QStringLiteral("private"));
        if (run.session && run.session->keyringMissing())
            QUORVALIS_SKIP_UNAVAILABLE("the keyring daemon did not start on the private bus");
        QVERIFY(check(run, started, "the app did not start signed in"));
        QImage image;
        const bool shown = QTest::qWaitFor(
            [&] {
                image = grabWindow(run.window);
                return longestColumnRun(image, kLockedCardAccent) >= 80;
            },
            kEventLimitMs);
        image.save(shotPath(QStringLiteral("app_profile_tab_locked_15")));
        QVERIFY(check(run, shown, "no locked card in the window"));
        run.app->end();
    }
};

QTEST_MAIN(AppProfileTabTest)
#include "tst_app_profile_tab.moc"
