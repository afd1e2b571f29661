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

// Limits on what one frame may hold, the same for writing and reading, so a
// log that passes its checksums cannot make the reader allocate without
// bound or recurse past the stack. What the application stores is far
// below all three.
inline constexpr qsizetype kMaxFrameBytes = qsizetype(64) << 20;
// Levels of lists and maps inside the outermost value.
inline constexpr int kMaxValueDepth = 64;
// Items of mixed lists and text lists and entries of maps, over the whole
// value: each costs far more in memory than its bytes in the file.
inline constexpr qsizetype kMaxValueItems = qsizetype(1) << 20;

// Integer keys are part of the format; the application writes text keys only.
using FrameKey = std::variant<quint32, QString>;

struct Frame
{
    quint32 length = 0;
    // Nothing when the key cannot be read.
    std::optional<FrameKey> key;
    // Nothing for a delete frame, and for a frame that is not readable.
    std::optional<BoxValue> value;
    // A text value left in the frame, undecoded (see readFrame); `value` is
    // then nothing.
    bool deferredText = false;
    // False for a whole frame whose checksum matches but whose key or value
    // this version cannot read (a type it does not know, a count that
    // overruns the frame, bytes left over, a limit above exceeded): most
    // likely a newer writer's, so it is skipped, not taken for damage.
    bool readable = true;
};

quint32 crc32(const char *data, qsizetype size);

// Appends one frame (a delete frame when `value` is null). Throws
// BoxException, leaving `out` as it was, when the key is longer than 255
// UTF-8 bytes or the value cannot be written within the limits above.
void appendFrame(QByteArray &out, const FrameKey &key, const BoxValue *value);

// Reads the frame at the start of `data`. Nothing when no whole frame starts
// there: fewer than 4 bytes, a length below 8 or past `size`, or a checksum
// that does not match. A frame of at least `deferTextsFrom` bytes whose value
// is one text that fills it is checked but not decoded (`deferredText`).
// Never throws.
std::optional<Frame> readFrame(const char *data, qsizetype size, qsizetype deferTextsFrom = kMaxFrameBytes + 1);

} // namespace quorvalis::box_codec
