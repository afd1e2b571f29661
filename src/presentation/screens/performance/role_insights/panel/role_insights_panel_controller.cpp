/*
 * Turns the role insights data and the mini goals document into the properties the panel's views
 * read. Setters store an input and run the narrowest refresh: refreshAll leads to refreshRole,
 * which leads to refreshGoals and refreshMeasureKey. Derived values are compared before they are
 * replaced, so signals follow real changes. Graph height comes from a loop with the view: a
 * changed layout key raises measurePending, the view answers through reportMeasurement, and the
 * height is recomputed from the stored figures. Hover and pin together decide the focus key, and
 * choosing a role or mode clears both.
 */
#include "presentation/screens/performance/role_insights/panel/role_insights_panel_controller.h"

#include "core/utils/clock.h"
#include "core/utils/icon_helpers.h"
#include "core/utils/json.h"
#include "data/models/mini_goals/mini_goals_models.h"
#include "presentation/screens/performance/role_insights/panel/ri_panel_rules.h"
#include "presentation/screens/performance/role_insights/payload/ri_goal_meta.h"

#include <QtNumeric>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace quorvalis {

namespace {

const QString kRole = QStringLiteral("role");
const QString kLabel = QStringLiteral("label");

// The field is stored before the signal goes out, so a slot that reads the property gets the new
// value. Both arguments must have exactly the same type T, which is why callers build the value
// explicitly.
template<typename T, typename Signal>
void assign(RoleInsightsPanelController *self, T &field, T value, Signal signal)
{
    if (field == value)
        return;
    field = std::move(value);
    (self->*signal)();
}

// One coaching group: the member pointer selects its bullet list, so a single loop in refreshRole
// can serve all the groups. The group text labels the tag and the word labels each row.
struct CoachingKind
{
    RiVerdict verdict;
    std::vector<RiCoachingBullet> RiRoleCoaching::*list;
    const char *group;
    const char *word;
    PerfTone tone;
};

// Display order, not the verdicts' declared order.
constexpr CoachingKind kCoachingKinds[] = {
    { RiVerdict::strength, &RiRoleCoaching::strengths, "Strengths", "Strength", PerfTone::radiant },
    { RiVerdict::areaToImprove, &RiRoleCoaching::areasToImprove, "Areas to improve", "To improve", PerfTone::dire },
    { RiVerdict::inconsistent, &RiRoleCoaching::inconsistent, "Inconsistencies", "Inconsistent", PerfTone::warn },
};

QVariant optionalBool(const std::optional<bool> &value)
{
    // A null pointer variant reaches QML as null, while an empty QVariant would arrive as
    // undefined. A result can thus be true, false or null.
    return value ? QVariant(*value) : QVariant::fromValue(nullptr);
}

QVariantMap heroTile(const RiHeroTally &tally)
{
    // The fallback stays when the hero is unknown or its name is missing or empty: id 7 shows as
    // "Hero 7". The icon likewise stays empty without a path.
    QString name = QStringLiteral("Hero %1").arg(tally.heroId);
    QString icon;
    if (const std::optional<Json> hero = HeroIconHelper::getHeroById(tally.heroId)) {
        if (const std::optional<QString> heroName = asString(jsonAt(*hero, "hero_name"));
            heroName && !heroName->isEmpty())
            name = *heroName;
        if (const std::optional<QString> path = asString(jsonAt(*hero, "hero_icon_path")); path && !path->isEmpty())
            icon = embeddedAssetUrl(*path);
    }
    return { { QStringLiteral("heroId"), tally.heroId }, { QStringLiteral("name"), name },
        { QStringLiteral("icon"), icon }, { QStringLiteral("wins"), tally.wins() },
        { QStringLiteral("losses"), tally.losses() } };
}

} // namespace

RiMiniGoalsState riMiniGoalsState(
    bool unavailable, const MiniGoalsDocument *document, const MiniGoalRun *run, const MiniGoalRules &rules)
{
    // The order sets the precedence: unavailable wins even over a document already held, and only
    // a present document can tell "none" from "loading".
    if (unavailable)
        return RiMiniGoalsState::unavailable;
    if (!document)
        return RiMiniGoalsState::loading;
    if (!run)
        return RiMiniGoalsState::none;
    return run->isComplete(rules) ? RiMiniGoalsState::complete : RiMiniGoalsState::running;
}

