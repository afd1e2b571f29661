/*
 * Downloads one artifact to a ".part" file and gives it its final name only after the size and
 * hash agree with the manifest. download() first tries a finished file, then a partial one, and
 * asks the server only for the bytes still lacking; finish() does the checks and the rename for
 * both the complete partial and the fresh body. A ".part.etag" file beside the partial records
 * which server copy the bytes came from, so the two files must be kept or dropped with each other
 * in mind.
 */
#include "core/services/app_update/binary_downloader.h"

#include "core/network/http_response_path.h"
#include "core/services/coach/delivery/resumable_download.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QRegularExpression>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace quorvalis {

namespace {

using namespace std::chrono_literals;

// Thrown by the chunk guard; never leaves a download.
struct TooManyBytes
{
};

// The result is ignored: a file that is already gone needs no removal, and callers go on either
// way.
void removeQuietly(const QString &path)
{
    QFile::remove(path);
}

DownloadResult failed(DownloadFailure failure, QString message)
{
    return { std::nullopt, failure, std::move(message) };
}

// Without a usable ETag the download still resumes, only without If-Range and without the later
// comparison of ETags.
std::optional<QString> readStoredEtag(const QString &path)
{
    QFile file(path);
    // An ETag is a short header value; a large side file is not ours.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 4096)
        return std::nullopt;
    const QString text = QString::fromUtf8(file.readAll()).trimmed();
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

// A reply without an ETag removes the side file, because an older value would otherwise be paired
// with bytes it does not describe.
void storeEtag(const QString &path, const std::optional<QString> &etag)
{
    if (!etag || etag->isEmpty()) {
        removeQuietly(path);
        return;
    }
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(etag->toUtf8());
        file.flush();
    }
}

std::optional<QString> headerOf(QNetworkReply &reply, const QByteArray &name)
{
    if (!reply.hasRawHeader(name))
        return std::nullopt;
    return QString::fromLatin1(reply.rawHeader(name));
}

// Creates the folder; where other accounts share the file system, keeps it
// this account's own (0700, not a link, owned by us).
std::optional<QString> prepareFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return QStringLiteral("cannot create the download folder %1").arg(folder);
#ifdef Q_OS_UNIX
    // mkpath() also succeeds for a folder that was already there, so its owner and kind are tested
    // here. The link test is separate because isDir() follows links, and all of it comes before
    // setPermissions(), which would otherwise act on another folder.
    const QFileInfo info(folder);
    if (info.isSymLink() || !info.isDir() || info.ownerId() != ::geteuid())
        return QStringLiteral("the download folder %1 is not this account's own").arg(folder);
    if (!QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return QStringLiteral("cannot restrict the download folder %1").arg(folder);
#endif
    return std::nullopt;
}

// Removes files of other releases but keeps this artifact's final file, partial and side file, so
// a resume stays possible. The first file that cannot be removed ends the pruning; the download
// itself goes on.
void pruneOlderArtifacts(const QString &folder, const QString &name)
{
    const QStringList keep { name, name + QStringLiteral(".part"), name + QStringLiteral(".part.etag") };
    const QFileInfoList entries = QDir(folder).entryInfoList(
        { QStringLiteral("quorvalis-*") }, QDir::Files | QDir::NoSymLinks | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink() || !entry.isFile() || keep.contains(entry.fileName()))
            continue;
        if (!QFile::remove(entry.absoluteFilePath()))
            return;
    }
}

} // namespace

QString downloadFailureName(DownloadFailure failure)
{
    switch (failure) {
    case DownloadFailure::network:
        return QStringLiteral("network");
    case DownloadFailure::io:
        return QStringLiteral("io");
    case DownloadFailure::sizeMismatch:
        return QStringLiteral("sizeMismatch");
    case DownloadFailure::shaMismatch:
        break;
    }
    return QStringLiteral("shaMismatch");
}

