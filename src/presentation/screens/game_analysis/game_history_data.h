#pragma once

// The match history table of the game analysis tab as data: its columns,
// the cells of each row, the message of a failed analysis, what a row tap
// does, which rows stay shown across a quiet refresh, and which of the
// tab's views stands.

#include "data/models/game_analysis/game_analysis_models.h"
#include "presentation/providers/game_analysis_provider.h"

#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>
#include <vector>

namespace quorvalis {

// The text a failed analysis shows for its reason: the reason is trimmed of
// blanks and compared exactly; an unknown, empty or missing reason gives
// the general message.
QString replayFailureMessage(const std::optional<QString> &reason);

// Whether the match's score stands at or above the profile's (0 without a
// profile); a difference that is not a number counts as below.
bool gameHistoryScoreUp(double matchScore, std::optional<double> profileScore);

struct GameHistoryData
{
    // The eight columns: { label, flex, align, leftPadding } as the data
    // table reads them.
    static QVariantList columns();

    // One list of eight cell maps per match, in list order. Each cell has a
    // "kind" ("hero", "result", "duration", "kda", "netWorth", "coached",
    // "score", "dateTime") and the texts and flags its view draws.
    static QVariantList rows(const std::vector<GameAnalysisMatchModel> &matches, std::optional<double> profileScore);
    static QVariantList row(const GameAnalysisMatchModel &match, std::optional<double> profileScore);
    // What assistive technology reads for a row: the hero (a very long name
    // cut short), the result, when it was played, the match id the row
    // shows and where its analysis stands, e.g. "Invoker, win, 2 Mar 2026
    // 07:05 PM, match 7712345672, analysis ready".
    static QString accessibleName(const GameAnalysisMatchModel &match);
};

// What a row tap may do; each is optional.
struct GameHistoryOpenActions
{
    std::function<void(const QString &name, const QVariantMap &parameters)> logEvent;
    std::function<void(const QString &line)> debug;
    std::function<void(const QString &text)> notice;
    std::function<void(const QString &location)> go;
    // Told after the page went to the analysis: the tour's step was taken.
    std::function<void()> opened;
};

// A row tap: counted first, whatever the id; an id that is not a whole
// number opens nothing; a failed analysis shows its message; any other
// match (pending ones too) opens its analysis page.
void openGameHistoryMatch(const GameHistoryOpenActions &actions, const GameAnalysisMatchModel &match, bool mounted);

// The rows a quiet refresh keeps: the fresh list first, then every kept row
// whose match id the fresh list does not hold, in their order; at most
// `limit` rows.
std::vector<GameAnalysisMatchModel> mergeMatchesById(const std::vector<GameAnalysisMatchModel> &fresh,
    const std::vector<GameAnalysisMatchModel> &kept, size_t limit);

// A list too short to scroll never reaches the table's load-more edge, so
// the next page is asked for at once.
bool loadsNextPageAtOnce(int rowsShown, bool hasMore, bool isLoadingMore);

// The tab's views, in the order they are tried.
enum class GameAnalysisView { locked, error, content, loading };

// Locked for a check status of 15 or 16 whatever the load; the error view
// only without an answer; the content once an answer is held outside a load.
GameAnalysisView chooseGameAnalysisView(std::optional<int> status, GameAnalysisState state, bool hasAnswer);
QString gameAnalysisViewName(GameAnalysisView view);

} // namespace quorvalis
