/*
 * Follows one match's analysis by asking the provider repeatedly until a finished document is
 * held. The score and the failure state are not stored here: they are worked out on request
 * through heldDocument(), and the provider's change signal is passed on so that bindings read them
 * again. componentComplete() starts the poller, whose ticks run pollOnce(), and loadThen() brings
 * the outcome of a load back to finishPollTick() or finishRetry(). These two decide whether the
 * wait ends, goes on or begins again.
 */
#include "presentation/screens/session/session_match_card_controller.h"

#include "core/services/window_focus/focus_gated_periodic.h"
#include "core/utils/detached_task.h"
#include "presentation/providers/pga_detail_provider.h"

#include <QLoggingCategory>
#include <QTimer>

#include <exception>

namespace quorvalis {

Q_LOGGING_CATEGORY(lcSessionCard, "quorvalis.session.card")

namespace {

// Built on first use. A card copies it when constructed, so collaborators installed later reach
// only the cards made after that.
SessionMatchCardController::Collaborators &installed()
{
    static SessionMatchCardController::Collaborators collaborators;
    return collaborators;
}

QString errorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

SessionMatchCardController::SessionMatchCardController(QObject *parent)
    : SessionMatchCardController(installed(), parent)
{ }

SessionMatchCardController::SessionMatchCardController(Collaborators collaborators, QObject *parent)
    : QObject(parent), m_collaborators(std::move(collaborators))
{
    if (PGADetailProvider *provider = m_collaborators.provider)
        connect(provider, &PGADetailProvider::changed, this, &SessionMatchCardController::changed);
}

// Defined here because the header only forward-declares FocusGatedPeriodic, and destroying the
// unique_ptr needs the complete type.
SessionMatchCardController::~SessionMatchCardController() = default;

void SessionMatchCardController::installCollaborators(Collaborators collaborators)
{
    installed() = std::move(collaborators);
}

void SessionMatchCardController::setMatchId(const QString &matchId)
{
    if (matchId == m_matchId)
        return;
    m_matchId = matchId;
    Q_EMIT changed();
}

bool SessionMatchCardController::hasMatchId() const
{
    return PGADetailProvider::isFetchableMatchId(m_matchId);
}

// Null stands for no provider, an id that cannot be fetched, nothing held or a document still
// pending, so callers read it as "not yet" and need no check of their own.
std::shared_ptr<const PGADetailsModel> SessionMatchCardController::heldDocument() const
{
    const PGADetailProvider *provider = m_collaborators.provider;
    if (!provider || !hasMatchId())
        return nullptr;
    std::shared_ptr<const PGADetailsModel> document = provider->getPGAForMatch(m_matchId);
    // A document still being analysed is no analysis yet.
    if (document && document->isPending())
        return nullptr;
    return document;
}

std::optional<double> SessionMatchCardController::score() const
{
    if (const auto document = heldDocument())
        return document->hero_specific_info.quorvalis_score;
    return std::nullopt;
}

bool SessionMatchCardController::failed() const
{
    // No analysis can arrive for such an id, so it counts as failed at once. With a usable id,
    // holding nothing means still waiting, not failure.
    if (!hasMatchId())
        return true;
    const auto document = heldDocument();
    return document && document->status == u"failed";
}

QString SessionMatchCardController::failureTitle() const
{
    const auto document = heldDocument();
    // Trimmed so that a text of spaces alone also falls back to the default title.
    const QString title = document ? document->failure_display.trimmed() : QString();
    return title.isEmpty() ? kFailedTitle : title;
}

QString SessionMatchCardController::failureBody() const
{
    if (!hasMatchId())
        return kNoMatchId;
    const auto document = heldDocument();
    const QString reason = document ? document->failure_reason.trimmed() : QString();
    return reason.isEmpty() ? kReplayUnavailable : reason;
}

void SessionMatchCardController::componentComplete()
{
    if (hasScore() || !hasMatchId())
        return;
    // The start waits for the next turn of the event loop, and the score is looked up again
    // because it may have arrived in between. With the card as context, the call is dropped if the
    // card is destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (!hasScore())
            startPolling();
    });
}

void SessionMatchCardController::startPolling()
{
    qCDebug(lcSessionCard).noquote() << "[PGA Polling] Starting polling for match " + m_matchId;
    // Ends an earlier poller so that two never run for one card. The attempt count is left alone;
    // finishRetry() clears it before calling here.
    stopPolling();
    if (!m_collaborators.lifecycle || !m_collaborators.clock)
        return;
    m_poller = std::make_unique<FocusGatedPeriodic>(
        QStringLiteral("pga_poll"), kPollPeriod, [this] { pollOnce(); }, *m_collaborators.lifecycle,
        m_collaborators.focus, *m_collaborators.clock);
    m_poller->start();
    Q_EMIT changed();
}

