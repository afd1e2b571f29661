/*
 * Collects the coach's logs, packs them with a metadata record into one multipart request and
 * turns the reply into a receipt or an exception. uploadDiagnostics awaits send and converts
 * unforeseen errors; send awaits buildRequest, posts the result and decides by status code,
 * building and posting a second time after a 503. A log that is missing or cannot be packed is
 * left out, and the upload goes on without it. The injected dependencies are shared by these steps
 * and are completed with defaults in the constructor.
 */
#include "data/datasources/remote/settings_remote_datasource.h"

#include "core/config/app_config.h"
#include "core/errors/app_exception.h"
#include "core/network/client_identity.h"
#include "core/network/http_client.h"
#include "core/services/coach/delivery/delivery_reporter.h"
#include "core/services/telemetry/error_logger.h"
#include "core/services/telemetry/secret_redactor.h"
#include "data/datasources/remote/diagnostics_log_bundle.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QtConcurrent>
#include <qcorofuture.h>

namespace quorvalis {

Q_LOGGING_CATEGORY(lcDiagnosticsUpload, "quorvalis.diagnostics.upload")

namespace {

const QString kTag = QStringLiteral("[DiagnosticsUpload] ");

// One log ready for the body; the bytes are already redacted and gzipped when it is filled.
struct FilePart
{
    QString field;
    QString fileName;
    QByteArray bytes;
};

// Adds the quotes and escapes nothing, so the text must be free of quotes and line breaks;
// buildRequest passes fixed literals.
QByteArray quotedName(const QString &text)
{
    return '"' + text.toUtf8() + '"';
}

// Lays out the metadata part first and then the files in list order. A blank line ends the headers
// of a part, and the line break after its content belongs to the next delimiter, not to the data.
// With no files the body is still valid: the metadata part and the closing delimiter.
QByteArray multipartBody(const QByteArray &boundary, const QByteArray &metadata, const QList<FilePart> &files)
{
    QByteArray body;
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"metadata\"\r\n\r\n" + metadata + "\r\n";
    for (const FilePart &file : files) {
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=" + quotedName(file.field)
            + "; filename=" + quotedName(file.fileName) + "\r\nContent-Type: application/octet-stream\r\n\r\n";
        body += file.bytes;
        body += "\r\n";
    }
    // The two trailing dashes mark the end of the whole body; without them a parser would wait for
    // another part.
    body += "--" + boundary + "--\r\n";
    return body;
}

QString kindOfJson(const Json &json)
{
    return QString::fromLatin1(json.type_name());
}

std::optional<QString> findFile(const QString &folder, const std::function<bool(const QString &)> &matches)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return std::nullopt;
    // Hidden files are listed too. Linked directories are not followed, since that needs a flag of
    // its own, so a link loop cannot keep the search running.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (matches(path))
            return path;
    }
    return std::nullopt;
}

} // namespace

struct SettingsRemoteDatasourceImpl::Built
{
    HttpRequestPtr request;
};

// Fills in the address, the secret list and the version when the caller left them unset, so later
// code can call them without a check. The error reporter stays unset here, because report picks
// the fallback itself; the clock is used as given and must not be null.
SettingsRemoteDatasourceImpl::SettingsRemoteDatasourceImpl(Dependencies dependencies) : m_deps(std::move(dependencies))
{
    if (m_deps.uploadUrl.isEmpty())
        m_deps.uploadUrl = QUrl(AppConfig::diagnosticsUploadUrl());
    if (!m_deps.knownSecrets)
        m_deps.knownSecrets = &SecretRedactor::knownSecrets;
    if (!m_deps.appVersion)
        m_deps.appVersion = [] { return QStringLiteral(QUORVALIS_VERSION); };
}

std::optional<QString> SettingsRemoteDatasourceImpl::findCoachMainLog(const QString &folder)
{
    // Compared with the end of the full path, so "a/_internal/logs/main.log" matches and
    // "a/logs/main.log" does not. Qt uses forward slashes in these paths on every platform.
    const QString suffix = QStringLiteral("_internal/logs/main.log");
    return findFile(folder, [&suffix](const QString &path) { return path.endsWith(suffix); });
}

