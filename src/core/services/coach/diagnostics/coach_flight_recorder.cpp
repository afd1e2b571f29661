/*
 * Decodes the coach's flight recorder, a binary ring of fixed-size records or lines of JSON, into
 * samples sorted by time, and condenses them into a TrajectorySummary. readFlightRecorderTail
 * picks the source and cuts the last stretch out of it; analyzeTrajectory then derives extremes,
 * memory growth and warning flags. A bad header rejects a whole ring file, while a damaged record
 * costs just itself. Both tailWithin and analyzeTrajectory rely on the time order that the
 * decoders establish. Nothing is shared between calls, so the reading can run on a worker thread.
 */
#include "core/services/coach/diagnostics/coach_flight_recorder.h"

#include "core/services/coach/delivery/coach_file_ops.h"
#include "core/utils/json.h"

#include <QFuture>
#include <QStringDecoder>
#include <QtConcurrent>
#include <qcorofuture.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace quorvalis {

namespace {

// The first four bytes of a ring file; anything else there rejects the file.
constexpr char kMagic[4] = { 'Q', 'F', 'R', '1' };
// A stored float of this value or more, infinity included, counts as no reading.
constexpr double kAbsentFloat = 65535.0;

// The file is little-endian whatever the host is.
template<typename Bits>
Bits bitsLe(const char *at)
{
    // Puts the value together byte by byte, lowest first: the bytes 01 02 give 0x0201. The cast
    // through unsigned char keeps a byte of 0x80 or more from being sign-extended into the higher
    // bits.
    Bits bits = 0;
    for (size_t i = 0; i < sizeof(Bits); ++i)
        bits |= static_cast<Bits>(static_cast<unsigned char>(at[i])) << (8 * i);
    return bits;
}

// Floats are assembled as an integer of the same width and then copied bit for bit. Because bytes
// are read singly, the address needs no alignment, which matters for the 8-byte time at offset 4
// of a record.
template<typename T>
T readLe(const char *at)
{
    if constexpr (std::is_floating_point_v<T>) {
        using Bits = std::conditional_t<sizeof(T) == 8, quint64, quint32>;
        const Bits bits = bitsLe<Bits>(at);
        T value;
        std::memcpy(&value, &bits, sizeof(T));
        return value;
    } else {
        return static_cast<T>(bitsLe<std::make_unsigned_t<T>>(at));
    }
}

// Needs 16 readable bytes and writes them in stored order as 8-4-4-4-12 hex digits. An id of all
// zeros gives a null string, meaning no session id.
QString sessionIdText(const char *bytes)
{
    bool allZero = true;
    for (int i = 0; i < 16; ++i)
        allZero = allZero && bytes[i] == 0;
    if (allZero)
        return {};
    const QString hex = QString::fromLatin1(QByteArray(bytes, 16).toHex());
    return hex.mid(0, 8) + QLatin1Char('-') + hex.mid(8, 4) + QLatin1Char('-') + hex.mid(12, 4) + QLatin1Char('-')
        + hex.mid(16, 4) + QLatin1Char('-') + hex.mid(20, 12);
}

std::optional<FlightRecorderHeader> decodeHeader(QByteArrayView bytes)
{
    if (bytes.size() < flight_recorder::kHeaderBytes)
        return std::nullopt;
    const char *data = bytes.data();
    if (std::memcmp(data, kMagic, 4) != 0)
        return std::nullopt;
    FlightRecorderHeader header;
    header.version = readLe<quint16>(data + 4);
    header.recordSize = readLe<quint16>(data + 6);
    header.capacity = readLe<quint32>(data + 8);
    // Later steps build on these bounds: slotCount divides by the record size, and decodeRecord
    // reads the time and both commit words without a check of their own against that size.
    if (header.version != 1 || header.recordSize < flight_recorder::kMinRecordSize
        || header.recordSize > flight_recorder::kMaxRecordSize || header.capacity < 1
        || header.capacity > flight_recorder::kMaxCapacity)
        return std::nullopt;
    // The id takes up bytes 20 to 35, so kHeaderBytes must be at least 36 for the length check
    // above to cover it.
    header.sessionId = sessionIdText(data + 20);
    return header;
}

// Counts whole records and no more than the capacity, so a file cut short gives fewer slots. With
// a record size of 96, 250 bytes after the header make 2 slots.
qsizetype slotCount(const FlightRecorderHeader &header, qint64 fileLength)
{
    if (fileLength <= flight_recorder::kHeaderBytes)
        return 0;
    const qint64 fit = (fileLength - flight_recorder::kHeaderBytes) / header.recordSize;
    return static_cast<qsizetype>(std::min<qint64>(fit, header.capacity));
}

// A field of the record that ends by `end`; absent in a record too short to
// hold it before its trailing commit word.
struct RecordView
{
    const char *data;
    // The size of the whole record, with the commit words at both ends.
    int size;
    // The last 4 bytes belong to the commit word. In a 64-byte record a 4-byte field at offset 56
    // still fits, since 60 <= 60, but one at offset 64 does not.
    bool holds(int offset, int width) const { return offset + width <= size - 4; }
    std::optional<double> real32(int offset) const
    {
        if (!holds(offset, 4))
            return std::nullopt;
        const double value = readLe<float>(data + offset);
        if (std::isnan(value) || value >= kAbsentFloat)
            return std::nullopt;
        return value;
    }
};

// Gives none for a slot that was not written, was written in part or has no usable time. Fields
// beyond the end of a shorter record stay unset, so records of different sizes share this one
// decoder.
std::optional<FlightRecorderSample> decodeRecord(QByteArrayView bytes, qsizetype offset, int size)
{
    if (offset + size > bytes.size())
        return std::nullopt;
    const char *data = bytes.data() + offset;
    // The same number stands at both ends of a complete record. A difference means that the write
    // was interrupted or still under way when the file was read.
    const quint32 commit = readLe<quint32>(data);
    if (commit != readLe<quint32>(data + size - 4))
        return std::nullopt;
    const double ts = readLe<double>(data + 4);
    // An unused slot of zeros passes the commit comparison, since 0 equals 0, so it needs this
    // test. A zero commit word with a real time goes on to the next check.
    if (commit == 0 && ts == 0)
        return std::nullopt;
    if (!std::isfinite(ts) || ts <= 0)
        return std::nullopt;
    const RecordView record { data, size };
    FlightRecorderSample sample;
    sample.ts = ts;
    sample.rssMb = record.real32(12);
    sample.cpuPct = record.real32(32);
    sample.availableMb = record.real32(36);
    sample.commitPct = record.real32(40);
    sample.gpuUtil = record.real32(48);
    sample.gpuMemUsedMb = record.real32(52);
    sample.gpuMemTotalMb = record.real32(56);
    sample.gpuTempC = record.real32(64);
    if (record.holds(80, 4)) {
        const quint32 code = readLe<quint32>(data + 80);
        // Both values mean that there is no code. Zero is kept as a real code.
        if (code != 0xFFFFu && code != 0xFFFFFFFFu)
            sample.gpuCfgErrorCode = code;
    }
    // Kept as the raw byte, whatever its value; analyzeTrajectory gives names to 1 to 4 and
    // ignores the rest.
    if (record.holds(84, 1))
        sample.providerInUse = static_cast<unsigned char>(data[84]);
    if (record.holds(85, 1))
        sample.samplerTimedOut = data[85] != 0;
    return sample;
}

// In a ring the newest record can lie before the oldest, so slot order is not time order. The sort
// is stable, so samples with equal times keep the order in which they were read. Both decoders
// drop NaN times beforehand, which the comparison needs to be a valid ordering.
void sortByTime(QList<FlightRecorderSample> &samples)
{
    std::stable_sort(samples.begin(), samples.end(),
        [](const FlightRecorderSample &a, const FlightRecorderSample &b) { return a.ts < b.ts; });
}

// A valid header with no usable record gives a ring with an empty list, which differs from none,
// the answer to a bad header.
std::optional<FlightRecorderRing> decodeWithLength(QByteArrayView bytes, qint64 fileLength)
{
    const std::optional<FlightRecorderHeader> header = decodeHeader(bytes);
    if (!header)
        return std::nullopt;
    FlightRecorderRing ring { *header, {} };
    const qsizetype slotTotal = slotCount(*header, fileLength);
    for (qsizetype slot = 0; slot < slotTotal; ++slot) {
        const qsizetype offset = flight_recorder::kHeaderBytes + slot * header->recordSize;
        if (std::optional<FlightRecorderSample> sample = decodeRecord(bytes, offset, header->recordSize))
            ring.samples.append(*sample);
    }
    sortByTime(ring.samples);
    return ring;
}

// A missing field and one of the wrong type both give none, so one odd field does not cost the
// whole line.
std::optional<double> jsonReal(const Json &object, std::string_view key)
{
    const Json &value = jsonAt(object, key);
    if (!value.is_number())
        return std::nullopt;
    return value.get<double>();
}

// Lets jsonInteger tell an unusable number from an absent one; decodeFlightRecorderNdjson catches
// it.
struct IntegerOutOfRange
{
};

// Has three outcomes: none for anything but a number, the integer, or an exception for a number
// that asInt cannot turn into one.
std::optional<qint64> jsonInteger(const Json &object, std::string_view key)
{
    const Json &value = jsonAt(object, key);
    if (!value.is_number())
        return std::nullopt;
    const std::optional<qint64> integer = asInt(value);
    if (!integer)
        throw IntegerOutOfRange {};
    return integer;
}

} // namespace

