// The analysis page's controller over a real analysis provider with a
// scripted repository whose answers can be held back, on virtual time: one
// load when the credentials arrive, a new match back on the debrief and at
// the top before it loads, only the page's own match shown, the panels and
// their texts, the open and close events, and the history's neighbours.

#include "data/repositories/pga_detail_repository.h"
#include "presentation/providers/pga_detail_provider.h"
#include "presentation/screens/pga_detail/pga_detail_controller.h"
#include "presentation/screens/pga_detail/pga_scorecard_visits.h"
#include "support/manual_clock.h"
#include "support/test_gate.h"

#include <QSignalSpy>
#include <QTest>
#include <qcorosignal.h>

using namespace quorvalis;
using namespace std::chrono_literals;
using test::ManualClock;
using test::TestGate;

namespace {

const QString kToken = QStringLiteral("token-1");
const QString kPlayer = QStringLiteral("76561198000000001");
const QString kMatchA = QStringLiteral("7712345671");
const QString kMatchB = QStringLiteral("7712345672");

// The controller is handed a whole location rather than a bare id, so every route in these tests
// ends in the match id it has to read back out.
QString routeOf(const QString &matchId)
{
    return QStringLiteral("/postgame-game-analysis/") + matchId;
}

// With no arguments the status stays empty, which the page treats as a finished analysis.
// "pending" and "failed" select the other panels, and on the failed one a non-blank display
// replaces the title and a non-blank reason replaces the message.
std::shared_ptr<const PGADetailsModel> document(
    const QString &status = {}, const QString &display = {}, const QString &reason = {})
{
    auto model = std::make_shared<PGADetailsModel>();
    model->status = status;
    model->failure_display = display;
    model->failure_reason = reason;
    return model;
}

// Notes each request before it waits, so a test can count a fetch that has started while its
// answer is still held back.
class FakeRepository final : public PGADetailRepository
{
public:
    // Per match; unscripted matches answer with a finished document.
    QHash<QString, std::shared_ptr<const PGADetailsModel>> documents;
    // Borrowed pointers to gates on the test's own stack, looked up once when a fetch begins. A
    // gate has to be inserted before the navigation it should hold; a fetch already past the
    // lookup is not stopped by it.
    QHash<QString, TestGate *> gates;
    QStringList calls;

    // The id is taken by value because the coroutine frame keeps its parameters: a reference could
    // dangle once the fetch is suspended at its gate and the caller has gone on.
    QCoro::Task<PGADetailResult> fetchMatchAnalysis(QString matchId, QString) override
    {
        calls.append(matchId);
        // value() gives a null pointer for a match without a gate, and such a fetch runs to its
        // answer without suspending.
        if (TestGate *gate = gates.value(matchId))
            co_await qCoro(gate, &TestGate::opened);
        // The document is looked up after the gate has opened, so a held fetch answers with
        // whatever is scripted at that moment. The finished default is built for each answer, used
        // or not.
        co_return PGADetailResult { documents.value(matchId, document()), nullptr };
    }
};

// One entry of the rig's event list. Screen views are entered here too, with no parameters, so a
// single list shows the order of both kinds.
struct Logged
{
    QString name;
    QVariantMap parameters;
};

// Owns everything a page borrows, so a page has to be destroyed before its rig; the tests get that
// by declaring the page second. The callbacks capture this, which means a rig must stay where it
// was built.
struct Rig
{
    // Declared ahead of the provider, which keeps its address: members are destroyed in reverse
    // order, so the clock and the repository outlast the provider.
    ManualClock clock;
    std::shared_ptr<FakeRepository> repository = std::make_shared<FakeRepository>();
    // The factory ignores both of its arguments and hands back the same repository each time, so
    // the recorded calls and the scripted answers carry over when credentials change.
    PGADetailProvider provider { PGADetailProvider::Dependencies {
        [this](const QString &, const QString &) { return repository; }, &clock, nullptr } };
    PgaScorecardVisits visits;
    QList<Logged> events;
    QStringList wentTo;

