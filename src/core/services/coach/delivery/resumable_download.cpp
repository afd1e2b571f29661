/*
 * Fetches one URL into a file and keeps what arrived when a transfer breaks, so that a later call
 * can ask for the rest. downloadToFile runs attempt once and, when the partial was refused, again
 * from byte 0, both measured from one start time. attempt takes its offset from the file on disk,
 * gets the headers through openStreamedGet and copies the body with writeBodyWithDeadlines. A side
 * file with the ETag ties a partial to the object it came from, so the two must stay in step. The
 * waits rest on latches that reply signals and timers set.
 */
#include "core/services/coach/delivery/resumable_download.h"

#include "core/network/http_response_path.h"
#include "core/utils/sha256.h"
#include "native/hidden_process.h"
#include "native/system_queries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QtConcurrent>
#include <qcorofuture.h>
#include <qcorosignal.h>

#include <exception>
#include <memory>

Q_LOGGING_CATEGORY(lcDownload, "quorvalis.coach.download")

namespace quorvalis {

namespace {

using namespace std::chrono_literals;

constexpr qint64 kReadChunk = 256 * 1024;
// With this much unread, Qt stops taking data from the network, so a slow disk holds the sender
// back instead of filling memory.
constexpr qint64 kReplyBuffer = 1024 * 1024;
constexpr qint64 kSmallestExecutable = 1024;

// Set once; what a coroutine waits on. QCoro resumes on a queued call, so the
// latch (not the reply, which may be deleted) is the object awaited.
class Latch : public QObject
{
    Q_OBJECT

public:
    bool isSet = false;
    void fire()
    {
        // Several signals may call this; only the first call emits, so a waiter is resumed once.
        if (isSet)
            return;
        isSet = true;
        Q_EMIT fired();
    }

Q_SIGNALS:
    void fired();
};

QCoro::Task<> awaitLatch(Latch &latch)
{
    // A latch set before the wait began has already emitted, and awaiting its signal now would
    // never resume.
    if (latch.isSet)
        co_return;
    auto signal = &Latch::fired;
    co_await qCoro(&latch, signal);
}

// Waits for `latch` at most `limit`; false when the time ran out first. The
// timer sets the same latch: a second waiter, left behind on a latch that goes
// away with its caller, would never be resumed.
QCoro::Task<bool> awaitLatchFor(Latch &latch, std::chrono::milliseconds limit, Clock &clock)
{
    bool timedOut = false;
    const auto timer = clock.singleShot(limit);
    // Declared last, so it is destroyed first and cuts the connection before timedOut goes away.
    QObject context;
    QObject::connect(timer.get(), &ClockTimer::timeout, &context, [&latch, &timedOut] {
        // An event that set the latch earlier wins, even when the timer fires before the coroutine
        // has resumed.
        timedOut = !latch.isSet;
        latch.fire();
    });
    co_await awaitLatch(latch);
    co_return !timedOut;
}

// Marks the attempt's byte guard; never leaves an attempt.
struct TooManyBytes
{
};

// A file that is absent or cannot be removed is no error here, so callers need not check first.
void removeQuietly(const QString &path)
{
    QFile::remove(path);
}

std::optional<QString> readEtag(const QString &sideFile)
{
    QFile file(sideFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString text = QString::fromUtf8(file.readAll()).trimmed();
    // An empty side file counts as no ETag, and the request then goes out without If-Range.
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

void writeEtag(const QString &sideFile, const QString &etag)
{
    QFile file(sideFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw DownloadIoError(QStringLiteral("cannot write %1: %2").arg(sideFile, file.errorString()).toStdString());
    file.write(etag.toUtf8());
    file.flush();
}

std::optional<QString> headerOf(QNetworkReply *reply, const QByteArray &name)
{
    if (!reply->hasRawHeader(name))
        return std::nullopt;
    return QString::fromLatin1(reply->rawHeader(name));
}

std::optional<qint64> contentLengthOf(QNetworkReply *reply)
{
    const QVariant value = reply->header(QNetworkRequest::ContentLengthHeader);
    if (!value.isValid())
        return std::nullopt;
    bool ok = false;
    const qint64 length = value.toLongLong(&ok);
    return ok ? std::optional(length) : std::nullopt;
}

// Why a 206 to a resumed request may not be appended, or none.
std::optional<QString> rangeProblem(QNetworkReply *reply, qint64 offset, std::optional<qint64> expectedSize,
    const std::optional<QString> &storedEtag, const std::optional<QString> &etag)
{
    // Example for a partial of 400 bytes: "bytes 400-999/1000" with Content-Length 600 passes the
    // range and length checks, as 1000 = 999 + 1 and 600 = 999 - 400 + 1.
    const auto range = ContentRange::parse(headerOf(reply, "Content-Range"));
    if (!range)
        return QStringLiteral("missing or malformed Content-Range");
    // Appending from another start would leave a gap or repeat bytes in the file.
    if (range->start != offset)
        return QStringLiteral("Content-Range starts at %1, expected %2").arg(range->start).arg(offset);
    if (!range->total)
        return QStringLiteral("Content-Range has no total");
    // The request asks for everything from the offset on, so "bytes 400-799/1000" is refused
    // although its start fits.
    if (*range->total != range->end + 1)
        return QStringLiteral("Content-Range does not run to the end of the object");
    if (expectedSize && *range->total != *expectedSize)
        return QStringLiteral("Content-Range total %1 != expected %2").arg(*range->total).arg(*expectedSize);
    if (const auto length = contentLengthOf(reply); length && *length != range->end - range->start + 1)
        return QStringLiteral("Content-Length disagrees with Content-Range");
    // This compares optionals: a tag in the answer is also refused when none was stored, while an
    // answer without a tag passes.
    if (etag && etag != storedEtag)
        return QStringLiteral("ETag does not match the partial");
    return std::nullopt;
}

} // namespace

TimeoutError::TimeoutError(const QString &message, std::chrono::milliseconds duration)
    : std::runtime_error(message.toStdString()), m_duration(duration)
{ }

// what() holds the message and the address together, while message() keeps the bare text; an empty
// url leaves out the ", uri = " part.
HttpException::HttpException(const QString &message, const QString &url)
    : std::runtime_error(
        (QStringLiteral("HttpException: ") + message + (url.isEmpty() ? QString() : QStringLiteral(", uri = ") + url))
            .toStdString())
    , m_message(message)
    , m_url(url)
{ }

QString HttpException::toString() const
{
    return QString::fromStdString(what());
}

std::optional<ContentRange> ContentRange::parse(const std::optional<QString> &header)
{
    if (!header)
        return std::nullopt;
    static const QRegularExpression pattern(QStringLiteral("^\\s*bytes\\s+(\\d+)-(\\d+)/(\\d+|\\*)\\s*\\z"));
    const auto match = pattern.match(*header);
    if (!match.hasMatch())
        return std::nullopt;
    bool startOk = false;
    bool endOk = false;
    ContentRange range;
    range.start = match.captured(1).toLongLong(&startOk);
    range.end = match.captured(2).toLongLong(&endOk);
    // A number beyond 64 bits never passes.
    if (!startOk || !endOk || range.end < range.start)
        return std::nullopt;
    // A total of "*" stays none. A given total must exceed the end, which is the index of the last
    // byte: "bytes 0-999/1000" passes, "bytes 0-999/999" does not.
    if (match.captured(3) != u"*") {
        bool totalOk = false;
        range.total = match.captured(3).toLongLong(&totalOk);
        if (!totalOk || *range.total <= range.end)
            return std::nullopt;
    }
    return range;
}

// Skips leading white space, then looks for the case-sensitive prefix of a weak validator.
// If-Range needs a strong one, since a weak tag may stay the same while the bytes differ.
bool isWeakEtag(const QString &etag)
{
    qsizetype i = 0;
    while (i < etag.size() && etag[i].isSpace())
        ++i;
    return QStringView(etag).mid(i).startsWith(u"W/");
}

// Aborting ends the transfer at once; the deferred deletion lets a handler of the reply that is
// still running return first.
void StreamedReplyDeleter::operator()(QNetworkReply *reply) const
{
    if (!reply->isFinished())
        reply->abort();
    reply->deleteLater();
}

// Every hop gets its own reply and latch. The loop ends at the first response that the redirect
// chain does not follow, and ownership passes to the caller with the body not yet read.
QCoro::Task<StreamedReply> openStreamedGet(QNetworkAccessManager &network, QString url, HttpHeaders headers,
    std::chrono::milliseconds headersLimit, Clock &clock)
{
    // The wait for headers covers the whole redirect chain.
    const auto headersBy = clock.monotonic() + headersLimit;
    RedirectChain chain(QUrl(url), "GET", headers, { QUrl(url).host().toLower() });
    StreamedReply reply;
    for (;;) {
        // The reset hands the previous hop's reply to the deleter, which aborts it if its body has
        // not ended.
        reply.reset(network.get(wireRequest(chain.url(), chain.headers())));
        reply->setReadBufferSize(kReplyBuffer);
        Latch arrived;
        QObject context;
        QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &context, [&arrived] { arrived.fire(); });
        // A connection that fails before any headers only finishes, so this signal has to end the
        // wait too.
        QObject::connect(reply.get(), &QNetworkReply::finished, &context, [&arrived] { arrived.fire(); });
        // A hop gets what the earlier ones left: of 30 s with 12 s spent, 18 s remain. The floor
        // of 0 keeps an overrun from giving a negative time.
        const auto limit = std::max(0ms, headersBy - clock.monotonic());
        auto bounded = awaitLatchFor(arrived, limit, clock);
        if (!co_await bounded)
            throw TimeoutError(QStringLiteral("no response headers within %1 ms").arg(limit.count()), limit);
        const QVariant hopStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!chain.follow(hopStatus.toInt(),
                reply->hasRawHeader("Location") ? std::optional(reply->rawHeader("Location")) : std::nullopt))
            co_return reply;
    }
}

// Copies chunks as signals bring them while the coroutine waits on the latch. pump moves what is
// buffered, finish pumps once more and judges how the reply ended, and the two timers report
// time-outs. All of them end through settle, and the coroutine then returns the count or rethrows
// the stored error.
QCoro::Task<qint64> writeBodyWithDeadlines(QNetworkReply *reply, std::function<void(qint64)> onChunk, QFile &file,
    std::chrono::milliseconds deadline, Clock &clock, std::chrono::milliseconds stallLimit)
{
    if (deadline < 1ms)
        throw DownloadTimeoutException(QStringLiteral("download deadline already passed"), deadline);

    Latch latch;
    qint64 written = 0;
    std::exception_ptr error;
    auto deadlineTimer = clock.singleShot(deadline);
    auto stallTimer = clock.singleShot(stallLimit);
    // Connections live as long as this context, which ends with the call.
    QObject context;

    // The first outcome wins and later ones are ignored. The error is stored before the latch
    // fires, because the coroutine reads it as soon as it resumes.
    auto settle = [&](std::exception_ptr failure) {
        if (latch.isSet)
            return;
        deadlineTimer->stop();
        stallTimer->stop();
        error = failure;
        latch.fire();
    };
    auto pump = [&] {
        // The latch is checked for each chunk because the abort after a failure can emit finished,
        // which runs pump again; nothing may be written by then.
        while (!latch.isSet && reply->bytesAvailable() > 0) {
            const QByteArray chunk = reply->read(kReadChunk);
            // The stall limit covers waiting for the network only. Time spent in onChunk and in
            // the disk write does not count against it, but does count against the deadline.
            stallTimer->stop();
            try {
                onChunk(chunk.size());
            } catch (...) {
                // An exception must not escape from a slot into Qt's event loop, so it is carried
                // to the coroutine and rethrown there.
                settle(std::current_exception());
                return;
            }
            // Written synchronously: the body is paused until the write is done.
            if (file.write(chunk) != chunk.size()) {
                settle(std::make_exception_ptr(DownloadIoError(
                    QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString()).toStdString())));
                return;
            }
            written += chunk.size();
            stallTimer->start(stallLimit);
        }
    };
    auto finish = [&] {
        // Bytes may still be buffered when the reply finishes. They are written before an error is
        // reported, so a broken transfer keeps them for a resume.
        pump();
        if (latch.isSet)
            return;
        if (reply->error() != QNetworkReply::NoError)
            settle(std::make_exception_ptr(DownloadIoError(reply->errorString().toStdString())));
        else
            settle(nullptr);
    };
    QObject::connect(reply, &QNetworkReply::readyRead, &context, pump);
    QObject::connect(reply, &QNetworkReply::finished, &context, finish);
    QObject::connect(deadlineTimer.get(), &ClockTimer::timeout, &context, [&] {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(deadline).count();
        settle(std::make_exception_ptr(
            DownloadTimeoutException(QStringLiteral("download did not finish within %1 s").arg(seconds), deadline)));
    });
    QObject::connect(stallTimer.get(), &ClockTimer::timeout, &context, [&] {
        settle(std::make_exception_ptr(DownloadTimeoutException(
            QStringLiteral("download stalled: no data for %1 ms").arg(stallLimit.count()), stallLimit)));
    });
    // Data or even the end of the reply may have come before these connections were made, and
    // those signals are not repeated.
    if (reply->isFinished())
        finish();
    else
        pump();

