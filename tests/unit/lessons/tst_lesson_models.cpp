// Reading the lessons backend's availability answers into lessons and
// verdicts, including the answers that must not be trusted.

#include "data/models/lessons/lesson_models.h"

#include <QTest>

using namespace quorvalis;

// These declarations let the two types serve as test columns. They must stand outside any
// namespace and before the first addColumn or QFETCH that uses the types.
Q_DECLARE_METATYPE(LessonAvailability)
Q_DECLARE_METATYPE(LessonFetchResult)

namespace {

// For literals that are known to be valid JSON only, since the optional is dereferenced directly.
Json parsed(const char *text)
{
    return *parseJson(std::string_view(text));
}

} // namespace

class TestLessonModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void completeLessonIsRead()
    {
        const Json body = parsed(R"({"status":"processing","hero_id":8,
            "modules":{"lane_lessons":{"status":"complete","signed_urls":{"visual_html":"https:\/\/l.test\/p?X-Goog-Date=1"}}},
            "card":{"lesson_count":3.9,"danger_zones":2,"view_window":[90.7,540],
              "moments":[{"time":"2:10","label":"Dive","danger":true}, 5, {"time":null,"label":"skipped"},
                         {"label":"no time"}, {"time":130,"danger":"true"}]}})");
        const std::optional<LessonReviewModel> lesson = LessonReviewModel::fromAvailability(body);
        QVERIFY(lesson);
        QCOMPARE(lesson->status, QStringLiteral("complete")); // the module's own status wins
        QVERIFY(lesson->isComplete());
        // The body writes the slashes as \/, a JSON escape for a plain slash, so the address must
        // come out without backslashes.
        QCOMPARE(lesson->visualHtmlUrl, QStringLiteral("https://l.test/p?X-Goog-Date=1"));
        // Fractions are cut off, not rounded: 3.9 gives 3 here, and 90.7 gives 90 for the window
        // start.
        QCOMPARE(lesson->lessonCount, qint64(3));
        QCOMPARE(lesson->viewWindowStart, qint64(90));
        QCOMPARE(lesson->viewWindowEnd, qint64(540));
        // Only objects with a time count; a number time reads as text and a
        // text "true" is not the flag.
        QCOMPARE(lesson->moments, QList<LessonMoment>({ { "2:10", "Dive", true }, { "130", QString(), false } }));
    }

    void lessonPresenceAndWindow_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("hasLesson");
        QTest::addColumn<QString>("status");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        // The least that makes a lesson: a page address and no status. Rows add their own status
        // or card around it.
        const QByteArray module = R"("modules":{"lane_lessons":{"signed_urls":{"visual_html":"u"}}})";
        // A status alone makes no lesson; there must be a non-empty visual_html. The 0 and 600 in
        // the rows without a lesson are not compared.
        QTest::newRow("no visual_html") << QByteArray(
            R"({"status":"requestable","modules":{"lane_lessons":{"signed_urls":{}}}})")
                                        << false << QString() << 0LL << 600LL;
        QTest::newRow("empty visual_html")
            << QByteArray(R"({"modules":{"lane_lessons":{"signed_urls":{"visual_html":""}}}})") << false << QString()
            << 0LL << 600LL;
        QTest::newRow("modules a list") << QByteArray(R"({"modules":[{"lane_lessons":{}}]})") << false << QString()
                                        << 0LL << 600LL;
        // The module has no status of its own here, so the top-level one is used.
        QTest::newRow("top-level status, no window")
            << QByteArray("{\"status\":\"complete\"," + module + "}") << true << QStringLiteral("complete") << 0LL << 600LL;
        // Each end of the window falls back by itself: the start is 120 as given, and the missing
        // end becomes 600.
        QTest::newRow("window of one") << QByteArray("{" + module + R"(,"card":{"view_window":[120]}})") << true
                                       << QString() << 120LL << 600LL;
        // The text is not read as a number, so the start falls back to 0 while the valid end of
        // 300 is kept.
        QTest::newRow("window of texts") << QByteArray("{" + module + R"(,"card":{"view_window":["a",300]}})") << true
                                         << QString() << 0LL << 300LL;
        // Both values fit a double but not 64 bits. They give way to the defaults 0 and 600
        // instead of being clamped to the limits of the integer.
        QTest::newRow("window huge") << QByteArray("{" + module + R"(,"card":{"view_window":[1e300,-1e300]}})") << true
                                     << QString() << 0LL << 600LL;
        QTest::newRow("card a list") << QByteArray("{" + module + R"(,"card":[1,2]})") << true << QString() << 0LL
                                     << 600LL;
    }
    void lessonPresenceAndWindow()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, hasLesson);
        QFETCH(QString, status);
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        const std::optional<LessonReviewModel> lesson
            = LessonReviewModel::fromAvailability(*parseJson(body.toStdString()));
        QCOMPARE(lesson.has_value(), hasLesson);
        // For a row without a lesson the comparison above was the whole test, and there is nothing
        // to dereference.
        if (!lesson)
            return;
        QCOMPARE(lesson->status, status);
        QCOMPARE(lesson->viewWindowStart, start);
        QCOMPARE(lesson->viewWindowEnd, end);
        QCOMPARE(lesson->isComplete(), status == QLatin1String("complete"));
    }

    // These fields are strict where the card and its window are lenient: a value of the wrong kind
    // throws instead of taking a default.
    void typedFieldsRefuseOtherKinds_data()
    {
        QTest::addColumn<QByteArray>("body");
        // The rows without a page would yield no lesson anyway, yet they must throw, so the fields
        // have to be checked even when visual_html is missing.
        QTest::newRow("lesson_count text") << QByteArray(R"({"card":{"lesson_count":"3"}})");
        // The same 1e300 that falls back to a default in view_window is an error in a count.
        QTest::newRow("lesson_count beyond 64 bits") << QByteArray(R"({"card":{"lesson_count":1e300}})");
        QTest::newRow("hero_id text") << QByteArray(R"({"hero_id":"8"})");
        QTest::newRow("danger_zones list") << QByteArray(R"({"card":{"danger_zones":[]}})");
        QTest::newRow("with a page too") << QByteArray(
            R"({"card":{"lesson_count":true},"modules":{"lane_lessons":{"signed_urls":{"visual_html":"u"}}}})");
    }
    void typedFieldsRefuseOtherKinds()
    {
        QFETCH(QByteArray, body);
        QVERIFY_THROWS_EXCEPTION(
            LessonDecodeError, LessonReviewModel::fromAvailability(*parseJson(body.toStdString())));
    }

    void availabilityVerdicts_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<LessonAvailability>("fallback");
        QTest::addColumn<LessonFetchResult>("expected");

        // Each expected result sets only the fields that the body should change; the rest keep the
        // defaults of the struct. Here used is 1.8 cut to 1, and retryOfFailed stays untouched
        // because the text "true" is not the JSON flag.
        LessonFetchResult requestable;
        requestable.availability = LessonAvailability::requestable;
        requestable.used = 1;
        requestable.limit = 3;
        requestable.period = QStringLiteral("month");
        requestable.message = QStringLiteral("Ask away");
        QTest::newRow("requestable") << QByteArray(R"({"status":"requestable","message":"Ask away",
            "requests":{"used":1.8,"limit":3,"period":"month"},"retry_of_failed":"true"})")
                                     << LessonAvailability::none << requestable;

        // A list in place of the requests object is passed over, so the counts keep their
        // defaults, while the real JSON true sets the flag.
        LessonFetchResult retry;
        retry.availability = LessonAvailability::requestable;
        retry.retryOfFailed = true;
        QTest::newRow("requestable, requests a list, retry")
            << QByteArray(R"({"status":"requestable","requests":[1],"retry_of_failed":true})")
            << LessonAvailability::none << retry;

        // An empty stage_label leaves the result as if the label were absent; the index beside it
        // is still read.
        LessonFetchResult generating;
        generating.availability = LessonAvailability::generating;
        generating.stageIndex = 2;
        QTest::newRow("generating, empty label")
            << QByteArray(R"({"status":"generating","stage_label":"","stage_index":2})") << LessonAvailability::none
            << generating;

        // The copy brings along the availability and stage index 2, so only the label and the
        // total are new.
        LessonFetchResult labelled = generating;
        labelled.stageLabel = QStringLiteral("Reading");
        labelled.stageTotal = 4;
        QTest::newRow("generating, labelled")
            << QByteArray(R"({"status":"generating","stage_label":"Reading","stage_index":2,"stage_total":4})")
            << LessonAvailability::none << labelled;

        LessonFetchResult expired;
        expired.availability = LessonAvailability::expired;
        QTest::newRow("expired") << QByteArray(R"({"status":"expired"})") << LessonAvailability::none << expired;

        // The status "queued" is not recognised, so the availability is the one the caller passed
        // in. The message is read all the same, and the number 42 becomes text.
        LessonFetchResult unknown;
        unknown.availability = LessonAvailability::expired;
        unknown.message = QStringLiteral("42");
        QTest::newRow("unknown status keeps the fallback and the message")
            << QByteArray(R"({"status":"queued","message":42})") << LessonAvailability::expired << unknown;

        LessonFetchResult fallback;
        fallback.availability = LessonAvailability::expired;
        QTest::newRow("not an object") << QByteArray(R"(["requestable"])") << LessonAvailability::expired << fallback;
        // The text null is valid JSON, so parseJson yields a value that can be dereferenced, and
        // the decoder sees a null instead of an object.
        QTest::newRow("null body") << QByteArray("null") << LessonAvailability::expired << fallback;
    }
    void availabilityVerdicts()
    {
        QFETCH(QByteArray, body);
        QFETCH(LessonAvailability, fallback);
        QFETCH(LessonFetchResult, expected);
        const LessonFetchResult result = decodeLessonAvailability(*parseJson(body.toStdString()), fallback);
        // Comparing the names first makes a wrong verdict readable in the test output; the QVERIFY
        // below can only say that the results differ.
        QCOMPARE(lessonAvailabilityName(result.availability), lessonAvailabilityName(expected.availability));
        QVERIFY(result == expected);
    }

    // A count of the wrong kind must throw even though a fallback is supplied: the fallback covers
    // an unknown status or a body that is no object, not a malformed number.
    void lyingCountsFailTheAnswer_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("used text, requestable") << QByteArray(R"({"status":"requestable","requests":{"used":"1"}})");
        // The request counts are checked under the status expired too, not just for requestable.
        QTest::newRow("limit object, expired") << QByteArray(R"({"status":"expired","requests":{"limit":{"n":3}}})");
        QTest::newRow("stage_index text") << QByteArray(R"({"status":"generating","stage_index":"2"})");
    }
    void lyingCountsFailTheAnswer()
    {
        QFETCH(QByteArray, body);
        QVERIFY_THROWS_EXCEPTION(
            LessonDecodeError, decodeLessonAvailability(*parseJson(body.toStdString()), LessonAvailability::expired));
    }
};

// Runs the tests without creating an application object, so a test added here cannot rely on one,
// for example for an event loop.
QTEST_APPLESS_MAIN(TestLessonModels)
#include "tst_lesson_models.moc"
