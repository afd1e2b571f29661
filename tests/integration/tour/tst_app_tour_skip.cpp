// The guided tour of the running application, seen and driven from outside:
// signed in for the first time, the shell opens under the tour's welcome
// modal; a real click on its "Skip tour" closes it and stores that the tour
// was seen, so a second process on the same support folder opens the shell
// with no tour. Runs under run_with_keyring.sh (private HOME and keyring) on
// an X display with xdotool.

#include "core/services/credentials/keychain_credential_store.h"
#include "core/services/storage/box.h"
#include "core/services/storage/box_store.h"
#include "integration/startup/app_process.h"
#include "integration/startup/desktop_probe.h"
#include "integration/startup/saved_session.h"
#include "integration/startup/signed_in_seed.h"
#include "integration/startup/window_grab.h"
#include "support/fake_backend/fake_backend.h"
#include "support/fake_coach_bundle.h"
#include "support/temp_dir.h"
#include "support/test_harness_env.h"
#include "unit/auth/run_task.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

constexpr auto kSteamId = "76561198000000042";
// The welcome modal's card; the backdrop dims everything else under the
// title bar, so only the card shows this fill undimmed.
constexpr QRgb kCardFill = 0xFF0A111B;
constexpr int kTitleRows = 29;
constexpr int kCardMinRun = 200;

int xdotool(const QStringList &arguments)
{
    return quorvalis::test::xdotool(QStringLiteral(XDOTOOL_PROGRAM), arguments);
}

// The box of the card fill's long rows around the window's middle (text
// lines inside the card break rows into short runs, hence the gaps allowed);
// null when there is none.
QRect findCard(const QImage &image)
{
    QRect best;
    QRect band;
    int lastRow = -1000;
    const int middle = image.height() / 2;
    for (int y = kTitleRows + 1; y < image.height(); ++y) {
        int run = 0, longest = 0, end = 0;
        for (int x = 0; x < image.width(); ++x) {
            run = image.pixel(x, y) == kCardFill ? run + 1 : 0;
            if (run > longest) {
                longest = run;
                end = x;
            }
        }
        if (longest < kCardMinRun)
            continue;
        if (y - lastRow > 40) {
            if (band.top() <= middle && band.bottom() >= middle)
                best = band;
            band = {};
        }
        band |= QRect(end - longest + 1, y, longest, 1);
        lastRow = y;
    }
    if (band.top() <= middle && band.bottom() >= middle)
        best = band;
    return best.height() > 60 ? best : QRect();
}

bool sameCard(const QRect &a, const QRect &b)
{
    return qAbs(a.left() - b.left()) <= 6 && qAbs(a.right() - b.right()) <= 6 && qAbs(a.top() - b.top()) <= 6
        && qAbs(a.bottom() - b.bottom()) <= 6;
}

// "Skip tour" sits at the card's bottom left: the lowest band of ink up from
// the bottom padding in the card's left half.
QRect skipInk(const QImage &image, const QRect &card)
{
    const auto inkAt = [&](int x, int y) { return qAbs(qGray(image.pixel(x, y)) - qGray(kCardFill)) > 40; };
    QRect ink;
    for (int y = card.bottom() - 3; y > card.top(); --y) {
        QRect row;
        for (int x = card.left() + 4; x < card.center().x(); ++x)
            if (inkAt(x, y))
                row |= QRect(x, y, 1, 1);
        if (row.isNull() && !ink.isNull())
            break;
        ink |= row;
    }
    return ink;
}

} // namespace

class AppTourSkipTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void skippedTourStaysOffInTheNextProcess()
    {
        QUORVALIS_REQUIRE_ENVIRONMENT(
            keyringMissing(), displayMissing(), xdotoolMissing(QStringLiteral(XDOTOOL_PROGRAM)));
        TempDir dir;
        const std::unique_ptr<FakeBackend> backend = backendOfferingTheFakeCoach(dir.path());
        QVERIFY(backend);
        // Signed in with consent given and the game set up, the tour not
        // yet seen.
        const QString support = dir.path() + QStringLiteral("/support");
        QVERIFY(seedSetUpAccount(backend->baseUrl(), QString::fromLatin1(kSteamId),
            QStringLiteral("tour-skip-session-token-3"), support, dir.path()));
        QFile env(dir.path() + QStringLiteral("/test.env"));
        QVERIFY(env.open(QIODevice::WriteOnly));
        const QByteArray base = backend->baseUrl().toString(QUrl::StripTrailingSlash).toUtf8();
        env.write("MAIN_API_URL=" + base + "\nRELEASE_HOST_URL=" + base + "\nCLOUD_FUNCTIONS_URL=" + base + "\n");
        env.close();

        // Each launch's coach reports its pids in a folder of its own; they
        // are ended by those pids once its app is gone.
        struct Coaches
        {
            QStringList reportDirs;
            void endAll()
            {
                for (const QString &reportDir : std::as_const(reportDirs)) {
                    const QJsonObject report = readFakeCoachReport(reportDir);
                    endProcessByPid(report.value(QStringLiteral("grandchild_pid")).toInteger());
                    endProcessByPid(report.value(QStringLiteral("pid")).toInteger());
                }
                reportDirs.clear();
            }
            ~Coaches() { endAll(); }
        } coaches;
        const auto launchEnvironment = [&](int launch) {
            const QString reportDir = dir.path() + QStringLiteral("/coach-report-%1").arg(launch);
            coaches.reportDirs << reportDir;
            QFile scenario(dir.path() + QStringLiteral("/scenario-%1.json").arg(launch));
            if (scenario.open(QIODevice::WriteOnly))
                scenario.write(QJsonDocument(QJsonObject { { QStringLiteral("report_dir"), reportDir },
                                                 { QStringLiteral("max_lifetime_ms"), kCoachReadyLimitMs + 60000 } })
                                   .toJson());
            QProcessEnvironment extra;
            extra.insert(QStringLiteral("QUORVALIS_ENV_FILE"), env.fileName());
            extra.insert(QString::fromLatin1(kFakeCoachScenarioVariable), scenario.fileName());
            // Other tests' coaches on this machine are not this app's leftovers.
            markTestHarness(extra);
            // The tour tells at debug level whether it starts.
            extra.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=false;quorvalis.tour.debug=true"));
            return extra;
        };

        QImage image;
        // A failed step leaves the last grab and the log's tail for a look.
        const auto held = [&](AppProcess &app, bool ok) {
            if (!ok) {
                image.save(QDir::temp().filePath(QStringLiteral("tst_app_tour_skip.png")));
                qWarning("%s", qPrintable(app.log().right(6000)));
            }
            return ok;
        };

        QRect card;
        {
            AppProcess app(support, {}, launchEnvironment(1));
            // The shell shows once the main layout's gate opens (coach ready,
            // profile checked); the tour starts over it.
            QVERIFY(held(app,
                app.waitForLine(QStringLiteral("[TOUR] should show tour: true (first launch)"), kCoachReadyLimitMs)));
            const QString window = windowOf(QStringLiteral(XDOTOOL_PROGRAM), app.pid());
            QVERIFY(!window.isEmpty());
            QVERIFY(held(app,
                QTest::qWaitFor(
                    [&] {
                        image = grabWindow(window);
                        card = findCard(image);
                        return !card.isNull();
                    },
                    20000)));
            const QRect skip = skipInk(image, card);
            QVERIFY(held(app, !skip.isNull() && skip.width() > 20));
            QVERIFY(held(app, skip.right() < card.center().x() && skip.bottom() < card.bottom()));

            xdotool({ "windowfocus", "--sync", window });
            QCOMPARE(xdotool({ "mousemove", "--window", window, "--sync", QString::number(skip.center().x()),
                         QString::number(skip.center().y()) }),
                0);
            QTest::qWait(150);
            QCOMPARE(xdotool({ "click", "1" }), 0);
            QVERIFY(held(app, app.waitForLine(QStringLiteral("[TOUR] skipped at stop 0"))));
            // The overlay goes once the choice is stored.
            QVERIFY(held(app,
                QTest::qWaitFor(
                    [&] {
                        image = grabWindow(window);
                        return !image.isNull() && !sameCard(findCard(image), card);
                    },
                    10000)));
            app.end();
        }
        coaches.endAll();
        {
            BoxStore store(support);
            QCOMPARE(store.openBox(QStringLiteral("cache_box")).get(QStringLiteral("welcome_tour_completed")).asBool(),
                std::optional<bool>(true));
        }

        AppProcess again(support, {}, launchEnvironment(2));
        QVERIFY(held(again,
            again.waitForLine(QStringLiteral("[TOUR] should show tour: false (already seen)"), kCoachReadyLimitMs)));
        const QString window = windowOf(QStringLiteral(XDOTOOL_PROGRAM), again.pid());
        QVERIFY(!window.isEmpty());
        // A few seconds of frames of the loaded shell, none with the modal.
        for (int attempt = 0; attempt < 15; ++attempt) {
            image = grabWindow(window);
            QVERIFY(!image.isNull());
            QVERIFY(held(again, !sameCard(findCard(image), card)));
            QTest::qWait(200);
        }
        QVERIFY(!again.log().contains(u"should show tour: true"));
        again.end();
        KeychainCredentialStore keyring;
        run(keyring.remove(QStringLiteral("api_key")));
        run(keyring.remove(QStringLiteral("steam_id")));
    }
};

QTEST_MAIN(AppTourSkipTest)
#include "tst_app_tour_skip.moc"
