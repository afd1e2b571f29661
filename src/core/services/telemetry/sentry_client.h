#pragma once

// Our own small client of the error-report service's envelope protocol:
// DSN parsing, event and attachment items, before-send hooks, the rate
// limits the service announces per category, and a bounded offline queue
// of envelopes that could not be delivered. It writes and sends nothing
// unless `mayPersist` (the live consent) allows it.

#include "core/network/http_client.h"
#include "core/services/telemetry/sentry_event.h"
#include "core/utils/clock.h"

#include <QHash>
#include <QObject>
#include <QUrl>

#include <deque>
#include <functional>

namespace quorvalis {

struct SentryDsn
{
    QString publicKey;
    QString projectId;
    QUrl envelopeUrl; // <scheme>://<host>[:port][/path]/api/<project>/envelope/

    // "<scheme>://<key>@<host>[:port][/path]/<project>"; none when malformed.
    static std::optional<SentryDsn> parse(const QString &dsn);
};

struct SentryClientOptions
{
    QString dsn; // empty: the client stays disabled for the life of the process
    QString release;
    using Hook = std::function<QCoro::Task<std::optional<SentryEvent>>(SentryEvent)>;
    Hook beforeSend;
    Hook beforeSendTransaction;
    double tracesSampleRate = 0;
    double profilesSampleRate = 0;
    // Where undelivered envelopes wait; empty keeps nothing on disk.
    QString offlineQueueDir;
    int maxQueuedEnvelopes = 30;
    int maxBreadcrumbs = 100;
    // Checked before anything is written, queued or sent.
    std::function<bool()> mayPersist;
};

class SentryClient : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kSendTimeout { 15 };

    explicit SentryClient(SentryClientOptions options, Clock &clock = Clock::system(),
        QNetworkAccessManager *manager = nullptr, QObject *parent = nullptr);
    ~SentryClient() override;

    bool isEnabled() const { return m_dsn.has_value(); }
    const SentryClientOptions &options() const { return m_options; }

    // Builds the event (breadcrumbs, release, id, time), runs `scope` on it,
    // then the before-send hook, and sends what the hook returns. Gives the
    // event id, or an empty text when nothing was sent.
    QCoro::Task<QString> capture(SentryEvent event, std::function<void(SentryEvent &)> scope = {});
    // For a process about to die: the event, already through the hook,
    // goes straight to the offline queue and is sent at the next start.
    // False when nothing was stored (disabled, no queue, no consent).
    bool storeForNextStart(SentryEvent event);
    void addBreadcrumb(SentryBreadcrumb breadcrumb);
    QList<SentryBreadcrumb> breadcrumbs() const { return { m_breadcrumbs.begin(), m_breadcrumbs.end() }; }

    // Sends queued envelopes (oldest first) while the service takes them.
    QCoro::Task<> flushQueue();
    QStringList queuedEnvelopes() const;

    // "error", "transaction", "attachment", ... limited until when.
    bool isRateLimited(const QString &category) const;
    // The wire form of one envelope.
    static QByteArray buildEnvelope(const SentryEvent &event, const QString &dsn, const QDateTime &sentAt);

private:
    enum class Delivery { sent, retryLater, dropped };
    // Id, time, release and breadcrumbs of an event about to leave.
    void stamp(SentryEvent &event) const;
    QCoro::Task<Delivery> post(QByteArray envelope);
    void noteRateLimits(const HttpResponse &response);
    void enqueue(const QByteArray &envelope, const QString &eventId);
    bool mayPersist() const;

    SentryClientOptions m_options;
    std::optional<SentryDsn> m_dsn;
    Clock &m_clock;
    std::unique_ptr<HttpClient> m_http;
    std::deque<SentryBreadcrumb> m_breadcrumbs;
    QHash<QString, QDateTime> m_limitedUntil; // "" = every category
    bool m_flushing = false;
    quint64 m_queueSequence = 0;
};

} // namespace quorvalis
