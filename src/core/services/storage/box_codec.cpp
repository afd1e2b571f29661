/*
 * Turns box values into checksummed binary frames and back. appendFrame has a Writer append the
 * key and, recursively, the value to the caller's buffer, then fills in the length and adds the
 * checksum. readFrame first establishes by length and checksum that a frame is whole, and only
 * then lets a Reader decode its key and value. Both directions apply the same depth and item
 * limits, so a value is not written and then refused for exceeding them. Writer reports trouble by
 * throwing, Reader by a flag that stays set until it is checked.
 */
#include "core/services/storage/box_codec.h"

#include "core/services/storage/box_exception.h"

#include <QtEndian>

#include <zlib.h>

#include <bit>
#include <cmath>
#include <cstring>

namespace quorvalis::box_codec {

namespace {

// Type bytes of the file format.
enum KeyType : quint8 { IntKey = 0, TextKey = 1 };

// These numbers are stored in logs, so changing one makes existing frames decode as something
// else. Type 16 is only read: dates are written as type 18, which adds a UTC flag. A number in the
// gap fails the Reader.
enum ValueType : quint8 {
    NullType = 0,
    IntType = 1,
    DoubleType = 2,
    BoolType = 3,
    TextType = 4,
    BytesType = 5,
    IntListType = 6,
    DoubleListType = 7,
    BoolListType = 8,
    TextListType = 9,
    ListType = 10,
    MapType = 11,
    DateTimeType = 16,
    BigIntType = 17,
    DateTimeWithZoneType = 18,
};

// Appends to a buffer it does not own and never rolls back; appendFrame undoes a partial write.
// The item total runs for the life of the object, so each frame needs its own Writer.
class Writer
{
public:
    explicit Writer(QByteArray &out) : m_out(out) { }

    void u8(quint8 v) { m_out.append(static_cast<char>(v)); }
    void u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        m_out.append(b, 4);
    }
    void f64(double v)
    {
        char b[8];
        qToLittleEndian(std::bit_cast<quint64>(v), b);
        m_out.append(b, 8);
    }
    void count(qsizetype n)
    {
        // The count field has 32 bits, so a larger size is refused here instead of being cut by
        // the cast below.
        if (n > qsizetype(0xFFFFFFFFu))
            throw BoxException(QStringLiteral("Cannot write, too many items: %1").arg(n));
        u32(static_cast<quint32>(n));
    }
    void utf8(const QString &text)
    {
        // The count is in UTF-8 bytes, not characters: "é" is written as 02 00 00 00 C3 A9.
        const QByteArray bytes = text.toUtf8();
        count(bytes.size());
        m_out.append(bytes);
    }

    // Refuses what the reader would skip as beyond its limits.
    void value(const BoxValue &v, int depth = 0);

private:
    // The total covers the whole value, not one container. An outer list of 1024 lists with 1024
    // items each spends 1024 + 1048576, which exceeds the limit of 1048576, although each list
    // alone is far below it.
    void spendItems(qsizetype n)
    {
        m_items += n;
        if (m_items > kMaxValueItems)
            throw BoxException(QStringLiteral("Cannot write, more than %1 items in one value.").arg(kMaxValueItems));
    }