// Builds one goal for each key of the run, in the run's order. The sheet only supplies nicer
// labels, so goals also resolve for a role that has none, and a null run gives an empty list.
std::vector<RiMiniGoal> riResolveGoals(
    RiRole role, const RiRoleSheet *sheet, const MiniGoalRun *run, const MiniGoalRules &rules)
{
    std::vector<RiMiniGoal> goals;
    if (!run)
        return goals;
    const QString roleKey = RiRoleX::key(role);
    for (const QString &key : run->goals) {
        const RiStat *stat = nullptr;
        if (sheet) {
            const auto &all = *sheet->allStats;
            const auto found = std::find_if(all.begin(), all.end(), [&](const RiStat &s) { return s.key == key; });
            // Points into the sheet's own list, so it is valid only while the sheet lives. Nothing
            // of it is kept beyond the label copied below.
            stat = found == all.end() ? nullptr : &*found;
        }
        RiMiniGoal goal;
        goal.hits = run->hitsFor(key);
        goal.hitsNeeded = rules.hitsToAchieve;
        const MiniGoalOutcome outcome = run->outcomeFor(key, rules);
        goal.achieved = outcome == MiniGoalOutcome::achieved;
        goal.missed = outcome == MiniGoalOutcome::missed;
        goal.label = stat ? stat->label : riStatLabel(key);
        if (const std::optional<RiGoalCategory> category = riGoalCategoryFor(roleKey, key))
            goal.categoryLabel = RiGoalCategoryX::label(*category);
        goal.sentence = riGoalSentence(goal.hitsNeeded, goal.label, key);
        goal.results.reserve(run->matches.size());
        // One entry for each match, in match order, so the results line up with the games played.
        for (const MiniGoalMatch &match : run->matches)
            goal.results.push_back(match.hitFor(key));
        goals.push_back(std::move(goal));
    }
    return goals;
}

RoleInsightsPanelController::RoleInsightsPanelController(QObject *parent)
    : RoleInsightsPanelController(Clock::system(), parent)
{ }

RoleInsightsPanelController::RoleInsightsPanelController(Clock &clock, QObject *parent)
    : QObject(parent), m_clock(clock), m_graphHeight(qQNaN())
{
    // Gives the properties their no-data values before any setter runs: locked is true, the
    // selected tab is -1 and the role card is empty.
    refreshAll();
}

RoleInsightsPanelController::~RoleInsightsPanelController() = default;

void RoleInsightsPanelController::setRoleInsights(const RiDataHandle &data)
{
    if (m_data == data)
        return;
    m_data = data;
    // The first data picks the role with the most games, locked or not;
    // later data keeps the player's choice.
    if (!m_roleChosen && this->data()) {
        // Set only once data is present, so an empty handle that comes first does not use up the
        // automatic choice. A role picked by hand sets the flag too.
        m_roleChosen = true;
        const RiRole first = this->data()->rolesByGames().front();
        if (first != m_role) {
            m_role = first;
            emit roleChanged();
            emit roleLabelChanged();
        }
    }
    // The tabs, stats and goals still belong to the previous data while this signal and the role
    // signals run. They catch up in refreshAll.
    emit roleInsightsChanged();
    refreshAll();
}

void RoleInsightsPanelController::setMiniGoals(const MiniGoalsHandle &miniGoals)
{
    if (m_miniGoals == miniGoals)
        return;
    m_miniGoals = miniGoals;
    emit miniGoalsChanged();
    // Mini goals affect neither the tabs nor the stats nor the measure key, so the rest of the
    // refresh chain is skipped.
    refreshGoals();
}

void RoleInsightsPanelController::setMiniGoalsUnavailable(bool unavailable)
{
    if (m_miniGoalsUnavailable == unavailable)
        return;
    m_miniGoalsUnavailable = unavailable;
    emit miniGoalsUnavailableChanged();
    refreshGoals();
}

void RoleInsightsPanelController::setCardWidth(qreal width)
{
    // NaN never equals itself, so without the second test each repeated NaN would count as a
    // change and emit again.
    if (m_cardWidth == width || (qIsNaN(width) && qIsNaN(m_cardWidth)))
        return;
    m_cardWidth = width;
    emit cardWidthChanged();
    refreshMeasureKey();
}

void RoleInsightsPanelController::setWindowSize(QSizeF size)
{
    if (m_windowSize == size)
        return;
    m_windowSize = size;
    emit windowSizeChanged();
    // Applies the last measured offsets to the new window height at once. The key refresh that
    // follows asks the view for a fresh measurement.
    recomputeGraphHeight();
    refreshMeasureKey();
}

