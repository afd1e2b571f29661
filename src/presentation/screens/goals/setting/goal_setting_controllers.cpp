/*
 * Holds the state behind the goal-setting area: which mode tab is open, which cards the suggested
 * mode offers, and which roles are picked in the custom mode. The two card modes keep little
 * themselves; cards are rebuilt from the providers at each read, and a provider's change signal
 * tells QML to read again. Data is requested separately, by fetch() in the suggested mode and by
 * toggle() in the custom one. Each controller has a shown flag that holds back automatic work
 * while hidden and catches up when it appears. The tour can switch the tab and pick a role.
 */
#include "presentation/screens/goals/setting/goal_setting_controllers.h"

#include "presentation/providers/goal_setting_provider.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/profile_provider.h"
#include "presentation/providers/tour_provider.h"
#include "presentation/widgets/tour/content/goals_tour.h"

#include <QTimer>

namespace quorvalis {

namespace {

constexpr int kTabs = 2;
// The tour stop at which the tour picks carry for the player.
constexpr int kCarrySelectorStop = 11;
// Position of carry in the role grid, the same numbering as the picks.
constexpr int kCarryIndex = 0;
// Locked: the player's match data is private, or no match is eligible yet.
constexpr int kPrivateStatus = 15;
constexpr int kNoEligibleMatchStatus = 16;

} // namespace

// ---- mode chips ----

GoalSettingTabController::GoalSettingTabController(QObject *parent)
    : GoalSettingTabController(GoalsViewsCollaborators::installed(), parent)
{ }

GoalSettingTabController::GoalSettingTabController(GoalsViewsCollaborators collaborators, QObject *parent)
    : QObject(parent), m_c(std::move(collaborators))
{
    if (m_c.tour) {
        connect(m_c.tour, &TourProvider::changed, this, &GoalSettingTabController::followTour);
        // The tour may already be at a stop when the controller is made, and no change signal
        // would announce that.
        followTour();
    }
}

void GoalSettingTabController::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    Q_EMIT shownChanged();
    // Tour changes are ignored while hidden, so the current stop is looked at again here.
    followTour();
}

void GoalSettingTabController::select(int index)
{
    if (index < 0 || index >= kTabs || index == m_index)
        return;
    // Direction and index share one notify signal, so both are set before it is emitted. Going
    // from 0 to 1 gives forward, from 1 to 0 backward. Out-of-range values and the current index
    // leave everything untouched, without a signal.
    m_forward = index > m_index;
    m_index = index;
    Q_EMIT currentIndexChanged();
}

GoalSettingTabController::KeyResult GoalSettingTabController::handleKey(int key, int modifiers)
{
    const bool shift = modifiers & Qt::ShiftModifier;
    // With two tabs this gives 1 from 0 and 0 from 1, so it serves both directions. A third tab
    // would need a separate step for going back.
    const int other = (m_index + 1) % kTabs;
    if (key == Qt::Key_Backtab || (key == Qt::Key_Tab && shift) || key == Qt::Key_Left
        || (key == Qt::Key_Tab && !shift) || key == Qt::Key_Right) {
        select(other);
        return KeyResult::consumed;
    }
    // Down leaves the chips only from the second tab; on the first it is reported as ignored.
    if (key == Qt::Key_Down && m_index == 1)
        return KeyResult::focusNext;
    return KeyResult::ignored;
}

void GoalSettingTabController::settled()
{
    // The last logged tab starts at -1, so the first call logs even tab 0. Switching away and back
    // before this is called logs nothing more.
    if (m_index == m_reported)
        return;
    m_reported = m_index;
    m_c.log(goalTabEvent(m_index));
}

void GoalSettingTabController::followTour()
{
    if (!m_shown || !m_c.tour || !m_c.tour->isActive())
        return;
    // A stop that needs no particular tab yields no value, and the player's choice stays.
    if (const std::optional<int> needed = goalTabForTourStop(m_c.tour->stopIndex()))
        select(*needed);
}

// ---- suggested goal setting ----

SuggestedGoalSettingController::SuggestedGoalSettingController(QObject *parent)
    : SuggestedGoalSettingController(GoalsViewsCollaborators::installed(), parent)
{ }

SuggestedGoalSettingController::SuggestedGoalSettingController(
    GoalsViewsCollaborators collaborators, QObject *parent)
    : QObject(parent), m_c(std::move(collaborators))
{
    // The sources have different types and are handled as plain QObject, which has no changed() of
    // its own, so the signals are connected by name. Null sources are skipped.
    for (QObject *source : std::initializer_list<QObject *> { m_c.goalSetting, m_c.performance, m_c.profile }) {
        if (source)
            connect(source, SIGNAL(changed()), this, SIGNAL(changed()));
    }
}

void SuggestedGoalSettingController::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    Q_EMIT changed();
    // A page made hidden (a tab not shown yet) fetches when it appears.
    if (m_shown && m_started)
        fetch();
}