    // Hands out pointers into this rig and callbacks that write to its lists. The push callback is
    // left unset, and a test that needs it fills it in before it builds the controller.
    PgaDetailController::Collaborators collaborators()
    {
        PgaDetailController::Collaborators c;
        c.provider = &provider;
        c.visits = &visits;
        c.clock = &clock;
        c.logEvent = [this](const QString &name, const QVariantMap &parameters) {
            events.append({ name, parameters });
        };
        // The suffix marks a screen view among the ordinary events: a screen called "pga" is
        // entered as "pga_view".
        c.logScreenView = [this](const QString &screen) { events.append({ screen + QStringLiteral("_view"), {} }); };
        c.go = [this](const QString &location) { wentTo.append(location); };
        return c;
    }

    // Follows the order in which the QML engine creates an element: classBegin, then the
    // properties, then componentComplete. Settling afterwards lets the first load run, so with
    // credentials set and no gate the page returns with its answer. The caller owns the page and
    // can reset it to see what closing does.
    std::unique_ptr<PgaDetailController> open(const QString &matchId)
    {
        auto controller = std::make_unique<PgaDetailController>(collaborators());
        controller->classBegin();
        controller->setLocation(routeOf(matchId));
        controller->componentComplete();
        settle();
        return controller;
    }

    QStringList eventNames() const
    {
        QStringList names;
        for (const Logged &event : events)
            names.append(event.name);
        return names;
    }

    // Handling one event can post the next, as when an answer resumes a coroutine that then
    // notifies the page, so a single pass would not be enough. The virtual clock does not move
    // here; only advance() moves it.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
};

} // namespace

