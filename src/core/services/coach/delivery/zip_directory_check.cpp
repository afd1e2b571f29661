/*
 * Checks that a zip archive tells one story wherever it describes itself, and hands back its
 * central records only if it does. The end records are found first, searching from the back of the
 * file, and give the place and size of the central directory. Its records are read next, and each
 * leads to a local header, data and perhaps a descriptor that must say the same. Last, the byte
 * ranges of the entries are sorted and must join without gap or overlap from offset 0 to the
 * directory. Each step bounds its reads by what earlier steps established, so the order matters,
 * and a disagreement throws instead of giving a partial result.
 */
#include "core/services/coach/delivery/zip_directory_check.h"

#include "core/services/coach/delivery/safe_zip_extractor.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <limits>
#include <optional>

namespace quorvalis {

namespace {

constexpr quint32 kLocalSignature = 0x04034b50;
constexpr quint32 kCentralSignature = 0x02014b50;
constexpr quint32 kEndSignature = 0x06054b50;
constexpr quint32 kZip64EndSignature = 0x06064b50;
constexpr quint32 kZip64LocatorSignature = 0x07064b50;
constexpr quint32 kDescriptorSignature = 0x08074b50;
// These sizes cover the fixed parts only. Names, extra blocks and comments follow them, with
// lengths taken from 16-bit fields, hence the largest comment of 65535 bytes.
constexpr quint64 kEndSize = 22;
constexpr quint64 kLocatorSize = 20;
constexpr quint64 kZip64EndSize = 56;
constexpr quint64 kCentralSize = 46;
constexpr quint64 kLocalSize = 30;
constexpr quint64 kLargestComment = 0xFFFF;
constexpr quint16 kZip64ExtraId = 0x0001;
// A short field holding its maximum does not give the value itself but says that a zip64 record or
// field carries it.
constexpr quint32 kMax32 = 0xFFFFFFFF;
constexpr quint16 kMax16 = 0xFFFF;
constexpr quint16 kDescriptorFlag = 0x0008;
// Encrypted, data descriptor, UTF-8 name: each changes how a reader takes the entry.
constexpr quint16 kFlagsThatMatter = 0x0001 | kDescriptorFlag | 0x0800;

// Being noreturn, it lets the callers go on below a failed check without an else branch or a dummy
// return value.
[[noreturn]] void refuse(const QString &why)
{
    throw ZipExtractError(why);
}

QString nameOf(const ZipCentralRecord &record)
{
    // For messages only: bytes that are not valid UTF-8 are replaced here, so two different names
    // may print alike. Comparisons use the stored bytes.
    return QString::fromUtf8(record.name);
}

[[noreturn]] void disagrees(const QString &what, const ZipCentralRecord &record, const char *field)
{
    refuse(QStringLiteral("%1 of %2 disagrees with the central directory: %3")
               .arg(what, nameOf(record), QLatin1String(field)));
}

// Little-endian fields of a block whose length the caller has checked.
quint16 u16(const QByteArray &bytes, qsizetype at)
{
    // Q_ASSERT is gone in release builds, so the length check made by the caller is what keeps
    // this read inside the block.
    Q_ASSERT(at + 2 <= bytes.size());
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}
quint32 u32(const QByteArray &bytes, qsizetype at)
{
    Q_ASSERT(at + 4 <= bytes.size());
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}
quint64 u64(const QByteArray &bytes, qsizetype at)
{
    Q_ASSERT(at + 8 <= bytes.size());
    return qFromLittleEndian<quint64>(bytes.constData() + at);
}

// Holds the device by reference, so the device must outlive it. The size is taken once, and a
// negative one counts as 0, which makes any read of a byte fail.
class Reader
{
public:
    explicit Reader(QIODevice &device) : m_device(device), m_size(quint64(std::max<qint64>(device.size(), 0))) { }

    quint64 size() const { return m_size; }