// Runs once, since a second connection would fetch twice for each statistics change. If the page
// is hidden now, the first fetch waits for setShown(), which checks that this has run.
void SuggestedGoalSettingController::start()
{
    if (m_started)
        return;
    m_started = true;
    if (m_c.performance) {
        connect(m_c.performance, &PerformanceProvider::changed, this, [this] {
            if (m_shown)
                fetch();
        });
    }
    if (m_shown)
        fetch();
}

// Collects the player's rank and roles and what the provider already holds, lets
// suggestedFetchRequests() decide, then sends what it returns. Missing statistics leave the rank
// and distribution inputs at their defaults.
void SuggestedGoalSettingController::fetch()
{
    if (!m_c.goalSetting || !m_c.performance)
        return;
    const std::shared_ptr<const PlayerStatsResponseModel> stats = goalsPlayerStats(m_c);
    SuggestedFetchInputs inputs;
    if (stats) {
        inputs.rank = stats->rankInfo;
        inputs.distribution = stats->roleDistribution ? *stats->roleDistribution : RoleDistributionModel {};
    }
    const QList<int> held = m_c.goalSetting->metaByPosition().keys();
    inputs.metaHeld = QSet<int>(held.cbegin(), held.cend());
    if (const std::optional<AreasToFocusResponse> &areas = m_c.goalSetting->areasToFocus()) {
        const QStringList roles = areas->roles();
        inputs.areasHeld = QSet<QString>(roles.cbegin(), roles.cend());
    }
    inputs.lastSignature = m_signature;
    const SuggestedFetchRequests requests = suggestedFetchRequests(inputs);
    // Kept for the next call, which hands it back as the last signature. It is stored before the
    // requests go out, so a fetch they set off would already see the new one.
    m_signature = requests.signature;
    // An invalid QVariant stands for an unknown rank.
    const QVariant rank = requests.rank ? QVariant(*requests.rank) : QVariant();
    for (const int position : requests.metaPositions)
        m_c.goalSetting->requestMetaForPosition(rank, position);
    if (requests.areasFor)
        m_c.goalSetting->requestAreasToFocus(*requests.areasFor);
}

// A missing profile gives an empty status, which equals neither code, so the statistics then
// decide. A false result guarantees that the statistics and their role distribution exist and
// yield at least one top role; cards() relies on this.
bool SuggestedGoalSettingController::locked() const
{
    const std::optional<int> status = m_c.profile ? m_c.profile->status() : std::nullopt;
    if (status == kPrivateStatus || status == kNoEligibleMatchStatus)
        return true;
    const std::shared_ptr<const PlayerStatsResponseModel> stats = goalsPlayerStats(m_c);
    return !stats || !stats->roleDistribution || topTwoRolesByPercentage(*stats->roleDistribution).isEmpty();
}

QVariantList SuggestedGoalSettingController::cards() const
{
    QVariantList cards;
    // Locked cards are previews for carry and mid with fixed focus areas and no heroes from the
    // player.
    if (locked()) {
        for (const QString &key : { QStringLiteral("carry"), QStringLiteral("mid") }) {
            GoalCardInputs inputs { key, roleCardTitle(key), roleIconPath(key), rolePosition(key), {},
                lockedPreviewFocusAreas(), true, {}, {}, {} };
            cards << goalCardData(m_c, inputs);
        }
        return cards;
    }
    const std::shared_ptr<const PlayerStatsResponseModel> stats = goalsPlayerStats(m_c);
    // Both pointers are dereferenced without a test because locked() has just ruled out null.
    for (const SuggestedRole &role : topTwoRolesByPercentage(*stats->roleDistribution)) {
        GoalCardInputs inputs { role.key, roleCardTitle(role.key), roleIconPath(role.key), role.position,
            role.heroes, std::nullopt, false,
            cards.isEmpty() ? GoalsTour::comfortHeroes().label : QString(), {}, {} };
        cards << goalCardData(m_c, inputs);
    }
    return cards;
}

// ---- custom goal setting ----

CustomGoalSettingController::CustomGoalSettingController(QObject *parent)
    : CustomGoalSettingController(GoalsViewsCollaborators::installed(), parent)
{ }

CustomGoalSettingController::CustomGoalSettingController(GoalsViewsCollaborators collaborators, QObject *parent)
    : QObject(parent), m_c(std::move(collaborators))
{
    for (QObject *source : std::initializer_list<QObject *> { m_c.goalSetting, m_c.performance }) {
        if (source)
            connect(source, SIGNAL(changed()), this, SIGNAL(changed()));
    }
    if (m_c.tour) {
        connect(m_c.tour, &TourProvider::changed, this, &CustomGoalSettingController::followTour);
        followTour();
    }
}

void CustomGoalSettingController::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    Q_EMIT changed();
    // Catches up with a tour stop that was reached while the page was hidden.
    followTour();
}

std::optional<qint64> CustomGoalSettingController::rank() const
{
    const std::shared_ptr<const PlayerStatsResponseModel> stats = goalsPlayerStats(m_c);
    return stats ? std::optional(stats->rankInfo) : std::nullopt;
}

