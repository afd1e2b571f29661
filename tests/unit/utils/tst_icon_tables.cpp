/*
 * Loads the hero, item, rank, role and facet tables and checks their lookups, first from the
 * embedded assets and then from small JSON texts supplied through a replaceable asset reader. The
 * tables and the reader are static state shared by the tests, so the cleanup after each test
 * clears both. Loading is a coroutine, which runInit carries to its end on the event loop and
 * turns into a plain success or failure. A lookup gives nothing until its table has been loaded.
 * The sorter at the end works on a plain list and needs no table.
 */
#include "core/utils/icon_helpers.h"

#include <QTest>
#include <qcorotask.h>

using namespace quorvalis;

namespace {

// Runs a loading task to its end (the hero and item decodes hop to a worker
// thread and back through the event loop).
bool runInit(QCoro::Task<> (*init)())
{
    bool done = false;
    bool failed = false;
    // Nothing is captured, because the closure dies after this statement while the coroutine may
    // still be suspended. The function pointer is copied into the frame and the flags are
    // references to the locals above.
    [](QCoro::Task<> (*f)(), bool &d, bool &e) -> QCoro::Task<> {
        try {
            co_await f();
        } catch (const std::exception &error) {
            qInfo() << "load failed:" << error.what();
            e = true;
        }
        d = true;
    }(init, done, failed);
    // Waiting has to spin the event loop, because a load that hopped to a worker thread comes back
    // through it.
    if (!QTest::qWaitFor([&done] { return done; }, 5000))
        qWarning() << "load did not finish";
    return done && !failed;
}

// A table that stays loaded would make the next initialize skip its asset, so a test would see the
// data of the one before.
void resetAll()
{
    HeroIconHelper::reset();
    KeyItemHelper::reset();
    RankIconHelper::reset();
    RoleIconHelper::reset();
    FacetIconHelper::reset();
}

// A local type, so the sorter must be generic. It can order the entries only through the member
// names gamesPlayed and winRate.
struct Played
{
    QString name;
    int gamesPlayed = 0;
    double winRate = 0;
};

} // namespace

