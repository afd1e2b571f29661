#pragma once

// A second, independent reading of a zip archive's layout: the end records
// and the central directory, then every entry's local header (and data
// descriptor) at the offset the directory gives. Any disagreement between
// them, and any byte before the central directory that no entry accounts
// for, refuses the archive: a reader that walks the local headers (as
// streaming unzip tools do) would otherwise see another tree than the one
// that was checked and written.

#include <QByteArray>
#include <QtGlobal>

#include <vector>

class QIODevice;

namespace quorvalis {

struct ZipCentralRecord
{
    QByteArray name; // the stored bytes
    quint16 flags = 0;
    quint16 method = 0;
    quint32 crc = 0;
    quint64 compressedSize = 0;
    quint64 size = 0;
    quint64 localOffset = 0;
};

// The central records in directory order. `expectedCount` is the number of
// entries the zip reader found (already within the entry limit); a directory
// that holds another number is refused. Every read is bounded by the fields
// that precede it and by the file's length. Throws ZipExtractError.
std::vector<ZipCentralRecord> readConsistentZipDirectory(QIODevice &archive, quint64 expectedCount);

} // namespace quorvalis
