// The lane-lesson banner's rules without a window: which banner a match
// shows, every text it writes, the route's geometry, the request banner's
// press rule over a scripted lessons source on virtual time, and when the
// banner asks the provider for the match's availability.

#include "core/utils/detached_task.h"
#include "data/datasources/remote/lessons_remote_datasource.h"
#include "presentation/providers/lessons_provider.h"
#include "presentation/widgets/pga_v3/pga_lesson_banner_model.h"
#include "presentation/widgets/pga_v3/pga_lesson_route.h"
#include "presentation/widgets/pga_v3/pga_lesson_texts.h"
#include "support/manual_clock.h"
#include "support/scripted_lessons_source.h"

#include <QLineF>
#include <QTest>

#include <cmath>
#include <limits>

using namespace quorvalis;
using namespace quorvalis::test;
using namespace std::chrono_literals;

// The data tables below keep their columns by metatype. The optional is a type of its own, apart
// from the result it wraps, so it has its own declaration.
Q_DECLARE_METATYPE(LessonFetchResult)
Q_DECLARE_METATYPE(std::optional<LessonFetchResult>)
Q_DECLARE_METATYPE(PgaLessonBannerKind)

namespace {

// Two ids, so that a test can move a banner from one match to the other while an answer for the
// first is still out.
const QString kMatch = QStringLiteral("8300000001");
const QString kOtherMatch = QStringLiteral("8300000002");

// Sets the availability and leaves every other field at its default, so a row adds just the fields
// it is about.
LessonFetchResult verdict(LessonAvailability availability)
{
    return LessonFetchResult { .availability = availability };
}

// Start and end are in seconds, as the rows show: 0 to 600 is written as minutes 0 to 10. The
// status is "complete" because bannerChoice expects a ready lesson with another status to stay
// hidden.
LessonReviewModel lesson(qint64 count, qint64 start, qint64 end, QList<LessonMoment> moments = {})
{
    return LessonReviewModel { .status = QStringLiteral("complete"),
        .visualHtmlUrl = QStringLiteral("https://127.0.0.1/lesson.html"),
        .lessonCount = count,
        .moments = std::move(moments),
        .viewWindowStart = start,
        .viewWindowEnd = end };
}

LessonFetchResult generating(std::optional<qint64> index, std::optional<qint64> total, const char *label = nullptr)
{
    LessonFetchResult r = verdict(LessonAvailability::generating);
    r.stageIndex = index;
    r.stageTotal = total;
    // A null label leaves stageLabel untouched, while "" assigns an empty string. generatingLine
    // has a row for each, and both expect the same fallback text.
    if (label)
        r.stageLabel = QString::fromUtf8(label);
    return r;
}

using ScriptedSource = ScriptedLessonsSource;

// Shared by provider(), which signs in with it, and asked(), which expects it in the source's
// records. The two have to agree or the fetch and request checks fail.
const QString kSteamId = QStringLiteral("76561198000000042");

// How the source records a question about the match.
QString asked(const QString &matchId)
{
    return matchId + u'@' + kSteamId;
}

} // namespace

// Each test builds its provider as a local, after init() has made the clock and the source. The
// provider is therefore gone before the next init() replaces the clock it points to. Tests also
// declare the provider before the state or model that receives its raw pointer, so that object is
// destroyed first.
class TestPgaLessonBanner : public QObject
{
    Q_OBJECT

    std::unique_ptr<ManualClock> m_clock;
    // Shared with the provider through its dataSource callback. The test keeps its own handle to
    // script answers, open gates and read what was asked.
    std::shared_ptr<ScriptedSource> m_source;

