#pragma once

// The HMAC-SHA256 check shared by the coach and the application manifests.
// The key is the UTF-8 bytes of a 64-character lowercase hexadecimal text
// (its 64 ASCII bytes, not the 32 bytes the digits spell); it comes from the
// build configuration and never appears in a log line or an error report.

#include <QByteArray>
#include <QString>

#include <optional>

namespace quorvalis {

enum class ManifestSignatureVerdict { verified, unsignedAllowed, signatureMissing, signatureMismatch };

// The build's signing key (QUORVALIS_MANIFEST_SIGNING_KEY).
QByteArray manifestSigningKey();

// Compares the lowercase hex HMAC of `message` with the trimmed, lower-cased
// signature in time that does not depend on where they first differ.
bool verifyHmacSha256Hex(const QByteArray &key, const QByteArray &message, const QString &signature);

// Over the raw body bytes; never gives unsignedAllowed.
ManifestSignatureVerdict evaluateManifestSignature(
    const QByteArray &body, const std::optional<QString> &header, const QByteArray &key = manifestSigningKey());

// The lowercase hex HMAC, for the publisher side of tests and tools.
QString hmacSha256Hex(const QByteArray &key, const QByteArray &message);

} // namespace quorvalis
