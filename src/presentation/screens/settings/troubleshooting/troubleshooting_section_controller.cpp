/*
 * Runs the troubleshooting section of the settings page and the dialog that offers the log file's
 * path. An export starts the log file, asks for its path and hands it out by signal; the dialog
 * copies the path and tells the section, which then shows the confirmation. A report starts an
 * upload in the shared upload state, and its outcome comes back through that object's change
 * signal, not through the coroutine. Work that waits holds weak pointers, and a closed section
 * ignores late answers.
 */
#include "presentation/screens/settings/troubleshooting/troubleshooting_section_controller.h"

#include "core/utils/clock.h"
#include "core/utils/detached_task.h"
#include "presentation/providers/diagnostics_upload_state.h"

namespace quorvalis {

namespace {

TroubleshootingCollaborators &installedCollaborators()
{
    static TroubleshootingCollaborators collaborators;
    return collaborators;
}

Clock &clockOf(const TroubleshootingCollaborators &c)
{
    return c.clock ? *c.clock : Clock::system();
}

} // namespace

void TroubleshootingCollaborators::install(TroubleshootingCollaborators collaborators)
{
    installedCollaborators() = std::move(collaborators);
}

const TroubleshootingCollaborators &TroubleshootingCollaborators::installed()
{
    return installedCollaborators();
}

TroubleshootingSectionController::TroubleshootingSectionController(QObject *parent)
    : TroubleshootingSectionController(TroubleshootingCollaborators::installed(), parent)
{ }

TroubleshootingSectionController::TroubleshootingSectionController(
    TroubleshootingCollaborators collaborators, QObject *parent)
    : QObject(parent)
    , m_c(std::move(collaborators))
    , m_exportResult(new ResultLineController(clockOf(m_c), this))
    , m_reportResult(new ResultLineController(clockOf(m_c), this))
{
    if (m_c.uploads)
        connect(m_c.uploads, &DiagnosticsUploadState::changed, this, &TroubleshootingSectionController::onUploadsChanged);
}

TroubleshootingSectionController::~TroubleshootingSectionController()
{
    m_exportResult->dispose();
    m_reportResult->dispose();
}

bool TroubleshootingSectionController::uploading() const
{
    return m_c.uploads && m_c.uploads->isUploading();
}

void TroubleshootingSectionController::openDiagnostics()
{
    logEvent(QStringLiteral("diagnostics_opened"));
    if (m_c.navigate)
        m_c.navigate(QStringLiteral("/diagnostics"));
}

void TroubleshootingSectionController::openPerformanceMonitor()
{
    logEvent(QStringLiteral("performance_monitor_opened"));
    if (m_c.navigate)
        m_c.navigate(QStringLiteral("/performance-monitor"));
}

void TroubleshootingSectionController::exportLogs()
{
    logEvent(QStringLiteral("logs_exported"));
    runDetached(exportTask(), QStringLiteral("log export"));
}

QCoro::Task<> TroubleshootingSectionController::exportTask()
{
    QPointer<TroubleshootingSectionController> self(this);
    // Both functions are copied before the first wait, so the callables stay alive even if the
    // controller is destroyed while one of them is running.
    const auto start = m_c.startLogFile;
    const auto pathOf = m_c.logFilePath;
    if (!start || !pathOf)
        co_return;
    // The path is asked for only after this has finished.
    co_await start();
    if (!self || m_closed)
        co_return;
    const std::optional<QString> path = co_await pathOf();
    // A missing or empty path ends the export without a signal or a message. As above, self is
    // tested before the member m_closed is read.
    if (!self || m_closed || !path || path->isEmpty())
        co_return;
    Q_EMIT logFileReady(*path);
}

// Reached from the dialog's copy coroutine, which may finish after the section has closed, hence
// the test.
void TroubleshootingSectionController::pathCopied()
{
    if (!m_closed)
        m_exportResult->show(kPathCopiedText);
}

void TroubleshootingSectionController::reportIssue()
{
    // One report at a time: a second press during an upload is dropped without a message.
    if (m_closed || uploading())
        return;
    if (m_c.uploads && m_c.uploads->isRateLimited()) {
        // Cleared first so that the text of an earlier report does not stay beside the rate limit
        // line.
        clearMessage();
        m_reportResult->show(kRateLimitText, true);
        return;
    }
    clearMessage();
    runDetached(reportTask(), QStringLiteral("diagnostics upload"));
}

QCoro::Task<> TroubleshootingSectionController::reportTask()
{
    // The holder is the app's and outlives the section; its answer reaches
    // this section through its notifications, checked there.
    QPointer<DiagnosticsUploadState> uploads = m_c.uploads;
    if (uploads)
        co_await uploads->uploadDiagnostics();
}

void TroubleshootingSectionController::onUploadsChanged()
{
    if (m_closed || !m_c.uploads)
        return;
    // While an upload runs the message is left as it is. Once it has ended, a ticket id wins over
    // an error if both are set, and with neither the message stays unchanged.
    if (!m_c.uploads->isUploading()) {
        if (m_c.uploads->lastTicketId()) {
            m_message = kSentPrefix + *m_c.uploads->lastTicketId();
            m_messageIsError = false;
        } else if (m_c.uploads->uploadError()) {
            m_message = *m_c.uploads->uploadError();
            m_messageIsError = true;
        }
    }
    // Sent during an upload as well, because uploading() is read straight from the upload state
    // and has to be read again.
    Q_EMIT changed();
}

void TroubleshootingSectionController::clearMessage()
{
    m_message.reset();
    m_messageIsError = false;
    Q_EMIT changed();
}

void TroubleshootingSectionController::close()
{
    // Set for good: later upload notifications, export answers and copy confirmations are then
    // ignored, though an upload already started goes on.
    m_closed = true;
    m_exportResult->dispose();
    m_reportResult->dispose();
}

void TroubleshootingSectionController::logEvent(const QString &name) const
{
    if (m_c.logEvent)
        m_c.logEvent(name, {});
}

LogFileDialogController::LogFileDialogController(QObject *parent)
    : LogFileDialogController(TroubleshootingCollaborators::installed(), parent)
{ }

LogFileDialogController::LogFileDialogController(TroubleshootingCollaborators collaborators, QObject *parent)
    : QObject(parent), m_c(std::move(collaborators))
{ }

void LogFileDialogController::setSection(TroubleshootingSectionController *section)
{
    // Setting the same value again sends no signal, so bindings are not run for nothing.
    if (m_section == section)
        return;
    m_section = section;
    Q_EMIT sectionChanged();
}

void LogFileDialogController::setPath(const QString &path)
{
    if (m_path == path)
        return;
    m_path = path;
    Q_EMIT pathChanged();
}

void LogFileDialogController::copyPath()
{
    runDetached(copyTask(), QStringLiteral("log path copy"));
}

QCoro::Task<> LogFileDialogController::copyTask()
{
    // Taken before the wait: the dialog may be gone when the copy is done,
    // and the section may have left the page long before.
    QPointer<LogFileDialogController> self(this);
    QPointer<TroubleshootingSectionController> section = m_section;
    const auto copy = m_c.copyToClipboard;
    if (copy)
        co_await copy(m_path);
    // A listener may destroy the dialog in response to this signal, so what follows uses only the
    // local section pointer and no member.
    if (self)
        Q_EMIT closeRequested();
    // The pointer test covers a section already destroyed; one that is closed but still exists is
    // turned away inside pathCopied().
    if (section)
        section->pathCopied();
}

} // namespace quorvalis
