#pragma once

// The post-game analysis page of one match: its load step (once the page is
// up, for every new match, on "Try again", and once when the credentials
// arrive after the page opened without them), which panel it shows, the
// selected tab (chips, tour stops, back to the debrief for a new match), the
// neighbouring matches of the history and the page's analytics. The page
// itself never polls; it follows the providers' notifications.

#include "data/models/game_analysis/game_analysis_models.h"
#include "presentation/providers/lessons_provider.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <vector>

namespace quorvalis {

class Clock;
class GameAnalysisProvider;
class PGADetailProvider;
struct PGADetailsModel;
class PgaScorecardVisits;
class TourProvider;

// The entries before and after a match in the history; absent at either end
// and both absent for a match the history does not hold.
struct PgaMatchNeighbours
{
    std::optional<QString> previous;
    std::optional<QString> next;

    bool operator==(const PgaMatchNeighbours &) const = default;
};

class PgaDetailController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString location READ location WRITE setLocation NOTIFY changed)
    Q_PROPERTY(QString matchId READ matchId NOTIFY changed)
    Q_PROPERTY(QString tab READ tab NOTIFY changed)
    Q_PROPERTY(int activeIndex READ activeIndex NOTIFY changed)
    Q_PROPERTY(QStringList sectionNames READ sectionNames NOTIFY changed)
    Q_PROPERTY(QString viewState READ viewState NOTIFY changed)
    Q_PROPERTY(QString statusTitle READ statusTitle NOTIFY changed)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY changed)
    Q_PROPERTY(bool hasPrevious READ hasPrevious NOTIFY changed)
    Q_PROPERTY(bool hasNext READ hasNext NOTIFY changed)
    Q_PROPERTY(bool scorecardHighlight READ scorecardHighlight NOTIFY changed)
    // What the lane-lesson banner reads and the role it is offered for.
    Q_PROPERTY(quorvalis::LessonsProvider *lessons READ lessons CONSTANT)
    Q_PROPERTY(QString heroRole READ heroRole NOTIFY changed)

public:
    using LogEvent = std::function<void(const QString &name, const QVariantMap &parameters)>;
    using LogScreenView = std::function<void(const QString &screenName)>;
    using Go = std::function<void(const QString &location)>;
    using Push = std::function<void(const QString &location, const QVariantMap &extra)>;

    struct Collaborators
    {
        QPointer<PGADetailProvider> provider;
        QPointer<LessonsProvider> lessons;
        QPointer<TourProvider> tour;
        QPointer<GameAnalysisProvider> history;
        QPointer<PgaScorecardVisits> visits;
        // The system clock when null.
        Clock *clock = nullptr;
        LogEvent logEvent;
        LogScreenView logScreenView;
        // Replaces the router's location (no push).
        Go go;
        // Opens a location with extra data (the lesson viewer).
        Push push;
    };

    static inline const QString kDebrief = QStringLiteral("debrief");
    static inline const QString kScorecard = QStringLiteral("scorecard");
    static constexpr int kWindowHeightReserve = 210;

    // Over the collaborators start-up installed.
    explicit PgaDetailController(QObject *parent = nullptr);
    explicit PgaDetailController(Collaborators collaborators, QObject *parent = nullptr);
    ~PgaDetailController() override;

    // What controllers made by the page use; start-up installs the app's.
    static void installCollaborators(Collaborators collaborators);

    static PgaMatchNeighbours neighbours(
        const std::optional<std::vector<GameAnalysisMatchModel>> &matches, const QString &matchId);
    // The tab a tour stop shows, none for a stop that leaves the tab alone.
    static std::optional<QString> tabForTourStop(int stopIndex);
    static QStringList sectionNamesFor(const QString &tab);

    QString location() const { return m_location; }
    // The route's location; its "matchId" path parameter is the match. A
    // different id (compared as text) returns to the debrief at once, then
    // scrolls to the top and loads once the page has been built; the same id
    // changes nothing.
    void setLocation(const QString &location);
    QString matchId() const { return m_matchId; }
    QString tab() const { return m_tab; }
    int activeIndex() const { return m_tab == kScorecard ? 1 : 0; }
    // The sections the scroll analytics follow on the selected tab.
    QStringList sectionNames() const { return sectionNamesFor(m_tab); }

    // "error", "pending", "failed", "ready" or "loading".
    QString viewState() const;
    QString statusTitle() const;
    QString statusMessage() const;

    bool hasPrevious() const { return neighbours().previous.has_value(); }
    bool hasNext() const { return neighbours().next.has_value(); }
    // The scorecard chip asks to be opened while its match's scorecard was
    // never shown.
    bool scorecardHighlight() const;
    LessonsProvider *lessons() const { return m_collaborators.lessons; }
    // The hero record's "actual_position" of this match's document ("position"
    // when that is empty); empty without the document.
    QString heroRole() const;

    // The load step; also what "Try again" runs.
    Q_INVOKABLE void load();
    // A chip: 0 the debrief, any other index the scorecard. The tab already
    // selected changes nothing and logs nothing.
    Q_INVOKABLE void selectTab(int index);
    Q_INVOKABLE void openPrevious();
    Q_INVOKABLE void openNext();
    // "/lesson/<match>" with the lesson's viewer address.
    Q_INVOKABLE void openLesson(const QString &viewerUrl);

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void changed();
    // A new match: the body goes back to its top before the load starts.
    void scrollToTopRequested();

private:
    // The provider's current document when it is this match's.
    std::shared_ptr<const PGADetailsModel> document() const;
    PgaMatchNeighbours neighbours() const;
    void setTab(const QString &tab);
    void openMatch(const std::optional<QString> &matchId);
    void loadAfterThisFrame(bool scrollToTop);
    void waitForCredentials();
    void retryWhenAuthArrives();
    void onTourChanged();
    void logEvent(const QString &name, const QVariantMap &parameters = {}) const;

    Collaborators m_collaborators;
    Clock *m_clock;
    QString m_location;
    QString m_matchId;
    QString m_tab = kDebrief;
    QDateTime m_openedAt;
    bool m_complete = false;
    bool m_loadQueued = false;
    bool m_scrollQueued = false;
    QMetaObject::Connection m_authWait;
    QMetaObject::Connection m_changeWait;
};

} // namespace quorvalis