    QByteArray &m_out;
    qsizetype m_items = 0;
};

void Writer::value(const BoxValue &v, int depth)
{
    using T = BoxValue::Type;
    // The outermost value has depth 0, so 64 nested levels pass and the 65th throws.
    if (depth > kMaxValueDepth)
        throw BoxException(QStringLiteral("Cannot write, value nested deeper than %1 levels.").arg(kMaxValueDepth));
    switch (v.type()) {
    case T::Null:
        u8(NullType);
        return;
    case T::Int:
        u8(IntType);
        // Integers are stored as doubles, which represent every whole number exactly only up to
        // 2^53 in magnitude.
        f64(static_cast<double>(*v.asInt()));
        return;
    case T::Double:
        u8(DoubleType);
        f64(*v.asDouble());
        return;
    case T::Bool:
        u8(BoolType);
        u8(*v.asBool() ? 1 : 0);
        return;
    case T::Text:
        u8(TextType);
        utf8(*v.asText());
        return;
    case T::Bytes: {
        const QByteArray bytes = v.toBytes();
        u8(BytesType);
        count(bytes.size());
        m_out.append(bytes);
        return;
    }
    // Packed numbers and booleans take a fixed few bytes each in the file and in memory, so these
    // lists do not spend items; the Reader likewise uses count() for them, not itemCount().
    case T::IntList: {
        const QList<qint64> items = v.toIntList();
        u8(IntListType);
        count(items.size());
        for (qint64 item : items)
            f64(static_cast<double>(item));
        return;
    }
    case T::DoubleList: {
        const QList<double> items = v.toDoubleList();
        u8(DoubleListType);
        count(items.size());
        for (double item : items)
            f64(item);
        return;
    }
    case T::BoolList: {
        const QList<bool> items = v.toBoolList();
        u8(BoolListType);
        count(items.size());
        for (bool item : items)
            u8(item ? 1 : 0);
        return;
    }
    case T::TextList: {
        const QStringList list = v.toTextList();
        spendItems(list.size());
        u8(TextListType);
        count(list.size());
        for (const QString &item : list)
            utf8(item);
        return;
    }
    case T::List:
        spendItems(qsizetype(v.toList().size()));
        u8(ListType);
        count(qsizetype(v.toList().size()));
        for (const BoxValue &item : v.toList())
            value(item, depth + 1);
        return;
    case T::Map:
        // An entry spends one item although it writes two values, matching itemCount() on the
        // reading side.
        spendItems(qsizetype(v.toMap().size()));
        u8(MapType);
        count(qsizetype(v.toMap().size()));
        for (const auto &[key, item] : v.toMap()) {
            value(key, depth + 1);
            value(item, depth + 1);
        }
        return;
    case T::DateTime: {
        const QDateTime when = v.toDateTime();
        u8(DateTimeWithZoneType);
        f64(static_cast<double>(when.toMSecsSinceEpoch()));
        // Only UTC or not is kept. A time in another zone keeps its instant, but reads back as
        // local time.
        u8(when.timeSpec() == Qt::UTC ? 1 : 0);
        return;
    }
    case T::BigInt: {
        const QByteArray digits = v.bigIntText().toLatin1();
        // The digit count is a single byte, so a longer text could not be described by it.
        if (digits.size() > 255)
            throw BoxException(QStringLiteral("Cannot write, big integer longer than 255 digits."));
        u8(BigIntType);
        u8(static_cast<quint8>(digits.size()));
        m_out.append(digits);
        return;
    }
    }
    throw BoxException(QStringLiteral("Cannot write, unknown type: %1").arg(int(v.type())));
}

// Bounds-checked reads over one frame's bytes; any overrun marks it failed
// and every later read answers zero, so callers check ok() once at the end.
class Reader
{
public:
    Reader(const char *data, qsizetype size) : m_data(data), m_size(size) { }

    bool ok() const { return m_ok; }
    qsizetype pos() const { return m_pos; }
    void fail() { m_ok = false; }

    bool has(qsizetype n)
    {
        // Comparing with the bytes left, instead of adding n to the position, keeps a huge n from
        // overflowing. Once one check fails, later ones fail too, even those that would fit.
        if (m_ok && n >= 0 && m_size - m_pos >= n)
            return true;
        m_ok = false;
        return false;
    }
    quint8 u8() { return has(1) ? quint8(m_data[m_pos++]) : 0; }
    quint32 u32()
    {
        if (!has(4))
            return 0;
        const quint32 v = qFromLittleEndian<quint32>(m_data + m_pos);
        m_pos += 4;
        return v;
    }
    double f64()
    {
        if (!has(8))
            return 0;
        const quint64 bits = qFromLittleEndian<quint64>(m_data + m_pos);
        m_pos += 8;
        return std::bit_cast<double>(bits);
    }
    QByteArray bytes(qsizetype n)
    {
        if (!has(n))
            return {};
        QByteArray out(m_data + m_pos, n);
        m_pos += n;
        return out;
    }
    // A count of items each at least `itemSize` bytes: refused before any
    // allocation when the frame cannot hold them (at most 2^32 * 8, so the
    // product cannot overflow).
    qsizetype count(qsizetype itemSize)
    {
        // A refused count becomes 0, so the caller builds an empty container and its loop does not
        // run.
        const qsizetype n = u32();
        return has(n * itemSize) ? n : 0;
    }
    // Like count(), for items that each become a value or a text in memory.
    qsizetype itemCount(qsizetype itemSize)
    {
        const qsizetype n = count(itemSize);
        m_items += n;
        if (m_items <= kMaxValueItems)
            return n;
        m_ok = false;
        return 0;
    }
    QString utf8() { return QString::fromUtf8(bytes(count(1))); }