std::optional<QString> SettingsRemoteDatasourceImpl::findGsiLogFile(const QString &folder)
{
    // The whole file name has to match, including case; the directory it lies in does not matter.
    return findFile(
        folder, [](const QString &path) { return QFileInfo(path).fileName() == QLatin1String("gsi_all_data.jsonl"); });
}

void SettingsRemoteDatasourceImpl::report(const QString &error, const QString &reason) const
{
    if (m_deps.reportError)
        m_deps.reportError(error, reason);
    else
        ErrorLogger::logError(error, reason);
}

// Runs once per attempt, so a retry carries a new timestamp, newly read logs and a new boundary.
// The token is a reference used inside a coroutine, so the caller's string must stay alive until
// the task ends.
QCoro::Task<SettingsRemoteDatasourceImpl::Built> SettingsRemoteDatasourceImpl::buildRequest(const QString &token)
{
    HttpHeaders headers;
    // The identity headers are chosen for the target address, so changing the upload URL can
    // change what is sent.
    for (const auto &header : clientIdentityHeadersFor(m_deps.uploadUrl))
        headers.set(header.first, header.second);
    headers.set("X-API-Key", token.toUtf8());

    Json metadata = Json::object();
    // Converted to UTC first, so the text does not depend on the player's time zone.
    metadata["client_timestamp"] = toStdString(m_deps.clock->now().toUTC().toString(Qt::ISODateWithMs));
    metadata["app_version"] = toStdString(m_deps.appVersion());
    metadata["os"] = toStdString(ClientIdentity::current().os);
    const QByteArray metadataText = toCompactJson(metadata);

    // Searched again on each build, so a log created between two attempts is found.
    const std::optional<QString> mainLog = findCoachMainLog(m_deps.coachFolder);
    const std::optional<QString> gsiLog = findGsiLogFile(m_deps.coachFolder);
    struct Candidate
    {
        QString field;
        std::optional<QString> path;
        QString fileName;
    };
    // The field, where the log lies on disk, and the name it is sent under. The sent names end in
    // .gz because the content is compressed by then.
    const QList<Candidate> candidates {
        { QStringLiteral("quorvalis_backend_log"), m_deps.supervisorLog, QStringLiteral("quorvalis_backend_log.gz") },
        { QStringLiteral("main_log"), mainLog, QStringLiteral("main_log.gz") },
        { QStringLiteral("gsi_all_data"), gsiLog, QStringLiteral("gsi_all_data.gz") },
    };
    // Fetched once before the loop, so the logs of one bundle are redacted against the same list.
    const QStringList secrets = m_deps.knownSecrets();
    QList<FilePart> files;
    // Indexes, not structured bindings: GCC 12 mishandles those across co_await.
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        // Refers into a local list that is not changed in the loop, so it stays valid while the
        // coroutine is suspended below.
        const Candidate &candidate = candidates[i];
        // A log that was never written is normal, so this is a debug line and not a failure.
        if (!candidate.path || candidate.path->isEmpty() || !QFileInfo::exists(*candidate.path)) {
            qCDebug(lcDiagnosticsUpload).noquote() << kTag + candidate.field + QStringLiteral(": no file, left out");
            continue;
        }
        // Filled by the handler and logged after it; it is declared inside the loop, so one file's
        // failure does not carry over to the next.
        std::optional<QString> failure;
        try {
            // Read before the worker starts, so the file access happens on the calling thread and
            // only the redaction and compression are moved off it.
            const QByteArray tail = readLogTail(*candidate.path, candidate.field);
            // One file at a time: only one tail and its gzip are held at once.
            QFuture<QByteArray> packing
                = QtConcurrent::run([tail, secrets] { return redactAndGzipLogBytes(tail, secrets); });
            // Suspends until the worker is done. The lambda holds its own copies of the tail and
            // the secrets, so it does not depend on this frame.
            QByteArray gzipped = co_await packing;
            files.append({ candidate.field, candidate.fileName, std::move(gzipped) });
        } catch (const std::exception &error) {
            failure = QString::fromUtf8(error.what());
        }
        if (failure)
            qCWarning(lcDiagnosticsUpload).noquote()
                << kTag + QStringLiteral("Could not attach ") + candidate.field + QStringLiteral(": ") + *failure;
    }

    // 64 random bits in hexadecimal, padded to a fixed 16 digits: the value 31 becomes
    // "000000000000001f". The files are not searched for the boundary; its randomness is what
    // makes a clash with their bytes improbable.
    const QByteArray boundary
        = "quorvalis-" + QByteArray::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, '0');
    // Must name the same boundary the body is built with, or the server cannot split the parts.
    headers.set("Content-Type", "multipart/form-data; boundary=" + boundary);

    auto request = std::make_shared<HttpRequest>();
    request->method = "POST";
    // The complete address goes in as the path, because send creates its client without a base
    // URL.
    request->path = m_deps.uploadUrl.toString();
    request->headers = headers;
    request->body = multipartBody(boundary, metadataText, files);
    request->connectTimeout = kReplyLimit;
    request->sendTimeout = kReplyLimit;
    // Also the longest silence once the reply has started.
    request->receiveTimeout = kReplyLimit;
    request->responseType = HttpResponseType::plainText;
    // Accepts every status, so error replies come back as ordinary responses and send can choose
    // by code.
    request->validateStatus = [](int) { return true; };
    // Both limits are set alike, so a reply is held to 256 KiB whether it reports success or an
    // error.
    request->maxBodyBytes = kMaxReplyBytes;
    request->maxErrorBodyBytes = kMaxReplyBytes;

    const QString rule = kTag + QString(38, QChar(0x2550));
    qCDebug(lcDiagnosticsUpload).noquote() << rule;
    qCDebug(lcDiagnosticsUpload).noquote() << kTag + QStringLiteral("URL: ") + m_deps.uploadUrl.toString();
    // The headers include the token under X-API-Key, so they pass through the redactor before they
    // are printed.
    SecretRedactor::HeaderList printable;
    for (const auto &header : headers.entries())
        printable.append({ QString::fromUtf8(header.first), QString::fromUtf8(header.second) });
    QStringList headerTexts;
    for (const auto &header : SecretRedactor::redactHeaders(printable))
        headerTexts << header.first + QStringLiteral(": ") + header.second;
    qCDebug(lcDiagnosticsUpload).noquote() << kTag + QStringLiteral("Headers: {") + headerTexts.join(u", ") + u'}';
    qCDebug(lcDiagnosticsUpload).noquote()
        << kTag + QStringLiteral("Fields: {metadata: ") + QString::fromUtf8(metadataText) + u'}';
    // Files are logged by name and packed size; their content stays out of the log.
    QStringList fileTexts;
    for (const FilePart &file : files)
        fileTexts << file.field + u'=' + file.fileName + QStringLiteral(" (") + QString::number(file.bytes.size())
                + QStringLiteral("B)");
    qCDebug(lcDiagnosticsUpload).noquote() << kTag + QStringLiteral("Files: ") + fileTexts.join(u", ");
    qCDebug(lcDiagnosticsUpload).noquote() << rule;
    co_return Built { std::move(request) };
}

