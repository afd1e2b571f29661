// The benchmark explorer's state over a loopback storage: the bracket and
// most played hero it opens on, the path it asks for (no token), the
// per-window cache, the texts of 404 against other failures and of hostile
// bodies, answers that arrive for a pair the player has left or after the
// window closed.
#include "core/config/app_config.h"
#include "core/network/backend_http_client.h"
#include "core/utils/icon_helpers.h"
#include "presentation/screens/performance/role_insights/benchmark_explorer/benchmark_explorer_controller.h"
#include "support/loopback_http_server.h"
#include "support/task_probe.h"
#include "unit/benchmark_explorer/explorer_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;
using namespace std::chrono_literals;

namespace {

// Hero 11's name is not a text: it reads as "Hero 11".
constexpr const char *kHeroTable = R"([{"hero_id": 1, "hero_name": "Anti-Mage"}, {"hero_id": 11, "hero_name": 42}])";

// About 5 MiB: 10,000 buckets of huge and text numbers and duplicate keys.
QByteArray hugeFile()
{
    // The padding is one 5 MiB string in front of the buckets, so the parser has to get through it
    // before it reaches anything useful.
    QByteArray huge = R"({"pad": ")" + QByteArray(5 * 1024 * 1024, 'x') + R"(", "by_duration": {)";
    // The keys run from "30_0" to "30_9999" and are distinct, so no bucket replaces another. 1e300
    // is a valid double but far beyond any 64-bit integer, which makes a careless conversion of
    // the game count show up.
    for (int i = 0; i < 10000; ++i)
        huge += (i ? "," : "") + QByteArray(R"("30_)") + QByteArray::number(i)
            + R"(": {"total_games": 1e300, "kills": "7", "net_worth": 1e300, "duplicate": 1, "duplicate": 2})";
    return huge + "}}";
}

const QString kStorage = QStringLiteral("/benchmarks/hero_specific/current_week");

// Builds the path the controller is expected to ask for. Hero 1, "legend" and "carry" give
// /benchmarks/hero_specific/current_week/1/legend/carry.json.
QString filePath(qint64 hero, const QString &bracket, const QString &role)
{
    return kStorage + QStringLiteral("/%1/%2/%3.json").arg(hero).arg(bracket, role);
}

} // namespace

// Runs the controller against a real loopback server. Opening it or changing role or hero may
// start a fetch, the server answers it, and a process-wide hook counts the fetch as finished,
// which is what the tests wait for. State that must change at once is checked right after the
// call, before the event loop can deliver an answer. Both the finished count and the server's
// request count run from the start of a test, so later steps expect totals and not increments.
class TestBenchmarkExplorerController : public QObject
{
    Q_OBJECT

    std::unique_ptr<LoopbackHttpServer> m_server;
    // Attempts the clients have finished, answered or failed.
    int m_finished = 0;

    // The fallback gives the same answer whatever path is asked for. Tests that use it therefore
    // have to check the requested path themselves.
    void allowAll(int status, const QByteArray &body) { m_server->setFallback(ScriptedResponse::json(status, body)); }

    // Until `count` fetches have ended and their answers were handed over.
    void waitFinished(int count)
    {
        // Keeps the event loop running while it waits. The match is exact, so a fetch too many
        // makes the wait fail just as a missing one does.
        QTRY_COMPARE_WITH_TIMEOUT(m_finished, count, 10000);
        // The hook can count a fetch before the controller has received its answer. Handling the
        // pending events closes that gap, so callers may check the results immediately.
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Replaces the asset reader with one that knows the hero table alone. Any other asset
        // throws, so a test cannot come to depend on real files unnoticed.
        setIconAssetReader([](const QString &asset) -> QByteArray {
            if (asset == QLatin1String(HeroIconHelper::kAsset))
                return kHeroTable;
            throw std::runtime_error("no such asset");
        });
        // Hero names have to be loaded before a controller opens, since the tests read
        // selectedHeroName right after open without waiting.
        runUntilDone(HeroIconHelper::initialize());
        QVERIFY(HeroIconHelper::isLoaded());
        // Ignores its arguments, so failures count like successes. The hook is process-wide and
        // captures this object, which is why cleanupTestCase has to remove it.
        BackendHttpEnvironment::process().recordOperation = [this](const QString &, double, bool) { ++m_finished; };
    }