    BoxValue value(int depth);

private:
    const char *m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
    qsizetype m_items = 0;
    bool m_ok = true;
};

qint64 toInteger(double d)
{
    // Casting NaN, an infinity or a number beyond the 64-bit range is undefined behaviour, so
    // these become 0. The bound is 2^63 as a double. Other fractions are cut toward zero: 2.9
    // gives 2.
    if (!std::isfinite(d) || std::fabs(d) >= 9223372036854775808.0)
        return 0;
    return static_cast<qint64>(d);
}

QDateTime fromMs(double ms, bool utc)
{
    const qint64 whole = toInteger(std::round(ms));
    return utc ? QDateTime::fromMSecsSinceEpoch(whole, Qt::UTC) : QDateTime::fromMSecsSinceEpoch(whole);
}

BoxValue Reader::value(int depth)
{
    // Checked before the type byte is read, so crafted nesting ends the recursion here instead of
    // exhausting the stack.
    if (depth > kMaxValueDepth) {
        fail();
        return {};
    }
    switch (u8()) {
    case NullType:
        return {};
    case IntType:
        return BoxValue(toInteger(f64()));
    case DoubleType:
        return BoxValue(f64());
    case BoolType:
        return BoxValue(u8() != 0);
    case TextType:
        return BoxValue(utf8());
    case BytesType:
        return BoxValue(bytes(count(1)));
    case IntListType: {
        QList<qint64> items(count(8));
        for (qint64 &item : items)
            item = toInteger(f64());
        return BoxValue(items);
    }
    case DoubleListType: {
        QList<double> items(count(8));
        for (double &item : items)
            item = f64();
        return BoxValue(items);
    }
    case BoolListType: {
        QList<bool> items(count(1));
        for (auto &&item : items)
            item = u8() != 0;
        return BoxValue(items);
    }
    case TextListType: {
        // The argument is the smallest encoding of one item: 4 bytes for a text's count here, 1
        // for the type byte of a list item, 2 for the type bytes of a map's key and value.
        QStringList items(itemCount(4));
        for (QString &item : items)
            item = utf8();
        return BoxValue(items);
    }
    case ListType: {
        BoxList items(itemCount(1));
        // After a failure the loop still runs to its end, but cheaply: u8() then answers 0, which
        // is NullType, so each remaining item returns at once without recursing.
        for (BoxValue &item : items)
            item = value(depth + 1);
        return BoxValue(std::move(items));
    }
    case MapType: {
        BoxMap entries(itemCount(2));
        for (auto &[key, item] : entries) {
            key = value(depth + 1);
            item = value(depth + 1);
        }
        return BoxValue(std::move(entries));
    }
    case DateTimeType:
        return BoxValue(fromMs(f64(), false));
    case BigIntType: {
        const QByteArray digits = bytes(u8());
        return BoxValue::bigInt(QString::fromLatin1(digits));
    }
    case DateTimeWithZoneType: {
        // Read in its own statement because the order in which function arguments are evaluated is
        // unspecified, and the milliseconds come before the flag in the frame.
        const double ms = f64();
        return BoxValue(fromMs(ms, u8() == 1));
    }
    default:
        // A type byte outside the table ("Cannot read, unknown typeId"):
        // the frame is not readable, which the opener skips.
        fail();
        return {};
    }
}

} // namespace

quint32 crc32(const char *data, qsizetype size)
{
    uLong crc = ::crc32(0L, Z_NULL, 0);
    while (size > 0) {
        // zlib takes a 32-bit length, so the data goes in pieces of at most 1 GiB, each continuing
        // the previous checksum. Sizes of 2.5 GiB take three rounds.
        const uInt chunk = static_cast<uInt>(std::min<qsizetype>(size, 1 << 30));
        crc = ::crc32(crc, reinterpret_cast<const Bytef *>(data), chunk);
        data += chunk;
        size -= chunk;
    }
    return static_cast<quint32>(crc);
}

