/*
 * Turns a snapshot of the application's state, a few file-system checks and a host lookup into one
 * sectioned text, and keeps that text for display and copying. A collection raises a counter,
 * takes the snapshot, waits for the lookup, then builds the text in one pass without suspending.
 * The section helpers append to a shared line buffer, so their call order is the order of the
 * report. The binary section also returns what it found, which the troubleshooting section at the
 * end needs. Signals go out when a collection starts and when its text is in place.
 */
#include "presentation/screens/diagnostics/diagnostics_report.h"

#include "core/services/coach/delivery/coach_bundle_layout.h"
#include "core/utils/detached_task.h"
#include "core/utils/with_timeout.h"

#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHostInfo>
#include <QLoggingCategory>
#include <QPromise>
#include <qcorofuture.h>

namespace quorvalis {

Q_LOGGING_CATEGORY(lcDiagnosticsReport, "quorvalis.diagnostics.report")

namespace {

// A GSI config is a few KiB; anything far larger is not read whole.
constexpr qint64 kMaxConfigBytes = 1024 * 1024;

QString yesNo(bool yes)
{
    return yes ? QStringLiteral("✅ Yes") : QStringLiteral("❌ No");
}

QString presentMissing(bool present)
{
    return present ? QStringLiteral("✅ Present") : QStringLiteral("❌ Missing");
}

// Line buffer for the report. Every << ends its argument with a newline, so passing an empty
// QString produces a blank line.
class Lines
{
public:
    Lines &operator<<(const QString &line)
    {
        m_text += line;
        m_text += u'\n';
        return *this;
    }
    QString text() const { return m_text; }

private:
    QString m_text;
};

// Stops at the first fact that leaves nothing further to check: not configured, no config path, or
// no file at that path. The disk is looked at now, so a snapshot that says configured can still be
// followed by a missing file.
void gsiSection(Lines &out, const DiagnosticsSnapshot &s)
{
    out << QStringLiteral("GSI Configured: ") + yesNo(s.gsiConfigured);
    if (!s.gsiConfigured) {
        out << QStringLiteral("Status: Setup required");
        return;
    }
    out << QStringLiteral("Dota 2 Path: ") + s.dotaInstallPath.value_or(QStringLiteral("Not set"));
    out << QStringLiteral("Config File: ") + s.gsiConfigPath.value_or(QStringLiteral("Not set"));
    if (s.gsiSetupDate)
        out << QStringLiteral("Setup Date: ") + *s.gsiSetupDate;
    // Comes before the config path check, so the directory is reported even when no config path is
    // known.
    if (s.dotaInstallPath)
        out << QStringLiteral("Dota Directory Exists: ") + yesNo(QFileInfo(*s.dotaInstallPath).isDir());
    if (!s.gsiConfigPath)
        return;
    const bool exists = QFileInfo(*s.gsiConfigPath).isFile();
    out << QStringLiteral("Config File Exists: ") + yesNo(exists);
    if (!exists)
        return;
    QFile file(*s.gsiConfigPath);
    // The size is tested before readAll, which would load the whole file into memory. The split
    // keeps the empty piece after a final newline: "a\nb\n" counts as 3 lines and an empty file as
    // 1.
    if (!file.open(QIODevice::ReadOnly))
        out << QStringLiteral("Config Read Error: ") + file.errorString();
    else if (file.size() > kMaxConfigBytes)
        out << QStringLiteral("Config Read Error: the file is larger than 1 MiB");
    else
        out << QStringLiteral("Config Lines: ")
                + QString::number(QString::fromUtf8(file.readAll()).split(u'\n').size());
}

// Carries the findings to troubleshooting so that it need not search the disk again.
// internalPresent says something about the folder only when found is true; without an executable
// the folder is not looked for.
struct BinaryFacts
{
    bool found = false;
    bool internalPresent = false;
};

BinaryFacts binarySection(Lines &out, const DiagnosticsSnapshot &s)
{
    const CoachBundleLayout layout(s.supportDirectory);
    const QString folder = layout.installDirectoryPath();
    out << QStringLiteral("Location: ") + folder;
    const std::optional<QString> executable = findCoachExecutable(folder, false);
    out << QStringLiteral("Executable: ") + presentMissing(executable.has_value());
    BinaryFacts facts;
    if (!executable)
        return facts;
    facts.found = true;
    const QFileInfo info(*executable);
    // Bytes divided by 1024 twice, with two decimals: 5242880 bytes print as "5.00 MB".
    out << QStringLiteral("Size: ") + QString::number(double(info.size()) / 1024 / 1024, 'f', 2)
            + QStringLiteral(" MB");
    // Looked for beside the executable that was found, which is not assumed to sit directly in the
    // install folder.
    const QString internal = info.absolutePath() + QStringLiteral("/_internal");
    facts.internalPresent = QFileInfo(internal).isDir();
    out << QStringLiteral("_internal folder: ") + presentMissing(facts.internalPresent);
    if (facts.internalPresent) {
        int files = 0;
        // Counts files at every depth, hidden and system ones included. Directories are walked but
        // not counted.
        QDirIterator it(internal, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            ++files;
        }
        out << QStringLiteral("_internal files: ") + QString::number(files);
    }
    return facts;
}

// Adds one block for each problem found, and nothing when there is none. A missing executable
// hides the _internal advice, because that folder was then never checked; the other blocks are
// independent and can appear together.
void troubleshooting(Lines &out, const DiagnosticsSnapshot &s, const BinaryFacts &binary)
{
    const auto item = [&out](std::initializer_list<QString> lines) {
        for (const QString &line : lines)
            out << line;
        // The blank line closes the block, so callers pass just the text lines.
        out << QString();
    };
    if (!binary.found)
        item({ QStringLiteral("❌ Binary not extracted yet:"),
            QStringLiteral("   Issue: Quorvalis Coach executable not found in app support directory"),
            QStringLiteral("   Solution:"), QStringLiteral("   1. Restart the app — extraction runs on first launch"),
            QStringLiteral("   2. If the issue persists, reinstall the app") });
    else if (!binary.internalPresent)
        item(
            { QStringLiteral("❌ _internal folder missing:"), QStringLiteral("   Issue: Backend dependencies not found"),
                QStringLiteral("   Solution:"), QStringLiteral("   1. Restart the app to trigger re-extraction"),
                QStringLiteral("   2. If the issue persists, reinstall the app") });
    if (!s.backendReady)
        item({ QStringLiteral("❌ Backend not ready:"), QStringLiteral("   1. Close Dota 2"),
            QStringLiteral("   2. Restart Quorvalis"), QStringLiteral("   3. Click \"Launch Game\"") });
    if (!s.playerConfigured)
        item({ QStringLiteral("❌ Player not configured:"), QStringLiteral("   1. Make sure you're signed in"),
            QStringLiteral("   2. Try launching game again") });
    if (s.matches.isEmpty())
        item({ QStringLiteral("ℹ️ No matches recorded yet:"), QStringLiteral("   1. Launch game from Quorvalis"),
            QStringLiteral("   2. Play a full match"), QStringLiteral("   3. Return to Quorvalis after match ends") });
}

} // namespace

QString buildDiagnosticsReport(
    const DiagnosticsSnapshot &s, const NameLookupResult &apiLookup, const HeroNameLookup &heroName)
{
    const QString rule(35, QChar(0x2550));
    Lines out;
    out << rule << QStringLiteral("QUORVALIS DIAGNOSTICS") << rule << QString();
    out << QStringLiteral("📱 SYSTEM INFO:");
    out << QStringLiteral("Platform: ") + s.platform;
    out << QStringLiteral("OS Version: ") + s.osVersion;
    out << QStringLiteral("Steam ID: ") + s.steamId;
    out << QStringLiteral("Auth Token: ") + presentMissing(s.hasAuthToken);
    out << QString() << QString() << QStringLiteral("📍 GSI CONFIGURATION:");
    gsiSection(out, s);
    out << QString() << QStringLiteral("🔧 BACKEND STATUS:");
    out << QStringLiteral("Backend Ready: ") + yesNo(s.backendReady);
    out << QStringLiteral("Player Configured: ") + yesNo(s.playerConfigured);
    out << QStringLiteral("Current Match ID: ") + s.currentMatchId.value_or(QStringLiteral("None"));
    out << QString() << QStringLiteral("📁 BINARY:");
    // Kept until the troubleshooting section, which is written last.
    const BinaryFacts binary = binarySection(out, s);
    out << QString() << QStringLiteral("🎮 SESSION INFO:");
    out << QStringLiteral("Match History Count: ") + QString::number(s.matches.size());
    out << QStringLiteral("Has Session Analytics: ") + yesNo(s.hasSessionAnalytics);
    out << QStringLiteral("Session Matches: ") + QString::number(s.sessionMatchCount);
    out << QString() << QStringLiteral("🌐 WEBHOOK SERVER:");
    if (s.webhookPort) {
        out << QStringLiteral("Port: ") + QString::number(*s.webhookPort);
        out << QStringLiteral("Expected URL: http://localhost:") + QString::number(*s.webhookPort);
    } else {
        out << QStringLiteral("Port: ❌ Not running");
    }
    out << QString() << QStringLiteral("🌍 NETWORK:");
    // There are three outcomes: an error prints "No" with its reason, an answer with addresses
    // prints "Yes", and an answer without any prints a plain "No".
    if (apiLookup.error)
        out << QStringLiteral("API Reachable: ❌ No (") + *apiLookup.error + u')';
    else
        out << QStringLiteral("API Reachable: ") + yesNo(apiLookup.hasAddress);
    out << QString();
    if (!s.matches.isEmpty()) {
        out << QStringLiteral("📊 RECENT MATCHES:");
        // At most three entries from the front of the list, which is ordered newest first: 5
        // matches print 3, 2 matches print 2.
        for (qsizetype i = 0; i < std::min<qsizetype>(3, s.matches.size()); ++i) {
            const DiagnosticsMatch &match = s.matches[i];
            // Without a lookup function, or when it knows no name, the numeric hero id is printed
            // instead.
            const std::optional<QString> hero = heroName ? heroName(match.heroId) : std::nullopt;
            out << QStringLiteral("  %1. Match %2").arg(i + 1).arg(match.matchId);
            out << QStringLiteral("     Hero: ") + hero.value_or(QString::number(match.heroId));
            out << QStringLiteral("     Result: ") + match.result;
            out << QStringLiteral("     Date: ") + match.date;
        }
        out << QString();
    }
    out << QStringLiteral("💡 TROUBLESHOOTING:");
    troubleshooting(out, s, binary);
    return out.text();
}

namespace {

// Bridges the callback of QHostInfo to a future that a coroutine can await.
QCoro::Task<NameLookupResult> lookUp(QString host)
{
    // QPromise can't be copied, so it is shared. The callback's own reference keeps it alive even
    // if the coroutine's frame is gone when the answer arrives.
    auto promise = std::make_shared<QPromise<QHostInfo>>();
    QFuture<QHostInfo> future = promise->future();
    promise->start();
    // With the application object as context the callback runs on that object's thread and does
    // not depend on a report still existing.
    QHostInfo::lookupHost(host, QCoreApplication::instance(), [promise](const QHostInfo &info) {
        promise->addResult(info);
        promise->finish();
    });
    const QHostInfo info = co_await future;
    NameLookupResult answer;
    // An unknown host counts as an answer, not as a failure: error stays unset and hasAddress
    // becomes false.
    if (info.error() != QHostInfo::NoError && info.error() != QHostInfo::HostNotFound)
        answer.error = info.errorString();
    answer.hasAddress = !info.addresses().isEmpty();
    co_return answer;
}

} // namespace

// The returned function keeps a pointer to the clock, so the clock must outlive it and any lookup
// it started.
NameLookup systemNameLookup(Clock &clock, std::chrono::milliseconds limit)
{
    return [&clock, limit](QString host) -> QCoro::Task<NameLookupResult> {
        // The inner lambda captures nothing and takes all it needs as parameters. Parameters are
        // copied into the coroutine frame, whereas captures live in the lambda object, which may
        // be destroyed while the lookup is suspended.
        return [](QString host, Clock *clock, std::chrono::milliseconds limit) -> QCoro::Task<NameLookupResult> {
            std::optional<NameLookupResult> answer = co_await withTimeout(lookUp(host), limit, *clock);
            if (!answer)
                co_return NameLookupResult { false, QStringLiteral("the lookup timed out") };
            co_return *answer;
        }(std::move(host), &clock, limit);
    };
}

// Fills in the clipboard and the lookup when they are unset. The clock is dereferenced for the
// default lookup and again in copyLogs, so it must not be null.
DiagnosticsReport::DiagnosticsReport(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
    if (!m_deps.copyText) {
        m_deps.copyText = [](const QString &text) {
            if (QClipboard *clipboard = QGuiApplication::clipboard())
                clipboard->setText(text);
        };
    }
    if (!m_deps.lookup)
        m_deps.lookup = systemNameLookup(*m_deps.clock);
}

DiagnosticsReport::~DiagnosticsReport() = default;

void DiagnosticsReport::collect()
{
    runDetached(collectDiagnostics(), QStringLiteral("diagnostics report"));
}

// Collections may overlap, hence a counter and not a flag: with two running it goes 2, 1, 0, and
// collecting() stays true until the second ends.
QCoro::Task<> DiagnosticsReport::collectDiagnostics()
{
    ++m_collecting;
    Q_EMIT changed();
    QPointer<DiagnosticsReport> self(this);
    // Taken before the wait, so the report describes the application as it was when the collection
    // began.
    const DiagnosticsSnapshot snapshot = m_deps.snapshot ? m_deps.snapshot() : DiagnosticsSnapshot {};
    NameLookupResult lookup;
    try {
        lookup = co_await m_deps.lookup(m_deps.apiHost);
    } catch (const std::exception &error) {
        // A lookup that throws becomes the network section's error text, and the rest of the
        // report is still built.
        lookup.error = QString::fromUtf8(error.what());
    }
    // The object may have been destroyed during the wait, so no member may be touched before this
    // check.
    if (!self)
        co_return;
    // The report always ends, whatever a folder listing or a read does.
    QString text;
    try {
        text = buildDiagnosticsReport(snapshot, lookup, m_deps.heroName);
    } catch (const std::exception &error) {
        text = QStringLiteral("Diagnostics could not be collected: ") + QString::fromUtf8(error.what());
    }
    // Text and counter are both updated before the signal, so a listener that sees collecting()
    // turn false already reads the new report.
    m_report = text;
    --m_collecting;
    // Logs the number of lines and not the text, which contains the Steam ID.
    qCInfo(lcDiagnosticsReport).noquote() << QStringLiteral("[Diagnostics] report collected: ")
            + QString::number(text.count(u'\n')) + QStringLiteral(" lines");
    Q_EMIT changed();
}

void DiagnosticsReport::copyLogs()
{
    if (collecting())
        return;
    m_deps.copyText(m_report);
    m_copied = true;
    // Assigning the new timer destroys the previous one, so a second copy starts the time again:
    // copies at 0 s and 1.5 s clear the mark at 3.5 s.
    m_copiedTimer = m_deps.clock->singleShot(kCopiedShown);
    connect(m_copiedTimer.get(), &ClockTimer::timeout, this, [this] {
        m_copied = false;
        Q_EMIT changed();
    });
    Q_EMIT changed();
}

} // namespace quorvalis
