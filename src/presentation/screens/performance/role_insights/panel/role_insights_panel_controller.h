#pragma once

// The role insights panel's state: the selected role and mode, the hovered
// and pinned stat, each role's lock, the mini goals resolved for the role
// card, the header's and mode bar's chrome, and where the graph may start.
// The panel's views draw what it holds; every property has its own signal,
// so a hover change rebinds only what follows the focus.

#include "presentation/screens/performance/role_insights/benchmark_explorer/benchmark_explorer_request.h"
#include "presentation/screens/performance/role_insights/records/ri_records.h"

#include <QObject>
#include <QSizeF>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvalis {

class Clock;
class ClockTimer;
struct MiniGoalRules;
struct MiniGoalRun;

// What can change the height of the header and the mode bar.
struct RiChromeSignature
{
    struct Facts
    {
        std::optional<qint64> allStats;
        bool locked = false;
        std::optional<qint64> perfStats;
        QString playerName;
        QString rankName;
        qint64 window = 0;
        friend bool operator==(const Facts &, const Facts &) = default;
    };
    struct Tab
    {
        qint64 games = 0;
        bool locked = false;
        RiRole role = RiRole::carry;
        friend bool operator==(const Tab &, const Tab &) = default;
    };
    Facts facts;
    std::vector<Tab> tabs;
    friend bool operator==(const RiChromeSignature &, const RiChromeSignature &) = default;
};

struct RiMeasureKey
{
    qreal cardWidth = 0;
    RiRole role = RiRole::carry;
    RiViewMode mode = RiViewMode::performance;
    QSizeF window;
    RiChromeSignature chrome;
    friend bool operator==(const RiMeasureKey &, const RiMeasureKey &) = default;
};

// The tracker's state for a role: unavailable, loading, none, complete or
// running, first match wins.
RiMiniGoalsState riMiniGoalsState(
    bool unavailable, const MiniGoalsDocument *document, const MiniGoalRun *run, const MiniGoalRules &rules);
// One goal per goal key of the run, in the run's order; none without a run.
std::vector<RiMiniGoal> riResolveGoals(
    RiRole role, const RiRoleSheet *sheet, const MiniGoalRun *run, const MiniGoalRules &rules);

class RoleInsightsPanelController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quorvalis::RiDataHandle roleInsights READ roleInsights WRITE setRoleInsights NOTIFY roleInsightsChanged)
    Q_PROPERTY(quorvalis::MiniGoalsHandle miniGoals READ miniGoals WRITE setMiniGoals NOTIFY miniGoalsChanged)
    Q_PROPERTY(bool miniGoalsUnavailable READ miniGoalsUnavailable WRITE setMiniGoalsUnavailable NOTIFY
            miniGoalsUnavailableChanged)
    Q_PROPERTY(qreal cardWidth READ cardWidth WRITE setCardWidth NOTIFY cardWidthChanged)
    Q_PROPERTY(QSizeF windowSize READ windowSize WRITE setWindowSize NOTIFY windowSizeChanged)

    // RiRole and RiViewMode as ints.
    Q_PROPERTY(int role READ role NOTIFY roleChanged)
    Q_PROPERTY(int mode READ mode NOTIFY modeChanged)
    // "" for none.
    Q_PROPERTY(QString hoverKey READ hoverKey NOTIFY hoverKeyChanged)
    Q_PROPERTY(QString pinnedKey READ pinnedKey NOTIFY pinnedKeyChanged)
    // The hovered key, else the pinned one.
    Q_PROPERTY(QString focusKey READ focusKey NOTIFY focusKeyChanged)

    // Header: maps of role, label, games and locked, in tab order.
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY tabsChanged)
    Q_PROPERTY(int selectedTab READ selectedTab NOTIFY selectedTabChanged)
    Q_PROPERTY(QString eyebrow READ eyebrow NOTIFY eyebrowChanged)
    Q_PROPERTY(QString playerLine READ playerLine NOTIFY playerLineChanged)

    // The selected role.
    Q_PROPERTY(bool locked READ locked NOTIFY lockedChanged)
    Q_PROPERTY(QString roleLabel READ roleLabel NOTIFY roleLabelChanged)
    // What the locked view tells: the role's lock games, the minimum and
    // the window (as JS numbers).
    Q_PROPERTY(double lockGames READ lockGamesNumber NOTIFY lockFactsChanged)
    Q_PROPERTY(double minGames READ minGamesNumber NOTIFY lockFactsChanged)
    Q_PROPERTY(double windowGames READ windowGamesNumber NOTIFY lockFactsChanged)
    Q_PROPERTY(quorvalis::RiStatList perfStats READ perfStats NOTIFY perfStatsChanged)
    Q_PROPERTY(quorvalis::RiStatList allStats READ allStats NOTIFY allStatsChanged)
    Q_PROPERTY(QStringList modeLabels READ modeLabels NOTIFY modeLabelsChanged)

    // Coaching: maps of kind (RiVerdict), word, tone, category (or ""),
    // headline and explanation; the tags as maps of label, count and tone.
    Q_PROPERTY(QVariantList coachingRows READ coachingRows NOTIFY coachingChanged)
    Q_PROPERTY(QVariantList coachingTags READ coachingTags NOTIFY coachingChanged)

    // The role card, an empty map for none.
    Q_PROPERTY(bool hasRoleCard READ hasRoleCard NOTIFY roleCardChanged)
    Q_PROPERTY(QVariantMap roleCard READ roleCard NOTIFY roleCardChanged)
    Q_PROPERTY(int goalsState READ goalsState NOTIFY goalsChanged)
    Q_PROPERTY(QVariantList goals READ goals NOTIFY goalsChanged)
    Q_PROPERTY(QString trackerTag READ trackerTag NOTIFY goalsChanged)
    Q_PROPERTY(int runGames READ runGames NOTIFY goalsChanged)
    Q_PROPERTY(int runLength READ runLength NOTIFY goalsChanged)

    // NaN until a measurement holds.
    Q_PROPERTY(qreal graphHeight READ graphHeight NOTIFY graphHeightChanged)
    // The layout changed since the last measurement: measure after a frame.
    Q_PROPERTY(bool measurePending READ measurePending NOTIFY measurePendingChanged)