    // Call it only after init(): the clock is passed as a raw pointer and must outlive the
    // provider. The callback captures the test object and reads m_source when it is called, not
    // when the provider is made.
    std::unique_ptr<LessonsProvider> provider()
    {
        auto made = std::make_unique<LessonsProvider>(LessonsProvider::Dependencies {
            .dataSource = [this](const QString &) { return m_source; }, .clock = m_clock.get() });
        // Signing in comes before the provider is handed out, so the questions a test triggers
        // carry kSteamId, which asked() expects.
        made->updateAuth(QStringLiteral("token"), kSteamId);
        return made;
    }
    // Runs the event loop three times so that work which queues further events gets its turn in
    // the same call. It does not move the manual clock, so anything due at a later virtual time
    // waits for advance().
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

private Q_SLOTS:
    // Runs before every test function and every data row, so recorded fetches, requests, gates and
    // scripted answers start afresh and the counts below are exact.
    void init()
    {
        m_clock = std::make_unique<ManualClock>();
        m_source = std::make_shared<ScriptedSource>();
    }

    void eligibility_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("eligible");
        QTest::addRow("carry") << "carry" << true;
        QTest::addRow("Carry") << "Carry" << true;
        // An empty role counts as eligible, so a match whose role is not given still gets a
        // banner.
        QTest::addRow("empty") << "" << true;
        QTest::addRow("mid") << "mid" << false;
        QTest::addRow("pos1") << "pos1" << false;
        // Case is ignored, as the "Carry" row shows, but blanks are not trimmed.
        QTest::addRow("leading blank") << " carry" << false;
    }
    void eligibility()
    {
        QFETCH(QString, role);
        QFETCH(bool, eligible);
        QCOMPARE(PgaLessonText::roleEligible(role), eligible);
    }

    void bannerChoice_data()
    {
        // The column holds an optional, and QTest wants each value to have exactly the column's
        // type, hence the std::optional around every result below.
        QTest::addColumn<std::optional<LessonFetchResult>>("result");
        QTest::addColumn<PgaLessonBannerKind>("kind");
        LessonFetchResult ready = verdict(LessonAvailability::ready);
        ready.lesson = lesson(3, 0, 600);
        // A copy, lesson included, so changing its status leaves the "ready" row's lesson
        // complete.
        LessonFetchResult incomplete = ready;
        incomplete.lesson->status = QStringLiteral("processing");
        // An empty optional means that no answer has arrived yet. That is different from the
        // answer "none", which hides the banner.
        QTest::addRow("nothing yet") << std::optional<LessonFetchResult>() << PgaLessonBannerKind::skeleton;
        QTest::addRow("ready") << std::optional(ready) << PgaLessonBannerKind::cinematic;
        QTest::addRow("ready, incomplete") << std::optional(incomplete) << PgaLessonBannerKind::hidden;
        QTest::addRow("ready, no lesson")
            << std::optional(verdict(LessonAvailability::ready)) << PgaLessonBannerKind::hidden;
        QTest::addRow("none") << std::optional(verdict(LessonAvailability::none)) << PgaLessonBannerKind::hidden;
        // These four share the request banner; their texts and the button tell them apart. addRow
        // takes a printf format, so the name is passed as an argument and not as the format
        // itself.
        for (const LessonAvailability a : { LessonAvailability::requestable, LessonAvailability::generating,
                 LessonAvailability::expired, LessonAvailability::unreachable })
            QTest::addRow("%s", qPrintable(lessonAvailabilityName(a)))
                << std::optional(verdict(a)) << PgaLessonBannerKind::request;
    }
    void bannerChoice()
    {
        QFETCH(std::optional<LessonFetchResult>, result);
        QFETCH(PgaLessonBannerKind, kind);
        QCOMPARE(PgaLessonText::kindFor(result), kind);
    }

    // Headline, body, button, label and quota of the request banner.
    void requestTexts_data()
    {
        QTest::addColumn<LessonFetchResult>("result");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("cta");
        QTest::addColumn<QString>("quota");
        const QString offer = PgaLessonText::kOfferHeadline;
        const QString gone = PgaLessonText::kExpiredHeadline;
        const QString pitch = PgaLessonText::kOfferBody;

        // Only the limit is set: the used count is left at its default and still has to read as 0
        // in the quota.
        LessonFetchResult fresh = verdict(LessonAvailability::requestable);
        fresh.limit = 3;
        QTest::addRow("0 of 3") << fresh << false << offer << pitch << "Request lane lesson"
                                << "0 of 3 requests used this month";
        // Same result as the row above, so only the button's text may depend on the busy flag.
        QTest::addRow("busy") << fresh << true << offer << pitch << "Requesting..."
                              << "0 of 3 requests used this month";
        // All 3 of 3 requests are used, yet the button stays and reads "Try again", because the
        // label follows retryOfFailed and not the quota. The period replaces "this month" with "in
        // March".
        LessonFetchResult retry = fresh;
        retry.used = 3;
        retry.period = QStringLiteral("March");
        retry.retryOfFailed = true;
        QTest::addRow("retry, in a period") << retry << false << offer << pitch << "Try again"
                                            << "3 of 3 requests used in March";
        // One request is used but no limit is known, so no quota is written at all.
        LessonFetchResult noLimit = verdict(LessonAvailability::requestable);
        noLimit.used = 1;
        QTest::addRow("no limit") << noLimit << false << offer << pitch << "Request lane lesson"
                                  << "";
        LessonFetchResult unreachable = verdict(LessonAvailability::unreachable);
        QTest::addRow("unreachable") << unreachable << false << offer << pitch << "Request lane lesson"
                                     << "";
        // The limit is set on purpose: an expired lesson has neither button nor quota even when
        // the quota is known.
        LessonFetchResult expired = verdict(LessonAvailability::expired);
        expired.limit = 3;
        QTest::addRow("expired") << expired << false << gone << PgaLessonText::kExpiredBody << ""
                                 << "";
        // A message from the answer takes the place of the standard expired body; the headline
        // stays.
        expired.message = QStringLiteral("Replay gone.");
        QTest::addRow("expired with message") << expired << false << gone << "Replay gone."
                                              << ""
                                              << "";
        // While generating, the offer headline stays but body, button and quota are all gone,
        // although the limit is known. The progress text comes from generatingLine().
        LessonFetchResult making = generating(2, 5);
        making.limit = 3;
        QTest::addRow("generating") << making << false << offer << ""
                                    << ""
                                    << "";
    }
    void requestTexts()
    {
        QFETCH(LessonFetchResult, result);
        QFETCH(bool, busy);
        QFETCH(QString, cta);
        QFETCH(QString, quota);
        // QTEST compares with the column of that name in the current row, so headline and body
        // need no QFETCH.
        QTEST(PgaLessonText::requestHeadline(result), "headline");
        QTEST(PgaLessonText::requestBody(result), "body");
        // An empty cta in the table stands for "no button"; the label is then not asked for.
        QCOMPARE(PgaLessonText::showsButton(result), !cta.isEmpty());
        if (!cta.isEmpty())
            QCOMPARE(PgaLessonText::ctaLabel(busy, result), cta);
        // value_or turns a missing quota into an empty string, so "" in the table means that there
        // is no quota text.
        QCOMPARE(PgaLessonText::quotaText(result).value_or(QString()), quota);
    }

    void generatingLine_data()
    {
        QTest::addColumn<LessonFetchResult>("result");
        QTest::addColumn<QString>("line");
        // The key joins percent and label with a bar. Without a percent it begins with the bar, so
        // the two parts stay distinct.
        QTest::addColumn<QString>("key");
        QTest::addRow("2 of 5") << generating(2, 5, "Tracing routes") << QStringLiteral("40%  \u00b7  Tracing routes")
                                << "40|Tracing routes";
        QTest::addRow("no label") << generating(1, 3) << QStringLiteral("33%  \u00b7  Reading your replay")
                                  << "33|Reading your replay";
        QTest::addRow("empty label") << generating(1, 2, "") << QStringLiteral("50%  \u00b7  Reading your replay")
                                     << "50|Reading your replay";
        // No percent is written for index 0; the line is the label alone, with no separator in
        // front.
        QTest::addRow("index 0") << generating(0, 5, "Tracing routes") << "Tracing routes"
                                 << "|Tracing routes";
        QTest::addRow("no total") << generating(2, std::nullopt, "Tracing routes") << "Tracing routes"
                                  << "|Tracing routes";
        // A total of 0 is treated like a missing one, which also keeps the percent from dividing
        // by zero.
        QTest::addRow("total 0") << generating(1, 0, "Tracing routes") << "Tracing routes"
                                 << "|Tracing routes";
        // 7 of 5 would be 140 percent; the text is capped at 100.
        QTest::addRow("index above total")
            << generating(7, 5, "Done") << QStringLiteral("100%  \u00b7  Done") << "100|Done";
        // 2 / 3 is 66.7 percent and rounds to 67, where truncation would give 66.
        QTest::addRow("2 of 3 rounds") << generating(2, 3, "x") << QStringLiteral("67%  \u00b7  x") << "67|x";
        // Multiplying this index by 100 in 64-bit integers would overflow, so the row holds only
        // while the percent is worked out another way.
        QTest::addRow("huge") << generating(std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max(), "x")
                              << QStringLiteral("100%  \u00b7  x") << "100|x";
    }
    void generatingLine()
    {
        QFETCH(LessonFetchResult, result);
        QTEST(PgaLessonText::generatingLine(result), "line");
        QTEST(PgaLessonText::generatingKey(result), "key");
    }

    void cinematicTexts_data()
    {
        QTest::addColumn<LessonReviewModel>("lesson");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("word");
        QTest::addRow("default window, 3")
            << lesson(3, 0, 600) << QStringLiteral("LANING \u00b7 0 TO 10 MIN")
            << "Replay the first 10 minutes fullscreen: routes, danger zones and 3 lessons drawn on the map."
            << "LESSONS";
        // A count of 1 switches both the body and the separate count word to the singular.
        QTest::addRow("540 s, 1") << lesson(1, 0, 540) << QStringLiteral("LANING \u00b7 0 TO 9 MIN")
                                  << "Replay the first 9 minutes fullscreen: routes, danger zones and 1 lesson drawn "
                                     "on the map."
                                  << "LESSON";
        // 570 / 60 is 9.5, which rounds up to 10 in the tag and in the body. A count of 0 takes
        // the plural.
        QTest::addRow("570 s rounds up, 0") << lesson(0, 0, 570) << QStringLiteral("LANING \u00b7 0 TO 10 MIN")
                                            << "Replay the first 10 minutes fullscreen: routes, danger zones and 0 "
                                               "lessons drawn on the map."
                                            << "LESSONS";
        // Start and end follow different rules: 119 / 60 = 1.98 is cut to 1, while 569 / 60 = 9.48
        // is rounded to 9. The body's minutes come from the end alone, not from the window's
        // length of 450 s.
        QTest::addRow("start truncated, 2") << lesson(2, 119, 569) << QStringLiteral("LANING \u00b7 1 TO 9 MIN")
                                            << "Replay the first 9 minutes fullscreen: routes, danger zones and 2 "
                                               "lessons drawn on the map."
                                            << "LESSONS";
    }
    void cinematicTexts()
    {
        // The fetched variable hides the lesson() helper in this function, because QFETCH names it
        // after the column.
        QFETCH(LessonReviewModel, lesson);
        QTEST(PgaLessonText::windowTag(lesson), "tag");
        QTEST(PgaLessonText::cinematicBody(lesson), "body");
        QTEST(PgaLessonText::countWord(lesson.lessonCount), "word");
    }

    // Dashes 7 px long every 13 px along the route, the last cut at its end;
    // the points scale with the item apart in x and y, radii do not.
    void routeGeometry_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QPointF>("start");
        QTest::addColumn<QPointF>("dangerZone");
        QTest::addRow("design size") << QSizeF(1400, 360) << QPointF(520, 290) << QPointF(680, 110);
        // Only x halves, 520 to 260 and 680 to 340; y stays because the height is unchanged.
        QTest::addRow("half width") << QSizeF(700, 360) << QPointF(260, 290) << QPointF(340, 110);
        // The two axes have different factors here, 1100 / 1400 and 240 / 360. The .0 in each
        // divisor keeps the division from dropping the fraction.
        QTest::addRow("banner") << QSizeF(1100, 240) << QPointF(520 * 1100 / 1400.0, 290 * 240 / 360.0)
                                << QPointF(680 * 1100 / 1400.0, 110 * 240 / 360.0);
    }
    void routeGeometry()
    {
        QFETCH(QSizeF, size);
        QFETCH(QPointF, start);
        QFETCH(QPointF, dangerZone);
        const PgaLessonRouteGeometry g = PgaLessonRoute::geometry(size);
        QCOMPARE(g.circles.size(), 7);
        QCOMPARE(g.circles[0].centre, start);
        // The radii are compared with the same numbers in every row, which is what shows that they
        // do not scale.
        QCOMPARE(g.circles[0].radius, 6.0);
        QCOMPARE(g.circles[4].centre, dangerZone);
        QCOMPARE(g.circles[4].radius, 26.0);
        QVERIFY(g.circles[4].filled && !g.circles[5].filled);
        QCOMPARE(g.circles[1].strokeWidth, 2.0);

        // The expected dashes are worked out from the route's own points, so the checks below
        // follow the route if its shape changes.
        const QList<QPolygonF> route = PgaLessonRoute::contours(size);
        QCOMPARE(route.size(), 1);
        qreal total = 0;
        for (qsizetype i = 1; i < route[0].size(); ++i)
            total += QLineF(route[0][i - 1], route[0][i]).length();
        // A dash can bend along the route, so its length is the sum of its segments and not the
        // distance between its ends.
        const auto lengthOf = [](const QPolygonF &piece) {
            qreal sum = 0;
            for (qsizetype i = 1; i < piece.size(); ++i)
                sum += QLineF(piece[i - 1], piece[i]).length();
            return sum;
        };
        // A dash starts at every multiple of 13 below the total. A route of 30 px has starts at 0,
        // 13 and 26, which is ceil(30 / 13) = 3 dashes.
        QCOMPARE(g.dashes.size(), qsizetype(std::ceil(total / 13)));
        QCOMPARE(g.dashes.first().first(), start);
        for (qsizetype i = 0; i + 1 < g.dashes.size(); ++i)
            QVERIFY2(std::abs(lengthOf(g.dashes[i]) - 7) < 1e-6, qPrintable(QString::number(i)));
        // What is left of the route from the last dash's start. With 30 px and 3 dashes it is 30 -
        // 26 = 4, so the last dash is 4 px long; a tail above 7 leaves a full dash.
        const qreal tail = total - 13 * (g.dashes.size() - 1);
        QVERIFY(std::abs(lengthOf(g.dashes.last()) - std::min<qreal>(7, tail)) < 1e-6);
        // The last dash reaches the end of the route unless the tail is longer than 7, in which
        // case the route ends in the gap after it.
        QVERIFY(QLineF(g.dashes.last().last(), route[0].last()).length() < 1e-6 || tail > 7);
    }

    // The dash walk on plain contours: spans across segment joins, each
    // contour starting afresh, a piece cut at the end.
    void dashWalk_data()
    {
        QTest::addColumn<QList<QPolygonF>>("contours");
        QTest::addColumn<QList<QPolygonF>>("dashes");
        const auto line = [](qreal from, qreal to) { return QPolygonF { QPointF(from, 0), QPointF(to, 0) }; };
        QTest::addRow("30 px") << QList<QPolygonF> { line(0, 30) }
                               << QList<QPolygonF> { line(0, 7), line(13, 20), line(26, 30) };
        // The join at 10 px lies in the gap from 7 to 13. The next dash starts 3 px into the
        // second segment, at (10, 3), and runs to 20 px, the contour's end.
        QTest::addRow("a dash over a join") << QList<QPolygonF> { { QPointF(0, 0), QPointF(10, 0), QPointF(10, 10) } }
                                            << QList<QPolygonF> { line(0, 7), { QPointF(10, 3), QPointF(10, 10) } };
        // If the walk carried over from the first contour's 10 px, the second would begin inside a
        // gap. It starts with a dash at once, cut to the 5 px there are.
        QTest::addRow("two contours") << QList<QPolygonF> { line(0, 10), line(100, 105) }
                                      << QList<QPolygonF> { line(0, 7), line(100, 105) };
        // The next dash would start exactly at 13 px, where the contour ends; no piece of zero
        // length is produced.
        QTest::addRow("ends on a period") << QList<QPolygonF> { line(0, 13) } << QList<QPolygonF> { line(0, 7) };
        QTest::addRow("empty") << QList<QPolygonF> { QPolygonF { QPointF(5, 5) } } << QList<QPolygonF> {};
    }
    void dashWalk()
    {
        QFETCH(QList<QPolygonF>, contours);
        QTEST(PgaLessonRoute::dashes(contours), "dashes");
    }

    // Sizes that are not finite count as 0: nothing leaves the item.
    void hostileSizes()
    {
        const qreal inf = std::numeric_limits<qreal>::infinity();
        const auto inside = [](QPointF p, QSizeF sane) {
            return std::isfinite(p.x()) && std::isfinite(p.y()) && p.x() >= 0 && p.y() >= 0 && p.x() <= sane.width()
                && p.y() <= sane.height();
        };
        for (const QSizeF size : { QSizeF(qQNaN(), 240), QSizeF(inf, inf), QSizeF(-5, -5), QSizeF(0, 0),
                 QSizeF(1e300, 240), QSizeF(240, -inf) }) {
            const PgaLessonRouteGeometry g = PgaLessonRoute::geometry(size);
            // The bounds come from saneSize(), so the test asks that geometry() stays within the
            // very size that function settles on.
            const QSizeF sane = PgaLessonRoute::saneSize(size);
            for (const PgaLessonRouteCircle &circle : g.circles)
                QVERIFY(inside(circle.centre, sane));
            for (const QPolygonF &dash : g.dashes) {
                for (const QPointF p : dash)
                    QVERIFY(inside(p, sane));
            }
        }
        // At zero size the route has no length, so there are no dashes, although the circles are
        // still checked above.
        QVERIFY(PgaLessonRoute::geometry(QSizeF(0, 0)).dashes.isEmpty());
        QVERIFY(PgaLessonRoute::geometry(QSizeF(inf, qQNaN())).dashes.isEmpty());
        QCOMPARE(PgaLessonRoute::momentTagPosition(0, { 1400, 360 }), QPointF(760, 140));
        // Both axes are half the design size here, so the second tag's (505, 131) corresponds to
        // (1010, 262) at 1400 by 360.
        QCOMPARE(PgaLessonRoute::momentTagPosition(1, { 700, 180 }), QPointF(505, 131));
    }

    // A press while a request is out sends nothing; the answer ends the
    // busy state, and a refusal keeps the provider's message.
    void pressWhileBusySendsNothing()
    {
        // With hold set, the source keeps its answers back until the test opens their gates, which
        // leaves time to press again while the request is out.
        m_source->hold = true;
        m_source->requestAnswer = LessonRequestResult { .availability = LessonAvailability::requestable,
            .message = QStringLiteral("You have reached this month's lesson request limit."),
            .used = 3,
            .limit = 3 };
        auto lessons = provider();
        LessonRequestState state;
        state.setLessons(lessons.get());
        state.setMatchId(kMatch);
        QCOMPARE(state.ctaLabel(), QStringLiteral("Request lane lesson"));

        state.request();
        // No settle() before this check: busy has to be set inside request() itself, or a second
        // press in the same turn would get through.
        QVERIFY(state.busy());
        QCOMPARE(state.ctaLabel(), QStringLiteral("Requesting..."));
        state.request();
        state.request();
        settle();
        QCOMPARE(m_source->requests, QStringList { asked(kMatch) });

        m_source->gates.front()->open();
        settle();
        QVERIFY(!state.busy());
        QCOMPARE(state.errorText(), QStringLiteral("You have reached this month's lesson request limit."));
        QCOMPARE(state.ctaLabel(), QStringLiteral("Request lane lesson"));

        // A new press clears the error until the answer.
        state.request();
        // Again without settle(), so both the clearing of the error and the call to the source
        // have to happen during the press.
        QCOMPARE(state.errorText(), QString());
        QCOMPARE(m_source->requests.size(), 2);
    }

    // An accepted request turns the banner into generating, whose polls
    // move the line on virtual time; the error of an earlier refusal goes
    // with the change of availability.
    void acceptedRequestGenerates()
    {
        m_source->availability.insert(kMatch, verdict(LessonAvailability::requestable));
        auto lessons = provider();
        lessons->ensureLoaded(kMatch);
        settle();
        LessonRequestState state;
        state.setLessons(lessons.get());
        state.setMatchId(kMatch);

        // Not accepted, so the message becomes the error text that the later change to generating
        // has to remove.
        m_source->requestAnswer = LessonRequestResult { .message = QStringLiteral("Something went wrong.") };
        state.request();
        settle();
        QCOMPARE(state.errorText(), QStringLiteral("Something went wrong."));

        m_source->requestAnswer
            = LessonRequestResult { .accepted = true, .availability = LessonAvailability::generating };
        // Scripted before the request so that the first poll finds stage 2 of 5. The accepting
        // answer carries no stage, which is why percentText() is still empty until the clock
        // moves.
        m_source->availability.insert(kMatch, generating(2, 5, "Tracing routes"));
        state.request();
        settle();
        QVERIFY(state.generating());
        QVERIFY(!state.showsButton());
        QCOMPARE(state.errorText(), QString());
        QCOMPARE(state.percentText(), QString());
        // Virtual time triggers the poll; settle() then delivers its answer, and 2 of 5 reads as
        // 40%.
        m_clock->advance(10s);
        settle();
        QCOMPARE(state.percentText(), QStringLiteral("40%"));
        QCOMPARE(state.stageLabel(), QStringLiteral("Tracing routes"));
    }

    // A refusal's error stays while the availability does not change, and
    // goes when it does (a refresh that finds the lesson expired).
    void errorClearsOnAvailabilityChange()
    {
        auto lessons = provider();
        lessons->ensureLoaded(kMatch);
        settle();
        LessonRequestState state;
        state.setLessons(lessons.get());
        state.setMatchId(kMatch);
        m_source->requestAnswer = LessonRequestResult { .availability = LessonAvailability::requestable,
            .message = QStringLiteral("busy") };
        state.request();
        settle();
        QCOMPARE(state.errorText(), QStringLiteral("busy"));
        // A bare notification with the availability unchanged. The error has to survive it, so
        // clearing on every changed() would fail here.
        Q_EMIT lessons->changed();
        QCOMPARE(state.errorText(), QStringLiteral("busy"));

        m_source->availability.insert(kMatch, verdict(LessonAvailability::expired));
        // The refresh is started without waiting for it; settle() lets its answer arrive before
        // the checks.
        runDetached(lessons->refreshAvailability(kMatch), QStringLiteral("refresh"));
        settle();
        QVERIFY(state.expired());
        QCOMPARE(state.errorText(), QString());
    }

    // The answer for a match the banner no longer shows is dropped.
    void answerForAnotherMatchIsDropped()
    {
        m_source->hold = true;
        m_source->requestAnswer = LessonRequestResult { .message = QStringLiteral("late") };
        auto lessons = provider();
        LessonRequestState state;
        state.setLessons(lessons.get());
        state.setMatchId(kMatch);
        state.request();
        // Changing the match ends the busy state at once, before the old request is answered, so
        // the new match's button is not blocked by it.
        state.setMatchId(kOtherMatch);
        QVERIFY(!state.busy());
        // The old answer arrives now, with a message that would show as the new match's error if
        // it were not dropped.
        m_source->gates.front()->open();
        settle();
        QCOMPARE(state.errorText(), QString());
        QVERIFY(!state.busy());
    }

    // Asked on completion, on a new match and on every notification; an
    // ineligible role asks nothing; the kind follows the answer.
    void bannerAsksTheProvider()
    {
        m_source->hold = true;
        auto lessons = provider();
        PgaLessonBannerModel model;
        // The test makes the two calls the QML engine makes around setting an object's properties.
        // Until componentComplete() the setters must not ask, since the role may still be unset
        // when the match id arrives.
        model.classBegin();
        model.setLessons(lessons.get());
        model.setMatchId(kMatch);
        model.setRole(QStringLiteral("carry"));
        QVERIFY(m_source->fetches.isEmpty());
        model.componentComplete();
        QCOMPARE(m_source->fetches, QStringList { asked(kMatch) });
        QCOMPARE(model.kind(), QStringLiteral("skeleton"));

        LessonFetchResult ready = verdict(LessonAvailability::ready);
        // Three moments but a lesson count of 1: the count word below follows the count, while
        // moments() hands out only the first two.
        ready.lesson = lesson(1, 0, 570,
            { { QStringLiteral("2:10"), QStringLiteral("Tower dive"), true },
                { QStringLiteral("4:45"), QStringLiteral("Good trade"), false },
                { QStringLiteral("7:00"), QStringLiteral("Third"), false } });
        m_source->availability.insert(kOtherMatch, ready);
        model.setMatchId(kOtherMatch);
        QCOMPARE(m_source->fetches.size(), 2);
        // Gates are in the order of the fetches, so this answers the second match while the first
        // is still open and makes the answers arrive out of order.
        m_source->gates[1]->open();
        settle();
        QCOMPARE(model.kind(), QStringLiteral("cinematic"));
        QCOMPARE(model.viewKey(), QStringLiteral("lesson_") + kOtherMatch);
        QCOMPARE(model.windowTag(), QStringLiteral("LANING \u00b7 0 TO 10 MIN"));
        QCOMPARE(model.countWord(), QStringLiteral("LESSON"));
        QCOMPARE(model.viewerUrl(), QStringLiteral("https://127.0.0.1/lesson.html"));
        QCOMPARE(model.moments().size(), 2);
        QCOMPARE(model.moments()[0].toMap().value(QStringLiteral("danger")), QVariant(true));

        // The first match's late answer notifies; the model asks for its
        // own match, which is known, so nothing more is fetched.
        m_source->gates[0]->open();
        settle();
        QCOMPARE(m_source->fetches.size(), 2);

        // The role alone hides the banner, even though a ready lesson is already known for this
        // match.
        model.setRole(QStringLiteral("mid"));
        QCOMPARE(model.kind(), QStringLiteral("hidden"));
        // Both triggers that normally ask, a new match and a notification, are tried while the
        // role is ineligible.
        model.setMatchId(QStringLiteral("8300000003"));
        Q_EMIT lessons->changed();
        QCOMPARE(m_source->fetches.size(), 2);
    }

    // An unreachable answer is asked again from the notification until
    // three in a row were unreachable.
    void unreachableIsAskedAgainThreeTimes()
    {
        m_source->availability.insert(kMatch, verdict(LessonAvailability::unreachable));
        auto lessons = provider();
        PgaLessonBannerModel model;
        model.classBegin();
        model.setLessons(lessons.get());
        model.setMatchId(kMatch);
        model.componentComplete();
        settle();
        // One fetch comes from componentComplete() and two from the notifications of the
        // unreachable answers. The clock is not advanced, so these repeats do not depend on a
        // delay.
        QCOMPARE(m_source->fetches.size(), 3);
        QCOMPARE(model.kind(), QStringLiteral("request"));
        // A further notification must not start a fourth fetch; without the limit, each
        // unreachable answer would lead to the next question without end.
        Q_EMIT lessons->changed();
        QCOMPARE(m_source->fetches.size(), 3);
    }
};

// Creates a QCoreApplication only, which is enough for the event loop settle() runs. A test that
// needs a window would need QTEST_MAIN.
QTEST_GUILESS_MAIN(TestPgaLessonBanner)
#include "tst_pga_lesson_banner.moc"
