#pragma once

// The signed index that names the newest patch of one app version on one
// track:
//   {"app_version": "1.4.2+37", "track": "stable", "patch_number": 3,
//    "sha256": "<64 hex>", "size": 123456}
// ("patch_number" null: no patch yet). The HMAC-SHA256 of the raw body, in
// lowercase hex, comes in "x-code-push-signature"; it is checked before the
// body is parsed, with the key that signs the release manifests.

#include "core/services/app_update/code_push/code_push_platform.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace quorvalis {

struct CodePushIndex
{
    static constexpr qint64 kMaxBodyBytes = 16 * 1024;
    static constexpr int kMaxDepth = 4;
    static constexpr qint64 kMaxPackBytes = qint64(64) << 20;
    static constexpr int kMaxPatchNumber = 1'000'000;
    static constexpr int kMaxTextLength = 64;

    QString appVersion;
    QString track;
    std::optional<int> patchNumber;
    QByteArray sha256Hex; // lowercase; empty without a patch
    qint64 size = 0;
};

struct CodePushIndexResult
{
    std::optional<CodePushIndex> index;
    CodePushFailure failure = CodePushFailure::index; // when there is no index
    QString error;
};

inline constexpr auto kCodePushSignatureHeader = "x-code-push-signature";

// The build's manifest signing key unless "CODE_PUSH_SIGNING_KEY" is set.
QByteArray codePushSigningKey();

// Signature over `body` first, then the capped parse.
CodePushIndexResult readSignedCodePushIndex(
    const QByteArray &body, const std::optional<QString> &signature, const QByteArray &key);

// The parse alone, for bytes whose signature was checked.
CodePushIndexResult parseCodePushIndex(const QByteArray &body);

} // namespace quorvalis