    void cleanupTestCase()
    {
        BackendHttpEnvironment::process().recordOperation = {};
        HeroIconHelper::reset();
        setIconAssetReader({});
        AppConfig::clearEnvironment();
    }

    void init()
    {
        // Every test and data row gets a new server, so request counts start at zero.
        m_server = std::make_unique<LoopbackHttpServer>();
        QVERIFY(m_server->listen());
        // The new server has an address of its own, which must be set before a test opens its
        // controller.
        AppConfig::setEnvironmentValues(
            { { QStringLiteral("BENCHMARK_STORAGE_URL"), m_server->baseUrl().toString() } });
        m_finished = 0;
    }

    void cleanup()
    {
        m_server.reset();
        // Fetches cut off with the server end before the next test counts.
        QTest::qWait(20);
    }

    // One long session, because the cache can be judged only across several selections. The
    // expected totals are one fetch for carry's hero 1, a second for mid, a third for hero 8 and a
    // fourth after reopening. The returns to hero 1 in between must add none.
    void opensOnTheMostPlayedHeroAndCachesPerWindow()
    {
        allowAll(200, kBenchmarkFile);
        BenchmarkExplorerController explorer;
        // The rank "Legend 5" is reduced to the bracket "legend". Hero 1 is chosen with 10 games
        // against 4 for hero 8.
        explorer.open(explorerRequest(QStringLiteral("Legend 5")));
        QCOMPARE(explorer.resultsState(), QStringLiteral("loading"));
        QCOMPARE(explorer.selectedHeroName(), QStringLiteral("Anti-Mage"));
        QCOMPARE(explorer.headerEyebrow(), QStringLiteral("BENCHMARKS \u00B7 LEGEND BRACKET"));
        QVERIFY(m_server->waitForRequests(1));
        const RecordedRequest first = m_server->requests().first();
        QCOMPARE(first.path, filePath(1, "legend", "carry"));
        QVERIFY(!first.hasHeader("X-API-Key"));
        QVERIFY(!first.hasHeader("Authorization"));
        waitFinished(1);
        QCOMPARE(explorer.resultsState(), QStringLiteral("data"));
        // 12 games from one bucket and 40 from the other. "not_a_bucket" holds a plain number and
        // adds nothing.
        QCOMPARE(explorer.totalGamesText(), QStringLiteral("52"));
        QCOMPARE(explorer.dataEyebrow(), QStringLiteral("ANTI-MAGE \u00B7 CARRY"));

        // Carry's tracked stats in tile order; kills carries the run's goal.
        QStringList keys;
        for (const QVariant &tile : explorer.tiles())
            keys << tile.toMap()[QStringLiteral("key")].toString();
        // Stats the file does not contain still get a tile, so the list depends on the role and
        // not on the data.
        QCOMPARE(keys,
            QStringList({ "net_worth", "last_hits", "kills", "assists", "deaths", "kill_participation", "hero_damage",
                "tower_damage" }));
        const QVariantMap kills = explorer.tiles()[2].toMap();
        QCOMPARE(kills[QStringLiteral("goal")], true);
        QCOMPARE(kills[QStringLiteral("categoryLabel")], QStringLiteral("HERO IMPACT"));
        // The value is that of the 40-game bucket. An average weighted by games would be (12 * 4 +
        // 40 * 7) / 52, about 6.3, and would not show 7.
        QCOMPARE(kills[QStringLiteral("value")], QStringLiteral("7"));
        QCOMPARE(kills[QStringLiteral("caption")], QStringLiteral("Typical per game at your rank"));
        QCOMPARE(kills[QStringLiteral("bandEyebrow")], QStringLiteral("LOW \u00B7 HIGH"));
        // The lower and the higher kills figure of the two buckets.
        QCOMPARE(kills[QStringLiteral("bandText")], QStringLiteral("4  \u00B7  7"));
        const QVariantMap deaths = explorer.tiles()[4].toMap();
        QCOMPARE(deaths[QStringLiteral("goal")], false);
        // The file has no deaths figure. The tile shows a dash and an empty band instead of a
        // zero, which would read as a real result.
        QCOMPARE(deaths[QStringLiteral("value")], QStringLiteral("-"));
        QCOMPARE(deaths[QStringLiteral("bandText")], QString());

        // The quick pick: the carry heroes in the request's order, the
        // unknown one by its id, wins rounded half away from zero.
        const QVariantList cards = explorer.heroCards();
        QCOMPARE(cards.size(), 2);
        // 10 games at 60 percent are 6 wins, and hero 8's 4 games at 50 percent are 2.
        QCOMPARE(cards[0].toMap()[QStringLiteral("winsText")], QStringLiteral("6W"));
        QCOMPARE(cards[0].toMap()[QStringLiteral("selected")], true);
        QCOMPARE(cards[1].toMap()[QStringLiteral("name")], QStringLiteral("Hero 8"));
        QCOMPARE(cards[1].toMap()[QStringLiteral("winsText")], QStringLiteral("2W"));

        // Mid's hero is fetched; back on carry the file comes from the
        // window's cache without a request.
        explorer.setRole(int(RiRole::mid));
        QCOMPARE(explorer.selectedHeroName(), QStringLiteral("Hero 11"));
        waitFinished(2);
        QCOMPARE(m_server->requests().last().path, filePath(11, "legend", "mid"));
        explorer.setRole(int(RiRole::carry));
        // Checked without returning to the event loop, so "data" can come from the cache alone. A
        // fetch would still read "loading" here.
        QCOMPARE(explorer.resultsState(), QStringLiteral("data"));
        explorer.setHero(8);
        waitFinished(3);
        explorer.setHero(1);
        QCOMPARE(explorer.resultsState(), QStringLiteral("data"));
        // Gives a request that should not have been sent the time to reach the server before the
        // count is taken.
        QTest::qWait(50);
        QCOMPARE(m_server->requestCount(), 3);

        // A new window starts with an empty cache.
        explorer.close();
        // The same rank, role and hero as at the start, so a cache that survived close would
        // answer and the fourth fetch would not happen.
        explorer.open(explorerRequest(QStringLiteral("Legend 5")));
        waitFinished(4);
        QCOMPARE(m_server->requestCount(), 4);
    }