QVariantList CustomGoalSettingController::roles() const
{
    const std::shared_ptr<const PlayerStatsResponseModel> stats = goalsPlayerStats(m_c);
    std::optional<RoleDistributionModel> distribution;
    if (stats && stats->roleDistribution)
        distribution = *stats->roleDistribution;
    QVariantList boxes;
    const QList<RoleModel> models = buildRoleListFromDistribution(distribution);
    // The position in this list is what tap(), toggle() and the picks use as index, so the order
    // must match mapUiIndexToApiPosition() and mapUiIndexToRoleKey().
    for (int index = 0; index < models.size(); ++index) {
        const RoleModel &role = models[index];
        boxes << QVariantMap { { QStringLiteral("index"), index },
            { QStringLiteral("displayName"), capitalizedRoleName(role.displayName) },
            { QStringLiteral("roleKey"), role.roleKey }, { QStringLiteral("iconPath"), role.iconPath },
            { QStringLiteral("stats"), roleBoxStats(role) }, { QStringLiteral("picked"), m_picks.contains(index) } };
    }
    return boxes;
}

QVariantList CustomGoalSettingController::cards() const
{
    const std::shared_ptr<const PlayerStatsResponseModel> stats = goalsPlayerStats(m_c);
    std::optional<RoleDistributionModel> distribution;
    if (stats && stats->roleDistribution)
        distribution = *stats->roleDistribution;
    const QList<RoleModel> models = buildRoleListFromDistribution(distribution);
    QVariantList cards;
    // Cards follow the order of the picks, not of the grid. at() needs the role list to reach
    // every picked index; toggle() admits only indexes below kRoleGridSize.
    for (const int index : m_picks) {
        const RoleModel &role = models.at(index);
        // Only the first card carries the two tour labels, so each has one target.
        const bool first = cards.isEmpty();
        GoalCardInputs inputs { role.roleKey, capitalizedRoleName(role.displayName), role.iconPath,
            mapUiIndexToApiPosition(index), role.heroes, std::nullopt, false, {},
            first ? GoalsTour::metaPicks().label : QString(),
            first ? GoalsTour::areasToFocus().label : QString() };
        cards << goalCardData(m_c, inputs);
    }
    return cards;
}

void CustomGoalSettingController::tap(int index)
{
    // Tested here as well as in toggle(), because the focus is set first and must stay inside the
    // grid. The signal toggle() emits covers the focus change too.
    if (index < 0 || index >= kRoleGridSize)
        return;
    m_focused = index;
    toggle(index);
}

// toggleRolePick() works out the new picks and which were added. Meta data is requested just for
// the added roles, but areas to focus for the whole new set, also after a role was removed.
// Without a provider the picks still change and are announced.
void CustomGoalSettingController::toggle(int index)
{
    if (index < 0 || index >= kRoleGridSize)
        return;
    const RolePickChange change = toggleRolePick(m_picks, index);
    m_picks = change.picks;
    if (m_c.goalSetting) {
        const std::optional<qint64> playerRank = rank();
        for (const int added : change.added)
            m_c.goalSetting->requestMetaForPosition(
                playerRank ? QVariant(*playerRank) : QVariant(), mapUiIndexToApiPosition(added));
        QStringList keys;
        for (const int picked : m_picks)
            keys << mapUiIndexToRoleKey(picked);
        m_c.goalSetting->requestAreasToFocus(keys);
    }
    Q_EMIT changed();
}

CustomGoalSettingController::KeyResult CustomGoalSettingController::handleKey(int key)
{
    switch (key) {
    case Qt::Key_Right:
        m_focused = (m_focused + 1) % kRoleGridSize;
        Q_EMIT changed();
        return KeyResult::consumed;
    case Qt::Key_Left:
        // Adding the grid size first keeps the value from going negative: with five boxes, Left
        // from 0 gives (0 + 5 - 1) % 5 = 4.
        m_focused = (m_focused + kRoleGridSize - 1) % kRoleGridSize;
        Q_EMIT changed();
        return KeyResult::consumed;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // No signal is needed here, as toggle() emits it. Moving the focus alone picks nothing.
        toggle(m_focused);
        return KeyResult::consumed;
    case Qt::Key_Up:
        return KeyResult::focusPrevious;
    default:
        return KeyResult::ignored;
    }
}

void CustomGoalSettingController::followTour()
{
    // The queued flag stops several tour changes in one pass of the event loop from queuing more
    // than one pick.
    if (!m_shown || !m_c.tour || !m_c.tour->isActive() || m_c.tour->stopIndex() != kCarrySelectorStop
        || m_picks.contains(kCarryIndex) || m_tourPickQueued)
        return;
    // After the frame that shows the stop, as the player would see it.
    m_tourPickQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_tourPickQueued = false;
        // Tested again because the page may have been hidden or carry picked in the meantime, and
        // toggling a picked role could remove it. With `this` as context, the call is dropped if
        // the controller is destroyed first.
        if (m_shown && !m_picks.contains(kCarryIndex))
            toggle(kCarryIndex);
    });
}

} // namespace quorvalis