public:
    static constexpr int kHoverClearMs = 90;
    // A graph height change below this is kept without a rebuild.
    static constexpr qreal kMeasureHysteresis = 4;

    explicit RoleInsightsPanelController(QObject *parent = nullptr);
    RoleInsightsPanelController(Clock &clock, QObject *parent);
    ~RoleInsightsPanelController() override;

    RiDataHandle roleInsights() const { return m_data; }
    void setRoleInsights(const RiDataHandle &data);
    MiniGoalsHandle miniGoals() const { return m_miniGoals; }
    void setMiniGoals(const MiniGoalsHandle &miniGoals);
    bool miniGoalsUnavailable() const { return m_miniGoalsUnavailable; }
    void setMiniGoalsUnavailable(bool unavailable);
    qreal cardWidth() const { return m_cardWidth; }
    void setCardWidth(qreal width);
    QSizeF windowSize() const { return m_windowSize; }
    void setWindowSize(QSizeF size);

    int role() const { return int(m_role); }
    int mode() const { return int(m_mode); }
    QString hoverKey() const { return m_hoverKey; }
    QString pinnedKey() const { return m_pinnedKey; }
    QString focusKey() const { return m_hoverKey.isEmpty() ? m_pinnedKey : m_hoverKey; }
    QVariantList tabs() const { return m_tabs; }
    int selectedTab() const { return m_selectedTab; }
    QString eyebrow() const { return m_eyebrow; }
    QString playerLine() const { return m_playerLine; }
    bool locked() const { return m_locked; }
    QString roleLabel() const { return RiRoleX::label(m_role); }
    qint64 lockGames() const { return m_lockGames; }
    qint64 minGames() const { return m_minGames; }
    qint64 windowGames() const { return m_windowGames; }
    double lockGamesNumber() const { return double(m_lockGames); }
    double minGamesNumber() const { return double(m_minGames); }
    double windowGamesNumber() const { return double(m_windowGames); }
    RiStatList perfStats() const { return m_perfStats; }
    RiStatList allStats() const { return m_allStats; }
    QStringList modeLabels() const { return m_modeLabels; }
    QVariantList coachingRows() const { return m_coachingRows; }
    QVariantList coachingTags() const { return m_coachingTags; }
    bool hasRoleCard() const { return !m_roleCard.isEmpty(); }
    QVariantMap roleCard() const { return m_roleCard; }
    int goalsState() const { return int(m_goalsState); }
    QVariantList goals() const { return m_goalsList; }
    QString trackerTag() const { return m_trackerTag; }
    int runGames() const { return m_runGames; }
    int runLength() const { return m_runLength; }
    qreal graphHeight() const { return m_graphHeight; }
    bool measurePending() const { return m_measurePending; }

    // Hover: a key sets it at once; "" clears it after 90 ms unless another
    // key comes first.
    Q_INVOKABLE void setHover(const QString &key);
    // Pins the key, or unpins it when it is the pinned one.
    Q_INVOKABLE void setPin(const QString &key);
    Q_INVOKABLE void clearPin();
    // Both clear the hover and the pin, even for the same role or mode.
    Q_INVOKABLE void selectRole(int role);
    Q_INVOKABLE void selectMode(int mode);
    // The graph's top below the card's top and the window height outside
    // the scrolling viewport. True when the graph height changed by 4 px or
    // more (or was unknown) and was taken; a value that is negative or not a
    // number is no measurement and leaves it pending.
    Q_INVOKABLE bool reportMeasurement(qreal graphTop, qreal outsideHeight);
    // What the benchmark link opens the explorer with.
    Q_INVOKABLE quorvalis::BenchmarkExplorerRequest benchmarkRequest() const;

    // The chrome signature of the current data and role, cached per data
    // object and role; the builds count them.
    const RiChromeSignature &chromeSignature();
    int chromeSignatureBuilds() const { return m_signatureBuilds; }
    const std::vector<RiMiniGoal> &resolvedGoals() const { return m_goals; }