// Lets AppException through unchanged, so the texts and codes chosen in send reach the caller.
// Other standard exceptions, such as the one for a reply that is not JSON, are reported with their
// detail, while the caller sees only the general failure text and the code UNKNOWN.
QCoro::Task<DiagnosticsUploadResponse> SettingsRemoteDatasourceImpl::uploadDiagnostics(const QString &token)
{
    std::optional<QString> unexpected;
    try {
        DiagnosticsUploadResponse response = co_await send(token);
        co_return response;
    } catch (const AppException &) {
        throw;
    } catch (const std::exception &error) {
        unexpected = QString::fromUtf8(error.what());
    }
    report(*unexpected, QStringLiteral("SettingsRemoteDatasource.uploadDiagnostics"));
    throw ServerException(kFailedText, QStringLiteral("UNKNOWN"));
}

// The client is local to this coroutine and serves both attempts. 401, 413 and 429 are thrown
// without a report, being answers the player can act on; a failed retry and the statuses without a
// case are reported first.
QCoro::Task<DiagnosticsUploadResponse> SettingsRemoteDatasourceImpl::send(const QString &token)
{
    HttpClientOptions options;
    HttpClient client(options, *m_deps.clock, m_deps.manager);

    // Shared by the first reply and the retry; shapeText tells them apart in the error. A body
    // that is not JSON becomes a plain runtime error and so ends as UNKNOWN, while valid JSON of
    // another kind ends as BAD_RESPONSE_SHAPE, for example "Expected JSON object, got array".
    const auto decode = [](const HttpResponse &response, const QString &shapeText) {
        const std::optional<Json> json = parseJson(response.body);
        if (!json)
            throw std::runtime_error("The reply is not JSON");
        if (!json->is_object())
            throw ServerException(shapeText + kindOfJson(*json), QStringLiteral("BAD_RESPONSE_SHAPE"));
        DiagnosticsUploadResponse result = DiagnosticsUploadResponse::fromJson(*json);
        qCDebug(lcDiagnosticsUpload).noquote() << kTag + QStringLiteral("ticket_id: ") + result.ticketId;
        qCDebug(lcDiagnosticsUpload).noquote()
            << kTag + QStringLiteral("files_received: [") + result.filesReceived.join(u", ") + u']';
        return result;
    };

    Built built = co_await buildRequest(token);
    HttpResponse response = co_await client.fetch(built.request);
    const QString body = response.text();
    qCDebug(lcDiagnosticsUpload).noquote()
        << kTag + QStringLiteral("Response ") + QString::number(response.statusCode) + QStringLiteral(": ") + body;

    switch (response.statusCode) {
    case 200:
        co_return decode(response, QStringLiteral("Expected JSON object, got "));
    case 401:
        throw UnauthorizedException(
            QStringLiteral("Unauthorized. Please re-authenticate and try again."), QStringLiteral("UNAUTHORIZED"));
    case 413:
        throw ServerException(QStringLiteral("Log files too large to upload."), QStringLiteral("413"));
    case 429:
        throw ServerException(
            QStringLiteral("Upload limit reached (5/hour). Please try again later."), QStringLiteral("429"));
    // The only status that is tried again, and only once. Any second status except 200 ends with
    // the code 503 and the general text, even a 401 or 429; the real one appears in the report.
    case 503: {
        qCDebug(lcDiagnosticsUpload).noquote() << kTag + QStringLiteral("503 received, retrying in 3s...");
        co_await m_deps.clock->sleep(kRetryDelay);
        // Built afresh instead of sending the first request again, so the logs are read and packed
        // a second time.
        Built again = co_await buildRequest(token);
        HttpResponse retry = co_await client.fetch(again.request);
        const QString retryBody = retry.text();
        qCDebug(lcDiagnosticsUpload).noquote() << kTag + QStringLiteral("Retry response ")
                + QString::number(retry.statusCode) + QStringLiteral(": ") + retryBody;
        if (retry.statusCode == 200)
            co_return decode(retry, QStringLiteral("Expected JSON object on retry, got "));
        // The server's text goes through reportableServerText before it enters the report.
        report(QStringLiteral("Diagnostics upload 503 retry failed: ") + QString::number(retry.statusCode)
                + QStringLiteral(" body=") + reportableServerText(retryBody),
            QStringLiteral("SettingsRemoteDatasource.uploadDiagnostics:503-retry"));
        throw ServerException(kFailedText, QStringLiteral("503"));
    }
    // Also takes success codes other than 200, such as 204. A 500 is reported with the reason
    // suffix ":500" and thrown with the code "500".
    default:
        report(QStringLiteral("Diagnostics upload failed: ") + QString::number(response.statusCode)
                + QStringLiteral(" body=") + reportableServerText(body),
            QStringLiteral("SettingsRemoteDatasource.uploadDiagnostics:") + QString::number(response.statusCode));
        throw ServerException(kFailedText, QString::number(response.statusCode));
    }
}

} // namespace quorvalis