void appendFrame(QByteArray &out, const FrameKey &key, const BoxValue *value)
{
    // An offset, not a pointer, since appending may reallocate the buffer. Frames already in it
    // stay untouched, so several can be built one after another.
    const qsizetype start = out.size();
    try {
        Writer w(out);
        w.u32(0); // the length, filled in below
        if (const auto *text = std::get_if<QString>(&key)) {
            const QByteArray bytes = text->toUtf8();
            // Never cut a key short: two long keys would become one.
            if (bytes.size() > kMaxKeyBytes)
                throw BoxException(QStringLiteral("Cannot write, key longer than %1 UTF-8 bytes (%2).")
                                       .arg(kMaxKeyBytes)
                                       .arg(bytes.size()));
            w.u8(TextKey);
            w.u8(static_cast<quint8>(bytes.size()));
            out.append(bytes);
        } else {
            w.u8(IntKey);
            w.u32(std::get<quint32>(key));
        }
        if (value)
            w.value(*value);
        // The added 4 is the checksum, not yet appended. A delete frame for the key "a" has 4 + 1
        // + 1 + 1 bytes so far, giving a length of 11.
        const qsizetype length = out.size() - start + 4;
        if (length > kMaxFrameBytes)
            throw BoxException(QStringLiteral("Cannot write, frame larger than %1 MiB.").arg(kMaxFrameBytes >> 20));
        // The length must be in place before the checksum is computed, because the checksum covers
        // it.
        qToLittleEndian(static_cast<quint32>(length), out.data() + start);
        w.u32(crc32(out.constData() + start, length - 4));
    } catch (...) {
        // Drops the half-written frame on any exception, including a failed allocation, so the
        // caller's buffer ends where it did before.
        out.truncate(start);
        throw;
    }
}

std::optional<Frame> readFrame(const char *data, qsizetype size, qsizetype deferTextsFrom)
{
    if (size < 4)
        return std::nullopt;
    const quint32 length = qFromLittleEndian<quint32>(data);
    // The lower bound also keeps the subtraction below from going negative, and the upper one
    // keeps the checksum read inside the data.
    if (length < kMinFrameLength || qsizetype(length) > size)
        return std::nullopt;
    const qsizetype body = qsizetype(length) - 4;
    if (qFromLittleEndian<quint32>(data + body) != crc32(data, body))
        return std::nullopt;

    // From here on the frame is whole: whatever cannot be read makes it
    // unreadable, never damaged.
    Frame frame;
    frame.length = length;
    frame.readable = false;
    // The Reader sees only the bytes before the checksum, so no count in the frame can reach into
    // it or into the next frame.
    Reader r(data, body);
    r.u32();
    switch (r.u8()) {
    case IntKey: {
        const quint32 key = r.u32();
        if (r.ok())
            frame.key = key;
        break;
    }
    case TextKey: {
        const QByteArray key = r.bytes(r.u8());
        // The key is stored as soon as it is read, so a frame that later proves unreadable, or is
        // over the size limit, still tells the caller which key it belongs to.
        if (r.ok())
            frame.key = QString::fromUtf8(key);
        break;
    }
    default:
        break;
    }
    if (!frame.key || length > kMaxFrameBytes)
        return frame;
    // A text is readable whatever its bytes (fromUtf8 replaces what is not
    // UTF-8), so one whose count fills the frame needs no decoding yet.
    if (qsizetype(length) >= deferTextsFrom && r.pos() + 5 <= body && quint8(data[r.pos()]) == TextType
        && qsizetype(qFromLittleEndian<quint32>(data + r.pos() + 1)) == body - r.pos() - 5) {
        // The 5 bytes tested above are the text's type byte and count. With the key "a" and 65536
        // bytes of text, the body is 65548 and the position 7, leaving 65548 - 7 - 5 = 65536,
        // equal to the count. With the default threshold this is not reached, since larger frames
        // have already returned.
        frame.deferredText = true;
        frame.readable = true;
        return frame;
    }
    // Nothing after the key means a delete frame, which stays without a value and is readable. A
    // stored null differs: it has a type byte, so its value is present.
    if (r.pos() < body) {
        BoxValue value = r.value(0);
        // Both tests are needed: the first catches a value that overruns the body or breaks a
        // limit, the second one that ends early and leaves bytes over. The value is handed out
        // only when both pass.
        if (!r.ok() || r.pos() != body)
            return frame;
        frame.value = std::move(value);
    }
    frame.readable = true;
    return frame;
}

} // namespace quorvalis::box_codec