std::optional<FlightRecorderRing> decodeFlightRecorder(QByteArrayView bytes)
{
    return decodeWithLength(bytes, bytes.size());
}

std::optional<FlightRecorderRing> readFlightRecorderFile(const QString &path)
{
    // Decoding looks only at what the header and the length allow, so a
    // lying capacity cannot make it read past the bytes it was given.
    const std::optional<QByteArray> bytes = readCoachWritableFile(path, flight_recorder::kMaxFileBytes);
    if (!bytes)
        return std::nullopt;
    return decodeWithLength(*bytes, bytes->size());
}

QList<FlightRecorderSample> decodeFlightRecorderNdjson(QStringView text)
{
    QList<FlightRecorderSample> samples;
    qsizetype start = 0;
    const qsizetype length = text.size();
    // Equality is allowed so that a last line without a line break goes through the loop like the
    // others. After it, start is length + 1 and the loop ends.
    while (start <= length) {
        qsizetype end = start;
        while (end < length && text[end] != QLatin1Char('\n') && text[end] != QLatin1Char('\r'))
            ++end;
        const QStringView line = text.mid(start, end - start).trimmed();
        start = end + 1;
        // Takes CR LF as one break: in "a\r\nb" the first line ends at index 1 and the next one
        // starts at 3.
        if (end < length && text[end] == QLatin1Char('\r') && end + 1 < length && text[end + 1] == QLatin1Char('\n'))
            ++start;
        if (line.isEmpty() || line.contains(QChar(0)))
            continue;
        const std::optional<Json> parsed = parseJson(line.toUtf8());
        if (!parsed || !parsed->is_object())
            continue;
        const Json &object = *parsed;
        const double ts = jsonReal(object, "ts").value_or(0);
        // Written as a negation so that NaN is refused as well. A missing time was turned into 0
        // above and is refused too.
        if (!(ts > 0))
            continue;
        FlightRecorderSample sample;
        sample.ts = ts;
        sample.rssMb = jsonReal(object, "rss_mb");
        sample.cpuPct = jsonReal(object, "cpu_pct");
        sample.availableMb = jsonReal(object, "available_mb");
        sample.commitPct = jsonReal(object, "commit_pct");
        sample.gpuUtil = jsonReal(object, "gpu_util");
        sample.gpuMemUsedMb = jsonReal(object, "gpu_mem_used_mb");
        sample.gpuMemTotalMb = jsonReal(object, "gpu_mem_total_mb");
        sample.gpuTempC = jsonReal(object, "gpu_temp_c");
        // The sample is appended after this block, so the line that breaks off the decode is
        // itself not kept.
        try {
            sample.gpuCfgErrorCode = jsonInteger(object, "gpu_cfg_error_code");
            sample.providerInUse = jsonInteger(object, "provider_in_use");
        } catch (const IntegerOutOfRange &) {
            // A value that cannot be an integer ends the decode; what came
            // before it is kept.
            break;
        }
        // Accepts a JSON boolean alone; a number such as 1 leaves the field unset.
        const Json &timedOut = jsonAt(object, "sampler_timed_out");
        if (timedOut.is_boolean())
            sample.samplerTimedOut = timedOut.get<bool>();
        samples.append(sample);
    }
    sortByTime(samples);
    return samples;
}