void SessionMatchCardController::stopPolling()
{
    if (!m_poller)
        return;
    m_poller->stop();
    // Not destroyed here: the last tick may be the caller.
    m_poller.release()->deleteLater();
    Q_EMIT changed();
}

void SessionMatchCardController::pollOnce()
{
    // A tick that comes while a load is still running is dropped before the count, so it uses up
    // no attempt.
    if (m_pollInFlight)
        return;
    m_pollInFlight = true;
    // Counted before the Steam id is known, so ticks without a signed-in player use up attempts
    // too. 100 attempts at 30 s make about 50 minutes of foreground time.
    ++m_pollAttempts;
    qCDebug(lcSessionCard).noquote() << QStringLiteral("[PGA Polling] Attempt %1/%2 for match %3")
                                            .arg(m_pollAttempts)
                                            .arg(kMaxPollAttempts)
                                            .arg(m_matchId);
    if (!m_collaborators.provider) {
        m_pollInFlight = false;
        stopPolling();
        return;
    }
    // An error escaping a timer's tick would end the process: it is logged
    // and the next tick tries again.
    try {
        const QString steamId = m_collaborators.steamId ? m_collaborators.steamId() : QString();
        if (!steamId.isEmpty()) {
            runDetached(loadThen(this, m_collaborators.provider, m_matchId, steamId,
                            &SessionMatchCardController::finishPollTick),
                QStringLiteral("session card poll"));
            return;
        }
        qCDebug(lcSessionCard).noquote() << "[PGA Polling] Skipping tick — steamId not yet available";
        // Nothing was loaded, but the tick must still end here: this clears the in-flight flag,
        // without which later ticks would all be dropped, and applies the attempt limit.
        finishPollTick(nullptr);
    } catch (...) {
        finishPollTick(std::current_exception());
    }
}

void SessionMatchCardController::viewFullAnalysis()
{
    if (!hasScore()) {
        if (m_collaborators.showNotice)
            m_collaborators.showNotice(kStillProcessing);
        return;
    }
    if (m_collaborators.logEvent)
        m_collaborators.logEvent(QStringLiteral("b_vanalysis_sessend"), {});
    if (m_collaborators.navigate)
        m_collaborators.navigate(QStringLiteral("/postgame-game-analysis/") + m_matchId);
}

void SessionMatchCardController::retry()
{
    if (m_retrying || !hasMatchId() || !m_collaborators.provider)
        return;
    QString steamId;
    try {
        steamId = m_collaborators.steamId ? m_collaborators.steamId() : QString();
    } catch (...) {
        finishRetry(std::current_exception());
        return;
    }
    if (steamId.isEmpty())
        return;
    // Set before the task is launched, because the coroutine runs at once up to its first
    // suspension and could finish, clearing the flag, before runDetached() returns.
    m_retrying = true;
    Q_EMIT changed();
    runDetached(loadThen(this, m_collaborators.provider, m_matchId, steamId, &SessionMatchCardController::finishRetry),
        QStringLiteral("session card retry"));
}

// Static, with its parameters taken by value, so that they live in the coroutine's frame and not
// in a card that may be destroyed during the load. The finisher gets a null error on success and
// the caught exception otherwise.
QCoro::Task<> SessionMatchCardController::loadThen(QPointer<SessionMatchCardController> card,
    QPointer<PGADetailProvider> provider, QString matchId, QString steamId, Finish finish)
{
    std::exception_ptr error;
    try {
        co_await provider->loadPGADetails(matchId, steamId);
    } catch (...) {
        error = std::current_exception();
    }
    if (card)
        (card->*finish)(error);
}

void SessionMatchCardController::finishPollTick(const std::exception_ptr &error)
{
    m_pollInFlight = false;
    if (error) {
        qCWarning(lcSessionCard).noquote()
            << "[PGA Polling] Tick failed for match " + m_matchId + ": " + errorText(error);
    } else if (heldDocument()) {
        qCDebug(lcSessionCard).noquote() << "[PGA Polling] Data ready for match " + m_matchId;
        stopPolling();
        return;
    }
    // Reached after an error as well as when the document is still pending. At attempt 99 polling
    // goes on; at 100 it stops, even if that last tick failed.
    if (m_pollAttempts >= kMaxPollAttempts) {
        qCDebug(lcSessionCard).noquote() << "[PGA Polling] Timeout for match " + m_matchId;
        stopPolling();
    }
}

void SessionMatchCardController::finishRetry(const std::exception_ptr &error)
{
    // A failed retry changes neither the attempt count nor a poller that is already running.
    if (error) {
        qCDebug(lcSessionCard).noquote() << "[PGA Retry] failed for " + m_matchId + ": " + errorText(error);
    } else if (!heldDocument()) {
        // Still being analysed: wait for it again from the start.
        m_pollAttempts = 0;
        startPolling();
    }
    m_retrying = false;
    Q_EMIT changed();
}

} // namespace quorvalis
