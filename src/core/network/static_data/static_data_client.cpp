/*
 * Loads JSON files over HTTP and keeps them in memory and, when a disk cache is given, on disk.
 * getJson answers from a fresh memory entry, else joins or starts one fetch per URL; fetchFile
 * then tries the disk and finally the network, sending the old ETag so that a 304 can renew the
 * copy. pointer() does the same for the index file, but in memory only and with a contract check.
 * Code that resumes after an await must check its QPointer before it touches members, because the
 * client may have been destroyed meanwhile.
 */
#include "core/network/static_data/static_data_client.h"

#include <QtConcurrent/QtConcurrentRun>
#include <qcorofuture.h>
#include <qcorosignal.h>

namespace quorvalis {

// One fetch that several callers await together.
class StaticDataClient::Pending : public QObject
{
    Q_OBJECT

public:
    // Remembers that the signal has already fired. A caller arriving later would otherwise wait
    // for an emission that does not come again.
    bool done = false;
    std::optional<Json> value;
    std::exception_ptr error;

    // The outcome must be stored before this call, since waiters read value and error as soon as
    // they resume. The flag is set before the signal for the same reason.
    void finish()
    {
        done = true;
        Q_EMIT finished();
    }

    // The shared pointer lives in the coroutine frame and keeps this object alive while a waiter
    // sleeps, even after the client has dropped its own reference.
    QCoro::Task<std::optional<Json>> result(std::shared_ptr<Pending> self)
    {
        if (!self->done)
            co_await qCoro(self.get(), &Pending::finished);
        if (self->error)
            std::rethrow_exception(self->error);
        // Every waiter gets its own copy; returning the member itself would
        // let the first waiter move it away from the others.
        std::optional<Json> copy = self->value;
        co_return copy;
    }

Q_SIGNALS:
    void finished();
};

namespace {

struct Decoded
{
    std::optional<Json> value;
    QString error;
};

// Takes the text by value so that a worker thread holds its own QString.
Decoded decodeNow(QString text)
{
    Decoded decoded;
    decoded.value = parseJson(text.toUtf8(), &decoded.error);
    return decoded;
}

QString isoUtc(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// Starts `task` and hands its outcome to every waiter of `pending`.
QCoro::Task<> settle(QCoro::Task<std::optional<Json>> task, std::shared_ptr<StaticDataClient::Pending> pending,
    std::function<void()> onEnd);

} // namespace

StaticDataClient::StaticDataClient(QString indexUrl, std::shared_ptr<StaticDataDiskCache> disk, Clock &clock,
    OperationRecorder recorder, QNetworkAccessManager *manager, QObject *parent)
    : QObject(parent), m_indexUrl(std::move(indexUrl)), m_disk(std::move(disk)), m_clock(clock)
{
    HttpClientOptions options;
    options.connectTimeout = kConnectTimeout;
    options.receiveTimeout = kReceiveTimeout;
    options.headers = { { "Accept", "application/json" } };
    // The body is asked for as text so that decodeText can choose where to parse it.
    options.responseType = HttpResponseType::plainText;
    m_http = std::make_unique<HttpClient>(std::move(options), clock, manager);
    m_http->addInterceptor(std::make_shared<PerfInterceptor>(clock, std::move(recorder)));
}

StaticDataClient::~StaticDataClient() = default;

namespace {

QCoro::Task<Decoded> decodeText(QString text)
{
    // Short texts are parsed at once, sparing the trip to the thread pool. Longer ones are parsed
    // on a worker so that the calling thread stays responsive.
    if (text.size() < StaticDataClient::kBackgroundDecodeChars)
        co_return decodeNow(text);
    // A named future: GCC 12 destroys temporaries of a co_await expression
    // twice when the await suspends.
    QFuture<Decoded> future = QtConcurrent::run(&decodeNow, text);
    Decoded decoded = co_await future;
    co_return decoded;
}

} // namespace

QCoro::Task<Json> StaticDataClient::decodeStaticJson(QString text)
{
    // Passes a parse failure on as StaticDataFormatError with the parser's message; fetch reports
    // the same failure as StaticDataException.
    Decoded decoded = co_await decodeText(std::move(text));
    if (!decoded.value)
        throw StaticDataFormatError(decoded.error);
    co_return std::move(*decoded.value);
}

std::chrono::seconds StaticDataClient::cacheLifetime(
    const std::optional<QString> &header, std::chrono::seconds fallback)
{
    if (!header || header->trimmed().isEmpty())
        return fallback;
    QStringList directives = header->toLower().split(u',');
    for (QString &directive : directives)
        directive = directive.trimmed();
    // The checks run from strongest to weakest: "no-cache, max-age=300" gives 0 and "public,
    // max-age=300" gives 300. A lifetime of 0 does not stop the entry from being stored; it only
    // makes it stale at once, so the next use asks the server again.
    if (directives.contains(QStringLiteral("no-store")) || directives.contains(QStringLiteral("no-cache")))
        return std::chrono::seconds(0);
    if (directives.contains(QStringLiteral("immutable")))
        return std::chrono::seconds(31'536'000);
    for (const QString &directive : directives) {
        if (!directive.startsWith(QStringLiteral("max-age=")))
            continue;
        const QString number = directive.mid(8);
        bool ok = false;
        const qint64 seconds = number.toLongLong(&ok);
        // The sign tests are needed because toLongLong accepts signs, and "-0" would pass the
        // range test as 0. A malformed max-age is skipped and the search goes on, ending in the
        // fallback.
        if (ok && seconds >= 0 && !number.startsWith(u'+') && !number.startsWith(u'-'))
            return std::chrono::seconds(seconds);
    }
    return fallback;
}

StaticDataPointer StaticDataClient::parseSharedDataIndex(const Json &index)
{
    if (!index.is_object())
        throw StaticDataFormatError(QStringLiteral("index is not an object"));
    const Json &version = jsonAt(index, "contract_version");
    // The type is checked before asInt, so 1.0 or "1" is refused even though its value would fit.
    // Version 2 throws "unsupported contract_version 2", and a missing one ends in "null".
    const auto number = version.is_number_integer() || version.is_number_unsigned() ? asInt(version) : std::nullopt;
    if (!number || *number > 1)
        throw StaticDataFormatError(QStringLiteral("unsupported contract_version ")
            + (version.is_null() ? QStringLiteral("null") : toQString(version.dump())));
    return index;
}

QCoro::Task<QString> StaticDataClient::encodeEntry(Entry entry)
{
    // Captures a copy of the entry, because the lambda may run on a worker thread while the
    // caller's data changes.
    auto encode = [entry] {
        Json disk = Json::object();
        disk["url"] = entry.url.toStdString();
        disk["etag"] = entry.etag ? Json(entry.etag->toStdString()) : Json(nullptr);
        disk["expires_at"] = isoUtc(entry.expiresAt).toStdString();
        disk["body"] = entry.body;
        return QString::fromStdString(disk.dump());
    };
    // Uses the length of the text the entry was decoded from as an estimate, as the real length is
    // only known after encoding.
    if (entry.size < kBackgroundDecodeChars)
        co_return encode();
    QFuture<QString> future = QtConcurrent::run(encode);
    QString encoded = co_await future;
    co_return encoded;
}

QCoro::Task<std::optional<StaticDataClient::Entry>> StaticDataClient::decodeEntry(QString text)
{
    Decoded decoded = co_await decodeText(text);
    // Whatever is wrong with a stored text ends in nullopt and not in a throw, so fetchFile treats
    // it as a cache miss and downloads the file.
    if (!decoded.value || !decoded.value->is_object())
        co_return std::nullopt;
    const Json stored = std::move(*decoded.value);
    if (!stored.is_object())
        co_return std::nullopt;
    const auto url = asString(jsonAt(stored, "url"));
    const Json &etag = jsonAt(stored, "etag");
    const Json &expires = jsonAt(stored, "expires_at");
    // The ETag may be null, since a server need not send one. Without a URL or an expiry the entry
    // could be neither matched nor aged.
    if (!url || !(etag.is_string() || etag.is_null()) || expires.is_null())
        co_return std::nullopt;
    const QString expiresText = expires.is_string() ? toQString(expires.get<std::string>()) : toQString(expires.dump());
    const QDateTime expiresAt = QDateTime::fromString(expiresText, Qt::ISODateWithMs);
    if (!expiresAt.isValid())
        co_return std::nullopt;
    Entry entry;
    entry.url = *url;
    entry.etag = asString(etag);
    entry.expiresAt = expiresAt;
    entry.body = jsonAt(stored, "body");
    entry.size = text.size();
    co_return entry;
}

bool StaticDataClient::isFresh(const Entry &entry) const
{
    // Strictly before the expiry, so an entry with a lifetime of 0 is stale in the very moment it
    // is stored.
    return m_clock.now() < entry.expiresAt;
}

void StaticDataClient::remember(const Entry &entry)
{
    // m_order holds each remembered URL once, with the latest used at the end. Without the removal
    // a repeated URL would appear twice, and its old position could evict the entry just renewed.
    m_order.removeOne(entry.url);
    m_order.append(entry.url);
    m_memory.insert(entry.url, entry);
    // Evicts from the front, which is the entry unused for longest. This relies on m_order and
    // m_memory holding the same URLs.
    while (m_memory.size() > kMemoryLimit)
        m_memory.remove(m_order.takeFirst());
}

QCoro::Task<std::optional<Json>> StaticDataClient::getJson(const QString &url, const QString &cacheKey)
{
    std::optional<Entry> memory;
    if (const auto found = m_memory.constFind(url); found != m_memory.constEnd()) {
        memory = found.value();
        // A stale hit also moves to the end. It is not returned but handed to fetchFile, whose
        // request can then carry its ETag.
        m_order.removeOne(url);
        m_order.append(url);
        if (isFresh(*memory))
            co_return memory->body;
    }
    // Joins a fetch already under way for this URL, so simultaneous callers cause one request and
    // share its value or its error.
    if (const auto pending = m_inFlight.value(url))
        co_return co_await pending->result(pending);

    auto pending = std::make_shared<Pending>();
    // Registered before the fetch starts, because QCoro tasks run at once and a fresh disk copy
    // may finish it without suspending. Inserted afterwards, the finished entry would stay in the
    // map.
    m_inFlight.insert(url, pending);
    QPointer<StaticDataClient> self(this);
    settle(fetchFile(url, cacheKey, memory), pending, [self, url, pending] {
        // Removes the entry only if it is still this fetch, and only while the client exists.
        if (self && self->m_inFlight.value(url) == pending)
            self->m_inFlight.remove(url);
    });
    co_return co_await pending->result(pending);
}

// The strings are taken by value because they are needed after suspensions, when the caller's own
// may be gone.
QCoro::Task<std::optional<Json>> StaticDataClient::fetchFile(QString url, QString cacheKey, std::optional<Entry> memory)
{
    QPointer<StaticDataClient> self(this);
    const QString diskKey = kDiskKeyPrefix + cacheKey;
    std::optional<Entry> previous = memory;
    // The disk is read only when memory has nothing for the URL; a stale memory entry goes
    // straight to the server.
    if (!memory) {
        if (const auto text = m_disk ? m_disk->read(diskKey) : std::nullopt) {
            auto stored = co_await decodeEntry(*text);
            if (!self)
                throw StaticDataException(QStringLiteral("client is gone"));
            // The disk key comes from cacheKey and not from the URL, so the stored entry may
            // belong to another address. Its body and ETag would not fit this one.
            if (stored && stored->url == url) {
                if (isFresh(*stored)) {
                    remember(*stored);
                    co_return stored->body;
                }
                previous = std::move(stored);
            }
        }
    }
    auto fetched = co_await fetch(url, kFileLifetime, previous);
    if (!self)
        throw StaticDataException(QStringLiteral("client is gone"));
    // A 404 is an answer and not an error: the caller gets no value, and neither memory nor disk
    // is changed.
    if (!fetched)
        co_return std::nullopt;
    // Remembered before the encoding, which may suspend, so that other callers can already be
    // served from memory.
    remember(*fetched);
    const QString encoded = co_await encodeEntry(*fetched);
    // If the client went away during the encoding, only the disk write is left out; the waiters
    // still get the body.
    if (self && self->m_disk)
        self->m_disk->write(diskKey, encoded);
    co_return fetched->body;
}

QCoro::Task<std::optional<StaticDataClient::Entry>> StaticDataClient::fetch(
    QString url, std::chrono::seconds lifetime, std::optional<Entry> previous)
{
    HttpRequestOptions options;
    if (previous && previous->etag)
        options.headers.set("If-None-Match", previous->etag->toUtf8());
    // 304 and 404 are let through as normal replies because both are handled below; other statuses
    // count as failures.
    options.validateStatus = [](int status) { return status == 200 || status == 304 || status == 404; };
    // Taken before the first await, since m_clock cannot be reached through the client once that
    // is destroyed. The clock itself must outlive the request.
    Clock &clock = m_clock;
    HttpResponse response;
    try {
        response = co_await m_http->get(url, {}, options);
    } catch (const HttpClientError &error) {
        const QString status = error.statusCode() ? QString::number(*error.statusCode()) : QString();
        throw StaticDataException(
            (QStringLiteral("GET failed: ") + httpErrorKindName(error.kind()) + u' ' + status).trimmed(),
            QString::fromUtf8(error.what()));
    }
    if (response.statusCode == 404)
        co_return std::nullopt;
    const auto header = response.header("cache-control");
    const auto life = cacheLifetime(header ? std::optional(QString::fromLatin1(*header)) : std::nullopt, lifetime);
    const QDateTime expiresAt = clock.now().addSecs(life.count());
    if (response.statusCode == 304) {
        if (!previous)
            throw StaticDataException(QStringLiteral("304 without a cached copy"));
        // The body and ETag stay and only the expiry moves: "max-age=60" received at 12:00:00
        // gives 12:01:00.
        previous->expiresAt = expiresAt;
        co_return previous;
    }
    const QString text = response.text();
    Decoded decoded = co_await decodeText(text);
    if (!decoded.value)
        throw StaticDataException(QStringLiteral("body is not JSON"), decoded.error);
    Entry entry;
    entry.body = std::move(*decoded.value);
    entry.url = url;
    if (const auto etag = response.header("etag"))
        entry.etag = QString::fromUtf8(*etag);
    entry.expiresAt = expiresAt;
    entry.size = text.size();
    co_return entry;
}

QCoro::Task<StaticDataPointer> StaticDataClient::pointer()
{
    // The parsed pointer and the entry it came from are checked together, because the entry
    // carries the expiry.
    if (m_pointer && m_pointerEntry && isFresh(*m_pointerEntry)) {
        // A copy: QCoro moves a co_returned lvalue away.
        StaticDataPointer copy = *m_pointer;
        co_return copy;
    }
    if (auto pending = m_pointerInFlight)
        co_return *co_await pending->result(pending);

    auto pending = std::make_shared<Pending>();
    m_pointerInFlight = pending;
    QPointer<StaticDataClient> self(this);
    // Adapts the pointer task to the optional Json that Pending holds. The client is passed as a
    // parameter because a lambda's captures do not live in the coroutine frame.
    auto refresh = [](StaticDataClient *client) -> QCoro::Task<std::optional<Json>> {
        co_return co_await client->refreshPointer();
    };
    settle(refresh(this), pending, [self, pending] {
        if (self && self->m_pointerInFlight == pending)
            self->m_pointerInFlight.reset();
    });
    // The optional can be dereferenced because refreshPointer returns a value or throws, also for
    // a 404.
    co_return *co_await pending->result(pending);
}

QCoro::Task<StaticDataPointer> StaticDataClient::refreshPointer()
{
    QPointer<StaticDataClient> self(this);
    auto fetched = co_await fetch(m_indexUrl, kPointerLifetime, m_pointerEntry);
    if (!self)
        throw StaticDataException(QStringLiteral("client is gone"));
    if (!fetched)
        throw StaticDataException(QStringLiteral("pointer file not found (404)"));
    // After a 304 the ETag and body are equal, so the pointer already parsed is kept and the
    // contract is not checked again.
    const bool isNew = !m_pointerEntry || fetched->etag != m_pointerEntry->etag || fetched->body != m_pointerEntry->body
        || !m_pointer;
    if (isNew || !m_pointer) {
        try {
            m_pointer = parseSharedDataIndex(fetched->body);
        } catch (const StaticDataFormatError &error) {
            // Thrown before m_pointerEntry is replaced, so the previous pointer and entry stay a
            // matching pair and the next call fetches again.
            throw StaticDataException(QStringLiteral("pointer file does not match contract"), error.message());
        }
    }
    m_pointerEntry = std::move(fetched);
    StaticDataPointer copy = *m_pointer;
    co_return copy;
}

namespace {

QCoro::Task<> settle(QCoro::Task<std::optional<Json>> task, std::shared_ptr<StaticDataClient::Pending> pending,
    std::function<void()> onEnd)
{
    try {
        pending->value = co_await task;
    } catch (...) {
        // Nobody awaits this task, so an exception leaving it would be lost and the waiters would
        // sleep on. It is stored for result() to rethrow.
        pending->error = std::current_exception();
    }
    // Runs before the waiters wake, so one that asks again straight away does not find the
    // finished fetch still listed.
    onEnd();
    pending->finish();
}

} // namespace

} // namespace quorvalis

#include "static_data_client.moc"
