// The session-end match cards on screen over a provider holding a ready, a
// still-pending and a failed analysis, beside a card without a match id:
// which score view each shows, the notice in place of the button, and the
// portrait, score and grid sizes at three window widths. Screenshots go to
// build/screenshots for review.
#include "core/services/window_focus/app_lifecycle.h"
#include "core/theme/font_registry.h"
#include "data/repositories/pga_detail_repository.h"
#include "presentation/providers/pga_detail_provider.h"
#include "presentation/qml_engine.h"
#include "presentation/screens/session/session_analysis_controller.h"
#include "presentation/screens/session/session_match_card_controller.h"
#include "presentation/screens/session/session_match_data.h"
#include "presentation/widgets/analytics/section_scroll_analytics.h"
#include "presentation/widgets/motion/motion_environment.h"
#include "support/manual_clock.h"
#include "support/sample_match_end.h"
#include "support/task_probe.h"
#include "ui/controls/sheet_probe.h"
#include "unit/session/session_rig.h"

#include <QDir>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSet>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Shows session cards in a QQuickView over a real PGADetailProvider whose repository is replaced
// by one that answers from memory. initTestCase() loads the documents and installs the
// collaborators the card controllers use, so it has to run before any card exists. load() shows a
// sheet with hand-built matches, while loadPage() shows the whole page over a live session. The
// tests share one provider, clock and repository, so a test that changes one of them affects those
// after it.
Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;

namespace {

// The same id is used for signing in, for loading documents and for the card controllers, so that
// they all ask for the same player's analyses.
const QString kPlayer = QStringLiteral("76561198000000001");

// Answers at once from the match id, without any network. Its state can be changed while a view is
// open, and the next fetch then returns the new status.
class DocumentsRepository final : public PGADetailRepository
{
public:
    // Looked up at each fetch. The page test takes "105" out to let its analysis finish and puts
    // it back afterwards.
    QSet<QString> pending { QStringLiteral("102"), QStringLiteral("105") };

    // A coroutine, so the id is taken by value and lives in its frame instead of referring to a
    // caller's string.
    QCoro::Task<PGADetailResult> fetchMatchAnalysis(QString matchId, QString) override
    {
        auto model = std::make_shared<PGADetailsModel>();
        model->status = pending.contains(matchId) ? QStringLiteral("pending")
            : matchId == u"103"                   ? QStringLiteral("failed")
                                                  : QStringLiteral("complete");
        // The failed match carries a score as well, so a card that looked only at the score and
        // not at the status would wrongly show a meter.
        model->hero_specific_info.quorvalis_score = matchId == u"103" ? 4.0 : 7.48;
        co_return PGADetailResult { model, nullptr };
    }
};

QQuickItem *visibleIn(QQuickItem *root, const QString &name)
{
    QQuickItem *found = sheet_probe::findItem(root, name);
    // Gives null for a missing item and for a hidden one. isVisible() also counts hidden parents,
    // so a negated check holds whichever way the item is kept off the screen.
    return found && found->isVisible() ? found : nullptr;
}

} // namespace

class TestSessionCardsUi : public QObject
{
    Q_OBJECT

