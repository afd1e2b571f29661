// The lane-lesson banner drawn over the fake backend's sample lessons on a
// real (virtual X) display: every state at both window sizes (screenshots in
// build/screenshots), and the lesson flow from the request button through
// the generation's stages to "See review", which opens "/lesson/<match>"
// with the signed viewer address through the analysis page's controller.

#include "core/config/app_config.h"
#include "core/network/backend_http_client.h"
#include "core/theme/font_registry.h"
#include "data/datasources/remote/lessons_remote_datasource.h"
#include "presentation/providers/lessons_provider.h"
#include "presentation/qml_engine.h"
#include "presentation/screens/pga_detail/pga_detail_controller.h"
#include "presentation/widgets/motion/motion_environment.h"
#include "support/fake_backend/fake_backend.h"
#include "support/fake_backend/lessons_role.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"
#include "ui/controls/sheet_probe.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Drives a QML sheet holding the banner in a real window, with its data coming over HTTP from a
// fake backend run by the test itself. init() starts the backend and a hand-moved clock; a test
// then calls show() to build provider, controller and view, and cleanup() takes them down from the
// view backwards. Tests act through mouse clicks and clock steps, and check the QML items found by
// name, the requests the fake recorded, the locations pushed and the pixels of the last grab. Rows
// of states() share one stored brightness, so their order matters.
Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;
using namespace quorvalis::test;
using namespace std::chrono_literals;

namespace {

// init() registers this token as issued and show() signs in with it, so both must use the same
// value.
const QString kToken = QStringLiteral("lesson-banner-token");
const QString kSteamId = QStringLiteral("76561198000000042");

} // namespace

