#pragma once

// The plain-text report a player copies into a support request: what the
// application sees on this PC. Built from one snapshot of the app's state,
// the file system and a name lookup of the main API host; the sign-in token
// is only ever reported as present or missing.

#include "core/utils/clock.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quorvalis {

struct DiagnosticsMatch
{
    QString matchId;
    qint64 heroId = 0;
    QString result;
    QString date;
};

// Everything the report reads of the running application, taken once per
// collection.
struct DiagnosticsSnapshot
{
    QString platform; // "windows", "linux"
    QString osVersion;
    QString steamId;
    bool hasAuthToken = false;
    bool gsiConfigured = false;
    std::optional<QString> dotaInstallPath;
    std::optional<QString> gsiConfigPath;
    std::optional<QString> gsiSetupDate;
    bool backendReady = false;
    bool playerConfigured = false;
    std::optional<QString> currentMatchId;
    QString supportDirectory;
    // Newest first.
    QList<DiagnosticsMatch> matches;
    bool hasSessionAnalytics = false;
    int sessionMatchCount = 0;
    // The port the webhook server is bound to; none while it does not run.
    std::optional<quint16> webhookPort;
};

struct NameLookupResult
{
    bool hasAddress = false;
    // Set when the lookup failed outright.
    std::optional<QString> error;
};

using NameLookup = std::function<QCoro::Task<NameLookupResult>(QString host)>;
using HeroNameLookup = std::function<std::optional<QString>(qint64 heroId)>;

// The report's text. Reads the GSI config file and the coach folder.
QString buildDiagnosticsReport(
    const DiagnosticsSnapshot &snapshot, const NameLookupResult &apiLookup, const HeroNameLookup &heroName);

// QHostInfo, limited to `limit`.
NameLookup systemNameLookup(Clock &clock = Clock::system(), std::chrono::milliseconds limit = std::chrono::seconds(5));

class DiagnosticsReport : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString report READ report NOTIFY changed)
    Q_PROPERTY(bool collecting READ collecting NOTIFY changed)
    Q_PROPERTY(bool copied READ copied NOTIFY changed)

public:
    static constexpr std::chrono::seconds kCopiedShown { 2 };

    struct Dependencies
    {
        std::function<DiagnosticsSnapshot()> snapshot;
        NameLookup lookup;
        // The main API host.
        QString apiHost;
        HeroNameLookup heroName;
        // The system clipboard when unset.
        std::function<void(const QString &)> copyText;
        Clock *clock = &Clock::system();
    };

    explicit DiagnosticsReport(Dependencies dependencies, QObject *parent = nullptr);
    ~DiagnosticsReport() override;

    QString report() const { return m_report; }
    bool collecting() const { return m_collecting > 0; }
    bool copied() const { return m_copied; }

    // Builds the report again; a collection that is still running is not
    // stopped, and the last one to finish sets the report.
    Q_INVOKABLE void collect();
    QCoro::Task<> collectDiagnostics();
    // Nothing while collecting.
    Q_INVOKABLE void copyLogs();

Q_SIGNALS:
    void changed();

private:
    Dependencies m_deps;
    QString m_report;
    int m_collecting = 0;
    bool m_copied = false;
    std::unique_ptr<ClockTimer> m_copiedTimer;
};

} // namespace quorvalis