// Runs a change to the hover or pinned key and emits focusKeyChanged only if the combined key came
// out different. The change emits its own signal first. Code that alters either key has to go
// through here, or the focus key's listeners miss it.
void RoleInsightsPanelController::changeFocus(const std::function<void()> &change)
{
    const QString before = focusKey();
    change();
    if (focusKey() != before)
        emit focusKeyChanged();
}

void RoleInsightsPanelController::setHover(const QString &key)
{
    // Every call cancels a pending clear, including one that repeats the current key. Leaving a
    // stat and returning to it within the delay therefore changes nothing.
    if (m_hoverTimer)
        m_hoverTimer->stop();
    if (key.isEmpty()) {
        // A move to the next stat within the delay keeps the focus.
        m_hoverTimer = m_clock.singleShot(std::chrono::milliseconds(kHoverClearMs));
        connect(m_hoverTimer.get(), &ClockTimer::timeout, this, [this] {
            // The key can be empty already when the pointer left without a stat being hovered.
            if (m_hoverKey.isEmpty())
                return;
            changeFocus([this] {
                m_hoverKey.clear();
                emit hoverKeyChanged();
            });
        });
        return;
    }
    if (key == m_hoverKey)
        return;
    changeFocus([&] {
        m_hoverKey = key;
        emit hoverKeyChanged();
    });
}

void RoleInsightsPanelController::setPin(const QString &key)
{
    changeFocus([&] {
        // Pinning works as a toggle: A then B moves the pin to B, and B again removes it.
        m_pinnedKey = m_pinnedKey == key ? QString() : key;
        emit pinnedKeyChanged();
    });
}

void RoleInsightsPanelController::clearPin()
{
    if (m_pinnedKey.isEmpty())
        return;
    changeFocus([this] {
        m_pinnedKey.clear();
        emit pinnedKeyChanged();
    });
}

void RoleInsightsPanelController::clearSelectionState()
{
    // A selection change clears the hover at once, so the delayed clear has nothing left to do.
    if (m_hoverTimer)
        m_hoverTimer->stop();
    // Both keys are cleared within one change, so listeners get at most one focusKeyChanged and do
    // not see a focus that is half cleared.
    changeFocus([this] {
        if (!m_hoverKey.isEmpty()) {
            m_hoverKey.clear();
            emit hoverKeyChanged();
        }
        if (!m_pinnedKey.isEmpty()) {
            m_pinnedKey.clear();
            emit pinnedKeyChanged();
        }
    });
}

void RoleInsightsPanelController::selectRole(int role)
{
    if (role < 0 || role > int(RiRole::hardSupport))
        return;
    // Comes before the equality test on purpose of order: choosing the current role again still
    // drops the hover and the pin.
    clearSelectionState();
    // Marks the choice even without data, so the first data to arrive does not replace it.
    m_roleChosen = true;
    if (RiRole(role) == m_role)
        return;
    m_role = RiRole(role);
    emit roleChanged();
    emit roleLabelChanged();
    // The tabs list every role with its games and lock and do not depend on the selection, so
    // refreshRole is enough.
    refreshRole();
    recomputeGraphHeight();
}

void RoleInsightsPanelController::selectMode(int mode)
{
    if (mode < 0 || mode > int(RiViewMode::allStats))
        return;
    clearSelectionState();
    if (RiViewMode(mode) == m_mode)
        return;
    m_mode = RiViewMode(mode);
    emit modeChanged();
    recomputeGraphHeight();
    // The mode is part of the measure key, so a switch asks for a new measurement. Until it
    // arrives the height rests on the old offsets.
    refreshMeasureKey();
}

// Returns the facts that shape the area around the graph, cached for one data object and role. The
// reference is to the cache itself, which a later rebuild overwrites, so a caller that keeps the
// value must copy it.
const RiChromeSignature &RoleInsightsPanelController::chromeSignature()
{
    // The data is compared by address, not by content. Changes made in place behind the same
    // pointer would leave the old signature in use.
    if (m_signature && m_signatureData == m_data.data() && m_signatureRole == m_role)
        return *m_signature;
    ++m_signatureBuilds;
    RiChromeSignature signature;
    if (const RoleInsightsData *d = data()) {
        const RiRoleSheet *sheet = d->sheetFor(m_role);
        // The empty optionals keep "no sheet" distinct from a sheet with 0 stats, so the two give
        // different signatures.
        signature.facts = { sheet ? std::optional<qint64>(qint64(sheet->allStats->size())) : std::nullopt,
            d->isLocked(m_role), sheet ? std::optional<qint64>(qint64(sheet->perfStats->size())) : std::nullopt,
            d->playerName, d->rankName, d->window };
        for (RiRole role : d->rolesByGames()) {
            const auto games = d->gamesByRole.find(role);
            signature.tabs.push_back({ games == d->gamesByRole.end() ? 0 : games->second, d->isLocked(role), role });
        }
    }
    m_signature = std::move(signature);
    m_signatureData = m_data.data();
    m_signatureRole = m_role;
    return *m_signature;
}

