/*
 * Checks the text helpers that turn raw values into what a user reads: New York dates, short
 * durations, capitals, metric names, and the expiry of signed links. Most tests are pairs, where a
 * _data method fills rows and its namesake runs once per row. The functions get all their input as
 * arguments, the current time included for links, so the rows do not depend on each other or on
 * the day of the run.
 */
#include "core/utils/date_formatter.h"
#include "core/utils/metric_humaniser.h"
#include "core/utils/signed_url.h"
#include "core/utils/string_extensions.h"

#include <QTest>

using namespace quorvalis;

class TestTextAndDates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dates()
    {
        // 2024-03-05 19:05:09 in New York (EST, UTC-5).
        const qint64 t = QDateTime(QDate(2024, 3, 6), QTime(0, 5, 9), Qt::UTC).toSecsSinceEpoch();
        QCOMPARE(DateFormatter::formatUnixTime(t), QStringLiteral("07:05 PM"));
        // In UTC this moment is already the 6th, so the 5th shows that the zone is applied before
        // the day is taken.
        QCOMPARE(DateFormatter::formatUnixDate(t), QStringLiteral("5 Mar 2024"));
        QCOMPARE(DateFormatter::formatUnixToDayMonthNameYear(t), QStringLiteral("5 Mar 2024"));
        QCOMPARE(DateFormatter::formatUnixTime(QDateTime(QDate(2024, 7, 1), QTime(13, 0), Qt::UTC).toSecsSinceEpoch()),
            QStringLiteral("09:00 AM")); // EDT in summer
        // One day past 100 million days is refused with an exception instead of being formatted.
        // The LL suffix makes the product 64-bit, as about 8.64e12 seconds would overflow an int.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, DateFormatter::formatUnixDate(100'000'001LL * 86'400));
    }

    void durations_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::addRow("minutes and seconds") << "12:34"
                                             << "12m 34s";
        QTest::addRow("seconds only") << "0:05"
                                      << "5s";
        QTest::addRow("minutes only") << "3:00"
                                      << "3m";
        // A zero part is left out elsewhere, but here both parts are zero and the seconds stay so
        // that the text is not empty.
        QTest::addRow("zero") << "0:00"
                              << "0s";
        // The first two pieces are read as minutes and seconds whatever follows, so 1:02:03 is not
        // taken as hours.
        QTest::addRow("extra piece ignored") << "1:02:03"
                                             << "1m 2s";
        // Text that cannot be read as a duration comes back unchanged, not as an error or an empty
        // string.
        QTest::addRow("no colon") << "abc"
                                  << "abc";
        QTest::addRow("not a number") << "x:10"
                                      << "x:10";
        QTest::addRow("empty") << ""
                               << "";
    }
    void durations()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(DateFormatter::formatDurationString(input), expected);
    }

    void capitalization()
    {
        QCOMPARE(capitalize(QString()), QString());
        QCOMPARE(capitalize(QStringLiteral("hero damage")), QStringLiteral("Hero damage"));
        QCOMPARE(capitalize(QStringLiteral("éclair")), QStringLiteral("Éclair"));
        // Both blanks survive, so words are changed in place and not split and joined again.
        QCOMPARE(capitalizeWords(QStringLiteral("soft  support x")), QStringLiteral("Soft  Support X"));
        QCOMPARE(capitalizeWords(QStringLiteral(" lead")), QStringLiteral(" Lead"));
    }

    void signedLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("hasExpiry");
        QTest::addColumn<bool>("usable");
        const QString base = QStringLiteral("https://storage.example/lesson.html?X-Goog-Algorithm=GOOG4&");
        // "now" below is 2026-01-15 12:00:00 UTC; signed at 11:00 for 3900 s -> expires 12:05:00.
        QTest::addRow("exactly now plus margin")
            << base + "X-Goog-Date=20260115T110000Z&X-Goog-Expires=3900" << true << false;
        // 11:00:00 plus 3901 s is 12:05:01, one second beyond now plus five minutes. The row above
        // lands exactly on that limit and is refused, so the expiry must be strictly later.
        QTest::addRow("one second more") << base + "X-Goog-Date=20260115T110000Z&X-Goog-Expires=3901" << true << true;
        QTest::addRow("expired") << base + "X-Goog-Date=20260114T110000Z&X-Goog-Expires=60" << true << false;
        // From here to the row without a query, an expiry that cannot be worked out counts as
        // none, and a link without expiry is usable.
        QTest::addRow("expires zero") << base + "X-Goog-Date=20260115T110000Z&X-Goog-Expires=0" << false << true;
        QTest::addRow("expires text") << base + "X-Goog-Date=20260115T110000Z&X-Goog-Expires=soon" << false << true;
        QTest::addRow("date malformed") << base + "X-Goog-Date=2026-01-15T11:00:00Z&X-Goog-Expires=60" << false << true;
        // The shape is right but month 13 and day 45 do not exist, so matching digits alone is not
        // enough.
        QTest::addRow("date impossible") << base + "X-Goog-Date=20261345T110000Z&X-Goog-Expires=60" << false << true;
        QTest::addRow("name case differs") << base + "x-goog-date=20260115T110000Z&X-Goog-Expires=60" << false << true;
        QTest::addRow("no query") << QStringLiteral("https://storage.example/a.html") << false << true;
        // The one link without an expiry that is still not usable.
        QTest::addRow("empty") << QString() << false << false;
    }
    void signedLinks()
    {
        QFETCH(QString, link);
        QFETCH(bool, hasExpiry);
        QFETCH(bool, usable);
        const QDateTime now(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC);
        QCOMPARE(signedUrlExpiry(link).has_value(), hasExpiry);
        QCOMPARE(signedUrlIsUsable(link, now), usable);
    }

    void humaniser_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // An identifier opening a sentence gets a capital, one inside it does not, and an acronym
        // such as GPM is upper case in both places.
        QTest::addRow("acronym and sentence start") << "Improve your gpm_efficiency. kill_participation is low"
                                                    << "Improve your GPM efficiency. Kill participation is low";
        QTest::addRow("mid sentence lower-cased") << "Raise your hero_damage now"
                                                  << "Raise your hero damage now";
        QTest::addRow("after colon") << "Focus: last_hits_at_10"
                                     << "Focus: Last hits @10";
        QTest::addRow("generic rule in text") << "More tower_damage_20_40 please"
                                              << "More tower damage 20–40 min please";
        QTest::addRow("no underscore") << "Play safer"
                                       << "Play safer";
        // Only lower-case identifiers are replaced in running text; metricDisplayName, tested
        // below, accepts mixed case.
        QTest::addRow("upper case not an identifier") << "Use GPM_X wisely"
                                                      << "Use GPM_X wisely";
    }
    void humaniser()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(humaniseMetricIdentifiers(input), expected);
    }

    void identifiers_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // Two trailing numbers become a range of minutes, joined by an en dash.
        QTest::addRow("range") << "tower_damage_20_40"
                               << "Tower damage 20–40 min";
        QTest::addRow("score dropped") << "avg_gpm_score"
                                       << "Avg GPM";
        QTest::addRow("acronym alone") << "kda"
                                       << "KDA";
        // The trailing score is dropped from longer names, but here that would leave nothing to
        // show.
        QTest::addRow("score alone") << "score"
                                     << "Score";
        QTest::addRow("blanks and case") << "  Net_Gold__Lead_ "
                                         << "Net gold lead";
        QTest::addRow("range with underscores") << "wards__5_10"
                                                << "Wards 5–10 min";
        QTest::addRow("range only") << "10_20"
                                    << "10–20 min";
        // A fixed entry is looked up before the general rule, which has no reason to turn "at"
        // into "@".
        QTest::addRow("table wins over the rule") << "last_hits_at_10"
                                                  << "Last hits @10";
        QTest::addRow("empty") << "   "
                               << "";
    }
    void identifiers()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(metricDisplayName(input), expected);
    }
};

QTEST_GUILESS_MAIN(TestTextAndDates)
#include "tst_text_and_dates.moc"
