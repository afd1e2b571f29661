#pragma once

// The performance monitor screen's state: a live picture of the monitor's
// snapshot, refreshed once a second while the app is resumed and the user
// has not paused it, with the coach's own report beside it (read from its
// flight recorder off the GUI thread, every fifth second), and the copy,
// export, reset and pause actions. The screen only reads the monitor.
// Every answer that arrives after the screen closed is dropped.

#include "core/services/coach/diagnostics/coach_flight_recorder.h"
#include "core/services/coach/link/coach_runtime_files.h"
#include "core/services/performance/perf_snapshot.h"
#include "presentation/screens/performance_monitor/perf_sparkline.h"
#include "presentation/screens/performance_monitor/perf_subprocesses.h"
#include "presentation/widgets/common/custom_dialog_result.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quorvalis {

class AppLifecycle;
class Clock;
class ClockTimer;
class KeyedListModel;
class PerfMonitorAccess;
enum class AppLifecycleState;

struct PerfMonitorScreenCollaborators
{
    // The process's monitor; none when it could not start (the screen then
    // says so). It outlives every screen.
    PerfMonitorAccess *monitor = nullptr;
    // The folder the coach writes its flight recorder into; the app's
    // runtime folder when unset. Resolved at the screen's first read.
    std::function<CoachRuntimeDir()> coachRuntimeDir;
    // Replaces the recorder read (tests).
    std::function<QCoro::Task<QList<FlightRecorderSample>>()> readCoach;
    // Completes once the text is on the clipboard.
    std::function<QCoro::Task<>(QString text)> copyToClipboard;
    // Without one the app counts as resumed throughout.
    AppLifecycle *lifecycle = nullptr;
    // The system clock when null.
    Clock *clock = nullptr;

    static void install(PerfMonitorScreenCollaborators collaborators);
    static const PerfMonitorScreenCollaborators &installed();
};

class PerfMonitorScreenController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool hasSnapshot READ hasSnapshot NOTIFY changed)
    Q_PROPERTY(bool paused READ paused NOTIFY changed)
    Q_PROPERTY(bool exporting READ exporting NOTIFY changed)
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
    Q_PROPERTY(bool noticeIsError READ noticeIsError NOTIFY noticeChanged)
    Q_PROPERTY(QVariantList statusChips READ statusChips NOTIFY changed)
    Q_PROPERTY(QString route READ route NOTIFY changed)
    Q_PROPERTY(QString uptimeText READ uptimeText NOTIFY changed)
    Q_PROPERTY(bool coachLive READ coachLive NOTIFY changed)
    Q_PROPERTY(QString alertsCaption READ alertsCaption NOTIFY changed)
    Q_PROPERTY(QString eventsTitle READ eventsTitle CONSTANT)
    Q_PROPERTY(QObject *tiles READ tilesObject CONSTANT)
    Q_PROPERTY(QObject *phaseRows READ phaseRowsObject CONSTANT)
    Q_PROPERTY(QObject *processRows READ processRowsObject CONSTANT)
    Q_PROPERTY(QObject *routeRows READ routeRowsObject CONSTANT)
    Q_PROPERTY(QObject *operationRows READ operationRowsObject CONSTANT)
    Q_PROPERTY(QObject *markRows READ markRowsObject CONSTANT)
    Q_PROPERTY(QObject *eventRows READ eventRowsObject CONSTANT)
    // How many rows each table has: a table without rows gives way to its empty line.
    Q_PROPERTY(int phaseRowCount READ phaseRowCount NOTIFY changed)
    Q_PROPERTY(int processRowCount READ processRowCount NOTIFY changed)
    Q_PROPERTY(int routeRowCount READ routeRowCount NOTIFY changed)
    Q_PROPERTY(int operationRowCount READ operationRowCount NOTIFY changed)
    Q_PROPERTY(int markRowCount READ markRowCount NOTIFY changed)
    Q_PROPERTY(int eventRowCount READ eventRowCount NOTIFY changed)
    Q_PROPERTY(quorvalis::PerfSparkSpec frameTrend READ frameTrend NOTIFY changed)
    Q_PROPERTY(quorvalis::PerfSparkSpec rssTrend READ rssTrend NOTIFY changed)
    Q_PROPERTY(quorvalis::PerfSparkSpec cpuTrend READ cpuTrend NOTIFY changed)
    Q_PROPERTY(bool hasCpuTrend READ hasCpuTrend NOTIFY changed)
    Q_PROPERTY(quorvalis::PerfSparkSpec coachCpuTrend READ coachCpuTrend NOTIFY changed)
    Q_PROPERTY(quorvalis::PerfSparkSpec coachRssTrend READ coachRssTrend NOTIFY changed)
    Q_PROPERTY(bool hasCoachTrend READ hasCoachTrend NOTIFY changed)