void RoleInsightsPanelController::refreshAll()
{
    const RoleInsightsData *d = data();
    QVariantList tabs;
    if (d) {
        for (const RiChromeSignature::Tab &tab : chromeSignature().tabs)
            tabs.push_back(QVariantMap { { kRole, int(tab.role) }, { kLabel, riRoleTabLabel(tab.role, tab.games) },
                { QStringLiteral("games"), tab.games }, { QStringLiteral("locked"), tab.locked } });
    }
    assign(this, m_tabs, std::move(tabs), &RoleInsightsPanelController::tabsChanged);
    assign(this, m_eyebrow, d ? riPanelEyebrow(d->window) : QString(), &RoleInsightsPanelController::eyebrowChanged);
    assign(this, m_playerLine, d ? riPanelPlayerLine(d->playerName, d->rankName) : QString(),
        &RoleInsightsPanelController::playerLineChanged);
    // Runs last and in every case, because the selected tab, lock, stats and goals also depend on
    // the data.
    refreshRole();
}

void RoleInsightsPanelController::refreshRole()
{
    const RoleInsightsData *d = data();
    int selected = -1;
    if (d) {
        const std::vector<RiRole> order = d->rolesByGames();
        const auto at = std::find(order.begin(), order.end(), m_role);
        // The tab index follows the order by games, not the role's enum value, and has to match
        // the order used for the tabs.
        selected = at == order.end() ? -1 : int(at - order.begin());
    }
    assign(this, m_selectedTab, selected, &RoleInsightsPanelController::selectedTabChanged);

    const RiRoleSheet *sheet = d ? d->sheetFor(m_role) : nullptr;
    // A role without a sheet counts as locked even if the data does not say so, since there would
    // be nothing to show.
    assign(this, m_locked, !d || d->isLocked(m_role) || !sheet, &RoleInsightsPanelController::lockedChanged);
    const qint64 lockGames = d ? d->lockGames(m_role) : 0;
    const qint64 minGames = d ? d->minGames : 0;
    const qint64 window = d ? d->window : 0;
    // The three figures share one signal and are stored together before it, so a listener cannot
    // combine old and new ones.
    if (lockGames != m_lockGames || minGames != m_minGames || window != m_windowGames) {
        m_lockGames = lockGames;
        m_minGames = minGames;
        m_windowGames = window;
        emit lockFactsChanged();
    }
    assign(this, m_perfStats, sheet ? RiStatList(sheet->perfStats) : RiStatList(),
        &RoleInsightsPanelController::perfStatsChanged);
    assign(this, m_allStats, sheet ? RiStatList(sheet->allStats) : RiStatList(),
        &RoleInsightsPanelController::allStatsChanged);
    // Must follow the two stat assignments, since the counts are read from the fields just
    // updated.
    assign(this, m_modeLabels,
        QStringList { riModeLabel(RiViewMode::performance, m_perfStats.count()),
            riModeLabel(RiViewMode::allStats, m_allStats.count()) },
        &RoleInsightsPanelController::modeLabelsChanged);

    // Coaching: the kept groups in display order, their bullets in order.
    QVariantList rows;
    QVariantList tags;
    if (d) {
        if (const auto found = d->coaching.find(m_role); found != d->coaching.end()) {
            for (const CoachingKind &kind : kCoachingKinds) {
                const std::vector<RiCoachingBullet> &bullets = found->second.*kind.list;
                // An empty group leaves out its tag as well as its rows.
                if (bullets.empty())
                    continue;
                tags.push_back(QVariantMap { { kLabel, QString::fromUtf8(kind.group) },
                    { QStringLiteral("count"), qint64(bullets.size()) }, { QStringLiteral("tone"), int(kind.tone) } });
                // The groups are flattened into one list, so each row repeats its group's kind,
                // word and tone. The list's length is then the row count to split into columns.
                for (const RiCoachingBullet &bullet : bullets)
                    rows.push_back(QVariantMap { { QStringLiteral("kind"), int(kind.verdict) },
                        { QStringLiteral("word"), QString::fromUtf8(kind.word).toUpper() },
                        { QStringLiteral("tone"), int(kind.tone) },
                        { QStringLiteral("category"),
                            bullet.category ? RiCategoryX::label(*bullet.category).toUpper() : QString() },
                        { QStringLiteral("headline"), bullet.headline },
                        { QStringLiteral("explanation"), bullet.explanation } });
            }
        }
    }
    if (rows != m_coachingRows || tags != m_coachingTags) {
        m_coachingRows = std::move(rows);
        m_coachingTags = std::move(tags);
        emit coachingChanged();
    }
    refreshGoals();
    refreshMeasureKey();
}

