// The post-game analysis page on screen, over a real analysis provider whose
// scripted repository answers with the panel under test: each panel at
// 1440 x 900 and 1280 x 800 (screenshots in build/screenshots), and the
// match bar's fills: the selected chip blue, an unopened scorecard deep
// blue, the step buttons at 40 % without neighbours; and the post-game
// badges in the cases whose look is a rule; and a hostile analysis drawn on
// both tabs.
#include "core/theme/app_colors.h"
#include "core/theme/font_registry.h"
#include "data/models/pga_detailed/pga_document_reader.h"
#include "data/repositories/pga_detail_repository.h"
#include "presentation/providers/pga_detail_provider.h"
#include "presentation/qml_engine.h"
#include "presentation/screens/pga_detail/pga_debrief_controller.h"
#include "presentation/screens/pga_detail/pga_detail_controller.h"
#include "presentation/screens/pga_detail/pga_scorecard_controller.h"
#include "presentation/screens/pga_detail/pga_scorecard_visits.h"
#include "presentation/widgets/motion/motion_environment.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"
#include "support/test_gate.h"
#include "ui/controls/sheet_probe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <qcorosignal.h>

#include <limits>

// Opens the post-game page over a provider made anew for each window and checks it by item
// properties and by the pixels of a grab. A page test first puts its document into m_repository
// and then calls open, which installs the provider, the visits and the clock before the QML is
// loaded. shoot refreshes m_image, which expectPixel and expectEdge read, so each change of look
// needs its own grab before its colours are checked. After each test, cleanup removes the window
// and then the collaborators. The badge sheet needs none of these and opens its own window.
Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;
using sheet_probe::findItem;
using sheet_probe::near;

namespace {

const QString kMatch = QStringLiteral("7712345671");
// A fetch of this id does not return, which keeps the page in its loading state.
const QString kHeldMatch = QStringLiteral("7712345679");

// Answers every match but the held one with the same document, whatever id is asked for.
class ScriptedRepository final : public PGADetailRepository
{
public:
    // Nothing here opens this gate, so a fetch that waits on it stays suspended.
    test::TestGate never;

    // The id is taken by value because the coroutine may be suspended, and a reference could
    // outlive the caller's string.
    QCoro::Task<PGADetailResult> fetchMatchAnalysis(QString matchId, QString) override
    {
        if (matchId == kHeldMatch)
            co_await qCoro(&never, &test::TestGate::opened);
        // The document is read when the reply is made, so a test has to set it before it calls
        // open.
        co_return PGADetailResult { document, nullptr };
    }