// Expects samples sorted by time. The window counts back from the last sample and not from the
// present, so it still works long after the coach stopped. With a last time of 1000 and a window
// of 300000 ms the cutoff is 700, and a sample at exactly 700 stays in.
QList<FlightRecorderSample> tailWithin(const QList<FlightRecorderSample> &samples, std::chrono::milliseconds window)
{
    if (samples.isEmpty())
        return samples;
    const double cutoff = samples.last().ts - double(window.count()) / 1000.0;
    QList<FlightRecorderSample> tail;
    for (const FlightRecorderSample &sample : samples)
        if (sample.ts >= cutoff)
            tail.append(sample);
    // With a window of zero or more the last sample passes the test itself, so the full list comes
    // back just for a negative window.
    return tail.isEmpty() ? samples : tail;
}

// Expects samples sorted by time, since the span, the slope and the "last" values come from their
// order. An empty list gives the default summary, whose zero sample count makes emitReport leave
// the trajectory out.
TrajectorySummary analyzeTrajectory(const QList<FlightRecorderSample> &samples)
{
    TrajectorySummary summary;
    if (samples.isEmpty())
        return summary;
    summary.sampleCount = samples.size();
    summary.spanSec = samples.last().ts - samples.first().ts;
    summary.lastSampleTs = samples.last().ts;
    std::optional<std::pair<double, double>> firstRss; // value, time
    std::optional<std::pair<double, double>> lastRss;
    const auto lowest = [](std::optional<double> &into, std::optional<double> value) {
        if (value && (!into || *value < *into))
            into = value;
    };
    const auto highest = [](std::optional<double> &into, std::optional<double> value) {
        if (value && (!into || *value > *into))
            into = value;
    };
    for (const FlightRecorderSample &sample : samples) {
        if (sample.rssMb) {
            if (!firstRss)
                firstRss = std::pair { *sample.rssMb, sample.ts };
            lastRss = std::pair { *sample.rssMb, sample.ts };
        }
        lowest(summary.sysAvailMinMb, sample.availableMb);
        highest(summary.commitMaxPct, sample.commitPct);
        highest(summary.gpuTempMaxC, sample.gpuTempC);
        // The percentage is worked out per sample, so used and total memory belong to the same
        // moment. The test for a positive total prevents a division by zero.
        if (sample.gpuMemUsedMb && sample.gpuMemTotalMb && *sample.gpuMemTotalMb > 0)
            highest(summary.gpuMemMaxPct, *sample.gpuMemUsedMb * 100.0 / *sample.gpuMemTotalMb);
        if (sample.samplerTimedOut.value_or(false))
            summary.samplerEverTimedOut = true;
        // The latest known code wins, and a later sample without one does not clear it.
        if (sample.gpuCfgErrorCode)
            summary.gpuCfgErrorCode = sample.gpuCfgErrorCode;
        static const char *const kProviders[] = { "cpu", "dml", "cuda", "tensorrt" };
        // The number counts from 1, so 2 means "dml". A number outside 1 to 4 leaves the name
        // found earlier in place.
        if (sample.providerInUse && *sample.providerInUse >= 1 && *sample.providerInUse <= 4)
            summary.lastProvider = QString::fromLatin1(kProviders[*sample.providerInUse - 1]);
    }
    if (lastRss)
        summary.rssLastMb = lastRss->first;
    // Needs two memory readings more than a second apart; a single reading gives no slope. From
    // 1000 MB at 100 s to 1100 MB at 220 s the growth is 100 MB in 2 minutes, which is 50 MB per
    // minute.
    if (firstRss && lastRss && lastRss->second - firstRss->second > 1.0)
        summary.rssSlopeMbPerMin = (lastRss->first - firstRss->first) / ((lastRss->second - firstRss->second) / 60.0);
    // Scarce system memory is enough by itself. Fast growth counts when the last reading is also
    // above 1500 MB: 50 MB per minute raises the flag at 1600 MB but not at 1100 MB.
    if ((summary.sysAvailMinMb && *summary.sysAvailMinMb < 500)
        || (summary.commitMaxPct && *summary.commitMaxPct >= 92))
        summary.oomSuspected = true;
    else if (summary.rssSlopeMbPerMin && *summary.rssSlopeMbPerMin > 25)
        summary.oomSuspected = summary.rssLastMb.value_or(0) > 1500;
    // The peak alone decides, so one sample at 87 is enough.
    summary.thermalRamp = summary.gpuTempMaxC && *summary.gpuTempMaxC >= 87;
    summary.vramExhaustion = summary.gpuMemMaxPct && *summary.gpuMemMaxPct >= 95;
    return summary;
}

