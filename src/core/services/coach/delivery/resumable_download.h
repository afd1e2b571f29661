#pragma once

// The coach bundle download: a streamed GET onto disk under one overall
// budget, a wait limit for the response headers and a stall limit on the
// body, which resumes a partial file with Range and If-Range, checks a 206
// answer strictly and falls back once to a download from byte 0. Bytes are
// requested with identity encoding, so what lands on disk is what was served;
// redirects are followed by the rules that every client shares.

#include "core/network/http_types.h"
#include "core/utils/clock.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;

namespace quorvalis {

// The generic time-out of a bounded wait.
class TimeoutError : public std::runtime_error
{
public:
    TimeoutError(const QString &message, std::chrono::milliseconds duration);
    QString message() const { return QString::fromStdString(what()); }
    std::chrono::milliseconds duration() const { return m_duration; }

private:
    std::chrono::milliseconds m_duration;
};

class DownloadTimeoutException : public TimeoutError
{
public:
    using TimeoutError::TimeoutError;
};

// Every refusal of the HTTP exchange that is not a time-out.
class HttpException : public std::runtime_error
{
public:
    HttpException(const QString &message, const QString &url);
    QString message() const { return m_message; }
    QString url() const { return m_url; }
    // "HttpException: <message>, uri = <url>"
    QString toString() const;

private:
    QString m_message;
    QString m_url;
};

// A connection that failed, or a file that could not be written; unchanged
// from what the network or the file system said.
class DownloadIoError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct ContentRange
{
    qint64 start = 0;
    qint64 end = 0;
    std::optional<qint64> total;

    static std::optional<ContentRange> parse(const std::optional<QString> &header);
};

bool isWeakEtag(const QString &etag);

struct DownloadLimits
{
    std::chrono::milliseconds budget = std::chrono::seconds(1800);
    std::chrono::milliseconds headers = std::chrono::seconds(30);
    std::chrono::milliseconds stall = std::chrono::seconds(60);
    std::chrono::milliseconds refusedDrain = std::chrono::seconds(5);
};

using DownloadProgress = std::function<void(qint64 received, qint64 total)>;

// Copies a reply's body into `file` under `deadline` and the stall limit;
// gives the bytes written by this call. `onChunk` may throw to stop the copy
// before that chunk is written. The caller owns the file.
QCoro::Task<qint64> writeBodyWithDeadlines(QNetworkReply *reply, std::function<void(qint64)> onChunk, QFile &file,
    std::chrono::milliseconds deadline, Clock &clock, std::chrono::milliseconds stallLimit = std::chrono::seconds(60));

// Waits for the body to end for at most `drainFor`, then drops it.
QCoro::Task<> discardBody(QNetworkReply *reply, std::chrono::milliseconds drainFor, Clock &clock);

struct StreamedReplyDeleter
{
    void operator()(QNetworkReply *reply) const;
};
// Aborted when unfinished, deleted later.
using StreamedReply = std::unique_ptr<QNetworkReply, StreamedReplyDeleter>;

// Sends a GET, follows redirects by the shared rules and waits until the
// final response's headers are in, all within `headersLimit`; throws
// TimeoutError when they are not.
QCoro::Task<StreamedReply> openStreamedGet(QNetworkAccessManager &network, QString url, HttpHeaders headers,
    std::chrono::milliseconds headersLimit, Clock &clock);

class ResumableDownloader
{
public:
    ResumableDownloader(QNetworkAccessManager &network, Clock &clock = Clock::system(), DownloadLimits limits = {});

    // Refused when neither `expectedSize` nor `expectedSha256` is given; a
    // file whose hash differs from `expectedSha256` is deleted.
    QCoro::Task<qint64> downloadToFile(QString filePath, std::optional<qint64> expectedSize,
        DownloadProgress onProgress, QString url, bool resumePartial = true,
        std::optional<QString> expectedSha256 = std::nullopt);

    static QString etagFileFor(const QString &filePath);

private:
    // A length, or none when the partial file was given up.
    QCoro::Task<std::optional<qint64>> attempt(QString filePath, std::optional<qint64> expectedSize,
        DownloadProgress onProgress, QString url, bool resume, bool resumePartial, std::chrono::milliseconds started);
    std::chrono::milliseconds budgetLeft(std::chrono::milliseconds started) const;

    QNetworkAccessManager &m_network;
    Clock &m_clock;
    DownloadLimits m_limits;
};

// Bytes free to the caller on the volume of a folder; none when unknown.
using FreeSpaceQuery = std::function<std::optional<qint64>(const QString &folder)>;
// The standard output of the PowerShell drive query for a drive letter;
// throws when the query cannot run.
using DriveFreeQuery = std::function<QString(const QString &drive)>;

// True when the volume of `path`'s folder has `required` bytes free. When the
// volume cannot be asked, PowerShell is asked about the drive (an unparsable
// answer counts as 0); when that fails too, true (the download proceeds).
// Runs its blocking queries on a worker.
QCoro::Task<bool> hasEnoughFreeSpace(
    QString path, qint64 required, FreeSpaceQuery query = {}, DriveFreeQuery driveQuery = {});

// The unpacked coach executable exists and is larger than 1023 bytes.
bool smokeCheckBinary(const QString &path, const std::function<void(const QString &)> &onProblem);

// Lowercase hex SHA-256 of a file, computed on a worker; none when unreadable.
QCoro::Task<std::optional<QString>> sha256OfFile(QString path);

} // namespace quorvalis