    std::shared_ptr<const PGADetailsModel> document = std::make_shared<PGADetailsModel>();
};

// A model that is empty apart from its status. An empty status counts as a finished analysis, as
// the ready rows and navBarFills use it.
std::shared_ptr<const PGADetailsModel> withStatus(const QString &status, const QString &display = {})
{
    auto model = std::make_shared<PGADetailsModel>();
    model->status = status;
    model->failure_display = display;
    return model;
}

// A generated carry analysis made as large and as odd as a reply may be:
// figures of 1e300 and the integer limits, a 100,000-sample series, 5,000
// key items at one second, a 1 MB review text and a role record 64 deep.
std::shared_ptr<const PGADetailsModel> hostileAnalysis()
{
    // Starts from a regular document so that all fields not touched below stay plausible. Returns
    // null when the file cannot be opened or read as JSON; the caller has to check for that.
    QFile file(QStringLiteral(QUORVALIS_PGA_DOCUMENTS_DIR "/role_carry_finished.json"));
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    std::optional<Json> read = readPgaJson(file.readAll());
    if (!read)
        return nullptr;
    Json doc = std::move(*read);
    Json series = Json::array();
    // Even samples hold the lowest 64-bit value and odd ones the highest, so the step between two
    // neighbours, 2^64 - 1, does not fit a signed 64-bit integer. Code that scales the graph has
    // to work in floating point.
    for (int i = 0; i < 100000; ++i)
        series.push_back(i % 2 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min());
    doc["graph_info"]["gold"] = series;
    // The benchmark gets the same series, so both lines of the graph carry the full load.
    doc["graph_info"]["benchmarks"]["gold"] = series;
    Json items = Json::object();
    // The names differ, so all 5,000 entries survive as separate keys, while the equal time puts
    // them on one spot of the timeline.
    for (int i = 0; i < 5000; ++i)
        items["item_" + std::to_string(i)] = { { "id", 1 }, { "time", 1 }, { "count", 1 } };
    doc["key_items_timing"] = items;
    // 1,048,576 letters without a space, so the text offers no word boundary at which a line could
    // wrap.
    const std::string megabyte(1 << 20, 'w');
    for (const char *phase : { "0_10_min", "10_30_min", "30_plus_min" }) {
        // A finite double, so it passes as a number, yet it is far beyond every integer type: a
        // plain cast to int would be undefined.
        doc["ai_phase_analysis"][phase]["score"] = 1e300;
        doc["ai_phase_analysis"][phase]["score_justification"] = megabyte;
    }
    doc["summary"]["defining_statement"] = megabyte;
    doc["hero_specific_info"]["quorvalis_score"] = 1e300;
    Json deep = Json::object();
    // Each turn wraps the object of the turn before. The right side is built from the old value
    // before the assignment replaces it, so 64 turns leave 64 levels around an empty object.
    for (int i = 0; i < 64; ++i)
        deep = { { "level", 1e300 }, { "deep", deep } };
    doc["role_wise_metrics"]["deep"] = deep;
    doc["role_wise_metrics"]["gank_participation"] = -1e300;
    // Goes through fromJson, so the odd values meet the model's own parsing and are not written
    // into its fields directly.
    auto model = std::make_shared<PGADetailsModel>(PGADetailsModel::fromJson(doc));
    // Set after parsing, so the status in the file has no say in which panel is shown.
    model->status = QStringLiteral("complete");
    return model;
}

} // namespace

// The window is declared after the provider, the visits and the clock, so it is destroyed before
// them, and its QML does not outlive what it reads.
class TestPgaDetailUi : public QObject
{
    Q_OBJECT

private:
    // Shared by the provider and the page controller. No test here moves it on.
    test::ManualClock m_clock;
    std::shared_ptr<ScriptedRepository> m_repository = std::make_shared<ScriptedRepository>();
    std::unique_ptr<PGADetailProvider> m_provider;
    // Replaced in each open, so a scorecard opened in one test does not count as visited in the
    // next.
    std::unique_ptr<PgaScorecardVisits> m_visits;
    std::unique_ptr<QQuickView> m_view;
    QImage m_image;

    // Ends the run when the name is not found, so the result is not null. Polls for items that may
    // appear later use findItem, since the first miss here would be fatal.
    QQuickItem *item(const char *name) const
    {
        QQuickItem *found = findItem(m_view->rootObject(), QString::fromLatin1(name));
        if (!found)
            qFatal("no item %s", name);
        return found;
    }

    void open(const QString &matchId, QSize size)
    {
        // The old window has to go first: its controllers were given bare pointers to the provider
        // and the visits that are replaced below.
        m_view.reset();
        // A new provider starts without the analysis of the previous test, so the page has to ask
        // the repository again.
        m_provider = std::make_unique<PGADetailProvider>(PGADetailProvider::Dependencies {
            [this](const QString &, const QString &) { return m_repository; }, &m_clock, nullptr });
        m_provider->updateAuth(QStringLiteral("token"), QStringLiteral("76561198000000001"));
        m_visits = std::make_unique<PgaScorecardVisits>();
        PgaDetailController::Collaborators collaborators;
        collaborators.provider = m_provider.get();
        collaborators.visits = m_visits.get();
        collaborators.clock = &m_clock;
        // Must come before setSource, which creates the QML objects that use the controllers.
        PgaDetailController::installCollaborators(std::move(collaborators));
        // The tabs read the same provider.
        PgaDebriefController::installCollaborators({ m_provider.get(), {} });
        PgaScorecardController::installCollaborators({ m_provider.get() });

        m_view = std::make_unique<QQuickView>();
        configureQmlEngine(*m_view->engine());
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(size);
        // Initial properties only take effect if they are set before setSource. The match id is
        // the last part of the location, and the page finds its match from it.
        m_view->setInitialProperties(
            { { QStringLiteral("location"), QStringLiteral("/postgame-game-analysis/") + matchId } });
        m_view->setSource(QUrl::fromLocalFile(QStringLiteral(QUORVALIS_PGA_QML_DIR "/PgaDetailSheet.qml")));
        // A QML error shows up as a status other than Ready; the first error becomes the failure
        // text.
        QVERIFY2(m_view->status() == QQuickView::Ready,
            qPrintable(m_view->errors().isEmpty() ? QString() : m_view->errors().first().toString()));
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        // The colour checks read rendered pixels, so a fall back to another renderer is reported
        // here and not as a wrong colour later.
        QCOMPARE(m_view->rendererInterface()->graphicsApi(), QSGRendererInterface::OpenGL);
        // The window system may apply the size late, and positions read before that would be off.
        QTRY_COMPARE(m_view->rootObject()->width(), qreal(size.width()));
    }