    void roleWithoutHeroesAndUnknownRanksSendNothing()
    {
        allowAll(200, kBenchmarkFile);
        BenchmarkExplorerController explorer;
        explorer.open(explorerRequest(QStringLiteral("Legend 5"), RiRole::offlane));
        QCOMPARE(explorer.resultsState(), QStringLiteral("noHero"));
        QCOMPARE(explorer.emptyTitle(), QStringLiteral("No hero selected"));
        QCOMPARE(explorer.quickPickHint(), QStringLiteral("No games in this role yet"));
        QCOMPARE(explorer.quickPickEyebrow(), QStringLiteral("QUICK PICK \u00B7 OFFLANE"));
        // Offlane has an empty hero list in the request and hard support has no entry at all. Both
        // must end in the same state.
        explorer.setRole(int(RiRole::hardSupport));
        QCOMPARE(explorer.resultsState(), QStringLiteral("noHero"));

        // Carry, the default role, does have heroes, so "unranked" here is due to the rank alone.
        // Choosing another role or a hero must not get past it.
        BenchmarkExplorerController titan;
        titan.open(explorerRequest(QStringLiteral("Titan")));
        QVERIFY(!titan.hasBracket());
        QCOMPARE(titan.resultsState(), QStringLiteral("unranked"));
        titan.setRole(int(RiRole::mid));
        titan.setHero(1);
        QCOMPARE(titan.resultsState(), QStringLiteral("unranked"));
        // The absence of requests can be judged only after some time has passed.
        QTest::qWait(100);
        QCOMPARE(m_server->requestCount(), 0);
    }