QVariantMap TrajectorySummary::toContext() const
{
    QVariantMap map;
    map.insert(QStringLiteral("sample_count"), sampleCount);
    map.insert(QStringLiteral("span_sec"), spanSec);
    map.insert(QStringLiteral("last_sample_ts"), lastSampleTs);
    // A value that was not measured gets no key, so a reader can tell it from a measured zero. The
    // counts, times and flags are written in any case.
    const auto put = [&map](const char *key, const auto &value) {
        if (value)
            map.insert(QString::fromLatin1(key), QVariant::fromValue(*value));
    };
    put("rss_last_mb", rssLastMb);
    put("rss_slope_mb_per_min", rssSlopeMbPerMin);
    put("sys_avail_min_mb", sysAvailMinMb);
    put("commit_max_pct", commitMaxPct);
    put("gpu_temp_max_c", gpuTempMaxC);
    put("gpu_mem_max_pct", gpuMemMaxPct);
    put("last_provider", lastProvider);
    map.insert(QStringLiteral("sampler_ever_timed_out"), samplerEverTimedOut);
    put("gpu_cfg_error_code", gpuCfgErrorCode);
    map.insert(QStringLiteral("oom_suspected"), oomSuspected);
    map.insert(QStringLiteral("thermal_ramp"), thermalRamp);
    map.insert(QStringLiteral("vram_exhaustion"), vramExhaustion);
    return map;
}

