/*
 * Events become envelopes that are posted to the address derived from the DSN, with undelivered
 * ones kept as files for a later try. capture() stamps the event, runs the hook on a later turn,
 * checks consent and rate limits, then posts; success also sends the backlog through flushQueue().
 * storeForNextStart() writes to the same queue without using the network. Limits learned from any
 * response hold back both new and queued envelopes. The coroutines test a guarded pointer after
 * waiting, before they touch members again, because the client may be gone by then.
 */
#include "core/services/telemetry/sentry_client.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QUuid>
#include <qcorotimer.h>

namespace quorvalis {

namespace {

const QString kEnvelopeSuffix = QStringLiteral(".envelope");
// The service refuses envelopes past this size anyway; a larger file in the
// outbox was not written by us and is not worth reading into memory.
constexpr qint64 kMaxQueuedEnvelopeBytes = 1 * 1024 * 1024;

QString newEventId()
{
    return QUuid::createUuid().toString(QUuid::Id128);
}

QString categoryOf(const SentryEvent &event)
{
    // These names must equal the category names in the rate limit header, as isRateLimited() looks
    // them up directly.
    return event.kind == SentryEvent::Kind::transaction ? QStringLiteral("transaction") : QStringLiteral("error");
}

QByteArray item(const Json &header, const QByteArray &payload)
{
    Json withLength = header;
    // The length counts payload bytes, which lets a reader step over an attachment that itself
    // contains newlines.
    withLength["length"] = payload.size();
    return toCompactJson(withLength) + '\n' + payload + '\n';
}

} // namespace

std::optional<SentryDsn> SentryDsn::parse(const QString &dsn)
{
    const QUrl url(dsn.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"https" && url.scheme() != u"http") || url.host().isEmpty()
        || url.userName().isEmpty())
        return std::nullopt;
    // The last path segment is the project and anything before it is kept as a prefix: "/sub/42"
    // gives project "42" and the path "/sub/api/42/envelope/".
    QString path = url.path();
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString project = path.mid(slash + 1);
    bool numeric = false;
    project.toLongLong(&numeric);
    if (slash < 0 || !numeric)
        return std::nullopt;
    SentryDsn parsed;
    parsed.publicKey = url.userName();
    parsed.projectId = project;
    QUrl envelope;
    envelope.setScheme(url.scheme());
    envelope.setHost(url.host());
    // Without a port in the DSN this passes -1, which leaves the scheme's default in force.
    envelope.setPort(url.port());
    envelope.setPath(path.left(slash) + QStringLiteral("/api/") + project + QStringLiteral("/envelope/"));
    parsed.envelopeUrl = envelope;
    return parsed;
}

