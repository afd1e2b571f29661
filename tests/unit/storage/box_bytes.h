#pragma once

// Frames built by hand from the file layout, independent of the codec under
// test (only zlib's CRC-32 is shared, and it is pinned by its check value).

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <zlib.h>

namespace quorvalis::test {

inline QByteArray le32(quint32 value)
{
    QByteArray out(4, '\0');
    qToLittleEndian(value, out.data());
    return out;
}

inline QByteArray textKey(const QString &key)
{
    const QByteArray utf8 = key.toUtf8();
    return QByteArray(1, '\x01') + char(utf8.size()) + utf8;
}

// length | key | value | crc; a delete frame when `value` is empty.
inline QByteArray frameBytes(const QByteArray &key, const QByteArray &value = {})
{
    QByteArray frame = le32(quint32(4 + key.size() + value.size() + 4)) + key + value;
    const auto crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(frame.constData()), uInt(frame.size())));
    return frame + le32(crc);
}

inline QByteArray textFrame(const QString &key, const QByteArray &valueHex)
{
    return frameBytes(textKey(key), QByteArray::fromHex(valueHex));
}

// The same frame with another number in its length field (the checksum is
// left where it was, so the frame no longer checks).
inline QByteArray withLengthField(QByteArray frame, quint32 length)
{
    qToLittleEndian(length, frame.data());
    return frame;
}

// `levels` lists of one item each, around a null.
inline QByteArray nestedListsHex(int levels)
{
    return QByteArray("0a01000000").repeated(levels) + "00";
}

} // namespace quorvalis::test
