/*
 * Turns match models into the variant maps and lists the history table draws, and holds the rules
 * around that table: what a row tap does, how refreshed and kept rows merge, when another page is
 * wanted and which view the tab shows. The functions keep no state between calls apart from
 * constant text built once. Cells are matched to headings by position alone, so columns() and
 * row() must list them in the same order.
 */
#include "presentation/screens/game_analysis/game_history_data.h"

#include "core/utils/date_formatter.h"
#include "core/utils/icon_helpers.h"
#include "core/utils/number_text.h"
#include "presentation/screens/game_analysis/match_id.h"
#include "presentation/screens/performance/performance_profile_widget/most_played_hero/most_played_heroes_data.h"
#include "presentation/widgets/table/custom_table.h"

#include <QSet>

#include <cmath>
#include <stdexcept>

namespace quorvalis {

namespace {

const QString kHeroFallbackAsset = QStringLiteral("assets/images/Background Image.png");
const QString kAnalysisRoute = QStringLiteral("/postgame-game-analysis/");

// The server's analysis status, in any letter case.
bool hasStatus(const GameAnalysisMatchModel &match, QLatin1String status)
{
    return match.status.compare(status, Qt::CaseInsensitive) == 0;
}

// Builds the first cell of a row. Lookups that find nothing give the fallback picture for the hero
// and an empty path for the role, so the row is still built.
QVariantMap heroCell(const GameAnalysisMatchModel &match)
{
    const QString heroIcon = embeddedAssetUrl(HeroIconHelper::getHeroIconPath(match.heroId).value_or(kHeroFallbackAsset));
    const QString roleIcon = embeddedAssetUrl(RoleIconHelper::getRoleIconPath(match.role).value_or(QString()));
    const QString facet = match.facet.value_or(QString());
    // An absent facet and an empty one are treated alike: the lookup is skipped and hasFacet is
    // false. A facet that is named but has no icon keeps hasFacet true with the path looked up as
    // empty, which is how the two cases stay apart.
    const QString facetIcon
        = facet.isEmpty() ? QString() : embeddedAssetUrl(FacetIconHelper::getFacetIconPath(facet).value_or(QString()));
    return {
        { QStringLiteral("kind"), QStringLiteral("hero") },
        { QStringLiteral("heroIcon"), heroIcon },
        { QStringLiteral("isRadiant"), match.isRadiant },
        { QStringLiteral("faction"), match.isRadiant ? QStringLiteral("Radiant") : QStringLiteral("Dire") },
        { QStringLiteral("factionLetter"), match.isRadiant ? QStringLiteral("R") : QStringLiteral("D") },
        { QStringLiteral("heroName"), match.heroName },
        { QStringLiteral("roleIcon"), roleIcon },
        // A facet with no known icon shows the small person icon.
        { QStringLiteral("hasFacet"), !facet.isEmpty() },
        { QStringLiteral("facetIcon"), facetIcon },
        { QStringLiteral("matchId"), match.matchId },
    };
}

// A start time no calendar holds (only a broken page sends one) shows the
// missing-figure mark instead of ending the row.
QString momentText(QString (*format)(qint64), qint64 unixSeconds)
{
    // Only std::out_of_range is turned into the mark; another exception type would still leave the
    // function and end the row.
    try {
        return format(unixSeconds);
    } catch (const std::out_of_range &) {
        return kMissingFigure.toString();
    }
}

QVariantMap textCell(const QString &kind, const QString &text)
{
    return { { QStringLiteral("kind"), kind }, { QStringLiteral("text"), text } };
}

} // namespace

QString replayFailureMessage(const std::optional<QString> &reason)
{
    // Built on the first call and shared afterwards. Several reason codes map to one text, so a
    // wording change here reaches all the codes that use it.
    static const QHash<QString, QString> messages = [] {
        const QString unavailable = QStringLiteral(
            "Replay unavailable. This match was likely a bot/practice game or custom lobby, which Valve doesn't "
            "store. Quorvalis can only analyze public Dota 2 matches.");
        const QString expired = QStringLiteral(
            "Replay no longer available. Valve only keeps replays for about two weeks, so this match can't be "
            "analyzed.");
        const QString notFound = QStringLiteral("Match not found. Steam couldn't find a replay for this match.");
        const QString retrieval = QStringLiteral("Couldn't retrieve the replay from Steam. Please try again later.");
        const QString processing
            = QStringLiteral("The replay file couldn't be processed, so this match can't be analyzed.");
        return QHash<QString, QString> {
            { QStringLiteral("replay_never_recorded"), unavailable },
            { QStringLiteral("bot_match_unavailable"), unavailable },
            { QStringLiteral("replay_expired"), expired },
            { QStringLiteral("replay_unavailable_or_expired"), expired },
            { QStringLiteral("match_not_found"), notFound },
            { QStringLiteral("opendota_not_found"), notFound },
            { QStringLiteral("gc_retries_exhausted"), retrieval },
            { QStringLiteral("gc_service_permanent_error"), retrieval },
            { QStringLiteral("match_data_unavailable"),
                QStringLiteral("Match data unavailable. This match may have been abandoned.") },
            { QStringLiteral("dem_processing_failed"), processing },
            { QStringLiteral("parser_failed"), processing },
            { QStringLiteral("player_not_found"),
                QStringLiteral("You weren't found in this match's data, so it can't be analyzed.") },
        };
    }();
    static const QString general = QStringLiteral("Analysis failed. Quorvalis couldn't analyze this match.");
    if (!reason)
        return general;
    // Surrounding spaces are ignored but letter case is not: " replay_expired " finds its text,
    // while "Replay_Expired" gets the general one, as does an unknown or empty reason.
    return messages.value(reason->trimmed(), general);
}

// Tells whether a match score counts as level with or above the profile score. A missing profile
// score counts as 0, so 48.5 is up without a profile, down against 50 (difference -1.5), and 50
// against 50 is up.
bool gameHistoryScoreUp(double matchScore, std::optional<double> profileScore)
{
    const double difference = matchScore - profileScore.value_or(0.0);
    // NaN is ruled out by name, though the comparison with 0 would also be false for it; a score
    // that is not a number therefore never shows as up.
    return !std::isnan(difference) && difference >= 0;
}

QVariantList GameHistoryData::columns()
{
    // The flex values are relative shares: they add up to 90, so HERO with 14 takes 14/90 of the
    // width shared out by flex, and changing one value shifts the other columns too.
    const auto column = [](const QString &label, int flex, Qt::Alignment align, qreal inset) {
        return QVariantMap { { QStringLiteral("label"), label }, { QStringLiteral("flex"), flex },
            { QStringLiteral("align"), int(align) }, { QStringLiteral("leftPadding"), inset } };
    };
    // The hero label stands over the names: the icon's 40 px and its 12 px gap.
    return {
        column(QStringLiteral("HERO"), 14, Qt::AlignLeft, 52),
        column(QStringLiteral("RESULT"), 8, Qt::AlignHCenter, 0),
        column(QStringLiteral("DURATION"), 10, Qt::AlignHCenter, 0),
        column(QStringLiteral("K/D/A"), 10, Qt::AlignHCenter, 0),
        column(QStringLiteral("NET WORTH"), 10, Qt::AlignHCenter, 0),
        column(QStringLiteral("COACHED"), 10, Qt::AlignHCenter, 0),
        column(QStringLiteral("QUORVALIS SCORE"), 14, Qt::AlignHCenter, 0),
        column(QStringLiteral("MATCH DATE & TIME"), 14, Qt::AlignHCenter, 0),
    };
}

// Builds one row of eight cells in the order of columns(). The kind entry of a cell names its
// type, and the other keys differ from kind to kind.
QVariantList GameHistoryData::row(const GameAnalysisMatchModel &match, std::optional<double> profileScore)
{
    QVariantMap result { { QStringLiteral("kind"), QStringLiteral("result") }, { QStringLiteral("won"), match.isWon() } };
    QVariantMap coached { { QStringLiteral("kind"), QStringLiteral("coached") },
        { QStringLiteral("coached"), match.coached },
        { QStringLiteral("text"), match.coached ? QStringLiteral("Yes") : QStringLiteral("No") } };
    // The direction is fixed when the row is built, so a changed profile score shows only after
    // the rows are built again.
    QVariantMap score { { QStringLiteral("kind"), QStringLiteral("score") },
        { QStringLiteral("text"), MostPlayedHeroesData::plainNumber(match.quorvalisScore) },
        { QStringLiteral("up"), gameHistoryScoreUp(match.quorvalisScore, profileScore) } };
    QVariantMap dateTime { { QStringLiteral("kind"), QStringLiteral("dateTime") },
        { QStringLiteral("date"), momentText(&DateFormatter::formatUnixDate, match.startTime) },
        { QStringLiteral("time"), momentText(&DateFormatter::formatUnixTime, match.startTime) } };
    // Net worth is written as plain digits without group separators, for example 12345.
    return {
        heroCell(match),
        result,
        textCell(QStringLiteral("duration"), match.duration),
        textCell(QStringLiteral("kda"), match.kda),
        textCell(QStringLiteral("netWorth"), QString::number(match.netWorth)),
        coached,
        score,
        dateTime,
    };
}

QVariantList GameHistoryData::rows(
    const std::vector<GameAnalysisMatchModel> &matches, std::optional<double> profileScore)
{
    QVariantList rows;
    rows.reserve(qsizetype(matches.size()));
    // The explicit QVariant keeps the row as one nested element. Appending the QVariantList itself
    // would splice its cells in, so two matches would give 16 loose cells instead of two rows.
    for (const GameAnalysisMatchModel &match : matches)
        rows.append(QVariant(row(match, profileScore)));
    return rows;
}

// Joins hero, outcome, date and time, match id and analysis state with commas, for example "Axe,
// win, <date> <time>, match 123, analysis ready".
QString GameHistoryData::accessibleName(const GameAnalysisMatchModel &match)
{
    constexpr qsizetype kTextChars = 80;
    // Text from the model is trimmed and then cut to 80 characters plus an ellipsis, so an
    // overlong name or id cannot swamp the spoken row. A text of exactly 80 stays whole.
    const auto bounded = [](QString text) {
        text = text.trimmed();
        return text.size() > kTextChars ? text.left(kTextChars) + u'\u2026' : text;
    };
    const QString hero = bounded(match.heroName);
    // Only failed and pending are recognised; any other status, an empty one included, reads as
    // ready.
    const QString analysis = hasStatus(match, QLatin1String("failed")) ? QStringLiteral("analysis failed")
        : hasStatus(match, QLatin1String("pending"))                   ? QStringLiteral("analysis pending")
                                                                           : QStringLiteral("analysis ready");
    return QStringList { hero.isEmpty() ? QStringLiteral("Unknown hero") : hero,
        match.isWon() ? QStringLiteral("win") : QStringLiteral("loss"),
        momentText(&DateFormatter::formatUnixDate, match.startTime) + u' '
            + momentText(&DateFormatter::formatUnixTime, match.startTime),
        QStringLiteral("match ") + bounded(match.matchId), analysis }
        .join(QStringLiteral(", "));
}

// Handles a tap in a fixed order: log it, check the id, check that the table is still mounted,
// then either explain a failed analysis or open the match. The callbacks are optional and are
// skipped when unset.
void openGameHistoryMatch(const GameHistoryOpenActions &actions, const GameAnalysisMatchModel &match, bool mounted)
{
    // Logged before the checks, so ignored taps and taps on failed matches are counted as well.
    if (actions.logEvent)
        actions.logEvent(QStringLiteral("tbl_ganalysis"), { { QStringLiteral("match_id"), match.matchId } });
    // The id is appended to the route below as it stands, so one that does not parse must stop
    // here.
    if (!parseGameHistoryMatchId(match.matchId)) {
        if (actions.debug)
            actions.debug(QStringLiteral("[GameHistory] row tap ignored \u2014 invalid matchId \"") + match.matchId
                + u'"');
        return;
    }
    if (!mounted)
        return;
    // A failed match has no analysis to open, so the tap ends with the reason and neither go nor
    // opened is called.
    if (hasStatus(match, QLatin1String("failed"))) {
        if (actions.notice)
            actions.notice(replayFailureMessage(match.failureReason));
        return;
    }
    if (actions.go)
        actions.go(kAnalysisRoute + match.matchId);
    // Runs after go, and also when go is unset, so it marks that the tap got through the checks
    // rather than that navigation succeeded.
    if (actions.opened)
        actions.opened();
}

// Joins two lists without repeating a match id, up to limit entries. With fresh ids 3, 2, kept ids
// 2, 1 and a limit of 3 the result is 3, 2, 1; with a limit of 2 it is 3, 2.
std::vector<GameAnalysisMatchModel> mergeMatchesById(const std::vector<GameAnalysisMatchModel> &fresh,
    const std::vector<GameAnalysisMatchModel> &kept, size_t limit)
{
    std::vector<GameAnalysisMatchModel> merged;
    merged.reserve(std::min(limit, fresh.size() + kept.size()));
    QSet<QString> seen;
    const auto add = [&](const GameAnalysisMatchModel &match) {
        // The first entry with an id wins, which also drops duplicates within one list.
        if (merged.size() >= limit || seen.contains(match.matchId))
            return;
        seen.insert(match.matchId);
        merged.push_back(match);
    };
    // Fresh goes first so that its newer data replaces the kept copy of a match, and so that kept
    // rows are the ones cut at the limit.
    for (const GameAnalysisMatchModel &match : fresh)
        add(match);
    for (const GameAnalysisMatchModel &match : kept)
        add(match);
    return merged;
}

// Asks for another page while the table has fewer rows than kScrollingRows, since reaching the
// table's edge cannot be relied on to ask for it. Exactly kScrollingRows rows is enough, and a
// load already running blocks a second one.
bool loadsNextPageAtOnce(int rowsShown, bool hasMore, bool isLoadingMore)
{
    return rowsShown < CommonTableLoadMore::kScrollingRows && hasMore && !isLoadingMore;
}

// The order of the checks matters: the locked statuses win over any load state, even with an
// answer held. An absent status equals neither number and falls through.
GameAnalysisView chooseGameAnalysisView(std::optional<int> status, GameAnalysisState state, bool hasAnswer)
{
    if (status == 15 || status == 16)
        return GameAnalysisView::locked;
    // An error hides nothing already loaded: with an answer held, the next check picks the content
    // view instead.
    if (state == GameAnalysisState::error && !hasAnswer)
        return GameAnalysisView::error;
    // While the state is loading, the loading view is shown even over a held answer. No answer
    // without an error ends there too.
    if (hasAnswer && state != GameAnalysisState::loading)
        return GameAnalysisView::content;
    return GameAnalysisView::loading;
}

QString gameAnalysisViewName(GameAnalysisView view)
{
    switch (view) {
    case GameAnalysisView::locked:
        return QStringLiteral("locked");
    case GameAnalysisView::error:
        return QStringLiteral("error");
    case GameAnalysisView::content:
        return QStringLiteral("content");
    case GameAnalysisView::loading:
        break;
    }
    // Serves the loading case and any value outside the enumerators, so the caller always gets one
    // of the four names.
    return QStringLiteral("loading");
}

} // namespace quorvalis