Q_SIGNALS:
    void roleInsightsChanged();
    void miniGoalsChanged();
    void miniGoalsUnavailableChanged();
    void cardWidthChanged();
    void windowSizeChanged();
    void roleChanged();
    void modeChanged();
    void hoverKeyChanged();
    void pinnedKeyChanged();
    void focusKeyChanged();
    void tabsChanged();
    void selectedTabChanged();
    void eyebrowChanged();
    void playerLineChanged();
    void lockedChanged();
    void roleLabelChanged();
    void lockFactsChanged();
    void perfStatsChanged();
    void allStatsChanged();
    void modeLabelsChanged();
    void coachingChanged();
    void roleCardChanged();
    void goalsChanged();
    void graphHeightChanged();
    void measurePendingChanged();

private:
    const RoleInsightsData *data() const { return m_data.data().get(); }
    void changeFocus(const std::function<void()> &change);
    void clearSelectionState();
    void refreshAll();
    void refreshRole();
    void refreshGoals();
    void refreshMeasureKey();
    void recomputeGraphHeight();

    Clock &m_clock;
    std::unique_ptr<ClockTimer> m_hoverTimer;

    RiDataHandle m_data;
    MiniGoalsHandle m_miniGoals;
    bool m_miniGoalsUnavailable = false;
    qreal m_cardWidth = 0;
    QSizeF m_windowSize;

    bool m_roleChosen = false;
    RiRole m_role = RiRole::carry;
    RiViewMode m_mode = RiViewMode::performance;
    QString m_hoverKey;
    QString m_pinnedKey;

    QVariantList m_tabs;
    int m_selectedTab = -1;
    QString m_eyebrow;
    QString m_playerLine;
    bool m_locked = true;
    qint64 m_lockGames = 0;
    qint64 m_minGames = 0;
    qint64 m_windowGames = 0;
    RiStatList m_perfStats;
    RiStatList m_allStats;
    QStringList m_modeLabels;
    QVariantList m_coachingRows;
    QVariantList m_coachingTags;
    QVariantMap m_roleCard;
    RiMiniGoalsState m_goalsState = RiMiniGoalsState::loading;
    std::vector<RiMiniGoal> m_goals;
    QVariantList m_goalsList;
    QString m_trackerTag;
    int m_runGames = 0;
    int m_runLength = 10;

    std::optional<RiChromeSignature> m_signature;
    std::shared_ptr<const RoleInsightsData> m_signatureData;
    RiRole m_signatureRole = RiRole::carry;
    int m_signatureBuilds = 0;

    std::optional<RiMeasureKey> m_pendingKey;
    std::optional<RiMeasureKey> m_measuredKey;
    bool m_measurePending = false;
    std::optional<qreal> m_graphTop;
    std::optional<qreal> m_outsideHeight;
    qreal m_graphHeight;
};

} // namespace quorvalis
