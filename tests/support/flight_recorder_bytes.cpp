/*
 * Builds a ring file in memory: flightRecorderFile writes the header, then appends one slot per
 * record, each sized by the header's recordSize. Numbers go through putLe, which writes at fixed
 * offsets into a buffer already zero-filled to its full size, so whatever is skipped reads as
 * zero.
 */
#include "flight_recorder_bytes.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace quorvalis::test {

namespace {

template<typename T>
void putLe(QByteArray &bytes, int offset, T value)
{
    using Bits = std::conditional_t<sizeof(T) == 8, quint64,
        std::conditional_t<sizeof(T) == 4, quint32, std::conditional_t<sizeof(T) == 2, quint16, quint8>>>;
    Bits bits;
    std::memcpy(&bits, &value, sizeof(T));
    // Shifting makes the byte order independent of the host: a quint16 of 96 becomes 60 00 in hex.
    for (size_t i = 0; i < sizeof(T); ++i)
        bytes[offset + int(i)] = char((bits >> (8 * i)) & 0xFF);
}

} // namespace

QByteArray flightRecorderHeader(const FlightRecorderHeaderSpec &spec)
{
    QByteArray bytes(64, '\0');
    std::memcpy(bytes.data(), spec.magic.constData(), std::min<size_t>(4, size_t(spec.magic.size())));
    putLe(bytes, 4, spec.version);
    putLe(bytes, 6, spec.recordSize);
    putLe(bytes, 8, spec.capacity);
    putLe(bytes, 12, quint32(0xA5A5A5A5));
    putLe(bytes, 16, quint32(0x5A5A5A5A));
    std::memcpy(bytes.data() + 20, spec.sessionId.constData(), std::min<size_t>(16, size_t(spec.sessionId.size())));
    putLe(bytes, 36, 2.5);
    return bytes;
}

QByteArray flightRecorderRecord(const FlightRecorderRecordSpec &spec, int recordSize)
{
    QByteArray bytes(recordSize, '\0');
    // The last four bytes belong to the tail commit. With 96 the limit is 92, and the field at 88
    // just fits; with 64 it is 60, so the fields from offset 60 on are dropped.
    const int limit = recordSize - 4;
    const auto put = [&](int offset, auto value) {
        if (offset + int(sizeof(value)) <= limit)
            putLe(bytes, offset, value);
    };
    putLe(bytes, 0, spec.commit);
    put(4, spec.ts);
    put(12, spec.rssMb);
    put(16, spec.privateBytesMb);
    put(20, quint32(7));
    put(24, quint32(300));
    put(28, quint32(40));
    put(32, spec.cpuPct);
    put(36, spec.availableMb);
    put(40, spec.commitPct);
    put(44, spec.sysCpuPct);
    put(48, spec.gpuUtil);
    put(52, spec.gpuMemUsedMb);
    put(56, spec.gpuMemTotalMb);
    put(60, FlightRecorderRecordSpec::kAbsent);
    put(64, spec.gpuTempC);
    put(68, FlightRecorderRecordSpec::kAbsent);
    // Bytes 76 to 79 are not written and stay zero.
    put(72, quint32(0));
    put(80, spec.gpuCfgErrorCode);
    put(84, spec.providerInUse);
    put(85, quint8(spec.samplerTimedOut ? 1 : 0));
    put(86, quint16(3));
    put(88, spec.matchClock);
    // Written past the limit check, as the head commit is, so recordSize must be at least 8 for
    // two separate words.
    putLe(bytes, recordSize - 4, spec.tailCommit.value_or(spec.commit));
    return bytes;
}

QByteArray flightRecorderFile(const FlightRecorderHeaderSpec &header, const QList<FlightRecorderRecordSpec> &records)
{
    QByteArray bytes = flightRecorderHeader(header);
    // The record count is not compared with header.capacity, so the two may disagree.
    for (const FlightRecorderRecordSpec &record : records)
        bytes += flightRecorderRecord(record, header.recordSize);
    return bytes;
}

} // namespace quorvalis::test