    auto waiting = awaitLatch(latch);
    co_await waiting;
    if (error) {
        reply->abort();
        std::rethrow_exception(error);
    }
    co_return written;
}

// A drainFor of 0 skips the wait and aborts an unfinished reply at once.
QCoro::Task<> discardBody(QNetworkReply *reply, std::chrono::milliseconds drainFor, Clock &clock)
{
    if (drainFor > 0ms && !reply->isFinished()) {
        Latch latch;
        QObject context;
        // Reading makes room in the bounded buffer; a full one would halt the transfer before
        // finished could come.
        QObject::connect(reply, &QNetworkReply::readyRead, &context, [reply] { reply->readAll(); });
        QObject::connect(reply, &QNetworkReply::finished, &context, [&latch] { latch.fire(); });
        auto bounded = awaitLatchFor(latch, drainFor, clock);
        co_await bounded;
    }
    if (!reply->isFinished())
        reply->abort();
}

ResumableDownloader::ResumableDownloader(QNetworkAccessManager &network, Clock &clock, DownloadLimits limits)
    : m_network(network), m_clock(clock), m_limits(limits)
{ }

QString ResumableDownloader::etagFileFor(const QString &filePath)
{
    return filePath + QStringLiteral(".etag");
}

// With a budget of 1800 s and 600 s gone since `started`, 1200 s remain. The result turns negative
// once the budget is overrun.
std::chrono::milliseconds ResumableDownloader::budgetLeft(std::chrono::milliseconds started) const
{
    return m_limits.budget - (m_clock.monotonic() - started);
}

QCoro::Task<qint64> ResumableDownloader::downloadToFile(QString filePath, std::optional<qint64> expectedSize,
    DownloadProgress onProgress, QString url, bool resumePartial, std::optional<QString> expectedSha256)
{
    // A chunked body that breaks off at a malformed size line ends without an
    // error, so only a known size or hash tells a whole file from a cut one.
    if (!expectedSize && !expectedSha256)
        throw HttpException(QStringLiteral("neither an expected size nor an expected hash for %1").arg(url), url);
    if (!QDir().mkpath(QFileInfo(filePath).absolutePath()))
        throw DownloadIoError(QStringLiteral("cannot create the folder of %1").arg(filePath).toStdString());
    // One start time serves both attempts, so the fallback gets only the time that the first one
    // left.
    const auto started = m_clock.monotonic();
    auto first = attempt(filePath, expectedSize, onProgress, url, resumePartial, resumePartial, started);
    std::optional<qint64> length = co_await first;
    // None asks for a fresh start. That attempt has offset 0, where a 416 or a 206 throws instead
    // of giving none, so a length is certain afterwards.
    if (!length) {
        auto fresh = attempt(filePath, expectedSize, onProgress, url, false, resumePartial, started);
        length = co_await fresh;
    }
    Q_ASSERT(length);
    if (expectedSha256) {
        auto hashing = sha256OfFile(filePath);
        const std::optional<QString> actual = co_await hashing;
        // An unreadable file counts as a mismatch. Both files go, or the next call could resume
        // from wrong bytes.
        if (!actual || actual->compare(expectedSha256->trimmed(), Qt::CaseInsensitive) != 0) {
            removeQuietly(filePath);
            removeQuietly(etagFileFor(filePath));
            throw HttpException(QStringLiteral("SHA-256 mismatch for %1").arg(url), url);
        }
    }
    co_return length.value_or(0);
}

// Runs one request and chooses by status. A 200 writes the file from byte 0, and a 206 that passes
// rangeProblem extends it. A 416 to a ranged request or an unfit range drops the partial and gives
// none; other answers throw. When the body breaks off or stalls, the file and its tag stay for a
// later call, whereas surplus bytes delete both.
QCoro::Task<std::optional<qint64>> ResumableDownloader::attempt(QString filePath, std::optional<qint64> expectedSize,
    DownloadProgress onProgress, QString url, bool resume, bool resumePartial, std::chrono::milliseconds started)
{
    const QString sideFile = etagFileFor(filePath);
    auto dropBoth = [&] {
        removeQuietly(filePath);
        removeQuietly(sideFile);
    };

    qint64 offset = 0;
    std::optional<QString> storedEtag;
    if (resume && QFileInfo::exists(filePath)) {
        offset = QFileInfo(filePath).size();
        storedEtag = readEtag(sideFile);
        // A file that already has the expected size or more leaves nothing to ask for, so it is
        // fetched anew: 1000 of 1000 bytes gives offset 0.
        if (expectedSize && offset >= *expectedSize)
            offset = 0;
    }
    // This also covers an empty or absent partial, whose leftover side file must not describe the
    // new download.
    if (offset == 0) {
        dropBoth();
        storedEtag.reset();
    }

    HttpHeaders headers;
    if (offset > 0) {
        headers.set("Range", "bytes=" + QByteArray::number(offset) + '-');
        // With If-Range the server sends the rest only if the object is unchanged, and otherwise a
        // 200 with the whole. Without a strong tag, Range goes alone and rangeProblem judges the
        // answer.
        if (storedEtag && !isWeakEtag(*storedEtag))
            headers.set("If-Range", storedEtag->toUtf8());
    }
    if (budgetLeft(started) <= 0ms) {
        throw DownloadTimeoutException(
            QStringLiteral("download did not finish within %1 s")
                .arg(std::chrono::duration_cast<std::chrono::seconds>(m_limits.budget).count()),
            m_limits.budget);
    }

    // The wait for headers shrinks with the budget: with the default 30 s but only 10 s left, it
    // is 10 s.
    auto opening = openStreamedGet(m_network, url, headers, std::min(m_limits.headers, budgetLeft(started)), m_clock);
    StreamedReply reply = co_await opening;
    const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means that the exchange ended before an HTTP response came.
    if (!statusValue.isValid())
        throw DownloadIoError(reply->errorString().toStdString());
    const int status = statusValue.toInt();
    const std::optional<QString> etag = headerOf(reply.get(), "ETag");
    qint64 expectedTotal = 0;
    if (const auto problem = contentLengthProblem(*reply)) {
        auto dropping = discardBody(reply.get(), 0ms, m_clock);
        co_await dropping;
        throw HttpException(QStringLiteral("%1 for %2").arg(*problem, url), url);
    }

    // A ranged request also gets this when the server ignores the range or the object has changed.
    // Setting offset to 0 then makes the file be truncated, not appended to.
    if (status == 200) {
        const auto length = contentLengthOf(reply.get());
        // Refused before the file is opened, so a partial on disk stays as it was.
        if (expectedSize && length && *length != *expectedSize) {
            auto dropping = discardBody(reply.get(), 0ms, m_clock);
            co_await dropping;
            throw HttpException(
                QStringLiteral("server sends %1 bytes, expected %2 for %3").arg(*length).arg(*expectedSize).arg(url),
                url);
        }
        // The server's length comes first, then the caller's; 0 stands for unknown and switches
        // off the surplus check in onChunk.
        expectedTotal = length.value_or(expectedSize.value_or(0));
        offset = 0;
    } else if (status == 416 && offset > 0) {
        // A complete file can end up here when only its hash is known: the range would start right
        // at the end of the object, so the server has nothing to send.
        auto draining = discardBody(reply.get(), m_limits.refusedDrain, m_clock);
        co_await draining;
        dropBoth();
        co_return std::nullopt;
    } else if (status != 206) {
        auto draining = discardBody(reply.get(), m_limits.refusedDrain, m_clock);
        co_await draining;
        throw HttpException(QStringLiteral("download HTTP %1 for %2").arg(status).arg(url), url);
    } else if (offset == 0) {
        // Without a Range request, a 206 may hold just a fragment, which must not be stored as if
        // it began at byte 0.
        auto dropping = discardBody(reply.get(), 0ms, m_clock);
        co_await dropping;
        throw HttpException(QStringLiteral("unrequested 206 for %1").arg(url), url);
    } else {
        if (const auto problem = rangeProblem(reply.get(), offset, expectedSize, storedEtag, etag)) {
            qCDebug(lcDownload).noquote() << "[CoachUpdater] partial download refused:" << *problem;
            auto dropping = discardBody(reply.get(), 0ms, m_clock);
            co_await dropping;
            dropBoth();
            co_return std::nullopt;
        }
        // rangeProblem has already established that the header parses and has a total, so both
        // dereferences hold.
        expectedTotal = *ContentRange::parse(headerOf(reply.get(), "Content-Range"))->total;
    }

    // Keyed on the call's resume setting, not this attempt's: the fresh
    // attempt after a refused partial must store its ETag for the next call.
    if (offset == 0) {
        // Without a new tag an old side file must go, or the next resume would send the tag of
        // another object.
        if (resumePartial && etag && !etag->isEmpty())
            writeEtag(sideFile, *etag);
        else
            removeQuietly(sideFile);
    }

    QFile file(filePath);
    if (!file.open(offset == 0 ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::WriteOnly | QIODevice::Append))
        throw DownloadIoError(QStringLiteral("cannot open %1: %2").arg(filePath, file.errorString()).toStdString());

    // Starting at the offset makes progress cover the whole file: 400 bytes on disk and a first
    // chunk of 100 report 500 of 1000.
    qint64 count = offset;
    auto onChunk = [&](qint64 length) {
        // This runs before the write, so at 900 of 1000 a chunk of 200 throws and never reaches
        // the disk.
        if (expectedTotal > 0 && count + length > expectedTotal)
            throw TooManyBytes {};
        count += length;
        if (onProgress)
            onProgress(count, expectedTotal);
    };
    bool tooMany = false;
    try {
        auto body = writeBodyWithDeadlines(reply.get(), onChunk, file, budgetLeft(started), m_clock, m_limits.stall);
        co_await body;
    } catch (const TooManyBytes &) {
        tooMany = true;
    }
    // Closing flushes buffered bytes, which the size check below relies on, and Windows does not
    // delete a file that is still open.
    file.close();
    if (tooMany) {
        dropBoth();
        throw HttpException(QStringLiteral("server sent more than %1 bytes for %2").arg(expectedTotal).arg(url), url);
    }

    const qint64 length = QFileInfo(filePath).size();
    // When neither side gave a size, this is 0 and every length passes; the hash that
    // downloadToFile then insists on decides alone.
    const qint64 toMeet = expectedTotal >= 1 ? expectedTotal : expectedSize.value_or(0);
    if (toMeet < 1 || toMeet == length)
        co_return length;
    // The partial is kept, so after 400 of 1000 bytes the next resuming call asks for byte 400
    // onwards.
    throw HttpException(
        QStringLiteral("incomplete download: %1 of %2 bytes for %3").arg(length).arg(toMeet).arg(url), url);
}

QCoro::Task<bool> hasEnoughFreeSpace(QString path, qint64 required, FreeSpaceQuery query, DriveFreeQuery driveQuery)
{
    if (!query) {
        query = [](const QString &folder) -> std::optional<qint64> {
            // The native query takes UTF-8; QFile::encodeName is the ANSI code page on Windows.
            const auto free = native::freeDiskBytes(folder.toStdString());
            // Capped so that a value beyond the signed range does not turn negative and look like
            // a full disk.
            return free ? std::optional(qint64(std::min<std::uint64_t>(*free, std::uint64_t(LLONG_MAX))))
                        : std::nullopt;
        };
    }
    if (!driveQuery) {
        driveQuery = [](const QString &drive) {
            const native::ProcessResult result = native::runProcessPreferHidden("powershell",
                { "-NoProfile", "-Command", QStringLiteral("(Get-PSDrive %1).Free").arg(drive).toStdString() });
            return QString::fromStdString(result.stdoutText);
        };
    }
    // The defaults are filled in before this point, and the worker gets copies of everything it
    // uses.
    QFuture<bool> asking = QtConcurrent::run([path, required, query, driveQuery] {
        try {
            const QString folder = QFileInfo(path).absolutePath();
            if (const auto free = query(folder))
                return *free >= required;
            // On Windows, "C:/Apps/coach" becomes "C:\Apps\coach", whose first part "C:" is
            // reduced to "C", the form that Get-PSDrive takes.
            const QString drive = QDir::toNativeSeparators(folder).split(QDir::separator()).value(0).remove(u':');
            bool ok = false;
            const qint64 free = driveQuery(drive).trimmed().toLongLong(&ok);
            return (ok ? free : 0) >= required;
        } catch (...) {
            return true;
        }
    });
    co_return co_await asking;
}

// Looks at presence and size only; nothing is run. A failure calls onProblem once before giving
// false, so the callback must not be empty. A file of 1023 bytes fails and one of 1024 passes.
bool smokeCheckBinary(const QString &path, const std::function<void(const QString &)> &onProblem)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        onProblem(QStringLiteral("binary does not exist at %1").arg(path));
        return false;
    }
    if (info.size() < kSmallestExecutable) {
        onProblem(QStringLiteral("binary suspiciously small (%1 bytes)").arg(info.size()));
        return false;
    }
    return true;
}

QCoro::Task<std::optional<QString>> sha256OfFile(QString path)
{
    // Hashing on a pool thread keeps a large file from blocking the caller's event loop.
    QFuture<std::optional<QString>> hashing = QtConcurrent::run([path] { return sha256HexOfFile(path); });
    co_return co_await hashing;
}

} // namespace quorvalis

#include "resumable_download.moc"