SentryClient::SentryClient(SentryClientOptions options, Clock &clock, QNetworkAccessManager *manager, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_dsn(SentryDsn::parse(m_options.dsn)), m_clock(clock)
{
    HttpClientOptions http;
    http.connectTimeout = kSendTimeout;
    http.sendTimeout = kSendTimeout;
    http.receiveTimeout = kSendTimeout;
    http.responseType = HttpResponseType::plainText;
    if (m_dsn) {
        // The base is already the full envelope address, so post() passes an empty path.
        http.baseUrl = m_dsn->envelopeUrl;
        http.headers = { { "Content-Type", "application/x-sentry-envelope" },
            { "X-Sentry-Auth",
                QByteArray("Sentry sentry_version=7, sentry_client=quorvalis-desktop/") + QUORVALIS_VERSION
                    + ", sentry_key=" + m_dsn->publicKey.toUtf8() } };
    }
    // Built even without a valid DSN, so the pointer is never null; capture() and flushQueue()
    // test isEnabled() before they get to it.
    m_http = std::make_unique<HttpClient>(std::move(http), clock, manager);
}

SentryClient::~SentryClient() = default;

bool SentryClient::mayPersist() const
{
    // No callback means yes. It is asked afresh each time, so a withdrawn consent takes effect at
    // the next check, and it governs sending as well as writing files.
    return !m_options.mayPersist || m_options.mayPersist();
}

void SentryClient::addBreadcrumb(SentryBreadcrumb breadcrumb)
{
    if (!isEnabled())
        return;
    if (!breadcrumb.timestamp.isValid())
        breadcrumb.timestamp = m_clock.now().toUTC();
    m_breadcrumbs.push_back(std::move(breadcrumb));
    // The oldest entries fall out first; a maximum of zero keeps none.
    while (int(m_breadcrumbs.size()) > m_options.maxBreadcrumbs)
        m_breadcrumbs.pop_front();
}

bool SentryClient::isRateLimited(const QString &category) const
{
    const QDateTime now = m_clock.now();
    // The empty key holds a limit that applies to every category.
    for (const QString &key : { category, QString() }) {
        const auto until = m_limitedUntil.constFind(key);
        if (until != m_limitedUntil.constEnd() && now < until.value())
            return true;
    }
    return false;
}

QByteArray SentryClient::buildEnvelope(const SentryEvent &event, const QString &dsn, const QDateTime &sentAt)
{
    Json header = { { "event_id", event.eventId.toStdString() }, { "dsn", dsn.toStdString() },
        { "sent_at", sentAt.toUTC().toString(Qt::ISODateWithMs).toStdString() } };
    QByteArray envelope = toCompactJson(header) + '\n';
    // The item type for an error is "event", while its rate limit category is "error"; the two are
    // not interchangeable.
    const char *type = event.kind == SentryEvent::Kind::transaction ? "transaction" : "event";
    envelope += item(Json { { "type", type } }, toCompactJson(event.toJson()));
    for (const SentryAttachment &attachment : event.attachments) {
        envelope += item(Json { { "type", "attachment" }, { "filename", attachment.filename.toStdString() },
                             { "content_type", attachment.contentType.toStdString() } },
            attachment.data);
    }
    return envelope;
}

// Returns an empty id when the event was not sent on: client disabled, dropped by the hook, no
// consent or rate limited. Otherwise the id comes back even if the server refused the envelope or
// it went to the queue.
QCoro::Task<QString> SentryClient::capture(SentryEvent event, std::function<void(SentryEvent &)> scope)
{
    if (!isEnabled())
        co_return QString();
    QPointer<SentryClient> self(this);
    // Stamping happens before the first wait, so the time and breadcrumbs are those of the capture
    // itself. The scope runs after it and can still change what was stamped.
    stamp(event);
    if (scope)
        scope(event);

    // The hook runs on a later turn of the event loop, never inside the
    // capture call: callers set custom keys right after a capture and expect
    // them on that very event.
    QCoro::Task<> later = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await later;
    if (!self)
        co_return QString();

    const auto &hook
        = event.kind == SentryEvent::Kind::transaction ? m_options.beforeSendTransaction : m_options.beforeSend;
    std::optional<SentryEvent> outgoing = std::move(event);
    // The hook takes over the event; what it returns is sent in its place, and an empty result
    // drops it.
    if (hook) {
        SentryEvent handed = std::move(*outgoing);
        QCoro::Task<std::optional<SentryEvent>> hooking = hook(std::move(handed));
        outgoing = co_await std::move(hooking);
    }
    // Consent is asked only now because it may have changed while the hook was running.
    if (!self || !outgoing || !mayPersist())
        co_return QString();
    if (isRateLimited(categoryOf(*outgoing)))
        co_return QString();
    // A limit on attachments alone costs only the attachments; the event still goes.
    if (isRateLimited(QStringLiteral("attachment")))
        outgoing->attachments.clear();

    // Read after the hook, so the returned id and the queue file name match the event really sent.
    const QString eventId = outgoing->eventId;
    const QByteArray envelope = buildEnvelope(*outgoing, m_options.dsn, m_clock.now());
    const Delivery delivery = co_await post(envelope);
    if (!self)
        co_return eventId;
    // A refused envelope is forgotten. A delivered one shows that the service is reachable, so the
    // backlog is tried right away.
    if (delivery == Delivery::retryLater)
        enqueue(envelope, eventId);
    else if (delivery == Delivery::sent)
        co_await flushQueue();
    co_return eventId;
}

void SentryClient::stamp(SentryEvent &event) const
{
    // Any id and time already on the event are replaced, but a release already set is kept.
    // Transactions get no breadcrumbs.
    event.eventId = newEventId();
    event.timestamp = m_clock.now().toUTC();
    if (event.release.isEmpty())
        event.release = m_options.release;
    if (event.kind == SentryEvent::Kind::event)
        event.breadcrumbs = breadcrumbs();
}

bool SentryClient::storeForNextStart(SentryEvent event)
{
    if (!isEnabled() || m_options.offlineQueueDir.isEmpty() || !mayPersist())
        return false;
    stamp(event);
    // enqueue() returns nothing, so the number of files before and after is compared.
    const qsizetype before = queuedEnvelopes().size();
    enqueue(buildEnvelope(event, m_options.dsn, m_clock.now()), event.eventId);
    return queuedEnvelopes().size() > before || before >= m_options.maxQueuedEnvelopes;
}

QCoro::Task<SentryClient::Delivery> SentryClient::post(QByteArray envelope)
{
    QPointer<SentryClient> self(this);
    HttpRequestOptions options;
    // Accepting every status brings error answers back as responses, so their rate limit headers
    // can be read; a thrown error is left to mean that the request itself failed.
    options.validateStatus = [](int) { return true; };
    HttpResponse response;
    try {
        response = co_await m_http->post(QString(), envelope, {}, options);
    } catch (const HttpClientError &) {
        co_return Delivery::retryLater;
    }
    if (!self)
        co_return Delivery::dropped;
    // Done before the status is sorted, since a successful answer can carry limits too.
    noteRateLimits(response);
    if (response.statusCode >= 200 && response.statusCode < 300)
        co_return Delivery::sent;
    // A server in trouble may take it later; a refusal (4xx, 429) never will.
    if (response.statusCode >= 500)
        co_return Delivery::retryLater;
    co_return Delivery::dropped;
}

void SentryClient::noteRateLimits(const HttpResponse &response)
{
    const QDateTime now = m_clock.now();
    if (const auto limits = response.header("X-Sentry-Rate-Limits")) {
        // Quotas are separated by commas, their fields by colons and the categories by semicolons.
        // "60:error;transaction:x, 300::x" limits those two for 60 seconds and, through the empty
        // category, everything for 300; later fields are ignored.
        for (const QByteArray &quota : limits->split(',')) {
            const QList<QByteArray> parts = quota.trimmed().split(':');
            bool ok = false;
            const qint64 seconds = parts.value(0).toLongLong(&ok);
            if (!ok || seconds < 0)
                continue;
            const QDateTime until = now.addSecs(seconds);
            const QList<QByteArray> categories = parts.value(1).split(';');
            for (const QByteArray &category : categories) {
                const QString key = QString::fromLatin1(category.trimmed());
                // The later end wins, so a shorter quota does not cut a running limit short.
                if (m_limitedUntil.value(key) < until)
                    m_limitedUntil.insert(key, until);
            }
        }
        return;
    }
    if (response.statusCode == 429) {
        bool ok = false;
        // A missing, negative or non-numeric value, such as the date form of this header, counts
        // as 60 seconds for all categories.
        qint64 seconds = response.header("Retry-After").value_or("60").trimmed().toLongLong(&ok);
        if (!ok || seconds < 0)
            seconds = 60;
        m_limitedUntil.insert(QString(), now.addSecs(seconds));
    }
}

QStringList SentryClient::queuedEnvelopes() const
{
    if (m_options.offlineQueueDir.isEmpty())
        return {};
    QDir dir(m_options.offlineQueueDir);
    // Sorting by name puts the oldest first, which both the trimming and the flush rely on.
    QStringList names = dir.entryList({ QStringLiteral("*") + kEnvelopeSuffix }, QDir::Files, QDir::Name);
    for (QString &name : names)
        name = dir.filePath(name);
    return names;
}

void SentryClient::enqueue(const QByteArray &envelope, const QString &eventId)
{
    if (m_options.offlineQueueDir.isEmpty() || !mayPersist())
        return;
    if (!QDir().mkpath(m_options.offlineQueueDir))
        return;
    // Names sort by time (then by order within the same millisecond), so the
    // oldest goes first when the cap is reached.
    const QString name = QStringLiteral("%1-%2-%3%4")
                             .arg(m_clock.nowMsSinceEpoch(), 15, 10, QLatin1Char('0'))
                             .arg(++m_queueSequence, 8, 10, QLatin1Char('0'))
                             .arg(eventId, kEnvelopeSuffix);
    // The data goes to a temporary file that is renamed on commit, so a crash midway leaves no
    // partial envelope under a queue name.
    QSaveFile file(QDir(m_options.offlineQueueDir).filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(envelope) != envelope.size() || !file.commit())
        return;
    QStringList queued = queuedEnvelopes();
    while (queued.size() > m_options.maxQueuedEnvelopes)
        QFile::remove(queued.takeFirst());
}

QCoro::Task<> SentryClient::flushQueue()
{
    // Another capture can finish while a flush waits in post(); a second pass would send the same
    // files twice.
    if (m_flushing || !isEnabled())
        co_return;
    QPointer<SentryClient> self(this);
    m_flushing = true;
    // The list is a snapshot: envelopes queued during the flush wait for the next one, and a file
    // trimmed meanwhile fails to open and is passed over.
    QStringList queued = queuedEnvelopes();
    for (const QString &path : std::as_const(queued)) {
        // Checked before each file, as the previous answer may have set a limit. The files are not
        // parsed for their kind, so the error category stands for all.
        if (!self || !mayPersist() || isRateLimited(QStringLiteral("error")))
            break;
        QFile file(path);
        if (file.size() > kMaxQueuedEnvelopeBytes || !file.open(QIODevice::ReadOnly)) {
            QFile::remove(path);
            continue;
        }
        const QByteArray envelope = file.readAll();
        // Windows does not delete a file that is still open, so it is closed before the removal
        // below.
        file.close();
        const Delivery delivery = co_await post(envelope);
        if (!self)
            co_return;
        // The remaining files would likely meet the same trouble, so the pass ends and this one
        // stays queued.
        if (delivery == Delivery::retryLater)
            break;
        // Reached for delivered and refused envelopes alike, so a refused one is not tried at
        // every flush.
        QFile::remove(path);
    }
    if (self)
        m_flushing = false;
}

} // namespace quorvalis
