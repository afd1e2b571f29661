/*
 * Decides whether a manifest body carries the HMAC-SHA256 given in its header: absent headers are
 * sorted out first, then the hex digest is computed anew from the body and compared with the given
 * text.
 */
#include "core/services/coach/delivery/manifest_signature.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

#ifndef QUORVALIS_MANIFEST_SIGNING_KEY
#error "QUORVALIS_MANIFEST_SIGNING_KEY must be set by the build configuration"
#endif

namespace quorvalis {

QByteArray manifestSigningKey()
{
    return QByteArrayLiteral(QUORVALIS_MANIFEST_SIGNING_KEY);
}

QString hmacSha256Hex(const QByteArray &key, const QByteArray &message)
{
    return QString::fromLatin1(QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256).toHex());
}

bool verifyHmacSha256Hex(const QByteArray &key, const QByteArray &message, const QString &signature)
{
    const QByteArray expected = hmacSha256Hex(key, message).toLatin1();
    const QByteArray given = signature.trimmed().toLower().toUtf8();
    if (expected.size() != given.size())
        return false;
    // Each XOR is zero only for equal bytes and the OR keeps every set bit, so 'a' (0x61) against
    // 'b' (0x62) leaves 0x03 to the end.
    unsigned char accumulator = 0;
    for (qsizetype i = 0; i < expected.size(); ++i)
        accumulator |= static_cast<unsigned char>(expected[i] ^ given[i]);
    return accumulator == 0;
}

ManifestSignatureVerdict evaluateManifestSignature(
    const QByteArray &body, const std::optional<QString> &header, const QByteArray &key)
{
    // A blank header counts as missing, not as a mismatch.
    if (!header || header->trimmed().isEmpty())
        return ManifestSignatureVerdict::signatureMissing;
    return verifyHmacSha256Hex(key, body, *header) ? ManifestSignatureVerdict::verified
                                                   : ManifestSignatureVerdict::signatureMismatch;
}

} // namespace quorvalis
