/*
 * Writes scripted machine figures to a binary ring file and a line log on a timer, with no real
 * measurement behind them. The constructor builds the ring header in memory and takes the first
 * sample; each later sample changes one slot of that image and writes the whole image out again.
 * m_written links the samples: it gives the commit number, the slot and the growth of the RSS
 * figure. The spool function at the end shares none of this state.
 */
#include "flight_recorder_writer.h"

#include "coach_files.h"
#include "support/flight_recorder_bytes.h"

#include <QDir>
#include <QJsonDocument>
#include <QTimer>
#include <QUuid>

namespace fakecoach {

using quorvalis::test::FlightRecorderHeaderSpec;
using quorvalis::test::FlightRecorderRecordSpec;

FlightRecorderWriter::FlightRecorderWriter(QString runtimeDir, QJsonObject options, QObject *parent)
    : QObject(parent), m_runtimeDir(std::move(runtimeDir)), m_options(std::move(options))
{
    FlightRecorderHeaderSpec header;
    // A capacity of zero or less becomes 1. sample() repeats this expression for its modulo, so
    // the two must stay equal or the slots no longer match the header.
    header.capacity = quint32(std::max(1, m_options.value("capacity").toInt(8)));
    header.sessionId = QUuid::fromString(m_options.value("session_id").toString()).toRfc4122();
    // A missing or unreadable session_id parses to the null UUID, which is replaced by a random
    // one.
    if (QUuid::fromRfc4122(header.sessionId).isNull())
        header.sessionId = QUuid::createUuid().toRfc4122();
    m_ring = quorvalis::test::flightRecorderHeader(header);
    auto *timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &FlightRecorderWriter::sample);
    timer->start(m_options.value("interval_ms").toInt(500));
    // The first sample is taken at once instead of one interval later. It needs m_ring to hold the
    // header already, since slots are placed behind it.
    sample();
}

void FlightRecorderWriter::sample()
{
    const int capacity = std::max(1, m_options.value("capacity").toInt(8));
    FlightRecorderRecordSpec record;
    // Commits count from 1 but slots from 0: with capacity 8, the ninth sample has commit 9 and
    // goes to slot 0.
    record.commit = quint32(m_written + 1);
    record.ts = nowSeconds();
    // With rss_mb 800 and rss_step_mb 10, the third sample (m_written is 2) reports 820.
    record.rssMb
        = float(m_options.value("rss_mb").toDouble(800) + m_written * m_options.value("rss_step_mb").toDouble(0));
    record.availableMb = float(m_options.value("available_mb").toDouble(8192));
    record.commitPct = float(m_options.value("commit_pct").toDouble(40));
    record.gpuTempC = float(m_options.value("gpu_temp_c").toDouble(60));
    // Figures the scenario leaves out stay absent, as on a machine without
    // a readable GPU.
    const auto optional = [this](const char *key) {
        return m_options.contains(QLatin1String(key)) ? float(m_options.value(QLatin1String(key)).toDouble())
                                                       : FlightRecorderRecordSpec::kAbsent;
    };
    record.cpuPct = optional("cpu_pct");
    record.gpuUtil = optional("gpu_util");
    record.gpuMemUsedMb = optional("gpu_mem_used_mb");
    record.gpuMemTotalMb = optional("gpu_mem_total_mb");
    record.providerInUse = quint8(m_options.value("provider").toInt(3));
    const QByteArray slot = quorvalis::test::flightRecorderRecord(record);
    // The ring wraps: slot n % capacity, the oldest sample overwritten.
    const qsizetype offset = 64 + qsizetype(m_written % capacity) * slot.size();
    // The image grows slot by slot during the first round and keeps its size once the ring wraps.
    if (m_ring.size() < offset + slot.size())
        m_ring.resize(offset + slot.size());
    m_ring.replace(offset, slot.size(), slot);
    ++m_written;
    writeFileAtomically(QDir(m_runtimeDir).filePath("flight_recorder.bin"), m_ring);
    if (m_options.value("ndjson").toBool(true)) {
        QJsonObject line { { "ts", record.ts }, { "rss_mb", double(record.rssMb) },
            { "gpu_temp_c", double(record.gpuTempC) }, { "provider_in_use", record.providerInUse } };
        // Figures the scenario omits are left out of the line, where the binary record holds
        // kAbsent.
        for (const char *key : { "cpu_pct", "gpu_util", "gpu_mem_used_mb", "gpu_mem_total_mb" }) {
            if (m_options.contains(QLatin1String(key)))
                line.insert(QLatin1String(key), m_options.value(QLatin1String(key)).toDouble());
        }
        appendJsonLine(QDir(m_runtimeDir).filePath("flight_recorder.ndjson"), line);
    }
}

void writeSpool(const QString &runtimeDir, const QJsonArray &entries)
{
    const QDir spool(QDir(runtimeDir).filePath("spool"));
    QDir().mkpath(spool.path());
    // Numbering starts at 1 and is padded to four digits, so name order follows list order: the
    // twelfth entry is 0012.json. An entry that is not an object is written as an empty one.
    for (qsizetype i = 0; i < entries.size(); ++i)
        writeJsonAtomically(
            spool.filePath(QStringLiteral("%1.json").arg(i + 1, 4, 10, QLatin1Char('0'))), entries.at(i).toObject());
}

} // namespace fakecoach
