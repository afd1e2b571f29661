#pragma once

// The troubleshooting group of the settings page: the diagnostics screen,
// the performance monitor, the session log file (a new one per export, its
// path shown to copy) and sending the logs to support. The upload state is
// the app's one diagnostics holder; this section only listens to it and
// keeps what it shows. An answer that arrives after the section left the
// page shows nothing.

#include "presentation/widgets/settings/result_line_controller.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <functional>
#include <optional>

namespace quorvalis {

class Clock;
class DiagnosticsUploadState;

// What the section and its log file dialog use; start-up installs the app's.
struct TroubleshootingCollaborators
{
    std::function<void(const QString &name, const QVariantMap &parameters)> logEvent;
    // Pushes a route (the back control returns to the page).
    std::function<void(const QString &location)> navigate;
    // Starts a new session log file; then its path, none when there is none.
    std::function<QCoro::Task<>()> startLogFile;
    std::function<QCoro::Task<std::optional<QString>>()> logFilePath;
    // Completes once the text is on the clipboard.
    std::function<QCoro::Task<>(QString text)> copyToClipboard;
    QPointer<DiagnosticsUploadState> uploads;
    // The system clock when null.
    Clock *clock = nullptr;

    static void install(TroubleshootingCollaborators collaborators);
    static const TroubleshootingCollaborators &installed();
};

class TroubleshootingSectionController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool uploading READ uploading NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool messageIsError READ messageIsError NOTIFY changed)
    Q_PROPERTY(quorvalis::ResultLineController *exportResult READ exportResult CONSTANT)
    Q_PROPERTY(quorvalis::ResultLineController *reportResult READ reportResult CONSTANT)

public:
    static inline const QString kRateLimitText = QStringLiteral("You have sent 5 reports this hour. Try again later.");
    static inline const QString kSentPrefix = QStringLiteral("Logs sent. Reference ");
    static inline const QString kPathCopiedText = QStringLiteral("Path copied");

    // Over the installed collaborators.
    explicit TroubleshootingSectionController(QObject *parent = nullptr);
    TroubleshootingSectionController(TroubleshootingCollaborators collaborators, QObject *parent = nullptr);
    ~TroubleshootingSectionController() override;

    bool uploading() const;
    // The outcome of the last report, kept until the next tap.
    QString message() const { return m_message.value_or(QString()); }
    bool messageIsError() const { return m_messageIsError; }
    ResultLineController *exportResult() const { return m_exportResult; }
    ResultLineController *reportResult() const { return m_reportResult; }
    bool isClosed() const { return m_closed; }

    Q_INVOKABLE void openDiagnostics();
    Q_INVOKABLE void openPerformanceMonitor();
    // A new log file; logFileReady with its path unless there is none or
    // the section has gone by then.
    Q_INVOKABLE void exportLogs();
    Q_INVOKABLE void reportIssue();
    // The section left the page.
    Q_INVOKABLE void close();

    // After a copy from the log file dialog.
    void pathCopied();

Q_SIGNALS:
    void changed();
    void logFileReady(const QString &path);

private:
    QCoro::Task<> exportTask();
    QCoro::Task<> reportTask();
    void onUploadsChanged();
    void clearMessage();
    void logEvent(const QString &name) const;

    TroubleshootingCollaborators m_c;
    ResultLineController *m_exportResult = nullptr;
    ResultLineController *m_reportResult = nullptr;
    std::optional<QString> m_message;
    bool m_messageIsError = false;
    bool m_closed = false;
};

// The "Log file location" dialog's copy. The dialog outlives the page (it
// sits in the root's dialog host), so the copy happens even when the
// section has gone; only its "Path copied" needs the section still shown.
class LogFileDialogController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quorvalis::TroubleshootingSectionController *section READ section WRITE setSection NOTIFY sectionChanged)
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)

public:
    explicit LogFileDialogController(QObject *parent = nullptr);
    LogFileDialogController(TroubleshootingCollaborators collaborators, QObject *parent = nullptr);

    TroubleshootingSectionController *section() const { return m_section; }
    void setSection(TroubleshootingSectionController *section);
    QString path() const { return m_path; }
    void setPath(const QString &path);

    Q_INVOKABLE void copyPath();

Q_SIGNALS:
    void sectionChanged();
    void pathChanged();
    // The copy is done: the dialog closes if it is still shown.
    void closeRequested();

private:
    QCoro::Task<> copyTask();

    TroubleshootingCollaborators m_c;
    QPointer<TroubleshootingSectionController> m_section;
    QString m_path;
};

} // namespace quorvalis
