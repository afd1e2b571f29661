// The sample player as the profile tab reads it: the figures its panels
// show, its heroes known to the app's hero table, its streak true to its
// newest results, coached stretches and the one match without a score in its
// trend, and rings where the analyses the fake serves are pending or failed.
// And the fake's hostile profile, read by the same reader without a fault.

#include "core/utils/icon_helpers.h"
#include "core/utils/json.h"
#include "data/models/pga_detailed/pga_document_reader.h"
#include "data/models/player_stats/player_stats_reader.h"
#include "support/fake_backend/sample_player_role.h"
#include "support/task_probe.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray sampleFile(const char *name)
{
    return readFile(QStringLiteral(QUORVALIS_SAMPLE_DIR "/") + QLatin1String(name));
}

std::shared_ptr<const PlayerStatsResponseModel> sampleProfile()
{
    const PlayerStatsDecodeResult decoded = decodePlayerStats(sampleFile("profile.json"));
    return decoded.document;
}

// Lengths of the runs of equal flags, in order.
QList<int> runsOf(const QList<bool> &flags)
{
    QList<int> runs;
    for (qsizetype i = 0; i < flags.size(); ++i) {
        if (i == 0 || flags[i] != flags[i - 1])
            runs << 0;
        ++runs.last();
    }
    return runs;
}

} // namespace

class SampleProfileTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theSampleAsTheTabShowsIt()
    {
        const auto profile = sampleProfile();
        QVERIFY(profile);
        QCOMPARE(profile->quorvalisMetrics->avgQuorvalisScore, 7.4);
        QCOMPARE(asDouble(profile->quorvalisMetrics->quorvalisImprovementPercentage).value_or(0), 12.5);
        QCOMPARE(profile->overviewSummary->currentStreak, QStringLiteral("W3"));

        // The streak is the trend's own: three wins, newest first, then a loss.
        const MatchTrendList &trends = *profile->matchTrends;
        QCOMPARE(trends.size(), size_t(50));
        QStringList newest;
        for (size_t i = 0; i < 4; ++i)
            newest << trends[i].result;
        QCOMPARE(newest, QStringList({ "won", "won", "won", "lost" }));

        // Several stretches each of coached and uncoached matches.
        QList<bool> coached;
        int withoutScore = 0;
        for (const MatchTrendModel &trend : trends) {
            coached << trend.coached;
            withoutScore += trend.quorvalisScore.is_null();
        }
        const QList<int> runs = runsOf(coached);
        QVERIFY2(runs.size() >= 8, qPrintable(QString::number(runs.size())));
        QVERIFY(*std::max_element(runs.begin(), runs.end()) >= 4);
        QCOMPARE(withoutScore, 1);

        // Seven heroes the app's table knows, most played first.
        QVERIFY(runUntilDone(HeroIconHelper::initialize())->done);
        QVERIFY(HeroIconHelper::isLoaded());
        const std::vector<MostPlayedHeroModel> &heroes = *profile->mostPlayedHeroes;
        QCOMPARE(heroes.size(), size_t(7));
        for (size_t i = 0; i < heroes.size(); ++i) {
            const MostPlayedHeroModel &hero = heroes[i];
            const std::optional<Json> known = HeroIconHelper::getHeroById(hero.heroId);
            QVERIFY2(known, qPrintable(hero.hero));
            QCOMPARE(asString(jsonAt(*known, "hero_name")).value_or(QString()), hero.hero);
            QVERIFY(!hero.roles.isEmpty() && !hero.kda.isEmpty() && hero.avgQuorvalisScore > 0);
            if (i > 0)
                QVERIFY(heroes[i - 1].gamesPlayed >= hero.gamesPlayed);
        }
        HeroIconHelper::reset();
    }

    // The analyses the fake serves for the trend's matches are pending or
    // failed exactly where the history says so, some inside the default 20
    // and some beyond; the match without a score is one of them.
    void ringsWhereTheHistorySaysSo()
    {
        const auto profile = sampleProfile();
        QVERIFY(profile);
        const std::optional<Json> history = parseJson(sampleFile("history.json"));
        QVERIFY(history);
        QSet<QString> marked;
        for (const Json &match : (*history)["matches"]) {
            const QString status = asString(jsonAt(match, "status")).value_or(QString());
            const QString reason = asString(jsonAt(match, "failure_reason")).value_or(QString());
            if (status == u"pending" || (status == u"failed" && reason != u"replay_never_recorded"))
                marked << asString(jsonAt(match, "match_id")).value_or(QString());
        }
        QList<int> ringed;
        const MatchTrendList &trends = *profile->matchTrends;
        for (size_t i = 0; i < trends.size(); ++i) {
            const QString id = trends[i].matchId;
            const PGADecodeResult analysis
                = decodePGADetails(readFile(QStringLiteral(QUORVALIS_PGA_SAMPLE_DIR "/") + id + ".json"));
            QVERIFY2(analysis.ok(), qPrintable(id));
            QCOMPARE(analysis.document->isPendingOrFailed(), marked.contains(id));
            if (analysis.document->isPendingOrFailed())
                ringed << int(i);
            if (trends[i].quorvalisScore.is_null())
                QVERIFY(analysis.document->isFailed());
        }
        QVERIFY(ringed.size() >= 3);
        QVERIFY(ringed.first() < 20 && ringed.last() >= 20);
    }

    void theHostileProfileReads()
    {
        const QJsonObject sample = QJsonDocument::fromJson(sampleFile("profile.json")).object();
        QVERIFY(!sample.isEmpty());
        const QByteArray bytes = SamplePlayerRole::hostileProfile(sample);
        QVERIFY(bytes.size() < kMaxStatsDocumentBytes);
        const std::optional<Json> json = parseJson(bytes);
        QVERIFY(json && json->is_object());
        QVERIFY_THROWS_NO_EXCEPTION(PlayerStatsResponseModel::fromJson(*json));
        const PlayerStatsDecodeResult decoded = decodePlayerStats(bytes);
        QVERIFY2(decoded.ok(), qPrintable(decoded.typeError));
        const PlayerStatsResponseModel &profile = *decoded.document;

        QCOMPARE(profile.quorvalisMetrics->avgQuorvalisScore, 1e300);
        QCOMPARE(profile.quorvalisMetrics->lastQuorvalisScore, -1e300);
        const double improvement = asDouble(profile.quorvalisMetrics->quorvalisImprovementPercentage).value_or(1);
        QVERIFY(improvement == 0 && std::signbit(improvement));
        // Integers past 64 bits are unreadable, hence absent.
        QCOMPARE(profile.overviewSummary->winRatePercentage, 1e300);
        QCOMPARE(profile.overviewSummary->totalWins, qint64(0));
        QCOMPARE(profile.overviewSummary->totalLosses, qint64(0));
        QCOMPARE(profile.factionWinrates->dire.winRatePercentage, -1e300);

        QCOMPARE(profile.playerName.size(), SamplePlayerRole::kHostileTextLength);
        QCOMPARE(profile.overviewSummary->currentStreak.size(), SamplePlayerRole::kHostileTextLength);
        QCOMPARE(profile.mostPlayedHeroes->size(), size_t(7));
        for (const MostPlayedHeroModel &hero : *profile.mostPlayedHeroes) {
            QCOMPARE(hero.hero.size(), SamplePlayerRole::kHostileTextLength);
            QCOMPARE(hero.kda.size(), SamplePlayerRole::kHostileTextLength);
        }

        const MatchTrendList &trends = *profile.matchTrends;
        QCOMPARE(trends.size(), size_t(SamplePlayerRole::kHostileTrends));
        QCOMPARE(asDouble(trends[0].quorvalisScore).value_or(0), 1e300);
        QCOMPARE(asDouble(trends[1].quorvalisScore).value_or(0), -1e300);
        QVERIFY(trends[2].quorvalisScore.is_number() && std::signbit(trends[2].quorvalisScore.get<double>()));
        QVERIFY(trends[3].gpm.is_null() && trends[3].quorvalisScore.is_null() && trends[3].startTime.is_null());
        QCOMPARE(trends[3].matchId, QString());
    }
};

QTEST_GUILESS_MAIN(SampleProfileTest)
#include "tst_sample_profile.moc"
