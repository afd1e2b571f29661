#pragma once

// Writes flight-recorder rings byte by byte as the coach lays them out: a
// 64-byte "QFR1" header, then fixed-size little-endian records with a commit
// word at both ends. Every field of the header is settable, so tests can
// build the broken files (wrong magic, lying capacity, torn records) that a
// dying coach or a hostile disk leaves behind. Qt Core only: the fake coach
// uses it too.

#include <QByteArray>
#include <QList>

#include <cmath>
#include <limits>
#include <optional>

namespace quorvalis::test {

struct FlightRecorderHeaderSpec
{
    QByteArray magic = "QFR1";
    quint16 version = 1;
    quint16 recordSize = 96;
    quint32 capacity = 600;
    // 16 bytes; all zero means the coach had no session id.
    QByteArray sessionId = QByteArray(16, '\0');
};

struct FlightRecorderRecordSpec
{
    static constexpr float kAbsent = std::numeric_limits<float>::quiet_NaN();

    quint32 commit = 1;
    // None: the same as `commit`; another value makes a torn record.
    std::optional<quint32> tailCommit;
    double ts = 0;
    float rssMb = kAbsent;
    float privateBytesMb = kAbsent;
    float cpuPct = kAbsent;
    float availableMb = kAbsent;
    float commitPct = kAbsent;
    float sysCpuPct = kAbsent;
    float gpuUtil = kAbsent;
    float gpuMemUsedMb = kAbsent;
    float gpuMemTotalMb = kAbsent;
    float gpuTempC = kAbsent;
    quint32 gpuCfgErrorCode = 0xFFFF;
    quint8 providerInUse = 0;
    bool samplerTimedOut = false;
    qint32 matchClock = 0;
};

QByteArray flightRecorderHeader(const FlightRecorderHeaderSpec &spec = {});
// One slot of `recordSize` bytes; fields that do not fit before the trailing
// commit word are left out, as a short record of the coach would.
QByteArray flightRecorderRecord(const FlightRecorderRecordSpec &spec, int recordSize = 96);
// Header plus one slot per record.
QByteArray flightRecorderFile(const FlightRecorderHeaderSpec &header, const QList<FlightRecorderRecordSpec> &records);

} // namespace quorvalis::test
