// The goals tab's data on GoalSettingProvider: the repository built for the
// session token, the areas to focus merged over the run, the meta heroes per
// position with one request per position at a time.

#include "core/services/telemetry/error_logger.h"
#include "core/utils/detached_task.h"
#include "presentation/providers/goal_setting_provider.h"

#include <QLoggingCategory>

namespace quorvalis {

namespace {
Q_LOGGING_CATEGORY(lcGoalData, "quorvalis.goalsetting.data")

QVariantMap goalsVariant(const RoleGoals &goals)
{
    return { { QStringLiteral("focusAreas"), goals.focusAreas },
        { QStringLiteral("gamesAnalyzed"), goals.gamesAnalyzed },
        { QStringLiteral("personalized"), goals.personalized } };
}

QString describe(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}
} // namespace

// Forgetting the token and player makes the comparison in rebuildGoalSettingsRepository fail for a
// signed-in session, so the new factory is used at once. While signed out, or with an empty
// factory, the rebuild returns early and the repository already held stays.
void GoalSettingProvider::setGoalSettingsRepositoryFactory(GoalSettingsRepositoryFactory factory)
{
    m_goalSettingsRepositoryFactory = std::move(factory);
    m_goalSettingsToken.clear();
    m_goalSettingsSteamId.clear();
    rebuildGoalSettingsRepository();
}

void GoalSettingProvider::rebuildGoalSettingsRepository()
{
    // An empty token (sign-out) keeps the repository of the last sign-in.
    if (token().isEmpty() || !m_goalSettingsRepositoryFactory)
        return;
    // The repository is part of the test, so a factory that gave null is asked again on the next
    // call with the same pair. A change of player alone also builds a new one, although the
    // factory receives just the token.
    if (token() == m_goalSettingsToken && steamId() == m_goalSettingsSteamId && m_goalSettingsRepository)
        return;
    m_goalSettingsToken = token();
    m_goalSettingsSteamId = steamId();
    m_goalSettingsRepository = m_goalSettingsRepositoryFactory(token());
}

void GoalSettingProvider::notifyGoalDataChanged()
{
    notifyListeners();
}

bool GoalSettingProvider::goalDataDisposed() const
{
    return m_isDisposed;
}

// The role keys come by value because the coroutine outlives the caller's list. A failed request
// ends like an empty one: nothing is merged, and the loading flag is still cleared.
QCoro::Task<> GoalSettingProvider::fetchAreasToFocus(QStringList roleKeys)
{
    // The local copy keeps the repository alive during the await, even if a new sign-in replaces
    // the member meanwhile.
    const std::shared_ptr<GoalSettingsRepository> repository = m_goalSettingsRepository;
    if (steamId().isEmpty() || roleKeys.isEmpty() || !repository)
        co_return;
    QPointer<GoalSettingProvider> self(this);
    // Fixed before the await, because steamId() may name another player by the time the answer is
    // here.
    const QString requestedFor = steamId();
    m_isLoadingAreasToFocus = true;
    notifyGoalDataChanged();

    std::optional<AreasToFocusResponse> answer;
    try {
        answer = co_await repository->fetchAreasToFocus(roleKeys, requestedFor);
    } catch (const std::exception &error) {
        qCDebug(lcGoalData).noquote() << "[Notifier] Failed to fetch areas to focus:" << describe(error);
    }
    if (!self)
        co_return;
    // An answer for the player who was signed in before is not this one's.
    if (answer && steamId() == requestedFor) {
        // Merged over the run: a role in both keeps the newer answer.
        AreasToFocusResponse merged = m_areasToFocus.value_or(AreasToFocusResponse {});
        for (const auto &entry : answer->goals)
            merged.setGoals(entry.first, entry.second);
        // The id in the answer wins. If it is empty, an id merged earlier stays, and the requested
        // one fills in when neither has any.
        if (!answer->steamId.isEmpty())
            merged.steamId = answer->steamId;
        else if (merged.steamId.isEmpty())
            merged.steamId = requestedFor;
        merged.success = answer->success;
        m_areasToFocus = std::move(merged);
    }
    m_isLoadingAreasToFocus = false;
    notifyGoalDataChanged();
}

// One request per position runs at a time, while different positions may overlap. A second call
// for a position in flight is dropped even if its rank differs, so its rank is not asked for
// later.
QCoro::Task<> GoalSettingProvider::fetchMetaForPosition(std::optional<qint64> rank, int position)
{
    const std::shared_ptr<GoalSettingsRepository> repository = m_goalSettingsRepository;
    if (m_metaFetchesInFlight.contains(position) || !repository)
        co_return;
    QPointer<GoalSettingProvider> self(this);
    // Marked before the listeners are told, so that one which answers the notification by asking
    // for the same position is turned away.
    m_metaFetchesInFlight.insert(position);
    m_metaFetchStateByPosition.insert(position, MetadataFetchState::loading);
    notifyGoalDataChanged();

    std::optional<GoalSettingsResult> result;
    std::optional<QString> failure;
    try {
        result = co_await repository->fetchMetaData(false, rank, QString::number(position));
    } catch (const std::exception &error) {
        failure = describe(error);
    }
    if (!self)
        co_return;
    // The object still exists here but is disposed: the position is released, and neither state
    // nor listeners are touched.
    if (goalDataDisposed()) {
        m_metaFetchesInFlight.remove(position);
        co_return;
    }
    // A thrown error is logged and sets the error state. A result without data sets the same state
    // but is not logged.
    if (failure) {
        m_metaFetchStateByPosition.insert(position, MetadataFetchState::error);
        ErrorLogger::logError(
            *failure, QStringLiteral("GoalSettingProvider.fetchMetaForPosition(position=%1)").arg(position));
    } else if (result && result->data) {
        m_metaByPosition.insert(position, *result->data);
        m_metaFetchStateByPosition.insert(position, MetadataFetchState::loaded);
    } else {
        // The last good meta of the position stays shown.
        m_metaFetchStateByPosition.insert(position, MetadataFetchState::error);
    }
    // Released before the notification, so a listener that asks again for this position gets a new
    // request.
    m_metaFetchesInFlight.remove(position);
    notifyGoalDataChanged();
}

void GoalSettingProvider::requestAreasToFocus(const QStringList &roleKeys)
{
    runDetached(fetchAreasToFocus(roleKeys), QStringLiteral("areas to focus"));
}

// An invalid or null variant, such as undefined or null from QML, means no rank. A 0 is passed on
// as rank 0, not taken as missing.
void GoalSettingProvider::requestMetaForPosition(const QVariant &rank, int position)
{
    std::optional<qint64> code;
    if (rank.isValid() && !rank.isNull())
        code = rank.toLongLong();
    runDetached(fetchMetaForPosition(code, position), QStringLiteral("meta for position"));
}

// Independent of the fetch state: a position whose latest fetch failed still gives the meta loaded
// before, and nullopt means none is held.
std::optional<MetaDataModel> GoalSettingProvider::metaForPosition(int position) const
{
    const auto found = m_metaByPosition.constFind(position);
    return found == m_metaByPosition.constEnd() ? std::nullopt : std::optional(*found);
}

// The map is empty both before the first answer and after an answer without roles, so it can't
// tell the two apart.
QVariantMap GoalSettingProvider::areasToFocusVariant() const
{
    QVariantMap roles;
    if (m_areasToFocus) {
        for (const auto &entry : m_areasToFocus->goals)
            roles.insert(entry.first, goalsVariant(entry.second));
    }
    return roles;
}

QVariantMap GoalSettingProvider::metaByPositionVariant() const
{
    QVariantMap positions;
    for (auto it = m_metaByPosition.cbegin(); it != m_metaByPosition.cend(); ++it) {
        QVariantMap heroes;
        for (const auto &role : it->metaHeroes)
            heroes.insert(role.first, role.second);
        positions.insert(QString::number(it.key()), heroes);
    }
    return positions;
}

// States go out as the enum's integer values, so reordering MetadataFetchState changes what
// readers of this map receive. A position without a recorded state is left out instead of getting
// a default.
QVariantMap GoalSettingProvider::metaFetchStateVariant() const
{
    QVariantMap states;
    for (auto it = m_metaFetchStateByPosition.cbegin(); it != m_metaFetchStateByPosition.cend(); ++it)
        states.insert(QString::number(it.key()), static_cast<int>(it.value()));
    return states;
}

} // namespace quorvalis
