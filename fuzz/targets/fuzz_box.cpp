// The box log reader: arbitrary bytes as a box file, opened (which repairs a
// damaged tail), then closed and opened again. What the first open kept must
// be exactly what the second one reads, and the frame decoder must never read
// past the bytes it is given.

#include "core/services/storage/box_codec.h"
#include "core/services/storage/box_exception.h"
#include "core/services/storage/box_store.h"
#include "fuzz_support.h"

#include <QFile>

#include <map>

using namespace quorvalis;

namespace {

// Every live entry as the bytes of the frame that would write it: values
// compare by their encoding, so a NaN equals itself.
struct Snapshot
{
    int length = 0;
    std::map<QString, QByteArray> frames;
    bool operator==(const Snapshot &) const = default;
};

Snapshot snapshotOf(const Box &box)
{
    Snapshot snapshot;
    snapshot.length = box.length();
    for (const QString &key : box.keys()) {
        const BoxValue value = box.get(key);
        QByteArray frame;
        box_codec::appendFrame(frame, key, &value);
        snapshot.frames.emplace(key, frame);
    }
    return snapshot;
}

std::optional<Snapshot> openAndRead(const QString &folder)
{
    try {
        BoxStore store(folder);
        return snapshotOf(store.openBox(QStringLiteral("fuzz")));
    } catch (const BoxException &) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The decoder alone, frame after frame, over a copy of exactly the input
    // so any read past its end is seen by the address sanitizer.
    const QByteArray bytes = fuzz::bytesOf(data, size);
    qsizetype offset = 0;
    while (offset < bytes.size()) {
        const std::optional<box_codec::Frame> frame
            = box_codec::readFrame(bytes.constData() + offset, bytes.size() - offset);
        if (!frame)
            break;
        fuzz::require(
            frame->length >= quint32(box_codec::kMinFrameLength) && qsizetype(frame->length) <= bytes.size() - offset,
            "a frame lies within its bytes");
        offset += frame->length;
    }

    static fuzz::ScratchFolder folder;
    folder.clear();
    fuzz::writeFile(folder.path() + QStringLiteral("/fuzz.qvbox"), bytes);
    const std::optional<Snapshot> first = openAndRead(folder.path());
    if (!first)
        return 0;
    const std::optional<Snapshot> second = openAndRead(folder.path());
    fuzz::require(second.has_value(), "a box that opened once opens again");
    fuzz::require(*first == *second, "a reopened box holds what the first open kept");
    return 0;
}