    // Sorts answers into three groups. A missing or wrongly shaped file reads as not published,
    // any other failure as unreachable, and a readable file is kept even if it holds no buckets.
    // The cached column tells whether coming back to the same selection may ask the server again.
    void answers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("cached");

        const QString notPublished = BenchmarkExplorerController::kNotPublished;
        const QString unreachable = BenchmarkExplorerController::kUnreachable;
        const QString noBenchmark = QStringLiteral("No benchmark yet");
        const QString unavailable = QStringLiteral("Benchmarks unavailable");
        QTest::addRow("404") << 404 << QByteArray(R"({"error":"no such file"})") << "error" << noBenchmark
                             << notPublished << false;
        QTest::addRow("500") << 500 << QByteArray("{}") << "error" << unavailable << unreachable << false;
        QTest::addRow("403") << 403 << QByteArray("{}") << "error" << unavailable << unreachable << false;
        // Valid JSON of the wrong shape gets the texts of a 404, but a body that cannot be parsed,
        // as in "not JSON", gets those of an unreachable server.
        QTest::addRow("not an object") << 200 << QByteArray("[1, 2]") << "error" << noBenchmark << notPublished
                                       << false;
        QTest::addRow("by_duration not an object")
            << 200 << QByteArray(R"({"by_duration": [1]})") << "error" << noBenchmark << notPublished << false;
        QTest::addRow("not JSON") << 200 << QByteArray("{\"by_duration\": {") << "error" << unavailable << unreachable
                                  << false;
        // The brackets are balanced, so the depth alone makes this body count as unreadable.
        QTest::addRow("nested 10,000 deep")
            << 200 << QByteArray(R"({"by_duration": {"a": )") + QByteArray(10000, '[') + QByteArray(10000, ']') + "}}"
            << "error" << unavailable << unreachable << false;
        // The player sees the same texts as for a 404, but the state is "empty" and not "error",
        // and the file is cached because it was read successfully.
        QTest::addRow("empty by_duration")
            << 200 << QByteArray(R"({"by_duration": {}})") << "empty" << noBenchmark << notPublished << true;
        QTest::addRow("only buckets that are not objects")
            << 200 << QByteArray(R"({"by_duration": {"20_25": 3, "30_35": "x"}})") << "empty" << noBenchmark
            << notPublished << true;
        const QByteArray huge = hugeFile();
        QTest::addRow("5 MiB, 10,000 buckets, 1e300 and text numbers")
            << 200 << huge << "data" << QString() << QString() << true;
    }

    void answers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, state);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(bool, cached);
        allowAll(status, body);
        BenchmarkExplorerController explorer;
        explorer.open(explorerRequest(QStringLiteral("Immortal"), RiRole::softSupport));
        waitFinished(1);
        // The rank "Immortal" asks for the "divine" files, and the role is written with an
        // underscore in the path. Hero 26 is the one soft support in the request.
        QCOMPARE(m_server->requests().first().path, filePath(26, "divine", "soft_support"));
        QCOMPARE(explorer.resultsState(), state);
        // The data row has no title or message to compare.
        if (state != u"data") {
            QCOMPARE(explorer.emptyTitle(), title);
            QCOMPARE(explorer.emptyBody(), message);
        }
        QCOMPARE(explorer.loading(), false);

        // Failures are asked again; a file that was read is not.
        explorer.setRole(int(RiRole::offlane));
        // Offlane, selected just before, has no heroes and sends nothing, so the detour leaves the
        // counts alone and this return is what triggers a second fetch or a cache hit.
        explorer.setRole(int(RiRole::softSupport));
        QCOMPARE(explorer.resultsState(), cached ? state : QStringLiteral("loading"));
        // The total of two includes the first fetch. For a cached file there is nothing to wait
        // for.
        if (!cached)
            waitFinished(2);
        QTest::qWait(50);
        QCOMPARE(m_server->requestCount(), cached ? 1 : 2);
    }

    void aLateAnswerForAnotherPairIsNeitherShownNorCached()
    {
        // Carry's file comes late and says nothing; mid's comes at once.
        ScriptedResponse late = ScriptedResponse::json(404, "{}");
        // Holds carry's answer back long enough for mid's to arrive first.
        late.headerDelay = 300ms;
        m_server->setRoute("GET", filePath(1, "legend", "carry"), late);
        m_server->setRoute("GET", filePath(11, "legend", "mid"), ScriptedResponse::json(200, kBenchmarkFile));
        BenchmarkExplorerController explorer;
        explorer.open(explorerRequest(QStringLiteral("Legend 2")));
        // Carry's request must have reached the server before the role changes, or there would be
        // no late answer to test.
        QVERIFY(m_server->waitForRequests(1));
        explorer.setRole(int(RiRole::mid));
        // Waits for both fetches. Carry's 404 has come in by then, and had it been applied to the
        // current selection the state would be "error" and not "data".
        waitFinished(2);
        QCOMPARE(explorer.resultsState(), QStringLiteral("data"));
        QCOMPARE(explorer.dataEyebrow(), QStringLiteral("HERO 11 \u00B7 MID"));

        // Back on carry: the late answer was not kept, so it is asked again,
        // now with a file.
        m_server->setRoute("GET", filePath(1, "legend", "carry"), ScriptedResponse::json(200, kBenchmarkFile));
        explorer.setRole(int(RiRole::carry));
        QCOMPARE(explorer.resultsState(), QStringLiteral("loading"));
        waitFinished(3);
        QCOMPARE(explorer.resultsState(), QStringLiteral("data"));
        // The abandoned request and the new one. A single request would mean that the late answer
        // had been used after all.
        QCOMPARE(m_server->requestsTo(filePath(1, "legend", "carry")).size(), 2);
    }

    void nothingHappensAfterClose()
    {
        ScriptedResponse slow = ScriptedResponse::json(200, kBenchmarkFile);
        // Keeps the answer away until the window has been closed.
        slow.headerDelay = 200ms;
        m_server->setFallback(slow);
        auto explorer = std::make_unique<BenchmarkExplorerController>();
        explorer->open(explorerRequest(QStringLiteral("Legend 5")));
        QVERIFY(m_server->waitForRequests(1));
        explorer->close();
        // The spies are attached after close, so the signals that close itself may send are not
        // counted.
        QSignalSpy opened(explorer.get(), &BenchmarkExplorerController::openedChanged);
        QSignalSpy selection(explorer.get(), &BenchmarkExplorerController::selectionChanged);
        QSignalSpy results(explorer.get(), &BenchmarkExplorerController::resultsChanged);
        explorer->setRole(int(RiRole::mid));
        explorer->setHero(11);
        // The fetch started before close still runs to its end and is counted, but its answer must
        // not cause a signal.
        waitFinished(1);
        QCOMPARE(opened.size() + selection.size() + results.size(), 0);
        // The state stays as it was at the moment of closing, and the single request shows that
        // setRole and setHero sent nothing on a closed window.
        QCOMPARE(explorer->resultsState(), QStringLiteral("loading"));
        QCOMPARE(m_server->requestCount(), 1);

        // A controller gone under its fetch: the answer finds nothing.
        explorer->open(explorerRequest(QStringLiteral("Legend 5")));
        // Two in total, the first being from before close. The request has to be under way when
        // the controller is destroyed.
        QVERIFY(m_server->waitForRequests(2));
        explorer.reset();
        // There is no controller left to query. The check is that the fetch ends and is counted
        // without its answer reaching the destroyed object.
        waitFinished(2);
    }
};

// No widgets or windows are involved, so a QCoreApplication is enough to run the event loop for
// the timers and the network.
QTEST_GUILESS_MAIN(TestBenchmarkExplorerController)
#include "tst_benchmark_explorer_controller.moc"
