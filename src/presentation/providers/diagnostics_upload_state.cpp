/*
 * Runs one diagnostics upload at a time and keeps a process-wide list of the times of successful
 * uploads, from which the hourly limit is worked out. updateAuth has to supply a repository before
 * uploadDiagnostics does anything; a successful upload appends to the shared list, and
 * isRateLimited prunes that list and counts what is left. The upload does not check the limit
 * itself, so a caller asks first.
 */
#include "presentation/providers/diagnostics_upload_state.h"

#include <QList>
#include <QPointer>

namespace quorvalis {

namespace {

// In memory only: the count starts empty at every application start.
QList<QDateTime> &uploadTimestamps()
{
    static QList<QDateTime> timestamps;
    return timestamps;
}

} // namespace

DiagnosticsUploadState::DiagnosticsUploadState(RepositoryFactory factory, Clock &clock, QObject *parent)
    : QObject(parent), m_factory(std::move(factory)), m_clock(clock)
{ }

void DiagnosticsUploadState::forgetUploads()
{
    uploadTimestamps().clear();
}

void DiagnosticsUploadState::updateAuth(const QString &token)
{
    // The repository test lets the first call through even with an empty token, which equals the
    // initial m_token.
    if (token == m_token && m_repository)
        return;
    m_token = token;
    m_repository = m_factory();
}

QCoro::Task<> DiagnosticsUploadState::uploadDiagnostics()
{
    if (m_isUploading || !m_repository)
        co_return;
    m_uploadError.reset();
    m_lastTicketId.reset();
    m_isUploading = true;
    Q_EMIT changed();

    // The repository and this holder may be replaced or go while the upload runs.
    const std::shared_ptr<SettingsRepository> repository = m_repository;
    QPointer<DiagnosticsUploadState> self(this);
    const QString token = m_token;
    DiagnosticsUploadResult result = co_await repository->uploadDiagnostics(token);
    if (!self)
        co_return;
    m_isUploading = false;
    if (!result.response) {
        const QString message = result.failure ? result.failure->message() : QString();
        m_uploadError = message.isEmpty() ? kFallbackError : message;
    } else {
        m_lastTicketId = result.response->ticketId;
        uploadTimestamps().append(m_clock.now());
    }
    Q_EMIT changed();
}

bool DiagnosticsUploadState::isRateLimited()
{
    const QDateTime now = m_clock.now();
    constexpr qint64 kHourMicroseconds = 3'600'000'000;
    uploadTimestamps().removeIf([&now](const QDateTime &at) {
        // Whole hours by integer division: a stamp 3,599,999 ms old gives 0 and stays, one
        // 3,600,000 ms old gives 1 and is removed.
        const qint64 micros = at.msecsTo(now) * 1000;
        return micros / kHourMicroseconds >= 1;
    });
    return uploadTimestamps().size() >= kUploadsPerHour;
}

} // namespace quorvalis
