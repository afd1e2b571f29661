/*
 * Checks StaticSharedData through a real StaticDataClient and a loopback HTTP server. A query
 * whose arguments pass reads the index, which holds a path template per kind of file, fills that
 * template in, then fetches and checks the file it names. The tests therefore script the index and
 * the files, and compare the failure text and the paths requested. The naming rules for variants,
 * time buckets and addresses are static functions and are also called directly.
 */
#include "core/network/static_data/static_shared_data.h"
#include "support/loopback_http_server.h"
#include "support/manual_clock.h"
#include "support/task_probe.h"

#include <QTest>

using namespace std::chrono_literals;
using namespace quorvalis;
using quorvalis::test::LoopbackHttpServer;
using quorvalis::test::ManualClock;
using quorvalis::test::runUntilDone;
using quorvalis::test::ScriptedResponse;

namespace {

// Gives success a text of its own, so that a row can expect "<ok>" like a failure message. The
// null check must come first: std::rethrow_exception needs an exception to throw.
QString failureOf(const std::exception_ptr &error)
{
    if (!error)
        return QStringLiteral("<ok>");
    try {
        std::rethrow_exception(error);
    } catch (const StaticDataException &e) {
        return e.message();
    } catch (...) {
        return QStringLiteral("<other>");
    }
}

// Covers both forms of path: similar starts at the server root, the others are relative to the
// index's folder, and both lead under /shared-data/v1/. The roles list of similar leaves out mid,
// which the "role without a file" row relies on.
const QByteArray kIndex = "{\n"
                          "  \"contract_version\": 1,\n"
                          "  \"meta\": {\"path_template\": \"meta/{variant}.json\", \"version\": \"x\"},\n"
                          "  \"similar\": {\"path_template\": \"/shared-data/v1/similar/{role}.json\", \"roles\": "
                          "[\"carry\", \"soft_support\", \"offlane\"]},\n"
                          "  \"role_meta\": {\"path_template\": \"role_meta/{role}.json\"},\n"
                          "  \"benchmarks\": {\"path_template\": \"bench/{hero_id}/{rank}/{role}.json\"}\n"
                          "}";

} // namespace

