#pragma once

// One session-end match card: whether its analysis is held (a score), has
// failed or cannot exist, and the wait for it. A card without a score polls
// the analysis provider every 30 s of foreground time, at most 100 times,
// until a document is held; a document still marked "pending" counts as
// none, so it neither gives a score nor ends the wait.

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace quorvalis {

class AppLifecycle;
class Clock;
class FocusGatedPeriodic;
class PGADetailProvider;
class WindowFocusNotifier;
struct PGADetailsModel;

class SessionMatchCardController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString matchId READ matchId WRITE setMatchId NOTIFY changed)
    Q_PROPERTY(bool hasMatchId READ hasMatchId NOTIFY changed)
    Q_PROPERTY(bool hasScore READ hasScore NOTIFY changed)
    Q_PROPERTY(double score READ scoreValue NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(QString failureTitle READ failureTitle NOTIFY changed)
    Q_PROPERTY(QString failureBody READ failureBody NOTIFY changed)
    Q_PROPERTY(bool retrying READ retrying NOTIFY changed)
    Q_PROPERTY(bool polling READ polling NOTIFY changed)
    Q_PROPERTY(int pollAttempts READ pollAttempts NOTIFY changed)

public:
    static constexpr std::chrono::seconds kPollPeriod { 30 };
    static constexpr int kMaxPollAttempts = 100;
    static inline const QString kFailedTitle = QStringLiteral("This match couldn't be analysed");
    static inline const QString kReplayUnavailable = QStringLiteral(
        "Replay unavailable. This match was likely a bot/practice game or custom lobby, which Valve doesn't store. "
        "Quorvalis can only analyze public Dota 2 matches.");
    static inline const QString kNoMatchId = QStringLiteral("This match has no match id, so it can't be analysed.");

    struct Collaborators
    {
        QPointer<PGADetailProvider> provider;
        // The signed-in Steam id; empty while there is none.
        std::function<QString()> steamId;
        std::function<void(const QString &name, const QVariantMap &parameters)> logEvent;
        // Replaces the current location.
        std::function<void(const QString &location)> navigate;
        // A floating notice for the player.
        std::function<void(const QString &text)> showNotice;
        // Start-up's, which outlive every card. Without a lifecycle or a
        // clock a card never polls.
        AppLifecycle *lifecycle = nullptr;
        WindowFocusNotifier *focus = nullptr;
        Clock *clock = nullptr;
    };

    // Over the collaborators start-up installed.
    explicit SessionMatchCardController(QObject *parent = nullptr);
    explicit SessionMatchCardController(Collaborators collaborators, QObject *parent = nullptr);
    ~SessionMatchCardController() override;

    static void installCollaborators(Collaborators collaborators);

    QString matchId() const { return m_matchId; }
    // Read once for the polling decision, when the card is complete.
    void setMatchId(const QString &matchId);

    bool hasMatchId() const;
    // The held, finished document's score; none while nothing usable is held.
    std::optional<double> score() const;
    bool hasScore() const { return score().has_value(); }
    double scoreValue() const { return score().value_or(0.0); }
    bool failed() const;
    QString failureTitle() const;
    QString failureBody() const;
    bool retrying() const { return m_retrying; }
    bool polling() const { return m_poller != nullptr; }
    int pollAttempts() const { return m_pollAttempts; }

    static inline const QString kStillProcessing
        = QStringLiteral("Analysis is still processing. Please check back in a few minutes.");

    // "View Full Match Analysis": with a score, logs and opens the match's
    // analysis; without one tells the player it is still processing.
    Q_INVOKABLE void viewFullAnalysis();
    // "Try again"; ignored while a retry runs.
    Q_INVOKABLE void retry();

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<const PGADetailsModel> heldDocument() const;
    void startPolling();
    void stopPolling();
    void pollOnce();
    void finishPollTick(const std::exception_ptr &error);
    void finishRetry(const std::exception_ptr &error);
    // Loads the match, then hands the outcome to `finish` unless the card
    // went away meanwhile (it is no longer shown).
    using Finish = void (SessionMatchCardController::*)(const std::exception_ptr &error);
    static QCoro::Task<> loadThen(QPointer<SessionMatchCardController> card, QPointer<PGADetailProvider> provider,
        QString matchId, QString steamId, Finish finish);

    Collaborators m_collaborators;
    QString m_matchId;
    std::unique_ptr<FocusGatedPeriodic> m_poller;
    bool m_pollInFlight = false;
    int m_pollAttempts = 0;
    bool m_retrying = false;
};

} // namespace quorvalis
