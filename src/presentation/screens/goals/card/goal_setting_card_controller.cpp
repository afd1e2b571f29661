/*
 * Derives what a goal card shows from one map, m_card, which setCard replaces; the getters
 * recompute from it at each read and cardChanged tells the view to read again. Comfort tiles come
 * from the player's own heroes or, when there are none, from the first meta picks of the role.
 * Meta hero ids arrive as texts and are turned into numbers before the name and icon lookups.
 * Setting a card may also log its meta picks.
 */
#include "presentation/screens/goals/card/goal_setting_card_controller.h"

#include "core/utils/icon_helpers.h"
#include "presentation/screens/goals/card/goal_text_rules.h"

namespace quorvalis {

namespace {

constexpr int kComfortTiles = 3;
// Players with this many available matches or fewer see no comfort heroes
// of their own: too few games to say.
constexpr qint64 kComfortMinMatches = 5;

// A text that is not a whole number gives 0, and its tile is still built, with whatever the
// lookups return for hero 0.
qint64 heroIdOf(const QString &text)
{
    bool ok = false;
    const qint64 id = text.trimmed().toLongLong(&ok);
    return ok ? id : 0;
}

} // namespace

// An instance created from QML has no way to pass collaborators, so it takes those installed at
// the time it is constructed.
GoalSettingCardController::GoalSettingCardController(QObject *parent)
    : GoalSettingCardController(GoalsViewsCollaborators::installed(), parent)
{ }

GoalSettingCardController::GoalSettingCardController(GoalsViewsCollaborators collaborators, QObject *parent)
    : QObject(parent), m_c(std::move(collaborators))
{ }

void GoalSettingCardController::setCard(const QVariantMap &card)
{
    // Assigning an equal map emits nothing, which spares the view from rebuilding its tiles.
    if (card == m_card)
        return;
    m_card = card;
    // m_card has to be set by now, since the report reads the role and the ids from it.
    reportMetaPicks();
    Q_EMIT cardChanged();
}

QVariantList GoalSettingCardController::heroes() const
{
    return m_card.value(QStringLiteral("heroes")).toList();
}

bool GoalSettingCardController::showComfort() const
{
    // The limit is exclusive: 5 matches with heroes hide the section, 6 show it. With no heroes it
    // shows at any count, which leaves room for the meta picks that stand in for them.
    return m_card.value(QStringLiteral("totalMatchesAvailable")).toLongLong() > kComfortMinMatches
        || heroes().isEmpty();
}

QStringList GoalSettingCardController::metaIdsFor(const QString &roleKey) const
{
    return m_card.value(QStringLiteral("metaByRole")).toMap().value(roleKey).toStringList();
}

QStringList GoalSettingCardController::fallbackIds() const
{
    const QString roleKey = m_card.value(QStringLiteral("roleKey")).toString();
    // Nothing stands in while the player has heroes or before metaLoaded is set. The role key is
    // looked up here as it is, whereas metaHeroIds maps it first.
    if (!heroes().isEmpty() || !m_card.value(QStringLiteral("metaLoaded")).toBool() || roleKey.isEmpty())
        return {};
    return metaIdsFor(roleKey).mid(0, kComfortTiles);
}

bool GoalSettingCardController::fallbackShown() const
{
    return heroes().isEmpty() && !fallbackIds().isEmpty();
}

QString GoalSettingCardController::comfortEyebrow() const
{
    return fallbackShown() ? QStringLiteral("Meta picks for this role") : QStringLiteral("Comfort heroes");
}

QString GoalSettingCardController::heroName(qint64 heroId)
{
    if (const std::optional<Json> hero = HeroIconHelper::getHeroById(heroId)) {
        // The type check matters because get would throw if hero_name held anything but a string.
        if (const auto name = hero->find("hero_name"); name != hero->end() && name->is_string())
            return QString::fromStdString(name->get<std::string>());
    }
    return QStringLiteral("Unknown Hero");
}

QString GoalSettingCardController::heroIcon(qint64 heroId)
{
    return embeddedAssetUrl(HeroIconHelper::getHeroIconPath(heroId).value_or(QString()));
}

QVariantList GoalSettingCardController::comfortTiles() const
{
    QVariantList tiles;
    // Meta picks carry only an id, so their tag and stats line are empty and the tile is not
    // tappable.
    if (fallbackShown()) {
        for (const QString &text : fallbackIds()) {
            const qint64 id = heroIdOf(text);
            tiles << QVariantMap { { QStringLiteral("heroId"), id }, { QStringLiteral("iconPath"), heroIcon(id) },
                { QStringLiteral("name"), heroName(id) }, { QStringLiteral("tag"), QString() },
                { QStringLiteral("statsLine"), QString() }, { QStringLiteral("tappable"), false } };
        }
        return tiles;
    }
    const QVariantList list = heroes();
    // The first three heroes are taken in the order the card gives them; a shorter list simply
    // yields fewer tiles.
    for (qsizetype i = 0; i < list.size() && i < kComfortTiles; ++i) {
        const QVariantMap hero = list[i].toMap();
        const qint64 id = hero.value(QStringLiteral("heroId")).toLongLong();
        const double winRate = hero.value(QStringLiteral("winRate")).toDouble();
        tiles << QVariantMap { { QStringLiteral("heroId"), id }, { QStringLiteral("iconPath"), heroIcon(id) },
            { QStringLiteral("name"), heroName(id) }, { QStringLiteral("tag"), goalWinRateTag(winRate) },
            { QStringLiteral("statsLine"),
                goalHeroStatsLine(hero.value(QStringLiteral("gamesPlayed")).toLongLong(), winRate) },
            { QStringLiteral("tappable"), true } };
    }
    return tiles;
}

QStringList GoalSettingCardController::metaHeroIds() const
{
    try {
        // An unknown role title throws. It is caught so that a card with such a role shows no meta
        // tiles and reports none, instead of letting the exception escape into a property read.
        return metaIdsFor(mapUiRoleToApiRoleKey(m_card.value(QStringLiteral("roleKey")).toString()));
    } catch (const UnknownRoleTitleError &) {
        return {};
    }
}

QVariantList GoalSettingCardController::metaTiles() const
{
    QVariantList tiles;
    for (const QString &text : metaHeroIds()) {
        const qint64 id = heroIdOf(text);
        tiles << QVariantMap { { QStringLiteral("heroId"), id }, { QStringLiteral("iconPath"), heroIcon(id) },
            { QStringLiteral("name"), heroName(id) } };
    }
    return tiles;
}

QVariantList GoalSettingCardController::verdicts() const
{
    QStringList areas = m_card.value(QStringLiteral("focusAreas")).toStringList();
    // The placeholder goes through forFocusArea like a real area, so verdicts has at least one
    // entry.
    if (areas.isEmpty())
        areas << QStringLiteral("No focus areas available");
    QVariantList verdicts;
    for (const QString &area : areas) {
        const GoalFocusVerdict verdict = GoalFocusVerdict::forFocusArea(area);
        verdicts << QVariantMap { { QStringLiteral("lead"), verdict.lead }, { QStringLiteral("rest"), verdict.rest } };
    }
    return verdicts;
}

bool GoalSettingCardController::areasLoading() const
{
    return m_card.value(QStringLiteral("areasLoading")).toBool();
}

QString GoalSettingCardController::tryNextRole() const
{
    // The row needs both a visible comfort section and heroes of the player's own, which comes
    // down to more than 5 available matches and a non-empty list.
    if (!showComfort() || heroes().isEmpty())
        return {};
    try {
        return mapUiRoleToApiRoleKey(m_card.value(QStringLiteral("roleKey")).toString());
    } catch (const UnknownRoleTitleError &) {
        return {};
    }
}

void GoalSettingCardController::heroTapped(const QString &name)
{
    m_c.log(QStringLiteral("b_hport_gsetting"), { { QStringLiteral("hero_name"), name } });
}

void GoalSettingCardController::reportMetaPicks()
{
    if (m_reported)
        return;
    const QStringList ids = metaHeroIds();
    // Returning before m_reported is set lets a card that arrives without meta data be reported by
    // a later setCard. Once it is set, a change of role is not logged again.
    if (ids.isEmpty())
        return;
    m_reported = true;
    // The role is logged as the card holds it, not in its mapped form, and the ids are joined as
    // in "1,2,3".
    m_c.log(QStringLiteral("data_recherolist"),
        { { QStringLiteral("role"), m_card.value(QStringLiteral("roleKey")).toString() },
            { QStringLiteral("hero_ids"), ids.join(u',') } });
}

} // namespace quorvalis