// Qt Test runs each private slot as a test of its own. A slot whose name ends in _data only fills
// the table for the slot it is named after, which then runs once per row.
class TestPgaDetailController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void credentialsArrivingLoadOnce()
    {
        Rig rig;
        auto page = rig.open(kMatchA);
        // Opened without credentials, the page has sent nothing and waits as "loading" instead of
        // showing an error.
        QVERIFY(rig.repository->calls.isEmpty());
        QCOMPARE(page->viewState(), QStringLiteral("loading"));

        rig.provider.updateAuth(kToken, kPlayer);
        Rig::settle();
        QCOMPARE(rig.repository->calls, QStringList { kMatchA });
        QCOMPARE(page->viewState(), QStringLiteral("ready"));

        // The load's own notifications and a later one load nothing more.
        page->load();
        Rig::settle();
        rig.provider.updateAuth(kToken, kPlayer);
        Rig::settle();
        // Together the explicit load() and the repeat of unchanged credentials add exactly one
        // request, taking the list from one entry to two.
        QCOMPARE(rig.repository->calls, (QStringList { kMatchA, kMatchA }));
    }

    void newMatchReturnsToDebriefAndTopBeforeLoading()
    {
        Rig rig;
        rig.provider.updateAuth(kToken, kPlayer);
        auto page = rig.open(kMatchA);
        page->selectTab(1);
        QCOMPARE(page->tab(), PgaDetailController::kScorecard);
        // Counted after the tab was picked, so the event of that choice is already inside the
        // number compared at the end.
        const int logged = int(rig.events.size());

        // Each scroll request stores how many fetches had begun when it came, which turns the
        // order of scrolling and loading into a number that can be compared.
        QList<int> callsAtScroll;
        connect(page.get(), &PgaDetailController::scrollToTopRequested, page.get(),
            [&] { callsAtScroll.append(int(rig.repository->calls.size())); });
        page->setLocation(routeOf(kMatchB));
        QCOMPARE(page->tab(), PgaDetailController::kDebrief);
        QCOMPARE(page->activeIndex(), 0);
        // The tab changes inside setLocation, but the scroll request is not sent there; it follows
        // once the event loop runs.
        QVERIFY(callsAtScroll.isEmpty());

        Rig::settle();
        // One entry means one scroll request, and its value 1 means that only A had been fetched
        // by then. Had B's load started first, the entry would be 2.
        QCOMPARE(callsAtScroll, QList<int> { 1 });
        QCOMPARE(rig.repository->calls, (QStringList { kMatchA, kMatchB }));
        // Going back to the debrief for a new match is not the player's choice.
        QCOMPARE(rig.events.size(), logged);
    }

    void anotherMatchsDocumentIsNeverShown()
    {
        Rig rig;
        rig.provider.updateAuth(kToken, kPlayer);
        auto page = rig.open(kMatchA);
        QCOMPARE(page->viewState(), QStringLiteral("ready"));

        // A's document is still the provider's current one until B loads.
        TestGate holdB;
        // The gate goes in before the location changes, so that the fetch for B finds it.
        rig.repository->gates.insert(kMatchB, &holdB);
        page->setLocation(routeOf(kMatchB));
        // Checked before any event is processed: the state has to follow the new location at once,
        // or A's analysis would show for a moment under B's address.
        QCOMPARE(page->viewState(), QStringLiteral("loading"));
        Rig::settle();
        QCOMPARE(page->viewState(), QStringLiteral("loading"));

        // A late answer for A while B is on screen.
        TestGate holdA;
        rig.repository->gates.insert(kMatchA, &holdA);
        page->setLocation(routeOf(kMatchA));
        Rig::settle();
        // B is on screen again while the second fetch for A is still held, so opening A's gate
        // delivers an answer for a match the page has left.
        page->setLocation(routeOf(kMatchB));
        Rig::settle();
        holdA.open();
        Rig::settle();
        QCOMPARE(page->viewState(), QStringLiteral("loading"));

        // Only B's own answer ends the loading, and the provider's current match is then B as
        // well.
        holdB.open();
        Rig::settle();
        QCOMPARE(rig.provider.currentMatchId(), kMatchB);
        QCOMPARE(page->viewState(), QStringLiteral("ready"));
    }

    // The banner's role: the hero's actual position, else its position, and
    // only from this match's document (none while another match's is held).
    void heroRoleComesFromThisMatchsDocument()
    {
        Rig rig;
        rig.provider.updateAuth(kToken, kPlayer);
        // Both positions are filled with different words, so the result shows which field was
        // read. The second document has only the plain position and tests the fallback.
        auto actual = std::make_shared<PGADetailsModel>();
        actual->hero_specific_info.actual_position = QStringLiteral("Carry");
        actual->hero_specific_info.position = QStringLiteral("mid");
        auto positionOnly = std::make_shared<PGADetailsModel>();
        positionOnly->hero_specific_info.position = QStringLiteral("mid");
        rig.repository->documents.insert(kMatchA, actual);
        rig.repository->documents.insert(kMatchB, positionOnly);
        auto page = rig.open(kMatchA);
        QCOMPARE(page->heroRole(), QStringLiteral("Carry"));

        TestGate holdB;
        rig.repository->gates.insert(kMatchB, &holdB);
        page->setLocation(routeOf(kMatchB));
        Rig::settle();
        QCOMPARE(page->heroRole(), QString());
        holdB.open();
        Rig::settle();
        QCOMPARE(page->heroRole(), QStringLiteral("mid"));
    }

    // "See review" opens the viewer of this match with its address.
    void openLessonPushesTheViewer()
    {
        Rig rig;
        QList<std::pair<QString, QVariantMap>> pushed;
        // The push callback has to be in place before the controller is constructed from the
        // collaborators, which is why this test does not use open(). No credentials are set and
        // nothing is loaded: the location alone supplies the match id.
        PgaDetailController::Collaborators c = rig.collaborators();
        c.push = [&](const QString &location, const QVariantMap &extra) { pushed.append({ location, extra }); };
        PgaDetailController page(c);
        page.setLocation(routeOf(kMatchA));
        page.openLesson(QStringLiteral("https://127.0.0.1/v.html?X-Goog-Signature=1"));
        QCOMPARE(pushed.size(), 1);
        QCOMPARE(pushed[0].first, QStringLiteral("/lesson/") + kMatchA);
        QCOMPARE(pushed[0].second,
            (QVariantMap {
                { QStringLiteral("viewerUrl"), QStringLiteral("https://127.0.0.1/v.html?X-Goog-Signature=1") } }));
    }

    void panels_data()
    {
        QTest::addColumn<QString>("matchId");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");

        const QString failedText = QStringLiteral(
            "We couldn't finish analyzing this match. Try again or pick another match from your session.");
        // The id "0" counts as no id. The test scripts a finished document for it as well, so the
        // row also shows that the id rule comes before any document.
        QTest::addRow("no match id") << QStringLiteral("0") << QString() << QString() << QString() << "error"
                                     << "Unable to load data"
                                     << "This match has no match id, so it can't be analysed.";
        QTest::addRow("pending") << kMatchA << "pending" << QString() << QString() << "pending"
                                 << "Analysis still cooking"
                                 << "We're still parsing this match. This usually takes a couple of minutes. Check "
                                    "back shortly.";
        // Title and message fall back separately. This row lacks both, and the next two supply one
        // each and expect the standard text for the other.
        QTest::addRow("failed, blank texts") << kMatchA << "failed" << QString() << QString() << "failed"
                                             << "Analysis failed" << failedText;
        QTest::addRow("failed, own title") << kMatchA << "failed"
                                           << "Replay unavailable" << QString() << "failed"
                                           << "Replay unavailable" << failedText;
        QTest::addRow("failed, own reason") << kMatchA << "failed" << QString() << "Valve did not store this replay."
                                            << "failed"
                                            << "Analysis failed"
                                            << "Valve did not store this replay.";
        QTest::addRow("finished") << kMatchA << QString() << QString() << QString() << "ready" << QString()
                                  << QString();
        // The provider lower-cases the status; another spelling is a finished document.
        QTest::addRow("status spelled otherwise")
            << kMatchA << "Pending" << QString() << QString() << "ready" << QString() << QString();
    }

    // The document and the credentials are set before the page opens, so its first load already
    // meets them. QTEST compares each value with the column named beside it.
    void panels()
    {
        QFETCH(QString, matchId);
        QFETCH(QString, status);
        QFETCH(QString, display);
        QFETCH(QString, reason);
        Rig rig;
        rig.provider.updateAuth(kToken, kPlayer);
        rig.repository->documents.insert(matchId, document(status, display, reason));
        auto page = rig.open(matchId);
        QTEST(page->viewState(), "state");
        QTEST(page->statusTitle(), "title");
        QTEST(page->statusMessage(), "message");
    }

    // Opening writes the screen view first and the open event second. Of the four tab selections
    // only the two that change the tab are logged, because picking the current tab again is
    // silent.
    void openTabsAndCloseAreLogged()
    {
        Rig rig;
        rig.provider.updateAuth(kToken, kPlayer);
        auto page = rig.open(kMatchA);
        QCOMPARE(rig.eventNames(), (QStringList { "pga_view", "tab_pga_open" }));

        page->selectTab(1);
        page->selectTab(1);
        page->selectTab(0);
        page->selectTab(0);
        QCOMPARE(rig.eventNames().mid(2), (QStringList { "tab_phanalysis_pga", "tab_phanalysis_pga" }));
        QCOMPARE(rig.events[2].parameters.value("section_viewed"), QVariant("scorecard"));
        QCOMPARE(rig.events[3].parameters.value("section_viewed"), QVariant("debrief"));

        rig.clock.advance(2500ms);
        // Destroying the controller is what logs the close. Only the advance above moves the
        // clock, so the duration is exactly 2500 ms however long the test really takes.
        page.reset();
        QCOMPARE(rig.events.last().name, QStringLiteral("tab_pga_close"));
        QCOMPARE(rig.events.last().parameters, (QVariantMap { { "duration_ms", qint64(2500) } }));
    }

    // The highlight lasts until the scorecard of this match has been shown, and returning to the
    // debrief does not bring it back. The mark is kept per match id, so it is still there after a
    // visit to another match.
    void scorecardHighlightUntilShown()
    {
        Rig rig;
        rig.provider.updateAuth(kToken, kPlayer);
        auto page = rig.open(kMatchA);
        QVERIFY(page->scorecardHighlight());
        page->selectTab(1);
        QVERIFY(!page->scorecardHighlight());
        page->selectTab(0);
        QVERIFY(!page->scorecardHighlight());

        // Stepping away and back keeps it visited; another match is not.
        page->setLocation(routeOf(kMatchB));
        QVERIFY(page->scorecardHighlight());
        page->setLocation(routeOf(kMatchA));
        QVERIFY(!page->scorecardHighlight());
    }

    void visitsStartAgainAboveTheCap()
    {
        PgaScorecardVisits visits;
        for (int i = 0; i < PgaScorecardVisits::kMaxIds; ++i)
            visits.markShown(QString::number(i));
        // One id more than the loop added. The size of 501 shows that reaching the cap clears
        // nothing; the set is emptied only when a mark arrives while it is already above the cap,
        // which leaves "fresh" alone.
        visits.markShown(QStringLiteral("500"));
        QCOMPARE(visits.size(), 501);
        visits.markShown(QStringLiteral("fresh"));
        QCOMPARE(visits.size(), 1);
        QVERIFY(visits.contains(QStringLiteral("fresh")));
    }

    // An invalid QVariant in the last two columns stands for no neighbour, while a valid empty
    // string stands for a neighbour whose id is blank. The last row depends on that difference.
    void neighbours_data()
    {
        QTest::addColumn<QStringList>("history");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("matchId");
        QTest::addColumn<QVariant>("previous");
        QTest::addColumn<QVariant>("next");

        const QStringList abc { "a", "b", "c" };
        QTest::addRow("first") << abc << true << "a" << QVariant() << QVariant("b");
        QTest::addRow("middle") << abc << true << "b" << QVariant("a") << QVariant("c");
        QTest::addRow("last") << abc << true << "c" << QVariant("b") << QVariant();
        QTest::addRow("not in the history") << abc << true << "x" << QVariant() << QVariant();
        QTest::addRow("empty history") << QStringList() << true << "a" << QVariant() << QVariant();
        QTest::addRow("history not loaded") << QStringList() << false << "a" << QVariant() << QVariant();
        // The first occurrence counts: "a" at index 0 has nothing before it and "b" after it.
        // Matching the later "a" would give "b" and "c".
        QTest::addRow("first of repeats")
            << QStringList { "a", "b", "a", "c" } << true << "a" << QVariant() << QVariant("b");
        QTest::addRow("neighbour without id") << QStringList { "", "b" } << true << "b" << QVariant("") << QVariant();
    }

    void neighbours()
    {
        QFETCH(QStringList, history);
        QFETCH(bool, loaded);
        QFETCH(QString, matchId);
        QFETCH(QVariant, previous);
        QFETCH(QVariant, next);
        std::optional<std::vector<GameAnalysisMatchModel>> matches;
        if (loaded) {
            // Makes the optional hold an empty vector even when the history has no entries, so
            // "empty history" and "history not loaded" reach the function as different inputs.
            matches.emplace();
            for (const QString &id : history) {
                GameAnalysisMatchModel match;
                match.matchId = id;
                matches->push_back(match);
            }
        }
        // Tests validity rather than emptiness, so a blank id stays a present neighbour instead of
        // turning into nullopt.
        const auto toOptional
            = [](const QVariant &v) { return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt; };
        QCOMPARE(PgaDetailController::neighbours(matches, matchId),
            (PgaMatchNeighbours { toOptional(previous), toOptional(next) }));
    }

    // Stops 20 to 22 belong to the debrief and 23 to the scorecard. The stops on either side, 19
    // and 24, give nullopt, meaning that they choose no tab at all.
    void tourStopsChooseTheTab()
    {
        QCOMPARE(PgaDetailController::tabForTourStop(19), std::nullopt);
        for (const int stop : { 20, 21, 22 })
            QCOMPARE(PgaDetailController::tabForTourStop(stop), PgaDetailController::kDebrief);
        QCOMPARE(PgaDetailController::tabForTourStop(23), PgaDetailController::kScorecard);
        QCOMPARE(PgaDetailController::tabForTourStop(24), std::nullopt);
    }
};

// The guiless main creates a QCoreApplication, which is enough for the queued events that settle()
// processes, so the test needs no display.
QTEST_GUILESS_MAIN(TestPgaDetailController)
#include "tst_pga_detail_controller.moc"
