/*
 * Keeps a row of hero suggestions in step with a role, a hero list and a file loader. A new role
 * or loader clears the row and starts a load; a new hero list only selects again from the file
 * already held. Both paths end in select, which rebuilds the suggestions, signals the change and
 * logs pairs not logged before. Each load carries a generation number, and its result counts only
 * while that number is current.
 */
#include "presentation/screens/goals/try_next/try_next_row_controller.h"

#include "core/utils/detached_task.h"
#include "core/utils/icon_helpers.h"

#include <QLoggingCategory>

namespace quorvalis {

Q_LOGGING_CATEGORY(lcTryNext, "quorvalis.trynext")

TryNextRowController::TryNextRowController(QObject *parent)
    : TryNextRowController(GoalsViewsCollaborators::installed(), parent)
{ }

TryNextRowController::TryNextRowController(GoalsViewsCollaborators collaborators, QObject *parent)
    : QObject(parent), m_c(std::move(collaborators))
{ }

void TryNextRowController::setRole(const QString &role)
{
    if (role == m_role)
        return;
    m_role = role;
    Q_EMIT inputsChanged();
    startLoad();
}

void TryNextRowController::setHeroes(const QVariantList &heroes)
{
    if (heroes == m_heroes)
        return;
    m_heroes = heroes;
    Q_EMIT inputsChanged();
    select();
}

// Function objects can't be compared, so each call reloads, even with the same loader.
void TryNextRowController::setLoader(GoalsViewsCollaborators::TryNextLoader loader)
{
    m_c.tryNextLoader = std::move(loader);
    startLoad();
}

void TryNextRowController::startLoad()
{
    m_file.reset();
    const bool hadEntries = !m_suggestions.isEmpty();
    m_suggestions.clear();
    if (hadEntries)
        Q_EMIT entriesChanged();
    // Raised before the early return, so that clearing the role also makes a load still running
    // out of date.
    ++m_generation;
    if (m_role.isEmpty() || !m_c.tryNextLoader)
        return;
    runDetached(load(QPointer<TryNextRowController>(this), m_generation, m_c.tryNextLoader, m_role),
        QStringLiteral("try-next load"));
}

// Static and given its arguments by value, because the controller can be destroyed while the load
// is suspended; the loader and role live on in the coroutine's frame.
QCoro::Task<> TryNextRowController::load(QPointer<TryNextRowController> self, quint64 generation,
    GoalsViewsCollaborators::TryNextLoader loader, QString role)
{
    std::optional<SimilarHeroesFile> file;
    try {
        QCoro::Task<SimilarHeroesFile> loading = loader(role);
        file = co_await loading;
    } catch (const std::exception &error) {
        // Not published or unusable: the row stays hidden.
        qCInfo(lcTryNext).noquote() << "no try-next file for" << role << ":" << error.what();
    } catch (...) {
        qCInfo(lcTryNext).noquote() << "no try-next file for" << role;
    }
    // Must come after the wait and before self is used. Two quick role changes give generations 1
    // and 2, and the result of 1 is dropped whenever it arrives.
    if (!self || self->m_generation != generation || !file)
        co_return;
    self->m_file = std::move(file);
    self->select();
}

void TryNextRowController::select()
{
    // Heroes set before the file arrives are only stored; load calls select once it has the file.
    if (!m_file)
        return;
    try {
        m_suggestions = selectTryNextForRole(heroStatsFromVariant(m_heroes), *m_file);
    } catch (...) {
        m_suggestions.clear();
    }
    Q_EMIT entriesChanged();
    logImpressions();
}

QVariantMap TryNextRowController::parameters(const TryNextSuggestion &s) const
{
    return { { QStringLiteral("hero_id"), s.heroId }, { QStringLiteral("role"), m_role },
        { QStringLiteral("source_hero_id"), s.sourceHeroId } };
}

void TryNextRowController::logImpressions()
{
    for (const TryNextSuggestion &s : std::as_const(m_suggestions)) {
        const QString key = QString::number(s.heroId) + u':' + QString::number(s.sourceHeroId);
        // The set outlives role changes and its key, such as "5:8", holds no role, so a pair that
        // returns under another role isn't logged again.
        if (m_impressions.contains(key))
            continue;
        m_impressions.insert(key);
        m_c.log(QStringLiteral("try_next_impression"), parameters(s));
    }
}

QVariantList TryNextRowController::entries() const
{
    QVariantList list;
    for (const TryNextSuggestion &s : m_suggestions) {
        const QString name = tryNextHeroName(s.heroId, s.heroDisplay);
        const QString anchor = tryNextHeroName(s.sourceHeroId, s.sourceDisplay);
        const QString reason = tryNextReasonLine(s.reason);
        list << QVariantMap { { QStringLiteral("heroId"), s.heroId },
            { QStringLiteral("iconPath"), embeddedAssetUrl(HeroIconHelper::getHeroIconPath(s.heroId).value_or(QString())) },
            { QStringLiteral("name"), name }, { QStringLiteral("anchorName"), anchor },
            { QStringLiteral("reasonLine"), reason },
            { QStringLiteral("rankText"), s.rank ? tryNextRankText(*s.rank, m_role) : QString() },
            { QStringLiteral("accessibleLabel"), tryNextAccessibleLabel(name, anchor, reason, s.rank, m_role) } };
    }
    return list;
}

QString TryNextRowController::footnote() const
{
    return m_file ? tryNextFootnote(m_file->dataVersion).value_or(QString()) : QString();
}

void TryNextRowController::tap(int index)
{
    if (index < 0 || index >= m_suggestions.size())
        return;
    // A copy, since the log callback or a connected slot could change the role and clear the list
    // while the suggestion is still in use.
    const TryNextSuggestion s = m_suggestions.at(index);
    m_c.log(QStringLiteral("try_next_tap"), parameters(s));
    Q_EMIT heroOpened(s.heroId, tryNextHeroName(s.heroId, s.heroDisplay));
}

} // namespace quorvalis
