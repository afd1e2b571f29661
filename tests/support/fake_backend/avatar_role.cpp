/*
 * Draws a small PNG in memory and serves it as a player photo, next to a route that answers 404.
 * playerPng builds the pixel rows, deflates them with zlib and wraps the result in chunks; install
 * draws once and the route keeps its own copy.
 */
#include "support/fake_backend/avatar_role.h"

#include <QHttpServer>
#include <QtEndian>

#include <zlib.h>

namespace quorvalis::test {

namespace {

// A chunk is length, type, data and CRC, with both numbers big-endian. The length counts the data
// alone while the CRC covers type and data, hence the joined array.
void appendChunk(QByteArray &png, const char *type, const QByteArray &data)
{
    const quint32 length = qToBigEndian(quint32(data.size()));
    png.append(reinterpret_cast<const char *>(&length), 4);
    QByteArray typed = QByteArray(type, 4) + data;
    png.append(typed);
    const quint32 crc
        = qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size()))));
    png.append(reinterpret_cast<const char *>(&crc), 4);
}

} // namespace

QByteArray AvatarRole::playerPng()
{
    // Raw RGBA rows, each after its filter byte 0.
    QByteArray raw;
    // With a side of 184 the centre is 91.5 and the radius 73.6: pixel (91, 91) has a squared
    // distance of 0.5, within 5416.96, and corner (0, 0) has 16744.5, outside.
    const double centre = (kSide - 1) / 2.0, radius = kSide * 0.4;
    for (int y = 0; y < kSide; ++y) {
        raw.append('\0');
        for (int x = 0; x < kSide; ++x) {
            const bool inDisc = (x - centre) * (x - centre) + (y - centre) * (y - centre) <= radius * radius;
            const quint32 c = inDisc ? kDisc : kBackground;
            raw.append(char((c >> 16) & 0xFF)).append(char((c >> 8) & 0xFF)).append(char(c & 0xFF)).append(char(0xFF));
        }
    }
    // compressBound gives the worst case to allocate; compress then overwrites packedSize with the
    // real length, to which the buffer is cut.
    uLongf packedSize = compressBound(uLong(raw.size()));
    QByteArray packed(int(packedSize), Qt::Uninitialized);
    compress(reinterpret_cast<Bytef *>(packed.data()), &packedSize, reinterpret_cast<const Bytef *>(raw.constData()),
        uLong(raw.size()));
    packed.resize(int(packedSize));

    QByteArray header;
    const quint32 side = qToBigEndian(quint32(kSide));
    header.append(reinterpret_cast<const char *>(&side), 4).append(reinterpret_cast<const char *>(&side), 4);
    header.append(char(8)).append(char(6)).append(char(0)).append(char(0)).append(char(0)); // 8-bit RGBA
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", {});
    return png;
}

void AvatarRole::install(QHttpServer &server, const QDir &)
{
    const QByteArray photo = playerPng();
    server.route(QStringLiteral("/avatars/player.png"), QHttpServerRequest::Method::Get,
        [photo] { return QHttpServerResponse("image/png", photo); });
    server.route(QStringLiteral("/avatars/missing.png"), QHttpServerRequest::Method::Get,
        [] { return QHttpServerResponse("text/plain", "no such avatar", QHttpServerResponse::StatusCode::NotFound); });
}

} // namespace quorvalis::test