public:
    static constexpr std::chrono::milliseconds kRefreshPeriod { 1000 };
    static constexpr int kCoachEveryTicks = 5;
    static constexpr std::chrono::milliseconds kCoachWindow { 120'000 };
    static constexpr std::chrono::milliseconds kNoticeFor { 2000 };

    static inline const QString kCopiedText = QStringLiteral("Performance report copied to the clipboard.");
    static inline const QString kExportFailedText = QStringLiteral("The report could not be exported. Try again.");
    static inline const QString kPathCopiedText = QStringLiteral("Path copied to the clipboard.");

    // Over the installed collaborators.
    explicit PerfMonitorScreenController(QObject *parent = nullptr);
    explicit PerfMonitorScreenController(PerfMonitorScreenCollaborators collaborators, QObject *parent = nullptr);
    ~PerfMonitorScreenController() override;

    void classBegin() override { }
    void componentComplete() override { open(); }

    // The screen shows: the first snapshot and coach read, then the timer.
    void open();
    // The screen left; nothing changes from here on.
    Q_INVOKABLE void close();

    Q_INVOKABLE void togglePaused();
    Q_INVOKABLE void copyReport();
    Q_INVOKABLE void exportJson();
    // The reset question's answer: only true, while the screen shows,
    // resets the monitor.
    Q_INVOKABLE void watchResetDialog(quorvalis::DialogResult *result);
    // "Copy path" of the exported dialog, whose answer tells whether it
    // still shows once the copy is done.
    Q_INVOKABLE void copyExportedPath(const QString &path, quorvalis::DialogResult *dialog);

    bool hasSnapshot() const { return m_snapshot.has_value(); }
    bool paused() const { return m_paused; }
    bool exporting() const { return m_exporting; }
    QString notice() const { return m_notice; }
    bool noticeIsError() const { return m_noticeIsError; }
    QVariantList statusChips() const;
    QString route() const { return m_snapshot ? m_snapshot->route : QString(); }
    QString uptimeText() const;
    bool coachLive() const { return m_snapshot && m_snapshot->coachLive; }
    QString alertsCaption() const;
    QString eventsTitle() const;
    PerfSparkSpec frameTrend() const { return m_frameTrend; }
    PerfSparkSpec rssTrend() const { return m_rssTrend; }
    PerfSparkSpec cpuTrend() const { return m_cpuTrend; }
    bool hasCpuTrend() const { return !m_cpuSeries.isEmpty(); }
    PerfSparkSpec coachCpuTrend() const { return m_coachCpuTrend; }
    PerfSparkSpec coachRssTrend() const { return m_coachRssTrend; }
    bool hasCoachTrend() const { return !m_coachTrend.isEmpty(); }

    int phaseRowCount() const;
    int processRowCount() const;
    int routeRowCount() const;
    int operationRowCount() const;
    int markRowCount() const;
    int eventRowCount() const;

    KeyedListModel *tiles() const { return m_tiles; }
    KeyedListModel *phaseRows() const { return m_phaseRows; }
    KeyedListModel *processRows() const { return m_processRows; }
    KeyedListModel *routeRows() const { return m_routeRows; }
    KeyedListModel *operationRows() const { return m_operationRows; }
    KeyedListModel *markRows() const { return m_markRows; }
    KeyedListModel *eventRows() const { return m_eventRows; }

    const std::optional<PerfSnapshot> &snapshot() const { return m_snapshot; }
    const std::optional<FlightRecorderSample> &coachSample() const { return m_coachSample; }
    const QList<double> &frameWorkSeries() const { return m_frameWorkSeries; }
    const QList<double> &rssSeries() const { return m_rssSeries; }
    const QList<double> &cpuSeries() const { return m_cpuSeries; }
    const CoachTrend &coachTrend() const { return m_coachTrend; }
    bool appVisible() const { return m_visible; }
    bool refreshTimerRunning() const;
    int tickCount() const { return m_tickCount; }

Q_SIGNALS:
    void changed();
    void noticeChanged();
    // An export wrote its report: the screen shows where.
    void exported(const QString &path);
    // The exported dialog's path is on the clipboard: it closes.
    void exportDialogCloseRequested();

private:
    void takeSnapshot();
    void readCoach();
    QCoro::Task<> readCoachTask();
    QCoro::Task<QList<FlightRecorderSample>> readCoachTail();
    void refresh(bool includeCoach = false);
    void armTimer();
    void cancelTimer();
    void onTick();
    void onLifecycle(AppLifecycleState state);
    QCoro::Task<> copyReportTask(QString text);
    QCoro::Task<> exportTask();
    QCoro::Task<> copyPathTask(QString path, QPointer<DialogResult> dialog);
    void showNotice(const QString &text, bool error = false);
    void rebuildViews();
    void rebuildTiles();
    Clock &clock() const;

    PerfMonitorScreenCollaborators m_c;
    bool m_open = false;
    bool m_closed = false;
    bool m_paused = false;
    bool m_exporting = false;
    bool m_visible = true;
    bool m_coachReading = false;
    int m_tickCount = 0;
    std::optional<PerfSnapshot> m_snapshot;
    std::optional<FlightRecorderSample> m_coachSample;
    std::optional<CoachPersistedState> m_coachState;
    QList<double> m_frameWorkSeries;
    QList<double> m_rssSeries;
    QList<double> m_cpuSeries;
    CoachTrend m_coachTrend;
    PerfSparkSpec m_frameTrend;
    PerfSparkSpec m_rssTrend;
    PerfSparkSpec m_cpuTrend;
    PerfSparkSpec m_coachCpuTrend;
    PerfSparkSpec m_coachRssTrend;
    std::unique_ptr<ClockTimer> m_refreshTimer;
    std::unique_ptr<ClockTimer> m_noticeTimer;
    QString m_notice;
    bool m_noticeIsError = false;
    QMetaObject::Connection m_lifecycleConnection;
    KeyedListModel *m_tiles = nullptr;
    KeyedListModel *m_phaseRows = nullptr;
    KeyedListModel *m_processRows = nullptr;
    KeyedListModel *m_routeRows = nullptr;
    KeyedListModel *m_operationRows = nullptr;
    KeyedListModel *m_markRows = nullptr;
    KeyedListModel *m_eventRows = nullptr;

    QObject *tilesObject() const;
    QObject *phaseRowsObject() const;
    QObject *processRowsObject() const;
    QObject *routeRowsObject() const;
    QObject *operationRowsObject() const;
    QObject *markRowsObject() const;
    QObject *eventRowsObject() const;
};

} // namespace quorvalis