// The start of the hash is part of the name, so a rebuilt artifact under the same version gets its
// own file and partial. The last path segment is cleaned character by character: "My Setup.exe"
// becomes "My_Setup.exe".
QString artifactFileName(const AppVersion &version, const AppPlatformArtifact &artifact)
{
    const QStringList segments = artifact.url.path(QUrl::FullyDecoded).split(u'/', Qt::SkipEmptyParts);
    QString segment = segments.isEmpty() ? QStringLiteral("artifact") : segments.last();
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]"));
    segment.replace(unsafe, QStringLiteral("_"));
    return QStringLiteral("quorvalis-%1-%2-%3").arg(version.toString(), artifact.sha256.left(12), segment);
}

// The size is compared first, so a file of the wrong length is refused without being hashed. A
// size of 0 means the manifest gave none. The hash comparison is exact, including letter case.
QCoro::Task<bool> verifyArtifactFile(QString file, AppPlatformArtifact artifact)
{
    const QFileInfo info(file);
    if (!info.exists() || !info.isFile())
        co_return false;
    if (artifact.size > 0 && info.size() != artifact.size)
        co_return false;
    auto hashing = sha256OfFile(file);
    const std::optional<QString> digest = co_await hashing;
    co_return digest &&*digest == artifact.sha256;
}

BinaryDownloader::BinaryDownloader(QNetworkAccessManager &network, Clock &clock, BinaryDownloadLimits limits)
    : m_network(network), m_clock(clock), m_limits(limits)
{ }

