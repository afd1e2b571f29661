#pragma once

// The benchmark explorer's state: the role and hero picked, the benchmark
// file of that pair fetched from the public storage (one client per fetch,
// no session token) and every file this window has read, kept until it
// closes. Answers for a pair the player has left, or for a window that has
// closed, change nothing.

#include "presentation/screens/performance/role_insights/benchmark_explorer/benchmark_explorer_request.h"
#include "presentation/screens/performance/role_insights/benchmark_explorer/ri_benchmark_summary.h"

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace quorvalis {

class BenchmarkExplorerController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool opened READ opened NOTIFY openedChanged)
    Q_PROPERTY(bool hasBracket READ hasBracket NOTIFY requestChanged)
    Q_PROPERTY(QString headerEyebrow READ headerEyebrow NOTIFY requestChanged)
    Q_PROPERTY(QString bracketNote READ bracketNote NOTIFY requestChanged)
    Q_PROPERTY(QStringList roleChips READ roleChips CONSTANT)
    Q_PROPERTY(int roleIndex READ roleIndex NOTIFY selectionChanged)
    Q_PROPERTY(QString quickPickEyebrow READ quickPickEyebrow NOTIFY selectionChanged)
    Q_PROPERTY(QString quickPickHint READ quickPickHint NOTIFY selectionChanged)
    Q_PROPERTY(bool roleHasHeroes READ roleHasHeroes NOTIFY selectionChanged)
    // {heroId, name, iconUrl, gamesText, winsText, selected} of the role's
    // first five heroes.
    Q_PROPERTY(QVariantList heroCards READ heroCards NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedHeroName READ selectedHeroName NOTIFY selectionChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY resultsChanged)
    // "unranked", "noHero", "loading", "error", "data" or "empty".
    Q_PROPERTY(QString resultsState READ resultsState NOTIFY resultsChanged)
    // Changes with the state, the hero and the role, so the view swaps.
    Q_PROPERTY(QString resultsKey READ resultsKey NOTIFY resultsChanged)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY resultsChanged)
    Q_PROPERTY(QString emptyBody READ emptyBody NOTIFY resultsChanged)
    Q_PROPERTY(QString dataEyebrow READ dataEyebrow NOTIFY resultsChanged)
    // "1234" or empty when the buckets count no games.
    Q_PROPERTY(QString totalGamesText READ totalGamesText NOTIFY resultsChanged)
    // {key, categoryLabel, goal, statName, value, caption, bandEyebrow,
    // bandText} per tracked stat of the role.
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY resultsChanged)

public:
    static inline const QString kNotPublished = QStringLiteral("No benchmark published for this hero and role yet.");
    static inline const QString kUnreachable
        = QStringLiteral("Couldn't reach the benchmark service. Check your connection and reopen this window.");

    explicit BenchmarkExplorerController(QObject *parent = nullptr);
    ~BenchmarkExplorerController() override;

    // Starts a window over `request`: its role, that role's most played hero
    // and, with a bracket, that pair's fetch.
    Q_INVOKABLE void open(const quorvalis::BenchmarkExplorerRequest &request);
    // The window is gone: its cache goes, and late answers are dropped.
    Q_INVOKABLE void close();
    Q_INVOKABLE void setRole(int roleIndex);
    Q_INVOKABLE void setHero(qint64 heroId);
    // The modal's size on a window of `screen`, and the tile grid across
    // `width` as {columns, tileWidth}.
    Q_INVOKABLE static QSizeF panelSizeFor(QSizeF screen);
    Q_INVOKABLE static QVariantMap gridFor(qreal width);

    bool opened() const { return m_opened; }
    bool hasBracket() const { return m_bracket.has_value(); }
    QString headerEyebrow() const;
    QString bracketNote() const;
    QStringList roleChips() const;
    int roleIndex() const { return int(m_role); }
    RiRole role() const { return m_role; }
    QString quickPickEyebrow() const;
    QString quickPickHint() const;
    bool roleHasHeroes() const { return !heroesOf(m_role).empty(); }
    QVariantList heroCards() const;
    std::optional<qint64> selectedHero() const { return m_hero; }
    QString selectedHeroName() const;
    bool loading() const { return m_loading; }
    QString resultsState() const;
    QString resultsKey() const;
    QString emptyTitle() const;
    QString emptyBody() const;
    QString dataEyebrow() const;
    QString totalGamesText() const;
    QVariantList tiles() const { return m_tiles; }
    std::optional<QString> errorText() const { return m_error; }

    // "Hero <id>" for a hero the table does not know.
    static QString heroName(qint64 heroId);

Q_SIGNALS:
    void openedChanged();
    void requestChanged();
    void selectionChanged();
    void resultsChanged();

private:
    using Pair = std::pair<qint64, RiRole>;
    using SharedBuckets = std::shared_ptr<const RiBenchmarkBuckets>;
    struct Answer
    {
        std::optional<Json> body;
        bool failed = false;
        std::optional<int> status;
    };

    const std::vector<RiHeroTally> &heroesOf(RiRole role) const;
    std::optional<qint64> mostPlayed(RiRole role) const;
    void load();
    static QCoro::Task<> fetch(QPointer<BenchmarkExplorerController> self, quint64 window, Pair pair, QString path);
    void onAnswer(quint64 window, Pair pair, Answer answer);
    void rebuildTiles();
    void resultsUpdated();

    bool m_opened = false;
    // Bumped by every open and close: an answer carries the window it was
    // asked for.
    quint64 m_window = 0;
    BenchmarkExplorerRequest m_request;
    std::optional<QString> m_bracket;
    RiRole m_role = RiRole::carry;
    std::optional<qint64> m_hero;
    SharedBuckets m_buckets;
    bool m_loading = false;
    std::optional<QString> m_error;
    std::map<Pair, SharedBuckets> m_cache;
    QVariantList m_tiles;
};

} // namespace quorvalis
