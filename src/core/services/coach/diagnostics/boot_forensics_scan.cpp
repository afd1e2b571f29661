/*
 * Gathers traces of why a machine last went down and turns them into one ForensicsScan, whatever
 * the platform. On Windows a PowerShell script is built, encoded and run, and its JSON output is
 * parsed into events, display adapters, the newest crash dump and the boot time. Elsewhere the
 * tail of the previous boot's journal is read and reduced to a single event with the id Windows
 * would use. Both ways go through boundedRun, which limits time and output. Failures along the way
 * give an empty or partly filled scan, not an error, so an empty scan does not prove that nothing
 * happened.
 */
#include "core/services/coach/diagnostics/boot_forensics_scan.h"

#include "core/services/coach/link/coach_runtime_files.h"
#include "core/services/process/hidden_process_task.h"

#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTimeZone>

namespace quorvalis {

namespace {

// PowerShell writes the capitalised key; our own documents the lower-camel one.
const Json &either(const Json &object, std::string_view capitalised, std::string_view camel)
{
    const Json &first = jsonAt(object, capitalised);
    // A capitalised key that holds null gives way to the camel one as well. The result is a
    // reference, so the object passed in has to outlive it.
    return first.is_null() ? jsonAt(object, camel) : first;
}

std::optional<QString> textOf(const Json &value)
{
    return coach_files::anyAsText(value);
}

template<typename T>
QList<T> recordsOf(const Json &value, std::optional<T> (*read)(const Json &))
{
    QList<T> out;
    const auto take = [&](const Json &item) {
        if (!item.is_object())
            return;
        // A record that cannot be read is dropped alone; the others in the list stay.
        if (std::optional<T> record = read(item))
            out.append(std::move(*record));
    };
    if (value.is_array()) {
        for (const Json &item : value)
            take(item);
    } else if (value.is_object()) {
        // A bare object counts as a list of one.
        take(value);
    }
    return out;
}

} // namespace

// Rewrites the text into the one form Qt is given below, then converts to UTC. A stamp without a
// zone is taken as UTC, not as local time.
std::optional<QDateTime> parseIsoUtc(const QString &text)
{
    // Round-trip stamps carry seven fraction digits; Qt reads at most three.
    static const QRegularExpression shape(
        QStringLiteral(R"(^(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(?::\d{2})?)(?:[.,](\d+))?(Z|[+-]\d{2}:?\d{2})?$)"));
    const QRegularExpressionMatch match = shape.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    QString normal = match.captured(1);
    // Sixteen characters, as in 2024-05-01T10:20, mean that the seconds were left out.
    if (normal.size() == 16)
        normal += QStringLiteral(":00");
    const QString fraction = match.captured(2);
    // Pads and cuts to three digits without rounding: 5 becomes 500, 1234567 becomes 123, and no
    // fraction becomes 000.
    normal += QLatin1Char('.') + (fraction + QStringLiteral("000")).left(3);
    QString zone = match.captured(3);
    // Five characters are a zone without its colon: +0200 becomes +02:00.
    if (zone.size() == 5)
        zone.insert(3, QLatin1Char(':'));
    normal += zone.isEmpty() ? QStringLiteral("Z") : zone;
    const QDateTime parsed = QDateTime::fromString(normal, Qt::ISODateWithMs);
    // The pattern checks only the shape, so a month 13 gets this far and is turned away here.
    if (!parsed.isValid())
        return std::nullopt;
    return parsed.toUTC();
}

QString isoUtc(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// Only a numeric id is required. Any other part that is missing or unreadable stays empty, so one
// bad stamp does not cost the whole event.
std::optional<WinEvent> winEventFromJson(const Json &value)
{
    const Json &id = either(value, "Id", "id");
    if (!id.is_number())
        return std::nullopt;
    const std::optional<qint64> number = asInt(id);
    if (!number)
        return std::nullopt;
    WinEvent event;
    event.id = *number;
    event.provider = textOf(either(value, "Provider", "provider")).value_or(QString());
    if (const std::optional<QString> created = textOf(either(value, "TimeCreated", "timeCreated")))
        event.timeCreated = parseIsoUtc(*created);
    event.message = textOf(either(value, "Message", "message")).value_or(QString());
    const Json &properties = either(value, "Properties", "properties");
    if (properties.is_array()) {
        // A value that gives no text still adds an empty string, so each property keeps its
        // position in the list.
        for (const Json &property : properties)
            event.properties << textOf(property).value_or(QString());
    } else if (!properties.is_null()) {
        // A single value outside an array becomes a list of one.
        event.properties << textOf(properties).value_or(QString());
    }
    return event;
}

// The keys are looked up in lower case only, since the script writes this object that way. An
// entry without a path is no dump at all.
std::optional<MinidumpInfo> minidumpFromJson(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    const std::optional<QString> path = textOf(jsonAt(value, "path"));
    if (!path || path->isEmpty())
        return std::nullopt;
    MinidumpInfo dump;
    dump.path = *path;
    if (const std::optional<QString> modified = textOf(jsonAt(value, "mtime")))
        dump.modified = parseIsoUtc(*modified);
    dump.sizeBytes = coach_files::numberAsInteger(jsonAt(value, "size"));
    return dump;
}

// Unknown values are left out, not written as null. The size goes out as size_bytes, while
// minidumpFromJson reads size, so this map is not meant to be read back by it.
QVariantMap MinidumpInfo::toJson() const
{
    QVariantMap map { { QStringLiteral("path"), path } };
    if (modified)
        map.insert(QStringLiteral("mtime"), isoUtc(*modified));
    if (sizeBytes)
        map.insert(QStringLiteral("size_bytes"), *sizeBytes);
    return map;
}

std::optional<GpuAdapterHealth> gpuAdapterFromJson(const Json &value)
{
    const std::optional<QString> name = textOf(either(value, "Name", "name"));
    // The name is the one required part; the rest stays optional, so a missing driver version can
    // be told from an empty one.
    if (!name || name->isEmpty())
        return std::nullopt;
    GpuAdapterHealth adapter;
    adapter.name = *name;
    adapter.driverVersion = textOf(either(value, "DriverVersion", "driverVersion"));
    adapter.status = textOf(either(value, "Status", "status"));
    adapter.configManagerErrorCode
        = coach_files::numberAsInteger(either(value, "ConfigManagerErrorCode", "configManagerErrorCode"));
    return adapter;
}

// Writes snake_case keys, unlike the capitalised and camel ones that gpuAdapterFromJson accepts.
QVariantMap GpuAdapterHealth::toJson() const
{
    QVariantMap map { { QStringLiteral("name"), name } };
    if (driverVersion)
        map.insert(QStringLiteral("driver_version"), *driverVersion);
    if (status)
        map.insert(QStringLiteral("status"), *status);
    if (configManagerErrorCode)
        map.insert(QStringLiteral("config_manager_error_code"), *configManagerErrorCode);
    return map;
}

// Does not throw: anything that goes wrong gives an empty scan. Within a valid document the parts
// are independent, so a broken boot time leaves the events in place.
ForensicsScan parseForensicsScan(const QString &text)
{
    try {
        const QString trimmed = text.trimmed();
        // This counts UTF-16 units, while boundedRun holds the same limit against bytes. UTF-8
        // needs at least one byte per unit, so valid output that passed there passes here too.
        if (trimmed.isEmpty() || trimmed.size() > boot_forensics::kMaxScanOutputBytes || trimmed.contains(QChar(0)))
            return {};
        const std::optional<Json> parsed = parseJson(trimmed.toUtf8());
        if (!parsed || !parsed->is_object())
            return {};
        const Json &document = *parsed;
        ForensicsScan scan;
        scan.events = recordsOf<WinEvent>(jsonAt(document, "events"), &winEventFromJson);
        scan.gpu = recordsOf<GpuAdapterHealth>(jsonAt(document, "gpu"), &gpuAdapterFromJson);
        if (const std::optional<QString> boot = textOf(jsonAt(document, "boot_time")); boot && !boot->isEmpty())
            scan.bootTime = parseIsoUtc(*boot);
        scan.minidump = minidumpFromJson(jsonAt(document, "minidump"));
        return scan;
    } catch (...) {
        return {};
    }
}

// The argument is in milliseconds since the Unix epoch and fills the single %1 in the script. Each
// query yields at most 40 events, the newest first, so one noisy source cannot crowd out the
// others. The output keys must match those the readers above look up, and the JSON depth must
// reach the property list inside each event; PowerShell's default depth of 2 would flatten it.
QString buildForensicsScript(qint64 windowStartMs)
{
    // Every step is wrapped so that a failing one leaves only its own part
    // empty; stdout is UTF-8 so event messages in any language survive.
    return QStringLiteral(R"PS($ErrorActionPreference='SilentlyContinue'
try { [Console]::OutputEncoding = [System.Text.Encoding]::UTF8 } catch {}
$start = [DateTimeOffset]::FromUnixTimeMilliseconds(%1).UtcDateTime
$queries = @(
  @{ LogName='System'; ProviderName='Microsoft-Windows-Kernel-Power'; Id=41 },
  @{ LogName='System'; ProviderName='EventLog'; Id=6008,6006 },
  @{ LogName='System'; ProviderName='User32'; Id=1074 },
  @{ LogName='System'; Id=1001 },
  @{ LogName='System'; Id=4101,4098,153 },
  @{ LogName='System'; ProviderName='Microsoft-Windows-WHEA-Logger'; Id=17,18,19,47 },
  @{ LogName='System'; ProviderName='Microsoft-Windows-Resource-Exhaustion-Detector'; Id=2004 },
  @{ LogName='Application'; ProviderName='Application Error'; Id=1000 },
  @{ LogName='Application'; ProviderName='Application Hang'; Id=1002 }
)
$events = @()
foreach ($q in $queries) {
  try {
    $q['StartTime'] = $start
    foreach ($e in @(Get-WinEvent -FilterHashtable $q -MaxEvents 40)) {
      $events += [pscustomobject]@{
        Id = $e.Id
        Provider = $e.ProviderName
        TimeCreated = $e.TimeCreated.ToUniversalTime().ToString('o')
        Message = $e.Message
        Properties = @($e.Properties | ForEach-Object { [string]$_.Value })
      }
    }
  } catch {}
}
$minidump = $null
try {
  $dump = @(Get-ChildItem -Path 'C:\Windows\Minidump\*.dmp','C:\Windows\MEMORY.DMP' -ErrorAction SilentlyContinue |
    Sort-Object LastWriteTime -Descending) | Select-Object -First 1
  if ($dump) {
    $minidump = [pscustomobject]@{
      path = $dump.FullName
      mtime = $dump.LastWriteTime.ToUniversalTime().ToString('o')
      size = $dump.Length
    }
  }
} catch {}
$gpu = @()
try {
  foreach ($v in @(Get-CimInstance -ClassName Win32_VideoController)) {
    $gpu += [pscustomobject]@{
      Name = $v.Name
      DriverVersion = $v.DriverVersion
      Status = $v.Status
      ConfigManagerErrorCode = $v.ConfigManagerErrorCode
    }
  }
} catch {}
$boot = $null
try { $boot = (Get-CimInstance -ClassName Win32_OperatingSystem).LastBootUpTime.ToUniversalTime().ToString('o') } catch {}
[pscustomobject]@{ events = $events; minidump = $minidump; gpu = $gpu; boot_time = $boot } | ConvertTo-Json -Depth 6 -Compress
)PS")
        .arg(windowStartMs);
}

// -EncodedCommand expects Base64 over UTF-16 in little-endian order. The letter A, U+0041, becomes
// the bytes 41 00 and then QQA=.
QString encodePowerShellCommand(const QString &script)
{
    QByteArray bytes;
    bytes.reserve(script.size() * 2);
    for (const QChar unit : script) {
        // Low byte first by arithmetic, so the result does not depend on the host's byte order. A
        // surrogate pair is simply two units in a row.
        bytes.append(char(unit.unicode() & 0xFF));
        bytes.append(char(unit.unicode() >> 8));
    }
    return QString::fromLatin1(bytes.toBase64());
}

// Encoding the script spares it from command-line quoting, which its quotes and line breaks would
// otherwise need. -NoProfile keeps a user's profile from printing into the JSON, and
// -NonInteractive avoids waiting at a prompt. The encoded text must directly follow its switch, so
// new switches belong before -EncodedCommand.
QStringList powerShellArguments(const QString &script)
{
    return { QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"), QStringLiteral("-WindowStyle"),
        QStringLiteral("Hidden"), QStringLiteral("-ExecutionPolicy"), QStringLiteral("Bypass"),
        QStringLiteral("-EncodedCommand"), encodePowerShellCommand(script) };
}

namespace {

std::vector<std::string> stdArguments(const QStringList &arguments)
{
    std::vector<std::string> out;
    for (const QString &argument : arguments)
        out.push_back(argument.toStdString());
    return out;
}

// Output of a bounded run; none for a time-out, an error, or too much.
QCoro::Task<std::optional<QString>> boundedRun(
    QString program, QStringList arguments, std::chrono::milliseconds timeout, qsizetype maxBytes)
{
    // The parameters are taken by value so that they live in the coroutine across its awaits. The
    // try covers the whole body, so an exception also reads as no output.
    try {
        QCoro::Task<std::optional<native::HiddenProcessResult>> running
            = runHiddenTask(program.toStdString(), stdArguments(arguments), timeout);
        const std::optional<native::HiddenProcessResult> hidden = co_await std::move(running);
        if (hidden) {
            // Once a hidden run has given a result, that result is final. A time-out here does not
            // fall through to the ordinary child, which would run the command a second time.
            if (hidden->timedOut || hidden->error || qsizetype(hidden->stdoutText.size()) > maxBytes)
                co_return std::nullopt;
            co_return QString::fromStdString(hidden->stdoutText);
        }
        // Nothing ran hidden: an ordinary child with the same arguments and
        // limit; a time-out kills it and gives no output.
        QCoro::Task<native::ProcessResult> ordinary
            = runProcessPreferHiddenTask(program.toStdString(), stdArguments(arguments), false, timeout);
        const native::ProcessResult result = co_await std::move(ordinary);
        // Only -1 counts as a failed run. Other exit codes keep their output, since a command may
        // complain and still have printed something useful.
        if (result.exitCode == -1 || qsizetype(result.stdoutText.size()) > maxBytes)
            co_return std::nullopt;
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // Decoding happens in the conversion to QString, so the type must be spelled out and
        // hasError asked afterwards; with auto nothing would be decoded yet.
        const QString text = decoder(QByteArray::fromStdString(result.stdoutText));
        if (decoder.hasError())
            co_return std::nullopt;
        co_return text;
    } catch (...) {
        co_return std::nullopt;
    }
}

} // namespace

// Not a coroutine itself: the arguments are built before it returns and are then owned by the
// task.
QCoro::Task<std::optional<QString>> runPowerShell(QString script)
{
    return boundedRun(QStringLiteral("powershell.exe"), powerShellArguments(script), boot_forensics::kPowerShellTimeout,
        boot_forensics::kMaxScanOutputBytes);
}

// Reduces the journal to the one question of whether the last shutdown ran to its end. The answer
// borrows the Windows ids, 6006 for a clean stop and 6008 for an unexpected one, so both platforms
// deliver the same kind of event.
ForensicsScan parseJournalTail(const QString &text, std::optional<QDateTime> bootTime)
{
    ForensicsScan scan;
    scan.bootTime = bootTime;
    // The last words of a shutdown that ran to its end.
    static const QStringList cleanEnds { QStringLiteral("systemd-shutdown"), QStringLiteral("Journal stopped"),
        QStringLiteral("Reached target System Power Off"), QStringLiteral("Reached target System Reboot"),
        QStringLiteral("Reached target Power-Off"), QStringLiteral("Reached target Reboot"),
        QStringLiteral("reboot: Power down"), QStringLiteral("reboot: Restarting system"),
        QStringLiteral("System is powering down"), QStringLiteral("System is rebooting") };
    // Seconds since the epoch, an optional fraction, then the message. The line "1700000000.123456
    // host kernel: text" gives 1700000000123 ms and "host kernel: text". Lines of another shape
    // are skipped.
    static const QRegularExpression line(QStringLiteral(R"(^\s*(\d{9,11})(?:\.(\d{1,9}))?\s+(.*)$)"));
    std::optional<QDateTime> lastTime;
    QString lastMessage;
    bool clean = false;
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = line.match(raw);
        if (!match.hasMatch())
            continue;
        const qint64 seconds = match.captured(1).toLongLong();
        const qint64 millis = (match.captured(2) + QStringLiteral("000")).left(3).toLongLong();
        // Overwritten by each matching line, so the last one in the text stands as the moment the
        // machine went down.
        lastTime = QDateTime::fromMSecsSinceEpoch(seconds * 1000 + millis, Qt::UTC);
        lastMessage = match.captured(3).left(4000);
        // Stays true once set, because other lines may still follow the telling one. The search is
        // case-sensitive and sees only the first 4000 characters of a message.
        for (const QString &end : cleanEnds)
            clean = clean || lastMessage.contains(end);
    }
    // Without a readable line there is no event, so an empty journal is not reported as a crash.
    // The boot time is still passed on.
    if (!lastTime)
        return scan;
    WinEvent event;
    event.id = clean ? 6006 : 6008;
    event.provider = boot_forensics::kJournalProvider;
    event.timeCreated = lastTime;
    event.message = lastMessage;
    scan.events.append(event);
    return scan;
}

std::optional<QDateTime> linuxBootTime()
{
    QFile stat(QStringLiteral("/proc/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The explicit limit bounds the read; the size of a file under /proc is no guide, as it is
    // commonly reported as 0.
    const QByteArray bytes = stat.read(256 * 1024);
    for (const QByteArray &row : bytes.split('\n')) {
        // The prefix with its blank is 6 characters long, which is what mid(6) cuts off: "btime
        // 1700000000" leaves the seconds.
        if (!row.startsWith("btime "))
            continue;
        bool ok = false;
        const qint64 seconds = row.mid(6).trimmed().toLongLong(&ok);
        // A row with an unreadable or zero value is passed over and the search goes on.
        if (ok && seconds > 0)
            return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    }
    return std::nullopt;
}

QCoro::Task<ForensicsScan> runJournalScan()
{
    // This is the start of the current boot, whereas the journal below is that of the boot before
    // (--boot=-1). Together they bracket the time the machine was down.
    const std::optional<QDateTime> boot = linuxBootTime();
    const QString journalctl = QStandardPaths::findExecutable(QStringLiteral("journalctl"));
    if (journalctl.isEmpty())
        co_return ForensicsScan {};
    QCoro::Task<std::optional<QString>> running = boundedRun(journalctl,
        { QStringLiteral("--boot=-1"), QStringLiteral("--lines=%1").arg(boot_forensics::kJournalLines),
            QStringLiteral("--output=short-unix"), QStringLiteral("--no-pager"), QStringLiteral("--quiet") },
        boot_forensics::kJournalTimeout, boot_forensics::kMaxJournalOutputBytes);
    const std::optional<QString> output = co_await std::move(running);
    // A failed run gives an entirely empty scan; the boot time found above is dropped with it.
    if (!output)
        co_return ForensicsScan {};
    co_return parseJournalTail(*output, boot);
}

// The time window applies to the Windows script only. The journal scan is limited by boot and
// number of lines instead.
QCoro::Task<ForensicsScan> runHostForensicsScan(qint64 windowStartMs)
{
#if defined(_WIN32)
    const std::optional<QString> output = co_await runPowerShell(buildForensicsScript(windowStartMs));
    // No output and unreadable output end alike, in an empty scan.
    co_return output ? parseForensicsScan(*output) : ForensicsScan {};
#else
    Q_UNUSED(windowStartMs);
    co_return co_await runJournalScan();
#endif
}

} // namespace quorvalis