void RoleInsightsPanelController::refreshGoals()
{
    const RoleInsightsData *d = data();
    const MiniGoalsDocument *document = m_miniGoals.document().get();
    const MiniGoalRun *run = document ? document->latestRunFor(RiRoleX::key(m_role)) : nullptr;
    // Without a document the default rules apply, so the run length below is still defined.
    const MiniGoalRules rules = document ? document->rules : MiniGoalRules {};

    QVariantMap card;
    const RiRoleSummary *summary = nullptr;
    if (d) {
        // A summary with 0 games is treated like a missing one, and the card stays an empty map.
        if (const auto found = d->summaries.find(m_role); found != d->summaries.end() && found->second.games != 0)
            summary = &found->second;
    }
    if (summary) {
        const RiShareCaption caption = riShareCaption(d->totalMatchesAnalyzed);
        const double winRate = summary->winRate();
        QVariantList heroes;
        for (const RiHeroTally &tally : summary->heroes) {
            // Takes at most the first three heroes, in the summary's own order.
            if (heroes.size() == 3)
                break;
            heroes.push_back(heroTile(tally));
        }
        card = { { QStringLiteral("roleLabel"), RiRoleX::label(m_role) }, { QStringLiteral("games"), summary->games },
            { QStringLiteral("captionPrefix"), caption.prefix }, { QStringLiteral("captionNumber"), caption.number },
            { QStringLiteral("captionSuffix"), caption.suffix },
            { QStringLiteral("share"), summary->shareOf(d->totalMatchesAnalyzed) },
            { QStringLiteral("mostPlayed"), d->mostPlayedRole() == m_role },
            { QStringLiteral("hasWinRate"), summary->hasWinRate() },
            { QStringLiteral("winRateText"), riWinRateText(winRate) },
            { QStringLiteral("winRateTone"), int(riWinRateTone(winRate)) },
            { QStringLiteral("winRateFill"), std::isfinite(winRate) ? std::clamp(winRate / 100, 0.0, 1.0) : 0.0 },
            { QStringLiteral("wins"), summary->wins() }, { QStringLiteral("losses"), summary->losses() },
            { QStringLiteral("heroes"), heroes } };
    }
    if (card != m_roleCard) {
        m_roleCard = std::move(card);
        emit roleCardChanged();
    }

    // The state and the goals come from the same run and rules, so the tag built from both cannot
    // mix two runs.
    const RiMiniGoalsState state = riMiniGoalsState(m_miniGoalsUnavailable, document, run, rules);
    std::vector<RiMiniGoal> goals = riResolveGoals(m_role, d ? d->sheetFor(m_role) : nullptr, run, rules);
    const int runGames = run ? run->gamesPlayed() : 0;
    const int runLength = rules.runLength;
    QVariantList list;
    // Flattens each goal into a map for QML. A goal without a category uses its own label in
    // capitals as the heading, and the tone and footer come from riGoalProgress.
    for (const RiMiniGoal &goal : goals) {
        QVariantList sentence;
        for (const RiGoalSegment &segment : goal.sentence)
            sentence.push_back(QVariantMap {
                { QStringLiteral("text"), segment.text }, { QStringLiteral("emphasis"), int(segment.emphasis) } });
        QVariantList results;
        for (const std::optional<bool> &result : goal.results)
            results.push_back(optionalBool(result));
        const RiGoalProgress progress = riGoalProgress(goal, runGames, runLength);
        list.push_back(QVariantMap { { kLabel, goal.label },
            { QStringLiteral("heading"), goal.categoryLabel.value_or(goal.label.toUpper()) },
            { QStringLiteral("sentence"), sentence }, { QStringLiteral("hits"), goal.hits },
            { QStringLiteral("hitsNeeded"), goal.hitsNeeded }, { QStringLiteral("results"), results },
            { QStringLiteral("achieved"), goal.achieved }, { QStringLiteral("missed"), goal.missed },
            { QStringLiteral("tone"), int(progress.tone) }, { QStringLiteral("footer"), progress.footer },
            { QStringLiteral("ticks"), riTickCount(runLength, qsizetype(goal.results.size())) } });
    }
    // Has to be built before the move on the next line, since it counts the achieved goals.
    const QString tag = riTrackerTag(state, runGames, runLength, goals);
    m_goals = std::move(goals);
    // All five values are compared together and stored before the single signal. The flattened
    // list stands in for m_goals, which is replaced on each refresh without a signal of its own.
    if (state != m_goalsState || list != m_goalsList || tag != m_trackerTag || runGames != m_runGames
        || runLength != m_runLength) {
        m_goalsState = state;
        m_goalsList = std::move(list);
        m_trackerTag = tag;
        m_runGames = runGames;
        m_runLength = runLength;
        emit goalsChanged();
    }
}