    test::ManualClock m_clock { QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC) };
    AppLifecycle m_lifecycle;
    // Shared with the provider through the factory in initTestCase(), so changes made here reach
    // later fetches.
    std::shared_ptr<DocumentsRepository> m_repository = std::make_shared<DocumentsRepository>();
    std::unique_ptr<PGADetailProvider> m_provider;
    // Declared last and so destroyed first, while the provider, lifecycle and clock used by its
    // cards still exist.
    std::unique_ptr<QQuickView> m_view;

    QQuickItem *card(const char *id) const
    {
        // The object name is built from the match id, for instance "session_match_101". The match
        // without an id is found under "0".
        return sheet_probe::findItem(m_view->rootObject(), QStringLiteral("session_match_") + QLatin1String(id));
    }

    // The page takes its matches from the collaborators of SessionAnalysisController, so these
    // must be installed before this call. Nothing is handed to the sheet here.
    void loadPage(QSize size)
    {
        m_view = std::make_unique<QQuickView>();
        configureQmlEngine(*m_view->engine());
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(size);
        m_view->setSource(QUrl::fromLocalFile(QStringLiteral(QUORVALIS_SESSION_QML_DIR "/SessionPageSheet.qml")));
        QVERIFY2(m_view->status() == QQuickView::Ready,
            qPrintable(m_view->errors().isEmpty() ? QString() : m_view->errors().first().toString()));
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        QTest::qWait(100);
    }

    void shoot(const QString &name)
    {
        QVERIFY(
            m_view->grabWindow().save(QStringLiteral(QUORVALIS_SCREENSHOT_DIR "/") + name + QStringLiteral(".png")));
    }

    void load(QSize size)
    {
        m_view = std::make_unique<QQuickView>();
        configureQmlEngine(*m_view->engine());
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(size);
        m_view->setSource(QUrl::fromLocalFile(QStringLiteral(QUORVALIS_SESSION_QML_DIR "/SessionCardsSheet.qml")));
        QVERIFY2(m_view->status() == QQuickView::Ready,
            qPrintable(m_view->errors().isEmpty() ? QString() : m_view->errors().first().toString()));
        // Four matches share one benchmark model. The provider is passed along, so what it has
        // already loaded for 101 to 103 is available when the records are built.
        const QList<MatchData> records = buildMatchDataFromMatchEndModel(
            { test::sampleMatchEnd("101", "Win"), test::sampleMatchEnd("102", "Loss"),
                test::sampleMatchEnd("103", "Loss"), test::sampleMatchEnd("0", "Win") },
            { BenchmarGCSModel {} }, m_provider.get());
        // The sheet takes its matches as a list of variants, so each record is converted before it
        // is handed over.
        QVariantList matches;
        for (const MatchData &record : records)
            matches << record.toVariant();
        // Set before show(), so the cards exist by the time the window is exposed.
        m_view->rootObject()->setProperty("matches", matches);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        QTRY_COMPARE(m_view->rootObject()->width(), qreal(size.width()));
        QTest::qWait(100);
    }

    void shootCard(const char *id, const QString &name)
    {
        QQuickItem *flick = sheet_probe::findItem(m_view->rootObject(), QStringLiteral("flick"));
        QQuickItem *target = card(id);
        QVERIFY(flick && target);
        // Scrolls the card's top to the top of the viewport, so a card further down is in the
        // picture too. The wait after it lets the new position be drawn.
        flick->setProperty("contentY", target->y());
        QTest::qWait(80);
        QVERIFY(
            m_view->grabWindow().save(QStringLiteral(QUORVALIS_SCREENSHOT_DIR "/") + name + QStringLiteral(".png")));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FontRegistry::registerAppFonts());
        QDir().mkpath(QStringLiteral(QUORVALIS_SCREENSHOT_DIR));
        MotionEnvironment::instance().setForeground(false);
        // The lifecycle is put in the resumed state before the provider and the controllers that
        // depend on it are made.
        m_lifecycle.dispatch(AppLifecycleState::resumed);
        // The factory ignores its arguments and hands out the same repository each time, which
        // lets the tests steer each answer.
        m_provider = std::make_unique<PGADetailProvider>(PGADetailProvider::Dependencies {
            [this](const QString &, const QString &) { return m_repository; }, &m_clock, &m_lifecycle });
        // Signs the player in before the first documents are asked for.
        m_provider->updateAuth(QStringLiteral("token"), kPlayer);
        // "0" is left out, as that match stands for one without an id.
        for (const char *id : { "101", "102", "103" })
            test::startTask(m_provider->loadPGADetails(QString::fromLatin1(id), kPlayer));
        // The load tasks are started but not awaited. These rounds of the event loop let their
        // queued steps run before the first test.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        SessionMatchCardController::Collaborators collaborators;
        collaborators.provider = m_provider.get();
        collaborators.steamId = [] { return kPlayer; };
        collaborators.lifecycle = &m_lifecycle;
        collaborators.clock = &m_clock;
        // Installed for the class as a whole, not for one controller, because QML creates the
        // controllers and they can't be given arguments.
        SessionMatchCardController::installCollaborators(std::move(collaborators));
    }

    void cleanupTestCase()
    {
        // The view goes first, since its controllers use the collaborators. These are then
        // cleared, as they point to members of this object.
        m_view.reset();
        SessionMatchCardController::installCollaborators({});
    }

    // Ready: the meter; pending (a held "pending" document): the loader and
    // the button; failed (with a score in the document): the red dash, never
    // a meter, and the notice; no match id: the dash and no retry.
    void eachCardShowsItsState()
    {
        load(QSize(1440, 900));
        QQuickItem *ready = card("101");
        QVERIFY(visibleIn(ready, "session.scoreMeter"));
        QVERIFY(!visibleIn(ready, "session.scoreLoading"));
        QVERIFY(visibleIn(ready, "session.viewFull"));
        // A button without an action is drawn and held disabled.
        QVERIFY(visibleIn(ready, "session.viewFull")->property("actionable").toBool());

        QQuickItem *pending = card("102");
        QVERIFY(visibleIn(pending, "session.scoreLoading"));
        QVERIFY(!visibleIn(pending, "session.scoreMeter"));
        QVERIFY(!visibleIn(pending, "session.scoreMissing"));
        QVERIFY(visibleIn(pending, "session.viewFull"));

        QQuickItem *failed = card("103");
        QVERIFY(visibleIn(failed, "session.scoreMissing"));
        QVERIFY(!visibleIn(failed, "session.scoreMeter"));
        QVERIFY(!visibleIn(failed, "session.viewFull"));
        QVERIFY(visibleIn(failed, "session.failedNotice"));
        QCOMPARE(visibleIn(failed, "session.failedTitle")->property("text").toString(),
            SessionMatchCardController::kFailedTitle);
        QVERIFY(visibleIn(failed, "session.retry"));
        QVERIFY(visibleIn(failed, "session.retry")->property("actionable").toBool());

        QQuickItem *noId = card("0");
        QVERIFY(visibleIn(noId, "session.scoreMissing"));
        // The notice is shared with the failed card, but its text gives the missing id as the
        // reason, and there is nothing to retry.
        QCOMPARE(
            visibleIn(noId, "session.failedBody")->property("text").toString(), SessionMatchCardController::kNoMatchId);
        QVERIFY(!visibleIn(noId, "session.retry"));

        shootCard("101", QStringLiteral("session_cards_1440x900_ready"));
        shootCard("102", QStringLiteral("session_cards_1440x900_pending"));
        shootCard("103", QStringLiteral("session_cards_1440x900_failed"));
        shootCard("0", QStringLiteral("session_cards_1440x900_no_match_id"));
        // Replaces the view, so the card pointers taken above are no longer valid from here on.
        // shootCard() looks its card up again.
        load(QSize(1280, 800));
        shootCard("101", QStringLiteral("session_cards_1280x800_ready"));
        shootCard("103", QStringLiteral("session_cards_1280x800_failed"));
    }

    // The page: a card per match in end order and the summary still being
    // made; once the page is left the session is gone and a new visit shows
    // the empty state.
    void thePageShowsTheSessionUntilItIsLeft()
    {
        // Local to this test, while the collaborators installed below point into it. The view and
        // the collaborators therefore have to be cleared before it goes out of scope.
        test::SessionRig session;
        for (const char *id : { "101", "102" })
            session.matchEnd(test::matchPayload(QString::fromLatin1(id)));
        SessionAnalysisController::Collaborators collaborators;
        collaborators.session = &session.provider;
        collaborators.provider = m_provider.get();
        SessionAnalysisController::installCollaborators(collaborators);

        loadPage(QSize(1440, 900));
        QQuickItem *root = m_view->rootObject();
        QVERIFY(visibleIn(root, "session.generating"));
        QVERIFY(!visibleIn(root, "session.empty"));
        QQuickItem *first = visibleIn(root, "session_match_101");
        QQuickItem *second = visibleIn(root, "session_match_102");
        QVERIFY(first && second);
        // Positions are compared in the scene, where a smaller y is higher up: the match that
        // ended first comes first.
        QVERIFY(first->mapToScene({}).y() < second->mapToScene({}).y());
        QVERIFY(visibleIn(first, "session.scoreMeter"));
        QVERIFY(visibleIn(second, "session.scoreLoading"));
        shoot(QStringLiteral("session_page_1440x900"));

        // A card outlives a change of the data in it, and so does its
        // polling: a pending analysis turning ready and another match
        // ending leave the cards that were there in place.
        // So does the page's scroll offset.
        QQuickItem *flickable = sheet_probe::findItem(root, QStringLiteral("flick"));
        // An offset other than zero, so a list that was rebuilt and jumped back to the top would
        // be noticed.
        flickable->setProperty("contentY", 120.0);
        // The document is fetched before the match ends, so its pending status is already known
        // when the new card appears.
        test::startTask(m_provider->loadPGADetails(QStringLiteral("105"), kPlayer));
        session.matchEnd(test::matchPayload(QStringLiteral("105")));
        QQuickItem *third = nullptr;
        // The assignment inside the condition keeps the item found by the try that succeeded.
        QTRY_VERIFY((third = visibleIn(root, "session_match_105")));
        QTRY_VERIFY(visibleIn(third, "session.scoreLoading"));
        // Compares pointers, not contents: a card built anew with the same data would fail.
        QCOMPARE(visibleIn(root, "session_match_101"), first);
        QCOMPARE(visibleIn(root, "session_match_102"), second);
        // A QPointer turns null when its object is deleted, so the later check shows that this
        // very controller survived the change of status.
        const QPointer<QObject> polling = third->findChild<SessionMatchCardController *>();
        QVERIFY(polling);
        m_repository->pending.remove(QStringLiteral("105"));
        // Changing the repository alone tells nobody. Another load is needed to bring the new
        // status to the provider and from there to the card.
        test::startTask(m_provider->loadPGADetails(QStringLiteral("105"), kPlayer));
        QTRY_VERIFY(visibleIn(third, "session.scoreMeter"));
        QCOMPARE(visibleIn(root, "session_match_105"), third);
        QCOMPARE(visibleIn(root, "session_match_102"), second);
        QVERIFY(polling);
        QCOMPARE(flickable->property("contentY").toReal(), 120.0);
        flickable->setProperty("contentY", 0.0);
        // Puts the shared repository back as it was before the test.
        m_repository->pending.insert(QStringLiteral("105"));

        // Scrolled to the end and left still for a second: "s_sessend" with
        // the cards as the section in view.
        auto *scroll = root->findChild<SectionScrollAnalytics *>(QStringLiteral("session.scrollAnalytics"));
        QVERIFY(scroll);
        QStringList scrolled;
        // The manual clock replaces real time, so the second of stillness passes without waiting.
        scroll->setClock(m_clock);
        // Each event becomes one string of name, section and depth. The list is captured by
        // reference, which holds because the view is reset before this function ends.
        scroll->setLogFunction([&](const QString &event, const QVariantMap &parameters) {
            scrolled << event + u' ' + parameters.value("section_viewed").toString() + u' '
                    + parameters.value("scroll_depth").toString();
        });
        QQuickItem *flick = sheet_probe::findItem(root, QStringLiteral("flick"));
        // The largest offset that still fills the viewport: content of 2000 in a viewport of 900
        // gives 1100.
        flick->setProperty("contentY", flick->property("contentHeight").toReal() - flick->height());
        m_clock.advance(std::chrono::seconds(1));
        // Checked without retrying, so advancing the clock has to deliver the event at once, and
        // exactly once.
        QCOMPARE(scrolled, QStringList { QStringLiteral("s_sessend session_matches 100") });
        flick->setProperty("contentY", 0.0);
        // The open page is resized instead of loaded again, since a new page would end the session
        // being shown.
        m_view->resize(1280, 800);
        QTRY_COMPARE(root->width(), 1280.0);
        QTest::qWait(100);
        shoot(QStringLiteral("session_page_1280x800"));

        // Destroying the view is what leaving the page means here. It has to happen before the
        // next loadPage(), which would otherwise build the new page while the old one still
        // existed.
        m_view.reset();
        QVERIFY(session.provider.sessionMatches().isEmpty());
        loadPage(QSize(1440, 900));
        QVERIFY(visibleIn(m_view->rootObject(), "session.empty"));
        QVERIFY(!sheet_probe::findItem(m_view->rootObject(), QStringLiteral("session_match_101")));
        shoot(QStringLiteral("session_page_empty_1440x900"));
        // The page is closed before its collaborators are removed, and both happen while the
        // session is still alive.
        m_view.reset();
        SessionAnalysisController::installCollaborators({});
    }

    void sizesFollowTheWindowWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<qreal>("portrait");
        QTest::addColumn<qreal>("score");
        QTest::addColumn<int>("columns");
        // From 1000 to 1300 all three sizes change, while from 1300 to 1700 only the score does,
        // shrinking from 160 to 120.
        QTest::newRow("1000") << 1000 << 100.0 << 200.0 << 3;
        QTest::newRow("1300") << 1300 << 140.0 << 160.0 << 4;
        QTest::newRow("1700") << 1700 << 140.0 << 120.0 << 4;
    }
    void sizesFollowTheWindowWidth()
    {
        QFETCH(int, width);
        load(QSize(width, 900));
        QQuickItem *ready = card("101");
        // QTEST compares with the named column of the current row, so only the width needs
        // fetching. The value's type must match the column's, here qreal for both.
        QTEST(sheet_probe::findItem(ready, QStringLiteral("session.portrait"))->width(), "portrait");
        QTEST(sheet_probe::findItem(ready, QStringLiteral("session.score"))->width(), "score");
        QTEST(sheet_probe::findItem(ready, QStringLiteral("session.stats"))->property("columns").toInt(), "columns");
        shootCard("101", QStringLiteral("session_card_width_%1").arg(width));
    }
};

QTEST_MAIN(TestSessionCardsUi)
#include "tst_session_cards_ui.moc"