// Members are declared so that default destruction also runs from user to used: view, controller,
// provider, clock, backend. The links between them are raw pointers, so a new member belongs after
// everything it points to.
class TestPgaLessonBannerUi : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeBackend> m_backend;
    // Borrowed from m_backend and valid only between init() and cleanup(), which sets it to null
    // before the backend goes.
    LessonsRole *m_role = nullptr;
    // The provider keeps time by this clock through a raw pointer. cleanup() leaves it in place,
    // and init() replaces it when no provider is left.
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<LessonsProvider> m_lessons;
    std::unique_ptr<PgaDetailController> m_controller;
    // Takes the place of navigation: the push callback appends each location with its extra
    // values, in order, and no page is opened.
    QList<std::pair<QString, QVariantMap>> m_pushed;
    std::unique_ptr<QQuickView> m_view;
    // The last grab made by shoot(). Pixel checks read this image, not the live window, so shoot()
    // has to come before them.
    QImage m_image;
    // Brightness at the offer banner's right edge, per window width.
    QHash<int, int> m_offerRight;

    // A missing item ends the whole test program, because a QVERIFY cannot return from a function
    // that has a result. Use shows() where absence is an acceptable answer.
    QQuickItem *item(const QString &name) const
    {
        QQuickItem *found = sheet_probe::findItem(m_view->rootObject(), name);
        if (!found)
            qFatal("no item %s", qPrintable(name));
        return found;
    }
    QQuickItem *banner() const { return item(QStringLiteral("banner")); }
    QString kind() const { return banner()->property("kind").toString(); }
    QString textOf(const QString &name) const { return item(name)->property("text").toString(); }
    // False both for an item that does not exist and for one hidden by itself or by a parent. A
    // negated check therefore also passes on a misspelt name.
    bool shows(const QString &name) const
    {
        QQuickItem *found = sheet_probe::findItem(m_view->rootObject(), name);
        return found && found->isVisible();
    }

    // A failed check in here returns from show() only; the calling test carries on with its next
    // line.
    void show(const QString &matchId, QSize window = { 1440, 900 }, bool signedIn = true,
        const QString &role = QStringLiteral("carry"))
    {
        m_lessons = std::make_unique<LessonsProvider>(LessonsProvider::Dependencies { .dataSource
            =
                [](const QString &token) {
                    // Called with a token to build a data source around a new client. The base URL
                    // must be in the environment by then, which init() sees to.
                    return std::make_shared<LessonsRemoteDataSourceImpl>(
                        std::shared_ptr<BackendHttpClient>(BackendHttpClient::lessonsApi(token)),
                        [](const QString &) {});
                },
            .clock = m_clock.get() });
        // Signing in comes before the view is created, so the banner finds the auth state settled
        // when it loads. Without it the banner stays on its skeleton.
        if (signedIn)
            m_lessons->updateAuth(kToken, kSteamId);
        PgaDetailController::Collaborators page;
        page.lessons = m_lessons.get();
        page.push
            = [this](const QString &location, const QVariantMap &extra) { m_pushed << std::pair(location, extra); };
        m_controller = std::make_unique<PgaDetailController>(page);
        // The match id reaches the page twice, inside this location and as the sheet's matchId
        // property, and the two must agree.
        m_controller->setLocation(QStringLiteral("/postgame-game-analysis/") + matchId);

        m_view = std::make_unique<QQuickView>();
        // The engine has to be configured before setSource(), which loads the sheet and resolves
        // its imports.
        configureQmlEngine(*m_view->engine());
        // The root item follows the window, so the window size alone decides the banner's width.
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(window);
        // Initial properties only count if set before setSource(): they are applied while the root
        // object is created, so its first bindings already see the provider and the controller.
        m_view->setInitialProperties({ { QStringLiteral("lessons"), QVariant::fromValue(m_lessons.get()) },
            { QStringLiteral("controller"), QVariant::fromValue(m_controller.get()) },
            { QStringLiteral("matchId"), matchId }, { QStringLiteral("role"), role } });
        m_view->setSource(QUrl::fromLocalFile(QStringLiteral(QUORVALIS_PGA_LESSON_QML_DIR "/LessonBannerSheet.qml")));
        QVERIFY2(m_view->status() == QQuickView::Ready,
            qPrintable(m_view->errors().isEmpty() ? QString() : m_view->errors().first().toString()));
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        // Colours are compared further on, so a fallback to another renderer fails here with a
        // clear reason instead of as an odd pixel.
        QCOMPARE(m_view->rendererInterface()->graphicsApi(), QSGRendererInterface::OpenGL);
        // The resize may arrive after the window is exposed. Positions are worked out from item
        // widths, so wait until the root has the full width.
        QTRY_COMPARE(m_view->rootObject()->width(), qreal(window.width()));
    }

    // Waits a fixed 250 ms for the drawing to settle, then replaces m_image and saves it under the
    // given name.
    void shoot(const QString &name)
    {
        QTest::qWait(250);
        m_image = m_view->grabWindow();
        QVERIFY(m_image.save(QStringLiteral(QUORVALIS_SCREENSHOT_DIR "/") + name + QStringLiteral(".png")));
    }

    // Presses the middle of the item in scene coordinates. The event goes to whatever lies on top
    // at that point, so the item must be laid out and uncovered.
    void click(const QString &name)
    {
        QQuickItem *target = item(name);
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {},
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    }

    // Joins the two properties of the line as the tests expect to read them. With no percent the
    // label stands alone, as in "Reading your replay"; with 40% it becomes "40%  ·  Tracing
    // routes".
    QString progressLine() const
    {
        QQuickItem *line = item(QStringLiteral("lessonProgressLine"));
        const QString percent = line->property("percent").toString();
        const QString label = line->property("label").toString();
        return percent.isEmpty() ? label : percent + QStringLiteral("  \u00b7  ") + label;
    }

    // Polls the provider makes for a generating lesson come 10 s apart.
    void nextPoll()
    {
        // The count is taken before the clock moves, so a request sent at once is still noticed.
        // It grows when the request reaches the fake, not when the answer is shown, hence the
        // short wait at the end.
        const qsizetype before = m_role->requests().size();
        m_clock->advance(10s);
        QTRY_VERIFY(m_role->requests().size() > before);
        QTest::qWait(50);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Fonts are registered before the first view exists, since text sizes and screenshots
        // depend on them.
        QVERIFY(FontRegistry::registerAppFonts());
        QDir().mkpath(QStringLiteral(QUORVALIS_SCREENSHOT_DIR));
        MotionEnvironment::instance().setForeground(false);
    }

    // Runs before every data row too, so each row starts with an empty request log and an unused
    // quota, which the "0 of 3" texts rely on.
    void init()
    {
        auto tokens = std::make_shared<SignInHostState>();
        tokens->issuedTokens.insert(kToken);
        m_backend = FakeBackend::withAllRoles(FakeBackend::defaultFixturesDir(), tokens);
        m_role = m_backend->role<LessonsRole>();
        QVERIFY(m_role);
        // The samples are in place before the server listens, so no request can be answered
        // without them.
        m_role->addSampleLessons();
        QVERIFY(m_backend->listen() != 0);
        // Set after listen(), so the address is that of the running server, and before show()
        // makes any client.
        AppConfig::setEnvironmentValues(
            { { "LESSONS_BASE_URL", m_backend->baseUrl().toString() + QStringLiteral("/stats-api-dev") } });
        m_clock = std::make_unique<ManualClock>();
        m_pushed.clear();
    }

    void cleanup()
    {
        // The view goes first because its QML points at the controller and the provider, then the
        // controller because it points at the provider. The backend outlives the provider, whose
        // clients talk to it.
        m_view.reset();
        m_controller.reset();
        m_lessons.reset();
        m_role = nullptr;
        m_backend.reset();
        AppConfig::clearEnvironment();
    }

    // Each state as the sample lessons serve it, at both window sizes.
    void states_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QSize>("window");
        // Windows are the outer loop and states the inner one, giving 12 rows. Within each size
        // "requestable" must stay ahead of "expired", which compares itself with the brightness
        // stored by that earlier row.
        for (const QSize window : { QSize(1440, 900), QSize(1280, 800) }) {
            const QString size = QStringLiteral("%1x%2").arg(window.width()).arg(window.height());
            for (const char *state : { "skeleton", "requestable", "generating", "expired", "limit", "ready" })
                QTest::addRow("%s %s", state, qPrintable(size)) << QString::fromLatin1(state) << window;
        }
    }
    void states()
    {
        QFETCH(QString, state);
        QFETCH(QSize, window);
        // Capturing starts before the sheet loads, so warnings from its very first bindings are
        // caught as well.
        LogCapture log;
        // The skeleton row uses the match whose lesson is ready: only being signed out keeps the
        // banner from showing it.
        const QHash<QString, QString> matches = { { QStringLiteral("skeleton"), LessonsRole::kSampleCarryReadyMatch },
            { QStringLiteral("requestable"), LessonsRole::kSampleCarryRequestableMatch },
            { QStringLiteral("generating"), LessonsRole::kSampleCarryGeneratingMatch },
            { QStringLiteral("expired"), LessonsRole::kSampleCarryExpiredMatch },
            { QStringLiteral("limit"), LessonsRole::kSampleCarryLimitMatch },
            { QStringLiteral("ready"), LessonsRole::kSampleCarryReadyMatch } };
        show(matches.value(state), window, state != u"skeleton");
        const QString shot = QStringLiteral("pga_lesson_%1_%2x%3").arg(state).arg(window.width()).arg(window.height());

        // The wait gives an unwanted request time to arrive; checking for an empty log at once
        // would prove nothing.
        if (state == u"skeleton") {
            // Signed out, the availability is never asked for.
            QTest::qWait(200);
            QCOMPARE(kind(), QStringLiteral("skeleton"));
            QVERIFY(shows(QStringLiteral("lessonSkeleton")));
            QCOMPARE(banner()->height(), 240.0);
            QVERIFY(m_role->requests().isEmpty());
            shoot(shot);
            return;
        }
        if (state == u"ready") {
            QTRY_COMPARE(kind(), QStringLiteral("cinematic"));
            QCOMPARE(textOf(QStringLiteral("lessonWindowTag")), QStringLiteral("LANING \u00b7 1 TO 9 MIN"));
            QCOMPARE(textOf(QStringLiteral("lessonCount")), QStringLiteral("3 "));
            QCOMPARE(textOf(QStringLiteral("lessonCountWord")), QStringLiteral("LESSONS"));
            QVERIFY(
                textOf(QStringLiteral("lessonCinematicBody")).startsWith(QStringLiteral("Replay the first 9 minutes")));
            // The two moments at 760 / 1400 and 1010 / 1400 of the width.
            QQuickItem *first = item(QStringLiteral("lessonMoment0"));
            QQuickItem *second = item(QStringLiteral("lessonMoment1"));
            const qreal w = first->parentItem()->width();
            const qreal h = first->parentItem()->height();
            // Positions are design coordinates on a 1400 by 360 canvas, scaled separately in each
            // direction. With a parent 1260 wide, the first moment belongs at x = 1260 * 760 /
            // 1400 = 684 and the second at 909.
            QVERIFY(qAbs(first->x() - w * 760 / 1400) < 0.5 && qAbs(first->y() - h * 140 / 360) < 0.5);
            QVERIFY(qAbs(second->x() - w * 1010 / 1400) < 0.5 && qAbs(second->y() - h * 262 / 360) < 0.5);
            QCOMPARE(first->property("border").value<QObject *>()->property("color").value<QColor>(),
                QColor::fromRgba(0xFFFF4D4D));
            // Taken here rather than with the other states below, because the dot is read from
            // this grab.
            shoot(shot);
            // The route's start dot: light blue at (520, 290) of the design.
            QQuickItem *route = item(QStringLiteral("lessonRoute"));
            // The dot's place is scaled like the moments and then mapped to the scene, as the grab
            // covers the whole window. The tolerance of 40 leaves room for blending with what lies
            // around it.
            const QColor dot = sheet_probe::at(
                m_image, route->mapToScene(QPointF(route->width() * 520 / 1400, route->height() * 290 / 360)));
            QVERIFY2(sheet_probe::near(dot, QColor::fromRgba(0xFFC5DCFF), 40), qPrintable(dot.name()));
        } else {
            QTRY_COMPARE(kind(), QStringLiteral("request"));
            // Waits for the provider to hold an answer for this match, then briefly for the
            // bindings. Otherwise the checks that something is hidden could pass before the answer
            // came.
            QTRY_VERIFY(m_lessons->availabilityFor(matches.value(state)).has_value());
            QTest::qWait(50);
        }
        if (state == u"requestable") {
            QCOMPARE(textOf(QStringLiteral("lessonRequestButton")), QStringLiteral("Request lane lesson"));
            QCOMPARE(textOf(QStringLiteral("lessonQuota")), QStringLiteral("0 of 3 requests used this month"));
            QVERIFY(!shows(QStringLiteral("lessonGenerating")));
        } else if (state == u"generating") {
            // The 40% stage is read from the answer to the next poll, so the clock has to move
            // once first.
            nextPoll();
            QTRY_COMPARE(progressLine(), QStringLiteral("40%  \u00b7  Tracing routes"));
            QVERIFY(!shows(QStringLiteral("lessonRequestButton")));
            QVERIFY(!shows(QStringLiteral("lessonQuota")));
            QVERIFY(!shows(QStringLiteral("lessonBody")));
        } else if (state == u"expired") {
            QCOMPARE(textOf(QStringLiteral("lessonHeadline")), QStringLiteral("Lane lesson no longer available"));
            QCOMPARE(
                textOf(QStringLiteral("lessonBody")), QStringLiteral("This match's replay is older than 90 days."));
            QVERIFY(!shows(QStringLiteral("lessonRequestButton")));
            QVERIFY(!shows(QStringLiteral("lessonQuota")));
        } else if (state == u"limit") {
            QCOMPARE(textOf(QStringLiteral("lessonQuota")), QStringLiteral("3 of 3 requests used this month"));
            // The button is still offered with the quota used up. Pressing it brings up the error,
            // and the label goes back to its resting text instead of staying on "Requesting...".
            click(QStringLiteral("lessonRequestButton"));
            QTRY_VERIFY(shows(QStringLiteral("lessonError")));
            QCOMPARE(textOf(QStringLiteral("lessonError")),
                QStringLiteral("You have reached this month's lesson request limit."));
            QCOMPARE(textOf(QStringLiteral("lessonRequestButton")), QStringLiteral("Request lane lesson"));
        }
        // The ready state has its picture already. For the others this grab also feeds the
        // brightness check below.
        if (state != u"ready")
            shoot(shot);
        if (state == u"expired" || state == u"requestable") {
            // The expired panel is dimmer at the right edge, where the map
            // shows through most: a scrim of 0.75 against 0.35.
            QQuickItem *scrim = item(QStringLiteral("lessonScrim"));
            // Sampled 20 pixels in from the right edge at half height.
            const QColor right
                = sheet_probe::at(m_image, scrim->mapToScene(QPointF(scrim->width() - 20, scrim->height() / 2)));
            // Stored per window width, as the map is scaled differently at each. The margin of 8
            // keeps near-equal values from passing: with 60 stored for the offer, the expired
            // panel must read below 52.
            if (state == u"requestable")
                m_offerRight.insert(window.width(), sheet_probe::brightness(right));
            else
                QVERIFY2(sheet_probe::brightness(right) + 8 < m_offerRight.value(window.width()),
                    qPrintable(QStringLiteral("%1 against %2")
                                   .arg(sheet_probe::brightness(right))
                                   .arg(m_offerRight.value(window.width()))));
        }
        QVERIFY2(!log.contains(QStringLiteral("Binding loop")), qPrintable(log.lines().join(u'\n')));
    }

    // Request, a second press while busy (nothing sent), the stages, the
    // ready lesson, and "See review" opening the viewer through the page.
    void lessonFlow()
    {
        const QString match = LessonsRole::kSampleCarryRequestableMatch;
        show(match);
        QTRY_COMPARE(kind(), QStringLiteral("request"));
        // The quota text comes from the availability answer, so this also waits until the request
        // can be made.
        QTRY_COMPARE(textOf(QStringLiteral("lessonQuota")), QStringLiteral("0 of 3 requests used this month"));

        click(QStringLiteral("lessonRequestButton"));
        // Compared without waiting: the label has to change during the click itself, which is what
        // makes the next click a press while busy.
        QCOMPARE(textOf(QStringLiteral("lessonRequestButton")), QStringLiteral("Requesting..."));
        click(QStringLiteral("lessonRequestButton"));
        QTRY_VERIFY(shows(QStringLiteral("lessonGenerating")));
        // Counted once the generating panel shows, when the first request has been answered and a
        // second one would have had time to follow.
        QCOMPARE(m_role->lessonRequests().size(), 1);
        // Before the first poll there is no percent, so only the label is shown.
        QCOMPARE(progressLine(), QStringLiteral("Reading your replay"));

        nextPoll();
        QTRY_COMPARE(progressLine(), QStringLiteral("20%  \u00b7  Reading your replay"));
        nextPoll();
        QTRY_COMPARE(progressLine(), QStringLiteral("40%  \u00b7  Tracing routes"));
        shoot(QStringLiteral("pga_lesson_flow_generating"));
        // Two polls are done, so counting starts at stage 3 and makes one poll for each stage
        // left, ending at 100%.
        for (int stage = 3; stage <= LessonsRole::kSampleStages; ++stage)
            nextPoll();
        QTRY_COMPARE(progressLine(), QStringLiteral("100%  \u00b7  Drawing the map"));
        // At 100% the lesson is still generating; it takes one more poll to fetch the finished
        // one.
        nextPoll();
        QTRY_COMPARE(kind(), QStringLiteral("cinematic"));
        // Polling only asks for the availability, so the number of lesson requests must still be
        // one.
        QCOMPARE(m_role->lessonRequests().size(), 1);

        QTest::qWait(100);
        click(QStringLiteral("lessonSeeReview"));
        // No wait is needed, since the click reaches the push callback directly.
        QCOMPARE(m_pushed.size(), 1);
        QCOMPARE(m_pushed[0].first, QStringLiteral("/lesson/") + match);
        // The address travels in the extra values, not in the location. Only its path and host are
        // compared.
        const QUrl viewer(m_pushed[0].second.value(QStringLiteral("viewerUrl")).toString());
        QCOMPARE(viewer.path(), QStringLiteral("/lessons/pages/") + match + QStringLiteral("/visual.html"));
        QCOMPARE(viewer.host(), m_backend->baseUrl().host());

        // The whole strip is the click target.
        QQuickItem *area = item(QStringLiteral("lessonOpenArea"));
        // Aims 10 pixels in from the top right corner, away from the button. The list still holds
        // the first push, so the total becomes two.
        QTest::mouseClick(
            m_view.get(), Qt::LeftButton, {}, area->mapToScene(QPointF(area->width() - 10, 10)).toPoint());
        QCOMPARE(m_pushed.size(), 2);
    }

    // Hostile answers draw without a crash or a binding loop: a 1 MB
    // expiry message, a ready lesson of 5,000 moments (the first with a 1 MB
    // label) with counts and a window near the ends of their range, and a
    // 1 MB stage far past its total. The texts stay within their two lines.
    void hostileAnswersDraw_data()
    {
        // 1 << 20 is 1,048,576 characters, one byte each in the JSON body.
        const QString huge(1 << 20, u'x');
        QJsonArray moments;
        // Only the first label is huge. Repeating it in all 5,000 moments would make a body of
        // nearly 5 GB.
        for (int i = 0; i < 5000; ++i)
            moments.append(QJsonObject {
                { "time", "0:01" }, { "label", i == 0 ? huge : QStringLiteral("m") }, { "danger", true } });
        // The count is 2^53 + 1, which a double cannot hold and rounds to 9007199254740992. The
        // window's end of 9e18 lies just under the largest signed 64-bit value, about 9.22e18.
        const QJsonObject ready { { "status", "complete" },
            { "modules",
                QJsonObject { { "lane_lessons",
                    QJsonObject { { "status", "complete" },
                        { "signed_urls", QJsonObject { { "visual_html", "<signed>" } } } } } } },
            { "card",
                QJsonObject { { "lesson_count", 9007199254740993.0 }, { "view_window", QJsonArray { -1e15, 9e18 } },
                    { "moments", moments } } } };
        const auto json
            = [](const QJsonObject &object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); };
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("kind");
        QTest::addRow("expired") << json({ { "status", "expired" }, { "message", huge } }) << 410 << "request";
        QTest::addRow("ready") << json(ready) << 200 << "cinematic";
        // A stage of 9.2e18 still fits a signed 64-bit integer, but against a total of 1 an
        // unbounded percentage would not.
        QTest::addRow("generating") << json(
            { { "status", "generating" }, { "stage_label", huge }, { "stage_index", 9.2e18 }, { "stage_total", 1 } })
                                    << 200 << "request";
    }
    void hostileAnswersDraw()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, kind);
        LogCapture log;
        const QString match = QStringLiteral("8099990001");
        // Must be set before show(), because the banner asks for the availability as soon as it is
        // loaded.
        m_role->setAvailability(match, { status, body });
        show(match, { 1280, 800 });
        // The fetched column hides the method of the same name, hence this->. The long limit
        // allows for parsing and laying out the large bodies.
        QTRY_COMPARE_WITH_TIMEOUT(this->kind(), kind, 20000);
        QTest::qWait(100);
        shoot(QStringLiteral("pga_lesson_hostile_") + QString::fromLatin1(QTest::currentDataTag()));
        QCOMPARE(banner()->height(), 240.0);
        // The count beside the button is the body's, whatever its size.
        if (kind == u"cinematic")
            QVERIFY(
                textOf(QStringLiteral("lessonCinematicBody"))
                    .contains(QStringLiteral(" and %1 lessons").arg(textOf(QStringLiteral("lessonCount")).trimmed())));
        // The generating state hides the body text, so the height is checked only where it is
        // shown. Under 60 pixels means the huge message was cut rather than wrapped on.
        if (kind == u"request" && shows(QStringLiteral("lessonBody")))
            QVERIFY(item(QStringLiteral("lessonBody"))->height() < 60);
        QVERIFY2(!log.contains(QStringLiteral("Binding loop")), qPrintable(log.lines().join(u'\n')));
    }

    // Only a carry (or unknown) role is offered a lesson; the others ask
    // nothing and take no room.
    void otherRolesShowNothing()
    {
        // Signed in, and with a match that offers a lesson to a carry, so the role alone accounts
        // for the hidden banner.
        show(LessonsRole::kSampleCarryRequestableMatch, { 1280, 800 }, true, QStringLiteral("mid"));
        // Leaves time for a request that should not be made, so the empty log below means
        // something.
        QTest::qWait(200);
        QCOMPARE(kind(), QStringLiteral("hidden"));
        QCOMPARE(banner()->height(), 0.0);
        QVERIFY(m_role->requests().isEmpty());
    }
};

QTEST_MAIN(TestPgaLessonBannerUi)
#include "tst_pga_lesson_banner_ui.moc"