    // Exactly `length` bytes at `offset`, which must lie within `limit`.
    QByteArray at(quint64 offset, quint64 length, quint64 limit)
    {
        limit = std::min(limit, m_size);
        // Written as a subtraction because offset + length could wrap around in 64 bits. The first
        // test keeps limit - offset from going below zero. With limit 100 and offset 90, a length
        // of 10 passes and 11 is refused.
        if (offset > limit || length > limit - offset)
            refuse(QStringLiteral("archive is cut short: %1 bytes wanted at offset %2").arg(length).arg(offset));
        if (!m_device.seek(qint64(offset)))
            refuse(QStringLiteral("cannot read the archive at offset %1").arg(offset));
        const QByteArray bytes = m_device.read(qint64(length));
        // A short read is an error, so callers may index up to the length they asked for without
        // testing again.
        if (quint64(bytes.size()) != length)
            refuse(QStringLiteral("cannot read the archive at offset %1").arg(offset));
        return bytes;
    }

private:
    QIODevice &m_device;
    quint64 m_size;
};

// The data of the zip64 field in an extra block. `strict`: a field that runs
// past the block, or a second zip64 field, refuses the archive; otherwise the
// walk stops there (local extra blocks are often padded loosely).
std::optional<QByteArray> zip64Field(const QByteArray &extra, bool strict, const QString &where)
{
    std::optional<QByteArray> found;
    qsizetype at = 0;
    // Each field is a 2-byte id, a 2-byte length and then the data, so fewer than 4 remaining
    // bytes cannot start another one.
    while (extra.size() - at >= 4) {
        const quint16 id = u16(extra, at);
        const quint16 length = u16(extra, at + 2);
        if (length > extra.size() - at - 4) {
            if (strict)
                refuse(QStringLiteral("%1 has a malformed extra field").arg(where));
            break;
        }
        if (id == kZip64ExtraId) {
            if (found && strict)
                refuse(QStringLiteral("%1 has two zip64 fields").arg(where));
            // The loose walk keeps the first zip64 field and passes over later ones.
            if (!found)
                found = extra.mid(at + 4, length);
        }
        at += 4 + length;
    }
    // One to three bytes left over after the last whole field also count as malformed when strict.
    if (strict && at != extra.size())
        refuse(QStringLiteral("%1 has a malformed extra field").arg(where));
    return found;
}

// Takes the zip64 values, in the order the format lists them, for the fields
// whose short form is at its maximum.
class Zip64Values
{
public:
    Zip64Values(std::optional<QByteArray> field, QString where) : m_field(std::move(field)), m_where(std::move(where))
    { }