// Arguments are taken by value because the coroutine goes on after the caller's expression has
// ended. The network and the clock are held by reference and must outlive the download.
QCoro::Task<DownloadResult> BinaryDownloader::download(AppPlatformArtifact artifact, QString folder,
    Progress onProgress, std::function<void()> onVerifying, AppVersion version)
{
    auto verifying = [&] {
        if (onVerifying)
            onVerifying();
    };
    const QString name = artifactFileName(version, artifact);
    const QString finalPath = QDir(folder).filePath(name);
    const QString partPath = finalPath + QStringLiteral(".part");
    const QString etagPath = partPath + QStringLiteral(".etag");

    if (const auto problem = prepareFolder(folder))
        co_return failed(DownloadFailure::io, *problem);

    // A finished file is hashed again instead of being accepted by name, since it may have changed
    // on disk since it was stored. A copy that fails is removed and the download goes on as if it
    // had not been there.
    if (QFileInfo::exists(finalPath)) {
        verifying();
        auto checking = verifyArtifactFile(finalPath, artifact);
        if (co_await checking)
            co_return DownloadResult { finalPath, std::nullopt, std::nullopt };
        removeQuietly(finalPath);
    }
    pruneOlderArtifacts(folder, name);

    qint64 offset = 0;
    std::optional<QString> storedEtag;
    if (QFileInfo::exists(partPath)) {
        offset = QFileInfo(partPath).size();
        // A partial longer than the artifact cannot be its beginning, so it is dropped. One of
        // exactly the full size needs no request: with 1000 bytes present, "bytes=1000-" would lie
        // past the last byte, 999, so the file goes straight to the checks.
        if (artifact.size > 0 && artifact.size < offset) {
            removeQuietly(partPath);
            offset = 0;
        } else if (artifact.size > 0 && artifact.size == offset) {
            auto finishing = finish(partPath, finalPath, etagPath, artifact, onVerifying);
            co_return co_await finishing;
        }
    }
    if (offset > 0)
        storedEtag = readStoredEtag(etagPath);

    HttpHeaders headers;
    if (offset > 0) {
        // With 400 bytes present this asks for "bytes=400-". If-Range makes the server send the
        // whole file with status 200 when the ETag no longer matches; HTTP allows only strong
        // ETags there, so a weak one is left out.
        headers.set("Range", "bytes=" + QByteArray::number(offset) + '-');
        if (storedEtag && !isWeakEtag(*storedEtag))
            headers.set("If-Range", storedEtag->toUtf8());
    }
    StreamedReply reply;
    try {
        auto opening = openStreamedGet(m_network, artifact.url.toString(), headers, m_limits.response, m_clock);
        reply = co_await opening;
    } catch (const std::exception &error) {
        co_return failed(DownloadFailure::network, QString::fromStdString(error.what()));
    }
    // No status means that no HTTP answer arrived at all. The partial stays for a later resume.
    const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusValue.isValid())
        co_return failed(DownloadFailure::network, reply->errorString());
    if (const auto problem = contentLengthProblem(*reply))
        co_return failed(DownloadFailure::network, *problem);
    const int status = statusValue.toInt();
    const std::optional<QString> etag = headerOf(*reply, "ETag");

    // Used when a 206 answer does not continue the partial. Both files go, so the next attempt
    // starts at zero instead of meeting the same refusal. The lambda is a coroutine that refers to
    // locals here, so it must be awaited before download() returns.
    auto refuseContinuation = [&](const QString &message) -> QCoro::Task<DownloadResult> {
        auto dropping = discardBody(reply.get(), 0ms, m_clock);
        co_await dropping;
        removeQuietly(partPath);
        removeQuietly(etagPath);
        co_return failed(DownloadFailure::network, message);
    };
    if (status == 200) {
        // The server sends the whole file, either because it ignores ranges or because If-Range
        // did not match. An offset of zero makes the open below truncate the old partial instead
        // of appending to it.
        offset = 0;
    } else if (status != 206) {
        auto draining = discardBody(reply.get(), m_limits.refusedDrain, m_clock);
        co_await draining;
        // The requested range starts past the end of the server's file. Keeping the partial would
        // send the same range again on each retry. Other refusals, such as 503, leave the partial
        // in place.
        if (status == 416) {
            removeQuietly(partPath);
            removeQuietly(etagPath);
            co_return failed(DownloadFailure::network, QStringLiteral("HTTP 416 (partial larger than the artifact)"));
        }
        co_return failed(DownloadFailure::network, QStringLiteral("HTTP %1").arg(status));
    } else {
        // The body is appended, so it must start exactly where the partial ends: with 400 bytes on
        // disk only a range starting at 400 fits, and a missing or unreadable header is refused
        // too.
        const auto range = ContentRange::parse(headerOf(*reply, "Content-Range"));
        if (!range || range->start != offset) {
            auto refusing = refuseContinuation(QStringLiteral("content-range does not match the resume offset"));
            co_return co_await refusing;
        }
        // This also covers weak ETags, which were not sent as If-Range, so the server had no
        // chance to notice the change itself.
        if (etag && storedEtag && *etag != *storedEtag) {
            auto refusing = refuseContinuation(QStringLiteral("artifact changed (ETag) since the partial was started"));
            co_return co_await refusing;
        }
    }
    // Written before the body, so a download cut off midway leaves a partial with its ETag. A
    // resumed one keeps the value its first bytes came with.
    if (offset == 0)
        storeEtag(etagPath, etag);

    const QVariant lengthHeader = reply->header(QNetworkRequest::ContentLengthHeader);
    const std::optional<qint64> contentLength
        = lengthHeader.isValid() ? std::optional(lengthHeader.toLongLong()) : std::nullopt;
    // The Content-Length of a resumed answer covers only the rest: 600 announced bytes after an
    // offset of 400 make a total of 1000. Zero means the total is unknown.
    const qint64 expectedTotal = artifact.size > 0 ? artifact.size : (contentLength ? *contentLength + offset : 0);

    QFile file(partPath);
    if (!file.open(offset == 0 ? QIODevice::WriteOnly | QIODevice::Truncate : QIODevice::WriteOnly | QIODevice::Append))
        co_return failed(DownloadFailure::io, QStringLiteral("cannot open %1: %2").arg(partPath, file.errorString()));
    qint64 count = offset;
    // The count starts at the offset, so progress continues where the partial ended. With a size
    // of 1000 and 950 counted, a chunk of 100 throws instead of being added.
    auto onChunk = [&](qint64 length) {
        if (artifact.size > 0 && count + length > artifact.size)
            throw TooManyBytes {};
        count += length;
        if (onProgress)
            onProgress(count, expectedTotal);
    };
    bool tooMany = false;
    std::optional<DownloadResult> outcome;
    try {
        auto body = writeBodyWithDeadlines(reply.get(), onChunk, file, m_limits.body, m_clock, m_limits.stall);
        const qint64 written = co_await body;
        // A connection closed before the announced length is a broken
        // connection, not a finished file: the partial is kept for a resume.
        if (contentLength && written < *contentLength) {
            outcome = failed(DownloadFailure::network,
                QStringLiteral("connection closed after %1 of %2 bytes").arg(written).arg(*contentLength));
        }
    } catch (const TooManyBytes &) {
        tooMany = true;
    } catch (const DownloadTimeoutException &error) {
        outcome = failed(DownloadFailure::network, QStringLiteral("download timed out: ") + error.message());
    } catch (const std::exception &error) {
        // The body writer reports both a broken connection and a failed write
        // as an I/O error; the file's own state tells them apart.
        const bool fileError = file.error() != QFileDevice::NoError;
        outcome
            = failed(fileError ? DownloadFailure::io : DownloadFailure::network, QString::fromStdString(error.what()));
    }
    // Closed before any removal or rename, because Windows does not remove a file that is still
    // open. This is why the handlers above only note the outcome.
    file.close();
    if (tooMany) {
        removeQuietly(partPath);
        removeQuietly(etagPath);
        co_return failed(
            DownloadFailure::sizeMismatch, QStringLiteral("received more than %1 bytes").arg(artifact.size));
    }
    // Timeouts, broken connections and write errors leave the partial and its side file for the
    // next attempt.
    if (outcome)
        co_return *outcome;
    auto finishing = finish(partPath, finalPath, etagPath, artifact, onVerifying);
    co_return co_await finishing;
}