class TestIconTables : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this after each test function, also after a failed one, so a reader that refers
    // to a test's locals does not stay installed.
    void cleanup()
    {
        setIconAssetReader({});
        resetAll();
    }

    void generatedTablesAreEmbedded()
    {
        // Asking too early is allowed and gives an empty result.
        QVERIFY(!HeroIconHelper::getHeroById(1)); // before initialize: nothing
        QVERIFY(runInit(&HeroIconHelper::initialize));
        QVERIFY(runInit(&KeyItemHelper::initialize));
        QVERIFY(runInit(&RankIconHelper::initialize));
        QVERIFY(runInit(&RoleIconHelper::initialize));
        QVERIFY(runInit(&FacetIconHelper::initialize));

        QCOMPARE(asString(jsonAt(*HeroIconHelper::getHeroById(1), "name")).value_or(""), QStringLiteral("Anti-Mage"));
        QCOMPARE(
            asString(jsonAt(*HeroIconHelper::getHeroById(1), "hero_name")).value_or(""), QStringLiteral("Anti-Mage"));
        QVERIFY(HeroIconHelper::getHeroIconPath(1).value_or("").contains("antimage"));
        QVERIFY(!HeroIconHelper::getHeroById(-5));
        QVERIFY(KeyItemHelper::getItemIconPath(116).value_or("").contains("black_king_bar"));
        // The lookup by name ignores case and finds the same entry as the id does.
        QCOMPARE(KeyItemHelper::getIconPathByName("BLACK KING BAR"), KeyItemHelper::getItemIconPath(116));
        QVERIFY(!KeyItemHelper::getItemByName("No Such Item"));
        // Role names are trimmed and lowercased before the lookup, unlike the facet names below.
        QCOMPARE(RoleIconHelper::getRoleIconPath(" Hard_Support ").value_or(""),
            QStringLiteral("assets/roles/hard_support.svg"));
        QCOMPARE(RankIconHelper::getRankNameFromRankInfo(11).value_or(""), QStringLiteral("Herald 1"));
        QCOMPARE(RankIconHelper::getRankName("80").value_or(""), QStringLiteral("Immortal"));
        QVERIFY(RankIconHelper::getRankIconPath("75"));
        QVERIFY(FacetIconHelper::getFacetIconPath("Mephitic Shroud"));
        QVERIFY(!FacetIconHelper::getFacetIconPath("mephitic shroud")); // facet names are exact
    }

    void initializeReadsTheAssetOnce()
    {
        int reads = 0;
        // Counts how often the asset is asked for. The second initialize finds the table loaded
        // and must return without reading.
        setIconAssetReader([&reads](const QString &) {
            ++reads;
            return QByteArray(R"({"carry": "assets/roles/carry.svg"})");
        });
        QVERIFY(runInit(&RoleIconHelper::initialize));
        QVERIFY(runInit(&RoleIconHelper::initialize));
        QCOMPARE(reads, 1);
    }

    void failedLoadLeavesTheTableEmptyAndRetries()
    {
        // The second entry has a text where a number is needed, which fails the whole load, so the
        // valid first hero must not show up either. The reader refers to this variable, so giving
        // it a new text changes what the next load sees.
        QByteArray heroes = R"([{"hero_id": 1, "hero_icon_path": "a.png"}, {"hero_id": "2"}])";
        setIconAssetReader([&heroes](const QString &) { return heroes; });
        QVERIFY(!runInit(&HeroIconHelper::initialize));
        QVERIFY(!HeroIconHelper::isLoaded());
        QVERIFY(!HeroIconHelper::getHeroById(1)); // nothing half-published

        heroes = R"({"not": "an array"})";
        QVERIFY(!runInit(&HeroIconHelper::initialize));

        heroes = R"([{"hero_id": 7, "hero_icon_path": "old.png"}, {"hero_id": 7, "hero_icon_path": "new.png"}])";
        // A failed load does not count as loaded, so this call reads the asset again and succeeds.
        QVERIFY(runInit(&HeroIconHelper::initialize));
        QCOMPARE(HeroIconHelper::getHeroIconPath(7).value_or(""), QStringLiteral("new.png")); // later wins

        setIconAssetReader([](const QString &) { return QByteArray("[1, 2]"); });
        QVERIFY(!runInit(&KeyItemHelper::initialize)); // not an object
        // The return type is spelled out because a body that only throws would otherwise be
        // deduced as void. The reader's error must come out of initialize as a failed load.
        setIconAssetReader([](const QString &) -> QByteArray { throw std::runtime_error("missing"); });
        QVERIFY(!runInit(&FacetIconHelper::initialize));
    }

    void rankTableWithoutMembersIsEmpty()
    {
        // Only the icon map is present. The missing part is no error: the load succeeds, the icon
        // for 11 is found and its name is not.
        setIconAssetReader([](const QString &) { return QByteArray(R"({"rankIconMap": {"11": "h1.png"}})"); });
        QVERIFY(runInit(&RankIconHelper::initialize));
        QCOMPARE(RankIconHelper::getRankIconPath("11").value_or(""), QStringLiteral("h1.png"));
        QVERIFY(!RankIconHelper::getRankName("11"));
    }

    void itemNameMatchesTheFirstInFileOrder()
    {
        // Key 9 stands before key 3 in the text. A table sorted by key would put 3 first and
        // answer "second". The name given as the number 42 must be found under the text "42".
        setIconAssetReader([](const QString &) {
            return QByteArray(
                R"({"9": {"name": "Blink", "icon_url": "first"}, "3": {"name": "BLINK", "icon_url": "second"},
                                  "5": {"name": 42, "icon_url": "number"}})");
        });
        QVERIFY(runInit(&KeyItemHelper::initialize));
        QCOMPARE(KeyItemHelper::getIconPathByName("blink").value_or(""), QStringLiteral("first"));
        QCOMPARE(KeyItemHelper::getIconPathByName("42").value_or(""), QStringLiteral("number"));
    }

    void heroSorter()
    {
        // More games come first, and the win rate decides only between equal counts: d has 20, c
        // and a both have 12 with 61 ahead of 55, and b comes last with 3 games despite its rate
        // of 90.
        const QList<Played> heroes = { { "a", 12, 55 }, { "b", 3, 90 }, { "c", 12, 61 }, { "d", 20, 10 } };
        const QList<Played> sorted = HeroSorter::sortByPopularityAndWinrate(heroes);
        QStringList names;
        for (const Played &hero : sorted)
            names << hero.name;
        QCOMPARE(names, QStringList({ "d", "c", "a", "b" }));
        QCOMPARE(heroes.first().name, QStringLiteral("a")); // the argument is untouched
    }
};

QTEST_GUILESS_MAIN(TestIconTables)
#include "tst_icon_tables.moc"