    template<typename Short>
    quint64 take(Short shortValue, quint64 width = 8)
    {
        // The type of the argument picks the marker: 0xFFFF for a quint16, 0xFFFFFFFF for a
        // quint32. Widening the argument before the call would make a marker pass for a real
        // value.
        if (shortValue != std::numeric_limits<Short>::max())
            return shortValue;
        // m_at moves only after this test has passed, so it stays within the field and the
        // subtraction cannot wrap.
        if (!m_field || quint64(m_field->size()) - m_at < width)
            refuse(QStringLiteral("%1 lacks the zip64 value of a field").arg(m_where));
        const quint64 value = width == 8 ? u64(*m_field, qsizetype(m_at)) : u32(*m_field, qsizetype(m_at));
        // The position moves only for values really taken, so calls must follow the format's
        // order: size, compressed size, offset, disk. If only the offset is at its maximum, its 8
        // bytes are at the very start of the field.
        m_at += width;
        return value;
    }
    bool present() const { return m_field.has_value(); }

private:
    std::optional<QByteArray> m_field;
    QString m_where;
    quint64 m_at = 0;
};

struct Layout
{
    quint64 directoryOffset = 0;
    quint64 directorySize = 0;
    quint64 entries = 0;
};

// The end-of-directory record is the last one whose comment runs exactly to
// the end of the file; a zip64 locator right before it leads to the zip64
// end record, whose values stand for the short ones at their maximum.
Layout readEnd(Reader &reader)
{
    const quint64 size = reader.size();
    // Also keeps tailLength - kEndSize below from wrapping.
    if (size < kEndSize)
        refuse(QStringLiteral("not a ZIP archive, or an empty one"));
    const quint64 tailLength = std::min(size, kEndSize + kLargestComment);
    const QByteArray tail = reader.at(size - tailLength, tailLength, size);
    std::optional<quint64> endAt;
    // Walks backwards and asks for a matching comment length, since the signature bytes may also
    // turn up inside a comment. A record with a 10-byte comment starts 32 bytes before the end: at
    // + 22 + 10 equals tailLength. The start position leaves room for all 22 fixed bytes.
    for (qsizetype at = qsizetype(tailLength - kEndSize); at >= 0; --at) {
        if (u32(tail, at) == kEndSignature && quint64(at) + kEndSize + u16(tail, at + 20) == tailLength) {
            endAt = quint64(at);
            break;
        }
    }
    if (!endAt)
        refuse(QStringLiteral("archive has no end-of-directory record"));
    const qsizetype e = qsizetype(*endAt);
    const quint64 endOffset = size - tailLength + *endAt;
    quint32 disk = u16(tail, e + 4);
    quint32 directoryDisk = u16(tail, e + 6);
    quint64 onDisk = u16(tail, e + 8);
    // The braces fill offset, size and entries in that order, while the record stores them the
    // other way round, at 16, 12 and 10.
    Layout layout { u32(tail, e + 16), u32(tail, e + 12), u16(tail, e + 10) };
    quint64 directoryEnd = endOffset;

    // The size test comes first so that the subtraction cannot wrap when the end record sits near
    // the start of the file.
    const bool hasLocator = endOffset >= kLocatorSize
        && u32(reader.at(endOffset - kLocatorSize, 4, endOffset), 0) == kZip64LocatorSignature;
    if (hasLocator) {
        const QByteArray locator = reader.at(endOffset - kLocatorSize, kLocatorSize, endOffset);
        const quint64 zip64End = u64(locator, 8);
        if (u32(locator, 4) != 0 || u32(locator, 16) > 1)
            refuse(QStringLiteral("archive spans several disks"));
        const quint64 locatorOffset = endOffset - kLocatorSize;
        // Bounded by the locator, so the record must lie wholly before it. That also keeps the
        // subtraction in the size check from wrapping.
        const QByteArray record = reader.at(zip64End, kZip64EndSize, locatorOffset);
        if (u32(record, 0) != kZip64EndSignature)
            refuse(QStringLiteral("zip64 locator points at no zip64 end record"));
        // The record's size counts what follows its first 12 bytes; it must end at the locator.
        const quint64 recordSize = u64(record, 4);
        // The smallest size is 56 - 12 = 44. A record at 1000 whose locator is at 1056 must say
        // 44; a longer one passes if it reaches exactly to the locator.
        if (recordSize < kZip64EndSize - 12 || recordSize != locatorOffset - zip64End - 12)
            refuse(QStringLiteral("zip64 end record does not end at its locator"));
        // A short value must be at its maximum or equal the wide one; either way the wide one is
        // used from here on.
        const auto agree = [](quint64 shortValue, quint64 shortMax, quint64 wide) {
            if (shortValue != shortMax && shortValue != wide)
                refuse(QStringLiteral("zip64 end record disagrees with the end-of-directory record"));
            return wide;
        };
        disk = quint32(agree(disk, kMax16, u32(record, 16)));
        directoryDisk = quint32(agree(directoryDisk, kMax16, u32(record, 20)));
        onDisk = agree(onDisk, kMax16, u64(record, 24));
        layout.entries = agree(layout.entries, kMax16, u64(record, 32));
        layout.directorySize = agree(layout.directorySize, kMax32, u64(record, 40));
        layout.directoryOffset = agree(layout.directoryOffset, kMax32, u64(record, 48));
        directoryEnd = zip64End;
    }
    // Has to wait until the zip64 values are in place: before that, a disk number may still be the
    // marker 0xFFFF.
    if (disk != 0 || directoryDisk != 0 || onDisk != layout.entries)
        refuse(QStringLiteral("archive spans several disks"));
    // Ties the directory to the end records with no byte between. It also means that offset plus
    // size cannot wrap when readCentral adds them.
    if (layout.directoryOffset > directoryEnd || layout.directorySize != directoryEnd - layout.directoryOffset)
        refuse(QStringLiteral("central directory does not end where the end records begin"));
    return layout;
}

std::vector<ZipCentralRecord> readCentral(Reader &reader, const Layout &layout, quint64 expectedCount)
{
    // Compared before the reserve, so the archive's own count cannot decide how much memory is set
    // aside.
    if (layout.entries != expectedCount)
        refuse(
            QStringLiteral("end record counts %1 entries, the zip reader %2").arg(layout.entries).arg(expectedCount));
    std::vector<ZipCentralRecord> records;
    records.reserve(size_t(expectedCount));
    const quint64 end = layout.directoryOffset + layout.directorySize;
    quint64 at = layout.directoryOffset;
    while (at < end) {
        if (records.size() == expectedCount)
            refuse(QStringLiteral("central directory holds more entries than its end record counts"));
        const QByteArray fixed = reader.at(at, kCentralSize, end);
        if (u32(fixed, 0) != kCentralSignature)
            refuse(QStringLiteral("central directory entry %1 has no signature").arg(records.size()));
        const quint64 nameLength = u16(fixed, 28);
        const quint64 extraLength = u16(fixed, 30);
        const quint64 commentLength = u16(fixed, 32);
        // Three 16-bit lengths add up to at most 196605 bytes, so one record cannot ask for a huge
        // read.
        const QByteArray rest = reader.at(at + kCentralSize, nameLength + extraLength + commentLength, end);
        ZipCentralRecord record;
        record.name = rest.left(qsizetype(nameLength));
        record.flags = u16(fixed, 8);
        record.method = u16(fixed, 10);
        record.crc = u32(fixed, 16);
        const QString where = QStringLiteral("central directory entry of %1").arg(nameOf(record));
        Zip64Values wide(zip64Field(rest.mid(qsizetype(nameLength), qsizetype(extraLength)), true, where), where);
        // Size is taken before compressed size although the short fields stand the other way
        // round, at 24 and 20: the zip64 field lists the size first.
        record.size = wide.take(u32(fixed, 24));
        record.compressedSize = wide.take(u32(fixed, 20));
        record.localOffset = wide.take(u32(fixed, 42));
        // The disk number is a 16-bit field, but its zip64 form is 4 bytes wide. It comes last in
        // the zip64 field, so it must be taken last.
        if (wide.take(u16(fixed, 34), 4) != 0)
            refuse(QStringLiteral("archive spans several disks"));
        records.push_back(std::move(record));
        // Both reads were bounded by `end`, so this lands on `end` at the latest. The loop
        // therefore finishes exactly there, with no loose bytes behind the last record.
        at += kCentralSize + nameLength + extraLength + commentLength;
    }
    if (records.size() != expectedCount)
        refuse(QStringLiteral("central directory holds %1 entries, its end record %2")
                   .arg(records.size())
                   .arg(expectedCount));
    return records;
}

// A half-open range: `end` is the first byte after the entry, so neighbours touch when one's end
// equals the next one's start.
struct Span
{
    quint64 start;
    quint64 end;
};

// Where one entry's local header, data and data descriptor lie; refuses any
// field that says otherwise than the central record.
Span checkLocal(Reader &reader, const ZipCentralRecord &record, quint64 entriesEnd)
{
    const QByteArray fixed = reader.at(record.localOffset, kLocalSize, entriesEnd);
    if (u32(fixed, 0) != kLocalSignature)
        refuse(QStringLiteral("no local header of %1 at offset %2").arg(nameOf(record)).arg(record.localOffset));
    const quint64 nameLength = u16(fixed, 26);
    const quint64 extraLength = u16(fixed, 28);
    const QByteArray rest = reader.at(record.localOffset + kLocalSize, nameLength + extraLength, entriesEnd);
    const QString where = QStringLiteral("local header of %1").arg(nameOf(record));
    if (rest.left(qsizetype(nameLength)) != record.name)
        disagrees(QStringLiteral("local header"), record, "name");
    if (u16(fixed, 8) != record.method)
        disagrees(QStringLiteral("local header"), record, "method");
    const quint16 flags = u16(fixed, 6);
    // The XOR leaves the bits that differ, and the mask drops those without effect here. Flags
    // 0x0808 against 0x0800 leave 0x0008 and are refused.
    if ((flags ^ record.flags) & kFlagsThatMatter)
        disagrees(QStringLiteral("local header"), record, "flags");

    Zip64Values wide(zip64Field(rest.mid(qsizetype(nameLength)), false, where), where);
    const quint64 size = wide.take(u32(fixed, 22));
    const quint64 compressedSize = wide.take(u32(fixed, 18));
    // With a data descriptor the local header may leave the values at zero.
    const bool described = record.flags & kDescriptorFlag;
    const auto check = [&](quint64 local, quint64 central, const char *field) {
        // Zero is excused only for an entry with a descriptor. Any other value must match even
        // then.
        if (local != central && !(described && local == 0))
            disagrees(QStringLiteral("local header"), record, field);
    };
    check(u32(fixed, 14), record.crc, "crc");
    check(size, record.size, "size");
    check(compressedSize, record.compressedSize, "compressed size");

    const quint64 dataStart = record.localOffset + kLocalSize + nameLength + extraLength;
    // The reads above ended at dataStart and were bounded by entriesEnd, so this subtraction
    // cannot wrap.
    if (record.compressedSize > entriesEnd - dataStart)
        refuse(QStringLiteral("data of %1 runs into the central directory").arg(nameOf(record)));
    quint64 end = dataStart + record.compressedSize;
    if (described) {
        // Sizes are 8 bytes wide in the descriptor of a zip64 entry; the signature is optional.
        const bool zip64 = wide.present() || record.size >= kMax32 || record.compressedSize >= kMax32;
        // A 4-byte CRC and two sizes: 4 + 8 + 8 = 20, or 4 + 4 + 4 = 12.
        const quint64 length = zip64 ? 20 : 12;
        // Asks for fewer than 4 bytes if the directory is that near, so the look for a signature
        // does not itself refuse. The full read after it does.
        const QByteArray head = reader.at(end, std::min<quint64>(4, entriesEnd - end), entriesEnd);
        const quint64 skip = head.size() == 4 && u32(head, 0) == kDescriptorSignature ? 4 : 0;
        const QByteArray descriptor = reader.at(end + skip, length, entriesEnd);
        // Here the compressed size comes before the size, unlike in the zip64 field.
        const quint64 told[] = { u32(descriptor, 0), zip64 ? u64(descriptor, 4) : u32(descriptor, 4),
            zip64 ? u64(descriptor, 12) : u32(descriptor, 8) };
        if (told[0] != record.crc)
            disagrees(QStringLiteral("data descriptor"), record, "crc");
        if (told[1] != record.compressedSize)
            disagrees(QStringLiteral("data descriptor"), record, "compressed size");
        if (told[2] != record.size)
            disagrees(QStringLiteral("data descriptor"), record, "size");
        end += skip + length;
    }
    return { record.localOffset, end };
}

} // namespace

std::vector<ZipCentralRecord> readConsistentZipDirectory(QIODevice &archive, quint64 expectedCount)
{
    Reader reader(archive);
    const Layout layout = readEnd(reader);
    std::vector<ZipCentralRecord> records = readCentral(reader, layout, expectedCount);

    // The entries must fill the file from its first byte to the central
    // directory, one after another: a gap could hold a local entry that only
    // a streaming reader sees, an overlap one entry's bytes read twice.
    std::vector<Span> spans;
    spans.reserve(records.size());
    for (const ZipCentralRecord &record : records)
        spans.push_back(checkLocal(reader, record, layout.directoryOffset));
    // The directory may list entries in another order than the file stores them. Only the spans
    // are sorted; the records keep directory order for the caller.
    std::sort(spans.begin(), spans.end(), [](const Span &a, const Span &b) { return a.start < b.start; });
    quint64 covered = 0;
    for (const Span &span : spans) {
        // With spans 0 to 100 and 100 to 250 covered is 250, so a next start of 240 is an overlap
        // and one of 260 a gap.
        if (span.start < covered)
            refuse(QStringLiteral("entries overlap at offset %1").arg(span.start));
        if (span.start > covered)
            refuse(QStringLiteral("bytes at offset %1 belong to no central directory entry").arg(covered));
        covered = span.end;
    }
    // Catches a gap after the last entry. Without entries covered stays 0, so the directory must
    // then start at offset 0.
    if (covered != layout.directoryOffset)
        refuse(QStringLiteral("bytes at offset %1 belong to no central directory entry").arg(covered));
    return records;
}

} // namespace quorvalis