// Each check must pass before the rename, so the final name is never given to bytes that failed
// here. After a mismatch the side file may stay: it is read only for a partial that is not empty,
// and a fresh start replaces or removes it.
QCoro::Task<DownloadResult> BinaryDownloader::finish(QString partPath, QString finalPath, QString etagPath,
    AppPlatformArtifact artifact, std::function<void()> onVerifying)
{
    if (onVerifying)
        onVerifying();
    const qint64 length = QFileInfo(partPath).size();
    if (artifact.size > 0 && length != artifact.size) {
        removeQuietly(partPath);
        co_return failed(
            DownloadFailure::sizeMismatch, QStringLiteral("got %1 bytes, expected %2").arg(length).arg(artifact.size));
    }
    auto hashing = sha256OfFile(partPath);
    const std::optional<QString> digest = co_await hashing;
    // An unreadable file says nothing about its content, so the partial is kept, unlike after a
    // wrong hash.
    if (!digest)
        co_return failed(DownloadFailure::io, QStringLiteral("cannot read %1").arg(partPath));
    if (*digest != artifact.sha256) {
        removeQuietly(partPath);
        co_return failed(DownloadFailure::shaMismatch, QStringLiteral("sha256 %1 != %2").arg(*digest, artifact.sha256));
    }
    // QFile::rename() does not overwrite, so an old file of that name has to go first.
    if (QFileInfo::exists(finalPath) && !QFile::remove(finalPath))
        co_return failed(DownloadFailure::io, QStringLiteral("cannot replace %1").arg(finalPath));
    if (!QFile::rename(partPath, finalPath))
        co_return failed(DownloadFailure::io, QStringLiteral("cannot rename %1 to %2").arg(partPath, finalPath));
    removeQuietly(etagPath);
    co_return DownloadResult { finalPath, std::nullopt, std::nullopt };
}

} // namespace quorvalis
