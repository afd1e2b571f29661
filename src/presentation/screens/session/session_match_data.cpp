/*
 * Turns match-end reports, benchmarks and held analyses into display records for the session-end
 * cards. buildMatchDataFromMatchEndModel() walks the matches by index, pairs each with its
 * benchmark, looks up a finished score and has the other functions format the hero, date and stat
 * rows. toVariant() flattens a finished record into a string-keyed map. Nothing is kept between
 * calls, so a score that arrives later appears only once the records are built again.
 */
#include "presentation/screens/session/session_match_data.h"

#include "core/utils/icon_helpers.h"
#include "core/utils/number_text.h"
#include "presentation/providers/pga_detail_provider.h"

#include <QDateTime>
#include <QTimeZone>

namespace quorvalis {

namespace {

QString whole(double value)
{
    return formatFixed(value, 0);
}

QString heroName(qint64 heroId)
{
    // A missing hero, an entry that is no object and a name that is absent or no string all end in
    // the same fallback text.
    const std::optional<Json> hero = HeroIconHelper::getHeroById(heroId);
    if (hero && hero->is_object()) {
        const auto it = hero->find("hero_name");
        if (it != hero->end() && it->is_string())
            return QString::fromStdString(it->get<std::string>());
    }
    return QStringLiteral("Unknown hero");
}

} // namespace

QVariantMap MatchData::toVariant() const
{
    QVariantList statRows;
    for (const SessionStat &stat : stats)
        statRows.append(QVariantMap { { QStringLiteral("label"), stat.label }, { QStringLiteral("value"), stat.value },
            { QStringLiteral("benchmark"), stat.benchmark } });
    // A missing score is flattened to 0.0, so "hasScore" is what tells it from a real score of
    // zero.
    return {
        { QStringLiteral("matchId"), matchId },
        { QStringLiteral("heroName"), heroName },
        { QStringLiteral("heroIconPath"), heroIconPath },
        { QStringLiteral("role"), role },
        { QStringLiteral("facet"), facet },
        { QStringLiteral("date"), date },
        { QStringLiteral("duration"), duration },
        { QStringLiteral("stats"), statRows },
        { QStringLiteral("isLoss"), isLoss },
        { QStringLiteral("hasScore"), score.has_value() },
        { QStringLiteral("score"), score.value_or(0.0) },
        { QStringLiteral("result"), result },
    };
}

QString formatSessionDate(const QString &date)
{
    if (date.contains(u'/'))
        return date;
    QDateTime parsed = QDateTime::fromString(date, Qt::ISODateWithMs);
    QDate day;
    if (parsed.isValid()) {
        // A zone designator names an instant: its UTC date. Without one the
        // date is as written.
        day = parsed.timeSpec() == Qt::LocalTime ? parsed.date() : parsed.toUTC().date();
    } else {
        day = QDate::fromString(date, Qt::ISODate);
    }
    if (!day.isValid())
        return date;
    // Day and month are padded to two digits, so day 5 of month 3 begins "05/03/".
    return QStringLiteral("%1/%2/%3")
        .arg(day.day(), 2, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.year());
}

QList<SessionStat> buildMatchStatsFromMatchEnd(
    const MatchEndModel &match, const std::optional<BenchmarGCSModel> &benchmark)
{
    // Calls the row's formatter only when there is a benchmark, so the formatters may use it
    // without a check; otherwise the text is empty.
    const auto bench = [&](auto text) { return benchmark ? text(*benchmark) : QString(); };
    using B = const BenchmarGCSModel &;
    const QString slash = QStringLiteral("/");
    // Net worth is shown in thousands: 12300 becomes "12.3k" and a benchmark of 11000 becomes
    // "/11.0". Rows with a single value start their benchmark with a slash, so it can follow the
    // value directly; the LH/DN, Wards and KDA rows hold several numbers and have no leading
    // slash.
    return {
        { QStringLiteral("N/W:"), formatFixed(double(match.netWorth) / 1000.0, 1) + u'k',
            bench([&](B b) { return slash + formatFixed(b.netWorth / 1000.0, 1); }) },
        { QStringLiteral("XPM:"), QString::number(match.xpm), bench([&](B b) { return slash + whole(b.xpPerMin); }) },
        { QStringLiteral("LH/DN:"), QString::number(match.lastHits) + slash + QString::number(match.denies),
            bench([&](B b) { return whole(b.lastHits) + slash + whole(b.denies); }) },
        { QStringLiteral("Death Par:"), match.deathParticipantString(),
            bench([&](B b) { return slash + whole(b.deathParticipation) + u'%'; }) },
        { QStringLiteral("Wards:"), QString::number(match.observerWards) + slash + QString::number(match.sentryWards),
            bench([&](B b) { return whole(b.obsPlaced) + slash + whole(b.senPlaced); }) },
        { QStringLiteral("Kill Par:"), match.killParticipantString(),
            bench([&](B b) { return slash + whole(b.killParticipation) + u'%'; }) },
        { QStringLiteral("KDA:"), match.kdaString(),
            bench([&](B b) { return whole(b.kills) + slash + whole(b.deaths) + slash + whole(b.assists); }) },
    };
}

QList<MatchData> buildMatchDataFromMatchEndModel(const QList<MatchEndModel> &matches,
    const QList<std::optional<BenchmarGCSModel>> &benchmarks, const PGADetailProvider *provider)
{
    QList<MatchData> records;
    records.reserve(matches.size());
    for (qsizetype i = 0; i < matches.size(); ++i) {
        const MatchEndModel &match = matches.at(i);
        // Pairing is by position alone, so both lists must be in the same order.
        const std::optional<BenchmarGCSModel> benchmark = i < benchmarks.size() ? benchmarks.at(i) : std::nullopt;
        MatchData data;
        data.matchId = match.matchId;
        // An id that cannot be fetched is never looked up; its record is still built, just without
        // a score.
        if (provider && PGADetailProvider::isFetchableMatchId(match.matchId)) {
            // A document still being analysed gives no score.
            const auto document = provider->getPGAForMatch(match.matchId);
            if (document && !document->isPending())
                data.score = document->hero_specific_info.quorvalis_score;
        }
        data.heroIconPath = embeddedAssetUrl(HeroIconHelper::getHeroIconPath(match.heroId).value_or(QString()));
        data.stats = buildMatchStatsFromMatchEnd(match, benchmark);
        data.heroName = heroName(match.heroId);
        data.role = match.role;
        data.facet = match.facetSelected;
        data.date = formatSessionDate(match.date);
        data.duration = match.gameDuration();
        // Case and outer spaces are ignored, so " Loss " counts as a loss. Any other text, an
        // empty one included, does not, and the result field keeps the report's own wording.
        data.isLoss = match.result.trimmed().toLower() == u"loss";
        data.result = match.result;
        records.append(data);
    }
    return records;
}

} // namespace quorvalis