void RoleInsightsPanelController::refreshMeasureKey()
{
    RiMeasureKey key { m_cardWidth, m_role, m_mode, m_windowSize, chromeSignature() };
    // The key is compared with the last measured one, not the last requested one. A card width
    // going from 400 to 500 and back to 400 before a report ends the request without a
    // measurement.
    const bool pending = key != m_measuredKey;
    if (pending)
        m_pendingKey = std::move(key);
    assign(this, m_measurePending, pending, &RoleInsightsPanelController::measurePendingChanged);
}

// Accepts the view's answer to a pending measurement and returns true when it led to a
// recomputation of the graph height. A rejected report leaves measurePending as it was, so the
// view can report again.
bool RoleInsightsPanelController::reportMeasurement(qreal graphTop, qreal outsideHeight)
{
    if (!qIsFinite(graphTop) || graphTop < 0 || !qIsFinite(outsideHeight))
        return false;
    m_measuredKey = m_pendingKey;
    assign(this, m_measurePending, false, &RoleInsightsPanelController::measurePendingChanged);
    const qreal window = m_windowSize.height();
    // The window height cancels out, so this compares the sums of the two offsets. Going from 100
    // and 50 to 103 and 48 is a difference of 1. The first report has nothing to compare with and
    // is never small.
    const bool small = m_graphTop && m_outsideHeight
        && std::abs((window - *m_outsideHeight - *m_graphTop) - (window - outsideHeight - graphTop))
            < kMeasureHysteresis;
    // Stored even when the difference is small, so the next window resize or role change works
    // from the latest figures. The next report is compared with these as well.
    m_graphTop = graphTop;
    m_outsideHeight = outsideHeight;
    if (small)
        return false;
    recomputeGraphHeight();
    return true;
}

void RoleInsightsPanelController::recomputeGraphHeight()
{
    // The graph gets what the window leaves: 900 high with 120 outside and a top at 200 gives 580.
    // NaN means not measured yet.
    const qreal height
        = m_graphTop && m_outsideHeight ? m_windowSize.height() - *m_outsideHeight - *m_graphTop : qQNaN();
    if (height == m_graphHeight || (qIsNaN(height) && qIsNaN(m_graphHeight)))
        return;
    m_graphHeight = height;
    emit graphHeightChanged();
}

// Collects the benchmark explorer's starting context from the current state. Without data only the
// role is filled in, and the goal stats are left out even if a mini goals document is there.
BenchmarkExplorerRequest RoleInsightsPanelController::benchmarkRequest() const
{
    BenchmarkExplorerRequest request;
    request.role = m_role;
    const RoleInsightsData *d = data();
    if (!d)
        return request;
    request.rankName = d->rankName;
    // Covers every role that has a summary, not just the selected one.
    for (const auto &[role, summary] : d->summaries)
        request.heroesByRole[role] = summary.heroes;
    if (const MiniGoalsDocument *document = m_miniGoals.document().get()) {
        if (const MiniGoalRun *run = document->latestRunFor(RiRoleX::key(m_role))) {
            // A set: each key once, in the run's order.
            for (const QString &key : run->goals)
                if (!request.goalStats.contains(key))
                    request.goalStats.push_back(key);
        }
    }
    return request;
}

} // namespace quorvalis