    // The wait lets the last change reach the screen before the grab. A test that changes the look
    // again has to call this again.
    void shoot(const QString &name)
    {
        QTest::qWait(100);
        m_image = m_view->grabWindow();
        QVERIFY(m_image.save(QStringLiteral(QUORVALIS_SCREENSHOT_DIR "/") + name + QStringLiteral(".png")));
    }

    // Scene coordinates are used directly as image coordinates, which holds at a device pixel
    // ratio of 1. The fraction is cut off, so 14.9 reads pixel 14.
    QColor pixelAt(QQuickItem *in, QPointF local) const
    {
        const QPointF p = in->mapToScene(local);
        return m_image.pixelColor(int(p.x()), int(p.y()));
    }

    // Reads the last grab, not the live window. The failure text gives both colours by their hex
    // names.
    void expectPixel(QQuickItem *in, QPointF local, const QColor &expected, const char *what)
    {
        const QColor got = pixelAt(in, local);
        QVERIFY2(near(got, expected),
            qPrintable(QStringLiteral("%1: %2, expected %3").arg(QLatin1String(what), got.name(), expected.name())));
    }

    // A 1 px outline on a fractional position lands on one of the pixels
    // around it.
    void expectEdge(QQuickItem *in, QPointF local, const QColor &expected, const char *what)
    {
        // Tries the given pixel, then the one to its left, then the one to its right, and passes
        // at the first match. With an edge at x = 100.4 and a local 0.5 these are pixels 100, 99
        // and 101. If none matches, the message names the last one tried.
        QColor got;
        for (const qreal dx : { 0.0, -1.0, 1.0 }) {
            got = pixelAt(in, local + QPointF(dx, 0));
            if (near(got, expected))
                return;
        }
        QVERIFY2(false,
            qPrintable(QStringLiteral("%1: %2, expected %3").arg(QLatin1String(what), got.name(), expected.name())));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FontRegistry::registerAppFonts());
        // The folder has to exist before the first shoot, because saving an image does not create
        // it.
        QDir().mkpath(QStringLiteral(QUORVALIS_SCREENSHOT_DIR));
        // At rest: sweeps and swaps show their end.
        MotionEnvironment::instance().setForeground(false);
    }

    // Runs after each data row too. The window goes before the collaborators, so no live QML is
    // left when the pointers are taken back; the provider itself stays until the next open.
    void cleanup()
    {
        m_view.reset();
        PgaDetailController::installCollaborators({});
        PgaDebriefController::installCollaborators({});
        PgaScorecardController::installCollaborators({});
    }

    // Five states at two window sizes make ten rows. A row names the one panel that must be
    // visible; an empty title skips the title check.
    void panels_data()
    {
        QTest::addColumn<QString>("matchId");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QSize>("size");

        for (const QSize size : { QSize(1440, 900), QSize(1280, 800) }) {
            const QByteArray at = QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height());
            // The held match gets no reply, so the status in this row plays no part.
            QTest::addRow("loading_%s", at.constData()) << kHeldMatch << QString() << "pgaLoading"
                                                        << "Loading your game analysis data..." << size;
            // The scripted repository reports no error for any id, so the error panel has to come
            // from the id 0 itself being refused.
            QTest::addRow("error_%s", at.constData()) << "0" << QString() << "pgaStatusPanel"
                                                      << "Unable to load data" << size;
            QTest::addRow("pending_%s", at.constData()) << kMatch << "pending"
                                                        << "pgaStatusPanel"
                                                        << "Analysis still cooking" << size;
            QTest::addRow("failed_%s", at.constData()) << kMatch << "failed"
                                                       << "pgaStatusPanel"
                                                       << "Replay unavailable" << size;
            // An empty status is not an unfinished one: the page goes straight to the analysis.
            QTest::addRow("ready_%s", at.constData()) << kMatch << ""
                                                      << "pgaAnalysis" << QString() << size;
        }
    }

    void panels()
    {
        QFETCH(QString, matchId);
        QFETCH(QString, status);
        QFETCH(QString, shown);
        QFETCH(QString, title);
        // Also the base of the height check below: 900 - 210 asks for at least 690 px, 800 - 210
        // for at least 590.
        QFETCH(QSize, size);
        // The failure text is set for every row, yet the pending row expects a title of its own,
        // so the text may only count for a failed analysis.
        m_repository->document = withStatus(status, QStringLiteral("Replay unavailable"));
        open(matchId, size);
        QQuickItem *page = item("page");
        QTRY_VERIFY(findItem(page, shown)->isVisible());
        // The panels exclude each other: besides the wanted one being visible, the other two have
        // to be hidden.
        for (const char *other : { "pgaLoading", "pgaStatusPanel", "pgaAnalysis" }) {
            if (shown != QLatin1String(other))
                QVERIFY2(!item(other)->isVisible(), other);
        }
        // The panel fills at least the window less the shell's chrome.
        if (shown != QLatin1String("pgaAnalysis"))
            QVERIFY(findItem(page, shown)->height() >= size.height() - 210);
        else
            QCOMPARE(item("pgaAnalysis")->height(), qreal(size.height()));
        // Two sources for the title: the status panel's own text item where there is one, and
        // otherwise, as for the loading panel, the controller's statusTitle.
        if (!title.isEmpty()) {
            QQuickItem *titleText = shown == QLatin1String("pgaLoading")
                ? nullptr
                : findItem(item("pgaStatusPanel"), QStringLiteral("empty-state-title"));
            if (titleText)
                QCOMPARE(titleText->property("text").toString(), title);
            else
                QCOMPARE(page->property("controller").value<PgaDetailController *>()->statusTitle(), title);
        }
        // The row's tag ends up in the file name, as in pga_loading_1440x900.png.
        shoot(QStringLiteral("pga_") + QString::fromLatin1(QTest::currentDataTag()));
    }

    // Checks the badges on a sheet of their own, without a provider or a match. All colours come
    // from the single grab taken before the checks.
    void badges()
    {
        m_view = std::make_unique<QQuickView>();
        configureQmlEngine(*m_view->engine());
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(1440, 900);
        m_view->setSource(QUrl::fromLocalFile(QStringLiteral(QUORVALIS_PGA_QML_DIR "/BadgesSheet.qml")));
        QVERIFY2(m_view->status() == QQuickView::Ready,
            qPrintable(m_view->errors().isEmpty() ? QString() : m_view->errors().first().toString()));
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        shoot(QStringLiteral("pga_badges"));

        QQuickItem *loss = item("tag.loss");
        QCOMPARE(loss->property("shownText").toString(), QStringLiteral("L"));
        QCOMPARE(loss->width(), 22.0);
        // Local x 0.5 is the middle of a 1 px outline, and half the height keeps the sample away
        // from the corners.
        expectEdge(loss, { 0.5, loss->height() / 2 }, AppColors::negative, "loss tag outline");
        QQuickItem *win = item("tag.win");
        QCOMPARE(win->property("shownText").toString(), QStringLiteral("WIN"));
        expectEdge(win, { 0.5, win->height() / 2 }, AppColors::positive, "win tag outline");
        expectEdge(item("pill.radiant"), { 0.5, 8 }, AppColors::positive, "radiant pill");
        expectEdge(item("pill.dire"), { 0.5, 8 }, AppColors::negative, "dire pill");

        QQuickItem *flat = item("delta.flat");
        expectEdge(flat, { 0.5, flat->height() / 2 }, AppColors::textMuted, "flat delta outline");
        // Three pixels in and two down lies inside the outline, so this reads the fill and not the
        // border.
        expectPixel(flat, { 3, 2 }, QColor::fromRgba(0xFF141D29), "flat delta fill");
        // A long delta stays on one line.
        QQuickItem *longText = findItem(item("delta.long"), QStringLiteral("pgaDeltaBadge.text"));
        QCOMPARE(longText->property("lineCount").toInt(), 1);

        // No label and no tag: no heading and no gap above the text.
        QQuickItem *bare = item("verdict.bare");
        QVERIFY(!findItem(bare, QStringLiteral("pgaVerdictRow.heading"))->isVisible());
        // Mapped into the row itself, so any space left by the hidden heading would show up as a y
        // above 0.
        QCOMPARE(findItem(bare, QStringLiteral("pgaVerdictRow.text"))->mapToItem(bare, { 0, 0 }).y(), 0.0);
        QQuickItem *edge = findItem(bare, QStringLiteral("pgaVerdictRow.edge"));
        // The coloured edge has to follow the height of the row even when only the text is left in
        // it.
        QCOMPARE(edge->height(), bare->height());
        expectEdge(edge, { 1, edge->height() / 2 }, AppColors::positive, "good edge");
        // Only a tag: it stands alone, without the blanks that follow a label.
        QCOMPARE(findItem(item("verdict.tagOnly"), QStringLiteral("pgaVerdictRow.tag"))->property("text").toString(),
            QStringLiteral("LANING"));
        // The three blanks are part of the tag's own text and keep it apart from the label before
        // it.
        QCOMPARE(findItem(item("verdict.full"), QStringLiteral("pgaVerdictRow.tag"))->property("text").toString(),
            QStringLiteral("   LANING"));
        QQuickItem *fixEdge = findItem(item("verdict.tagOnly"), QStringLiteral("pgaVerdictRow.edge"));
        expectEdge(fixEdge, { 1, fixEdge->height() / 2 }, AppColors::warning, "fix edge");
    }

    void navBarFills_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addRow("1440x900") << QSize(1440, 900);
        QTest::addRow("1280x800") << QSize(1280, 800);
    }

    // Follows one window through a fixed series of states: debrief selected with the scorecard
    // unopened, scorecard selected, then debrief again with the scorecard visited. The order
    // matters, because a visit cannot be undone within the window.
    void navBarFills()
    {
        QFETCH(QSize, size);
        m_repository->document = withStatus(QString());
        open(kMatch, size);
        QTRY_VERIFY(item("pgaAnalysis")->isVisible());
        QQuickItem *debrief = item("pgaNav.debrief");
        QQuickItem *scorecard = item("pgaNav.scorecard");
        QCOMPARE(debrief->width(), scorecard->width());
        QCOMPARE(debrief->height(), 32.0);
        // One point serves both chips because their sizes are equal. At y = 20 of 32 it lies
        // inside the fill.
        const QPointF inside(14, 20);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());

        shoot(QStringLiteral("pga_navbar_debrief_") + tag);
        expectPixel(debrief, inside, AppColors::accent, "selected chip");
        expectPixel(scorecard, inside, AppColors::selectedFill, "unopened scorecard chip");
        // Not in the history: neither neighbour exists.
        for (const char *name : { "pgaNav.previous", "pgaNav.next" }) {
            QQuickItem *step = item(name);
            // The look and the function are checked apart: a dimmed button could still react to a
            // press.
            QCOMPARE(step->opacity(), 0.4);
            QVERIFY(!step->property("enabled").toBool());
        }

        // Opening the scorecard moves the blue there and the debrief back to
        // the plain panel colour; the scorecard no longer asks to be opened.
        QTest::mouseClick(
            m_view.get(), Qt::LeftButton, {}, scorecard->mapToScene({ scorecard->width() / 2, 16 }).toPoint());
        PgaDetailController *controller = item("page")->property("controller").value<PgaDetailController *>();
        // The press is handled by the QML, so the tab is waited for before the next grab.
        QTRY_COMPARE(controller->tab(), PgaDetailController::kScorecard);
        // Takes the pointer off the bar, to the middle near the bottom (720, 880 in the larger
        // window), so that no chip is drawn hovered.
        QTest::mouseMove(m_view.get(), QPoint(size.width() / 2, size.height() - 20));
        shoot(QStringLiteral("pga_navbar_scorecard_") + tag);
        expectPixel(scorecard, inside, AppColors::accent, "selected scorecard chip");
        expectPixel(debrief, inside, AppColors::card, "debrief chip at rest");
        // Switched through the controller and not by a press, which leaves the pointer away from
        // the chips.
        controller->selectTab(0);
        QTRY_COMPARE(controller->tab(), PgaDetailController::kDebrief);
        shoot(QStringLiteral("pga_navbar_visited_") + tag);
        // Same chip, same unselected state as in the first grab, but now in the card colour: the
        // only difference is the visit.
        expectPixel(scorecard, inside, AppColors::card, "visited scorecard chip");

        // The hairline under the bar shows only while the body is scrolled,
        // and a new match brings the body back to its top.
        QQuickItem *body = item("pgaBody");
        QQuickItem *hairline = item("pgaNav.hairline");
        // The hairline stays in place and is only transparent, so its colour is checked and not
        // its visibility.
        QCOMPARE(hairline->property("color").value<QColor>().alpha(), 0);
        body->setProperty("contentY", 40);
        // Compared without a wait: the colour has to follow the scroll position at once.
        QCOMPARE(hairline->property("color").value<QColor>(), AppColors::hairline);
        // Only the location changes; window, provider and page stay. The repository answers the
        // new id with the same document, so the jump to the top comes from the change of match and
        // not from other content.
        item("page")->setProperty("location", QStringLiteral("/postgame-game-analysis/7712345672"));
        QTRY_COMPARE(body->property("contentY").toDouble(), 0.0);
        QCOMPARE(hairline->property("color").value<QColor>().alpha(), 0);
    }

    // Both tabs draw it, with their panels, and nothing loops.
    void hostileAnalysisDrawsOnBothTabs()
    {
        m_repository->document = hostileAnalysis();
        // Stops here when the source document could not be read; otherwise the repository would
        // answer with a null document.
        QVERIFY(m_repository->document);
        // Has to exist before open, since binding loops are often reported while the items are
        // being created.
        test::LogCapture log;
        QElapsedTimer shown;
        shown.start();
        open(kMatch, QSize(1440, 900));
        // The size of the document can make loading and layout slow, so these waits allow a minute
        // in place of the usual five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(item("pgaAnalysis")->isVisible(), 60000);
        // The tab's content may appear after the page, so it is looked up anew on each try with
        // findItem, which may return null.
        QTRY_VERIFY_WITH_TIMEOUT(findItem(m_view->rootObject(), QStringLiteral("debrief-hero-right")), 60000);
        shoot(QStringLiteral("pga_hostile_debrief"));
        PgaDetailController *controller = item("page")->property("controller").value<PgaDetailController *>();
        controller->selectTab(1);
        QTRY_COMPARE(controller->tab(), PgaDetailController::kScorecard);
        QTRY_VERIFY_WITH_TIMEOUT(findItem(m_view->rootObject(), QStringLiteral("scorecard-sections")), 60000);
        shoot(QStringLiteral("pga_hostile_scorecard"));
        // Goes back to the first tab, so that the log also covers a return to a tab already drawn.
        controller->selectTab(0);
        QTRY_COMPARE(controller->tab(), PgaDetailController::kDebrief);
        // Counted from before open, so the time includes loading the page and the waits inside
        // shoot.
        qInfo("hostile analysis: both tabs drawn in %lld ms", shown.elapsed());
        // Checked last, to cover both tabs. The log is cut to 2,000 characters because its lines
        // could quote the megabyte texts.
        QVERIFY2(!log.contains(QStringLiteral("Binding loop")), qPrintable(log.lines().join(u'\n').left(2000)));
    }
};

QTEST_MAIN(TestPgaDetailUi)
#include "tst_pga_detail_ui.moc"
