#pragma once

// The game analysis tab's C++: once the tab is up, the match history is
// loaded (the loading view) unless the one held is already the signed-in
// player's, which is then refreshed quietly; while the tab exists and the
// app is in the foreground it is refreshed quietly every minute. It picks
// the tab's view, keeps the table's rows (a quiet refresh keeps the rows the
// player scrolled to), opens matches, launches from the locked card and
// reports the tab's analytics.

#include "presentation/screens/game_analysis/game_history_data.h"
#include "presentation/widgets/common/keyed_list_model.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace quorvalis {

class AppLifecycle;
class Clock;
class FocusGatedPeriodic;
class GameAnalysisProvider;
class GoalSettingProvider;
class PerformanceProvider;
class ProfileProvider;
class TourProvider;
class WindowFocusNotifier;

class GameAnalysisController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)

    // "locked", "error", "content" or "loading".
    Q_PROPERTY(QString view READ view NOTIFY changed)
    Q_PROPERTY(int lockedStatus READ lockedStatus NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool refreshInconclusive READ refreshInconclusive NOTIFY changed)
    // Invalid while there is no cooldown.
    Q_PROPERTY(QDateTime refreshAvailableAt READ refreshAvailableAt NOTIFY changed)
    Q_PROPERTY(QString errorBody READ errorBody NOTIFY changed)

    Q_PROPERTY(QVariantList columns READ columns CONSTANT)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    // The same rows as { matchId, cells, name } (name: what assistive
    // technology reads) keyed by match id: the table's
    // model, so rows that stay keep their delegates across a change.
    Q_PROPERTY(QAbstractItemModel *rowsModel READ rowsModel CONSTANT)
    Q_PROPERTY(int rowCount READ rowCount NOTIFY rowsChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
    Q_PROPERTY(bool isLoadingMore READ isLoadingMore NOTIFY changed)

    // The graph's inputs: the first page's matches (the provider's list
    // model), and { recent, pending, failed } from the held answer.
    Q_PROPERTY(QObject *recentMatches READ recentMatches CONSTANT)
    Q_PROPERTY(QVariantMap graph READ graph NOTIFY changed)
    // The review header's: { stats (null without an answer), score,
    // analysedMatches, deltaText, deltaPositive, hidden }.
    Q_PROPERTY(QVariantMap reviewHeader READ reviewHeader NOTIFY changed)

public:
    static constexpr std::chrono::seconds kRefreshPeriod { 60 };
    static constexpr int kMatchHistoryTourStop = 19;
    static constexpr std::chrono::milliseconds kRoleOverrideNoticeTime { 6000 };
    static inline const QString kLoadingText = QStringLiteral("Loading your game analysis data...");
    static inline const QString kErrorFallback = QStringLiteral("Something went wrong");

    using LogEvent = std::function<void(const QString &name, const QVariantMap &parameters)>;
    using LogScreenView = std::function<void(const QString &screenName)>;
    using Notice = std::function<void(const QString &text, std::chrono::milliseconds time)>;
    using SessionLog = std::function<void(const QString &message, const QString &tag)>;

    struct Collaborators
    {
        QPointer<GameAnalysisProvider> provider;
        // Start-up's, which outlive every tab. Without a lifecycle or a
        // clock there is no periodic refresh.
        AppLifecycle *lifecycle = nullptr;
        WindowFocusNotifier *focus = nullptr;
        Clock *clock = nullptr;
        QPointer<ProfileProvider> profile;
        QPointer<PerformanceProvider> performance;
        QPointer<GoalSettingProvider> goalSetting;
        QPointer<TourProvider> tour;
        LogEvent logEvent;
        LogScreenView logScreenView;
        std::function<void(const QString &location)> go;
        Notice notice;
        // The session log; QuorvalisLogger when unset.
        SessionLog sessionLog;
    };

    // Over the collaborators start-up installed.
    explicit GameAnalysisController(QObject *parent = nullptr);
    explicit GameAnalysisController(Collaborators collaborators, QObject *parent = nullptr);
    // The visit ends: logs how long the tab was open.
    ~GameAnalysisController() override;

    static void installCollaborators(Collaborators collaborators);

    // The load rule: a load unless this player's history is held, else a
    // quiet refresh.
    Q_INVOKABLE void load();
    // The error view's button.
    Q_INVOKABLE void retry();
    // The locked card's re-check.
    Q_INVOKABLE void refreshProfile();
    // The table's edge was reached.
    Q_INVOKABLE void loadMore();
    // A tap on the table's row at `index` of the rows shown.
    Q_INVOKABLE void openRow(int index);
    // A tap on a graph point: only a whole-number id opens its analysis.
    Q_INVOKABLE void openRecentMatch(const QString &matchId);
    // The locked card's launch with the role picked on it.
    Q_INVOKABLE void launch(const QString &role);

    QString view() const;
    int lockedStatus() const;
    bool busy() const;
    bool refreshInconclusive() const;
    QDateTime refreshAvailableAt() const;
    QString errorBody() const;
    QVariantList columns() const { return GameHistoryData::columns(); }
    QVariantList rows() const { return m_rows; }
    QAbstractItemModel *rowsModel() { return &m_rowsModel; }
    int rowCount() const { return int(m_shown.size()); }
    bool hasMore() const;
    bool isLoadingMore() const;
    QObject *recentMatches() const;
    QVariantMap graph() const;
    QVariantMap reviewHeader() const;
    const std::vector<GameAnalysisMatchModel> &shownMatches() const { return m_shown; }

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void changed();
    void rowsChanged();

private:
    static QCoro::Task<> launchRoutine(QPointer<GameAnalysisController> self, QPointer<GoalSettingProvider> provider,
        QString role, Notice notice, SessionLog sessionLog);
    void startRefreshTimer();
    void onHistoryChanged();
    void rebuildRows();
    std::optional<double> profileScore() const;
    Clock &clock() const;
    SessionLog sessionLog() const;

    Collaborators m_c;
    std::unique_ptr<FocusGatedPeriodic> m_refresh;
    qint64 m_openedAtMs = 0;
    std::vector<GameAnalysisMatchModel> m_shown;
    // Rows kept across a quiet refresh that the holder's list no longer has.
    std::vector<GameAnalysisMatchModel> m_kept;
    std::shared_ptr<const GameAnalysisResponseModel> m_lastAnswer;
    bool m_loadSeen = false;
    // The holder's list size the last at-once page was asked at, so a page
    // that fails is not asked for again and again.
    qsizetype m_autoLoadedAt = -1;
    QVariantList m_rows;
    KeyedListModel m_rowsModel { QStringLiteral("matchId"), QByteArrayLiteral("modelData") };
};

} // namespace quorvalis
