#pragma once

// The session-end page: the matches of the coached session that just ended,
// their analyses as they arrive and the session's summary. Opening it logs
// the screen, records the player's first coached match and starts or
// resumes the session-end stops of the tour; leaving it by any route logs
// how long it was shown and discards the session.

#include "presentation/widgets/common/keyed_list_model.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <functional>

namespace quorvalis {

class Clock;
class GoalSettingProvider;
class PGADetailProvider;
class TourProvider;

class SessionAnalysisController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // A row per match ("matchData"); a card outlives a change of its data.
    Q_PROPERTY(QAbstractItemModel *matchModel READ matchModel CONSTANT)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY changed)
    Q_PROPERTY(bool hasSummary READ hasSummary NOTIFY changed)
    Q_PROPERTY(QString summaryText READ summaryText NOTIFY changed)

public:
    static inline const QString kMilestone = QStringLiteral("_is_mls_firstcoachmatch");

    struct Collaborators
    {
        QPointer<GoalSettingProvider> session;
        QPointer<PGADetailProvider> provider;
        QPointer<TourProvider> tour;
        // The signed-in Steam id; empty while there is none.
        std::function<QString()> steamId;
        std::function<void(const QString &name, const QVariantMap &parameters)> logEvent;
        std::function<void(const QString &screenName)> logScreenView;
        std::function<QCoro::Task<bool>(QString milestone)> isMilestonePending;
        std::function<QCoro::Task<>(QString milestone)> markMilestoneCompleted;
        std::function<void(const QString &location)> navigate;
        Clock *clock = nullptr;
    };

    // Over the collaborators start-up installed.
    explicit SessionAnalysisController(QObject *parent = nullptr);
    explicit SessionAnalysisController(Collaborators collaborators, QObject *parent = nullptr);
    // Leaving the page: logs its time on screen and clears the session.
    ~SessionAnalysisController() override;

    static void installCollaborators(Collaborators collaborators);

    // One map per match, in the order the matches ended.
    QVariantList matches() const;
    QAbstractItemModel *matchModel() const { return m_matchModel; }
    bool isEmpty() const;
    bool hasSummary() const;
    QString summaryText() const;

    // The header's back arrow.
    Q_INVOKABLE void back();

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void changed();

private:
    void refresh();
    QDateTime now() const;
    void runTourFlow();
    static QCoro::Task<> checkFirstCoachedMatch(Collaborators collaborators);

    Collaborators m_collaborators;
    KeyedListModel *m_matchModel = nullptr;
    QDateTime m_openedAt;
    // Only a page that lived past its first frame clears the session.
    bool m_captured = false;
};

} // namespace quorvalis
