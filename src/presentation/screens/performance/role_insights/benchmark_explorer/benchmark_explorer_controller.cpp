/*
 * Runs the benchmark explorer: it holds the chosen role and hero, fetches the benchmark file for
 * that pair and turns the answer into texts and tiles for display. open must come first, because
 * role and hero changes are ignored while closed. A selection with a hero goes through load, which
 * answers from a cache kept for one opening or starts a detached fetch. The fetch reports to
 * onAnswer, which drops results that no longer match the window or the selection. resultsState
 * then decides from the stored fields which view and which message apply.
 */
#include "presentation/screens/performance/role_insights/benchmark_explorer/benchmark_explorer_controller.h"

#include "core/network/backend_http_client.h"
#include "core/utils/detached_task.h"
#include "core/utils/icon_helpers.h"
#include "presentation/screens/performance/role_insights/benchmark_explorer/ri_benchmark_rules.h"
#include "presentation/screens/performance/role_insights/payload/ri_goal_meta.h"

namespace quorvalis {

namespace {

constexpr int kQuickPickHeroes = 5;

const QString kStateUnranked = QStringLiteral("unranked");
const QString kStateNoHero = QStringLiteral("noHero");
const QString kStateLoading = QStringLiteral("loading");
const QString kStateError = QStringLiteral("error");
const QString kStateData = QStringLiteral("data");
const QString kStateEmpty = QStringLiteral("empty");

} // namespace

BenchmarkExplorerController::BenchmarkExplorerController(QObject *parent) : QObject(parent)
{ }

BenchmarkExplorerController::~BenchmarkExplorerController() = default;

void BenchmarkExplorerController::open(const BenchmarkExplorerRequest &request)
{
    ++m_window;
    m_opened = true;
    m_request = request;
    m_bracket = riBenchmarkBracketFor(request.rankName);
    m_role = request.role;
    m_hero = mostPlayed(m_role);
    m_buckets.reset();
    m_loading = false;
    m_error.reset();
    // The cache is keyed by hero and role but not by rank bracket, so it must not outlive the
    // request it was filled under.
    m_cache.clear();
    rebuildTiles();
    Q_EMIT openedChanged();
    Q_EMIT requestChanged();
    Q_EMIT selectionChanged();
    Q_EMIT resultsChanged();
    if (m_hero)
        load();
}

void BenchmarkExplorerController::close()
{
    if (!m_opened)
        return;
    ++m_window;
    m_opened = false;
    m_cache.clear();
    Q_EMIT openedChanged();
}

// The hero is not carried over to the new role: the first hero listed for that role is chosen, or
// none if the list is empty, and then nothing is loaded. An index outside the role table is
// ignored.
void BenchmarkExplorerController::setRole(int roleIndex)
{
    if (!m_opened || roleIndex < 0 || roleIndex >= int(kRiRoles.size()))
        return;
    m_role = kRiRoles[std::size_t(roleIndex)];
    m_hero = mostPlayed(m_role);
    m_buckets.reset();
    m_error.reset();
    rebuildTiles();
    Q_EMIT selectionChanged();
    Q_EMIT resultsChanged();
    if (m_hero)
        load();
}

// Accepts any id, not just those on the quick-pick cards. Choosing the current hero again is not
// filtered out, and as failures are never cached, doing so after an error sends the request again.
void BenchmarkExplorerController::setHero(qint64 heroId)
{
    if (!m_opened)
        return;
    m_hero = heroId;
    Q_EMIT selectionChanged();
    Q_EMIT resultsChanged();
    load();
}

QSizeF BenchmarkExplorerController::panelSizeFor(QSizeF screen)
{
    return benchmark_explorer::panelSize(screen);
}

QVariantMap BenchmarkExplorerController::gridFor(qreal width)
{
    const benchmark_explorer::GridLayout layout = benchmark_explorer::gridLayout(width);
    return { { QStringLiteral("columns"), layout.columns }, { QStringLiteral("tileWidth"), layout.tileWidth } };
}

const std::vector<RiHeroTally> &BenchmarkExplorerController::heroesOf(RiRole role) const
{
    // Gives a role with no entry something lasting to refer to. A reference into m_request holds
    // until open replaces the request, so callers should not keep it.
    static const std::vector<RiHeroTally> none;
    const auto found = m_request.heroesByRole.find(role);
    return found == m_request.heroesByRole.end() ? none : found->second;
}

std::optional<qint64> BenchmarkExplorerController::mostPlayed(RiRole role) const
{
    const std::vector<RiHeroTally> &heroes = heroesOf(role);
    // Takes the first entry, so each role's list has to arrive ordered by games, most played
    // first.
    return heroes.empty() ? std::nullopt : std::optional(heroes.front().heroId);
}

void BenchmarkExplorerController::load()
{
    if (!m_hero || !m_bracket)
        return;
    const Pair pair { *m_hero, m_role };
    if (const auto cached = m_cache.find(pair); cached != m_cache.end()) {
        m_loading = false;
        m_error.reset();
        m_buckets = cached->second;
        resultsUpdated();
        return;
    }
    // Buckets of the previous hero may still be held here. resultsState checks for loading first,
    // so it does not report them as data.
    m_loading = true;
    m_error.reset();
    resultsUpdated();
    const QString path = u'/' + QString::number(pair.first) + u'/' + *m_bracket + u'/' + RiRoleX::key(pair.second)
        + QStringLiteral(".json");
    runDetached(fetch(this, m_window, pair, path), QStringLiteral("BenchmarkExplorer fetch"));
}

// The parameters are taken by value because the coroutine can outlive the call that starts it. The
// QPointer turns null when the controller is destroyed, and a late answer is then dropped at the
// end.
QCoro::Task<> BenchmarkExplorerController::fetch(
    QPointer<BenchmarkExplorerController> self, quint64 window, Pair pair, QString path)
{
    // A client of its own, so a fetch outlives a window closed under it
    // without touching the window.
    const std::unique_ptr<BackendHttpClient> client = BackendHttpClient::benchmarkApi();
    Answer answer;
    try {
        const HttpResponse response = co_await client->get(path);
        answer.body = response.bodyAsJson();
    } catch (const HttpClientError &error) {
        answer.failed = true;
        answer.status = error.statusCode();
    } catch (const std::exception &) {
        answer.failed = true;
    }
    if (self)
        self->onAnswer(window, pair, std::move(answer));
}

void BenchmarkExplorerController::onAnswer(quint64 window, Pair pair, Answer answer)
{
    // Say hero 7 is chosen and then hero 9 before the first answer is back: the answer for 7 no
    // longer matches and is dropped without being cached, and m_loading stays true until the one
    // for 9 arrives.
    if (!m_opened || window != m_window || !m_hero || pair != Pair { *m_hero, m_role })
        return;
    m_loading = false;
    // A 404 is shown as a benchmark not yet published, other failures as the service being out of
    // reach. An answer that arrives but cannot be read as buckets also counts as not published.
    // Only readable buckets enter the cache, where they are shared with m_buckets instead of
    // copied.
    if (answer.failed) {
        m_buckets.reset();
        m_error = answer.status == 404 ? kNotPublished : kUnreachable;
    } else if (std::optional<RiBenchmarkBuckets> buckets
        = answer.body ? riReadBenchmarkBuckets(*answer.body) : std::nullopt) {
        m_buckets = std::make_shared<const RiBenchmarkBuckets>(std::move(*buckets));
        m_cache[pair] = m_buckets;
    } else {
        m_buckets.reset();
        m_error = kNotPublished;
    }
    resultsUpdated();
}

void BenchmarkExplorerController::resultsUpdated()
{
    rebuildTiles();
    Q_EMIT resultsChanged();
}

QString BenchmarkExplorerController::headerEyebrow() const
{
    return benchmark_explorer::headerEyebrow(m_request.rankName);
}

QString BenchmarkExplorerController::bracketNote() const
{
    return benchmark_explorer::bracketNote(m_request.rankName);
}

QStringList BenchmarkExplorerController::roleChips() const
{
    QStringList chips;
    for (RiRole role : kRiRoles)
        chips << benchmark_explorer::shortRole(role);
    return chips;
}

QString BenchmarkExplorerController::quickPickEyebrow() const
{
    return QStringLiteral("QUICK PICK \u00B7 ") + RiRoleX::label(m_role).toUpper();
}

QString BenchmarkExplorerController::quickPickHint() const
{
    return roleHasHeroes() ? QStringLiteral("Your most-played heroes for this role")
                           : QStringLiteral("No games in this role yet");
}

QString BenchmarkExplorerController::heroName(qint64 heroId)
{
    if (const std::optional<Json> hero = HeroIconHelper::getHeroById(heroId)) {
        if (const std::optional<QString> name = asString(jsonAt(*hero, "hero_name")))
            return *name;
    }
    return QStringLiteral("Hero ") + QString::number(heroId);
}

QVariantList BenchmarkExplorerController::heroCards() const
{
    QVariantList cards;
    const std::vector<RiHeroTally> &heroes = heroesOf(m_role);
    // Cards keep the list's order and stop at five. A selected hero further down the list leaves
    // all cards unselected, and so does having no hero, because an empty optional equals no id.
    for (std::size_t i = 0; i < heroes.size() && i < std::size_t(kQuickPickHeroes); ++i) {
        const RiHeroTally &hero = heroes[i];
        cards.append(
            QVariantMap { { QStringLiteral("heroId"), hero.heroId }, { QStringLiteral("name"), heroName(hero.heroId) },
                { QStringLiteral("iconUrl"),
                    embeddedAssetUrl(HeroIconHelper::getHeroIconPath(hero.heroId).value_or(QString())) },
                { QStringLiteral("gamesText"), QString::number(hero.gamesPlayed) + u'g' },
                { QStringLiteral("winsText"), QString::number(hero.wins()) + u'W' },
                { QStringLiteral("selected"), m_hero == hero.heroId } });
    }
    return cards;
}

QString BenchmarkExplorerController::selectedHeroName() const
{
    return m_hero ? heroName(*m_hero) : QStringLiteral("No hero selected");
}

// The order of the checks sets the priority: a missing rank bracket wins over everything else, a
// missing hero comes before loading, and an error before data. Buckets without content and no
// buckets at all both end as empty.
QString BenchmarkExplorerController::resultsState() const
{
    if (!m_bracket)
        return kStateUnranked;
    if (!m_hero)
        return kStateNoHero;
    if (m_loading)
        return kStateLoading;
    if (m_error)
        return kStateError;
    if (m_buckets && !m_buckets->empty())
        return kStateData;
    return kStateEmpty;
}

// Changes whenever the state, hero or role does. Hero 12 with data gives data|12| followed by the
// role's key; without a hero the middle part is empty.
QString BenchmarkExplorerController::resultsKey() const
{
    return resultsState() + u'|' + (m_hero ? QString::number(*m_hero) : QString()) + u'|' + RiRoleX::key(m_role);
}

// Data without tiles needs a title of its own, since buckets can arrive while the role tracks none
// of the stats. Unranked, loading and data with tiles give an empty text.
QString BenchmarkExplorerController::emptyTitle() const
{
    const QString state = resultsState();
    if (state == kStateNoHero)
        return QStringLiteral("No hero selected");
    if (state == kStateError && m_error != kNotPublished)
        return QStringLiteral("Benchmarks unavailable");
    if (state == kStateError || state == kStateEmpty)
        return QStringLiteral("No benchmark yet");
    if (state == kStateData && m_tiles.isEmpty())
        return QStringLiteral("No tracked stats");
    return {};
}

QString BenchmarkExplorerController::emptyBody() const
{
    const QString state = resultsState();
    if (state == kStateNoHero)
        return QStringLiteral("Pick a hero and a role to see its benchmarks.");
    if (state == kStateError)
        return m_error.value_or(QString());
    if (state == kStateEmpty)
        return kNotPublished;
    if (state == kStateData && m_tiles.isEmpty())
        return QStringLiteral("No tracked stats for this role.");
    return {};
}

QString BenchmarkExplorerController::dataEyebrow() const
{
    if (!m_hero)
        return {};
    return heroName(*m_hero).toUpper() + QStringLiteral(" \u00B7 ") + RiRoleX::label(m_role).toUpper();
}

QString BenchmarkExplorerController::totalGamesText() const
{
    // A total of 0 gives an empty text, the same as having no buckets.
    const qint64 total = m_buckets ? riBenchmarkTotalGames(*m_buckets) : 0;
    return total > 0 ? QString::number(total) : QString();
}

void BenchmarkExplorerController::rebuildTiles()
{
    m_tiles.clear();
    if (!m_buckets || m_buckets->empty())
        return;
    const QString roleKey = RiRoleX::key(m_role);
    const std::optional<QString> bracketLabel = benchmark_explorer::captionBracketLabel(m_request.rankName);
    for (const QString &key : riBenchmarkStatKeys()) {
        const std::optional<RiGoalCategory> category = riGoalCategoryFor(roleKey, key);
        // A stat without a goal category for this role gets no tile. One that has a category but
        // no summary keeps its tile, with an empty band text and a value formatted from no number.
        if (!category)
            continue;
        const std::optional<RiBenchmarkSummary> summary = RiBenchmarkSummary::from(*m_buckets, key);
        const QStringList bands = summary ? riBenchmarkGroupText(key, *summary) : QStringList();
        m_tiles.append(QVariantMap { { QStringLiteral("key"), key },
            { QStringLiteral("categoryLabel"), RiGoalCategoryX::label(*category) },
            { QStringLiteral("goal"), m_request.goalStats.contains(key) },
            { QStringLiteral("statName"), benchmark_explorer::statName(key) },
            { QStringLiteral("value"),
                riFormatBenchmark(key, summary ? std::optional(summary->headline) : std::nullopt) },
            { QStringLiteral("caption"), benchmark_explorer::caption(key, bracketLabel) },
            { QStringLiteral("bandEyebrow"), benchmark_explorer::bandEyebrow(int(bands.size())) },
            { QStringLiteral("bandText"), bands.join(QStringLiteral("  \u00B7  ")) } });
    }
}

} // namespace quorvalis