// Uses the first source that yields samples and does not merge them: the current ring, the
// previous ring, then the JSON lines. A ring that is missing, has a bad header or holds no usable
// record passes the turn to the next source.
QList<FlightRecorderSample> readFlightRecorderTail(const CoachRuntimeDir &dir, std::chrono::milliseconds window)
{
    try {
        for (const QString &path : { dir.flightRecorderPath(), dir.flightRecorderPrevPath() }) {
            const std::optional<FlightRecorderRing> ring = readFlightRecorderFile(path);
            if (ring && !ring->samples.isEmpty())
                return tailWithin(ring->samples, window);
        }
        const std::optional<QByteArray> bytes
            = readCoachWritableFile(dir.flightRecorderNdjsonPath(), flight_recorder::kMaxFileBytes);
        if (!bytes)
            return {};
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder(*bytes);
        // The bytes are decoded when the QString is made, so the error state means something from
        // here on. One invalid UTF-8 sequence rejects the whole text.
        if (decoder.hasError() || text.trimmed().isEmpty())
            return {};
        const QList<FlightRecorderSample> samples = decodeFlightRecorderNdjson(text);
        return samples.isEmpty() ? samples : tailWithin(samples, window);
    } catch (...) {
        // A failure looks the same to the caller as a recorder without samples.
        return {};
    }
}

QCoro::Task<QList<FlightRecorderSample>> readFlightRecorderTailAsync(
    CoachRuntimeDir dir, std::chrono::milliseconds window)
{
    // The lambda holds its own copies of the directory and the window, so the worker does not
    // depend on this coroutine's frame.
    QFuture<QList<FlightRecorderSample>> reading
        = QtConcurrent::run([dir, window] { return readFlightRecorderTail(dir, window); });
    co_return co_await reading;
}

} // namespace quorvalis
