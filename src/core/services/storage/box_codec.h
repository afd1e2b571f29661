#pragma once

// The frames of a box log. Each frame is
//   u32 length | key | value (absent in a delete frame) | u32 CRC-32
// with every integer little-endian, the length counting the whole frame and
// the checksum covering every byte before it.

#include "core/services/storage/box_value.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>

namespace quorvalis::box_codec {

// Text keys carry a one-byte length.
inline constexpr int kMaxKeyBytes = 255;
// The smallest frame: the length field and the checksum.
inline constexpr int kMinFrameLength = 8;

// Integer keys are part of the format; the application writes text keys only.
using FrameKey = std::variant<quint32, QString>;

struct Frame
{
    FrameKey key;
    // Nothing for a delete frame.
    std::optional<BoxValue> value;
    quint32 length = 0;
};

quint32 crc32(const char *data, qsizetype size);

// Appends one frame (a delete frame when `value` is null). Throws
// BoxException, leaving `out` as it was, when the key is longer than 255
// UTF-8 bytes or the value cannot be written.
void appendFrame(QByteArray &out, const FrameKey &key, const BoxValue *value);

// Reads the frame at the start of `data`. Nothing when no valid frame starts
// there: fewer than 4 bytes, a length below 8 or past `size`, a checksum that
// does not match, or content that does not decode (an unknown type byte, a
// count that overruns the frame, bytes left over). Never throws.
std::optional<Frame> readFrame(const char *data, qsizetype size);

} // namespace quorvalis::box_codec