class TestStaticSharedData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The client gets no disk cache (nullptr). m_clock is not rebuilt, so an advance in one test
    // carries over to the next, where a new client starts without earlier copies.
    void init()
    {
        m_server = std::make_unique<LoopbackHttpServer>();
        QVERIFY(m_server->listen());
        m_server->setRoute("GET", "/shared-data/v1/index.json", ScriptedResponse::json(200, kIndex));
        m_data = std::make_unique<StaticSharedData>(std::make_unique<StaticDataClient>(
            m_server->url(StaticSharedData::kIndexPath).toString(), nullptr, m_clock));
    }
    void cleanup()
    {
        m_data.reset();
        m_server.reset();
    }

    // Shows the edges of the naming rule: 50 is high and 49 low, 80 is accepted and 81 is not. A
    // role may be empty (all), a number (2 is mid) or a name in mixed case.
    void metaVariant_data()
    {
        QTest::addColumn<int>("rank");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("variant"); // "<rejected>" when refused
        QTest::addRow("high, no role") << 50 << ""
                                       << "all.rank_high";
        QTest::addRow("low, role number as text") << 49 << " 2 "
                                                  << "mid.rank_low";
        QTest::addRow("named role") << 80 << "Hard_Support"
                                    << "hard_support.rank_high";
        QTest::addRow("rank 81") << 81 << ""
                                 << "<rejected>";
        QTest::addRow("role 6") << 10 << "6"
                                << "<rejected>";
        // Outer blanks are dropped, as in " 2 ", but an inner one is refused here, whereas similar
        // turns it into an underscore.
        QTest::addRow("role with blank") << 10 << "Soft Support"
                                         << "<rejected>";
    }
    void metaVariant()
    {
        QFETCH(int, rank);
        QFETCH(QString, role);
        QFETCH(QString, variant);
        QString got;
        try {
            got = StaticSharedData::metaVariantName(rank, role);
        } catch (const std::invalid_argument &) {
            got = QStringLiteral("<rejected>");
        }
        QCOMPARE(got, variant);
        // meta reports the same refusal as a failed task, and does so before even the index is
        // requested.
        if (variant == u"<rejected>") {
            QCOMPARE(failureOf(runUntilDone(m_data->meta(rank, role))->error), QStringLiteral("meta query rejected"));
            QCOMPARE(m_server->requestCount(), 0);
        }
    }

    // Rank 55 with carry loads carry.rank_high. Rank 10 with mid names a file that has no route,
    // so the 404 becomes an error naming the variant. Role 3 is offlane, whose game is a number
    // and not a string, so parsing fails.
    void metaLoadsTheVariantFile()
    {
        m_server->setRoute("GET", "/shared-data/v1/meta/carry.rank_high.json",
            ScriptedResponse::json(200, "{\"game\":\"dota2\",\"meta_heroes\":{\"carry\":[\"1\"]}}"));
        const auto outcome = runUntilDone(m_data->meta(55, QStringLiteral("carry")));
        QCOMPARE(failureOf(outcome->error), QStringLiteral("<ok>"));
        QCOMPARE(outcome->value->game, QStringLiteral("dota2"));
        QCOMPARE(outcome->value->heroesFor(QStringLiteral("carry")), QStringList { QStringLiteral("1") });
        QCOMPARE(failureOf(runUntilDone(m_data->meta(10, QStringLiteral("mid")))->error),
            QStringLiteral("meta variant mid.rank_low not found (404)"));
        m_server->setRoute(
            "GET", "/shared-data/v1/meta/offlane.rank_low.json", ScriptedResponse::json(200, "{\"game\":7}"));
        QCOMPARE(failureOf(runUntilDone(m_data->meta(1, QStringLiteral("3")))->error),
            QStringLiteral("meta body does not parse"));
    }

    void similarChecks_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("failure");
        // A valid file for soft_support. Of its two heroes the bare 2 is not an object and does
        // not count, hence the single anchor expected in similarChecks. Having no contract_version
        // is accepted; a version of 2 is not.
        const QByteArray good
            = "{\"schema\":\"similar_heroes_v1\",\"role_name\":\"soft_support\",\"heroes\":[{\"hero_id\":1},2]}";
        QTest::addRow("blank becomes underscore") << "Soft Support" << good << "<ok>";
        // support is no role at all, while mid in the next row is one the index does not list for
        // similar; the two fail with different texts.
        QTest::addRow("unknown role") << "support" << good << "unknown role: support";
        QTest::addRow("role without a file") << "mid" << good << "similar has no mid file";
        QTest::addRow("schema") << "carry" << QByteArray("{\"schema\":\"v2\",\"heroes\":[]}")
                                << "similar schema \"v2\" not supported";
        QTest::addRow("contract") << "carry"
                                  << QByteArray(
                                         "{\"contract_version\":2,\"schema\":\"similar_heroes_v1\",\"heroes\":[]}")
                                  << "similar contract_version 2 not supported";
        QTest::addRow("empty role name accepted")
            << "carry" << QByteArray("{\"schema\":\"similar_heroes_v1\",\"role_name\":\"\",\"heroes\":[]}") << "<ok>";
        // role_name must match the role asked for, unless it is empty as in the row above.
        QTest::addRow("other role's file") << "carry" << good << "similar file is for soft_support, not carry";
        QTest::addRow("no heroes") << "carry" << QByteArray("{\"schema\":\"similar_heroes_v1\"}")
                                   << "similar carry does not parse";
    }
    void similarChecks()
    {
        QFETCH(QString, role);
        QFETCH(QByteArray, file);
        QFETCH(QString, failure);
        // Both addresses serve the row's file, so that a file can turn up under the wrong role.
        for (const char *name : { "carry", "soft_support" })
            m_server->setRoute(
                "GET", QStringLiteral("/shared-data/v1/similar/%1.json").arg(name), ScriptedResponse::json(200, file));
        const auto outcome = runUntilDone(m_data->similar(role));
        QCOMPARE(failureOf(outcome->error), failure);
        if (failure == u"<ok>" && role.startsWith(u'S')) {
            QCOMPARE(outcome->value->anchors.size(), 1);
            QCOMPARE(m_server->requestsTo("/shared-data/v1/similar/soft_support.json").size(), 1);
            // Memoised: no request, whatever the file's own lifetime.
            m_clock.advance(2h);
            QVERIFY(!runUntilDone(m_data->similar(role))->error);
            QCOMPARE(m_server->requestsTo("/shared-data/v1/similar/soft_support.json").size(), 1);
        }
    }

    // Replaces the index from init before the client has read it. The missing role_meta entry must
    // be what is reported, though no similar file is served either.
    void tryNextSimilarNeedsRoleMeta()
    {
        m_server->setRoute("GET", "/shared-data/v1/index.json",
            ScriptedResponse::json(200, "{\"contract_version\":1,\"similar\":{\"path_template\":\"s/{role}.json\"}}"));
        QCOMPARE(failureOf(runUntilDone(m_data->tryNextSimilar(QStringLiteral("carry")))->error),
            QStringLiteral("index has no role_meta entry"));
    }

    void benchmark_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<qint64>("heroId");
        QTest::addColumn<QString>("rank");
        QTest::addColumn<QString>("path"); // file asked for, empty when rejected
        QTest::addColumn<QString>("failure");
        // 899 s is 14:59, yet it reads the 15_20 bucket, the earliest one; the rank immortal is
        // looked up in the divine file.
        QTest::addRow("immortal reads divine") << qint64(899) << qint64(7) << "Immortal"
                                               << "/shared-data/v1/bench/7/divine/mid.json"
                                               << "<ok>";
        QTest::addRow("hero 0 rejected") << qint64(0) << qint64(0) << "legend"
                                         << ""
                                         << "benchmark query rejected: 0/legend/mid";
        // The blank becomes an underscore instead of being trimmed, so immortal_ matches no rank
        // and the query is refused.
        QTest::addRow("trailing blank rejected") << qint64(0) << qint64(3) << "Immortal "
                                                 << ""
                                                 << "benchmark query rejected: 3/immortal_/mid";
        // 95 minutes falls to the last bucket, 85_90, which the served file does not have. The
        // file is still requested, then the lookup fails.
        QTest::addRow("missing bucket") << qint64(95 * 60) << qint64(7) << "divine"
                                        << "/shared-data/v1/bench/7/divine/mid.json"
                                        << "benchmark bucket missing";
    }
    void benchmark()
    {
        QFETCH(qint64, seconds);
        QFETCH(qint64, heroId);
        QFETCH(QString, rank);
        QFETCH(QString, path);
        QFETCH(QString, failure);
        m_server->setRoute("GET", "/shared-data/v1/bench/7/divine/mid.json",
            ScriptedResponse::json(200, "{\"buckets\":{\"15_20\":{\"kills\":5.5,\"kda\":3}}}"));
        const auto outcome = runUntilDone(m_data->benchmark(seconds, heroId, rank, QStringLiteral("Mid")));
        QCOMPARE(failureOf(outcome->error), failure);
        QCOMPARE(m_server->requestsTo(path).size(), path.isEmpty() ? 0 : 1);
        if (failure == u"<ok>")
            QCOMPARE((*outcome->value)->value(QStringLiteral("kills")), 5.5);
    }

    // No route exists for hero 9, and the 404 gives an empty value without an error, whereas meta
    // treats a missing file as a failure.
    void benchmarkWithoutFileIsNone()
    {
        const auto outcome = runUntilDone(m_data->benchmark(600, 9, QStringLiteral("herald"), QStringLiteral("carry")));
        QVERIFY(!outcome->error);
        QVERIFY(!*outcome->value);
    }

    // Buckets are five minutes wide and named by their bounds: 37 minutes gives 35_40. Times
    // outside are held at the ends, so -5 s gives 15_20 and 95 minutes gives 85_90.
    void bucketKeys_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("key");
        QTest::addRow("negative") << qint64(-5) << "15_20";
        QTest::addRow("14:59") << qint64(899) << "15_20";
        QTest::addRow("19:00") << qint64(1140) << "15_20";
        QTest::addRow("37 min") << qint64(37 * 60) << "35_40";
        QTest::addRow("95 min") << qint64(95 * 60) << "85_90";
    }
    void bucketKeys()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, key);
        QCOMPARE(StaticSharedData::benchmarkBucketKey(seconds), key);
    }

    // Entry a has an https url_template, which is used, with the slash in the value encoded as %2F
    // so that it adds no path segment. Entry b's is plain http, so its path_template is taken
    // instead and resolved against the index address: p/1 replaces index.json.
    void urlTemplates()
    {
        const Json index = Json::parse(
            "{\"a\":{\"url_template\":\"https://cdn.test/{x}.json\"},\n"
            "            \"b\":{\"url_template\":\"http://insecure.test/{x}\",\"path_template\":\"p/{x}\"}, \"c\":{}, "
            "\"d\":{\"path_template\":\"{x}/{y}\"}}");
        const QString base = QStringLiteral("https://static.test/shared-data/v1/index.json");
        QCOMPARE(StaticSharedData::sharedDataUrl(index, base, "a", { { "x", "a b/c" } }),
            QStringLiteral("https://cdn.test/a%20b%2Fc.json"));
        QCOMPARE(StaticSharedData::sharedDataUrl(index, base, "b", { { "x", "1" } }),
            QStringLiteral("https://static.test/shared-data/v1/p/1"));
        const auto message = [&](const char *entry) {
            try {
                StaticSharedData::sharedDataUrl(index, base, entry, { { "x", "1" } });
            } catch (const StaticDataException &e) {
                return e.message();
            }
            return QString();
        };
        QCOMPARE(message("c"), QStringLiteral("index c entry has no template"));
        QCOMPARE(message("z"), QStringLiteral("index has no z entry"));
        // With x supplied, y is still open. The message shows the template as it was before x was
        // filled in.
        QCOMPARE(message("d"), QStringLiteral("unfilled d template: https://static.test/shared-data/v1/{x}/{y}"));
    }

private:
    // Declared first and so destroyed last: the client inside m_data was given this clock.
    ManualClock m_clock;
    std::unique_ptr<LoopbackHttpServer> m_server;
    std::unique_ptr<StaticSharedData> m_data;
};

QTEST_GUILESS_MAIN(TestStaticSharedData)
#include "tst_static_shared_data.moc"
