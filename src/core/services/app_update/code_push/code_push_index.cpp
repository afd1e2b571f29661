/*
 * Turns the bytes of a patch index into a checked CodePushIndex, or into a refusal with a failure
 * kind and a text. readSignedCodePushIndex caps the size, checks the signature over the raw body
 * and only then hands on to parseCodePushIndex. The parser caps size and nesting before it builds
 * a JSON tree, then checks field after field and stops at the first bad one. A result without an
 * index is a refusal, while an index without a patch number is a valid answer. No state is kept
 * between calls.
 */
#include "core/services/app_update/code_push/code_push_index.h"

#include "core/config/app_config.h"
#include "core/services/coach/delivery/manifest_signature.h"
#include "core/utils/json.h"

namespace quorvalis {

namespace {

// The empty index is what marks a refusal; callers read the failure and the error only then.
CodePushIndexResult refused(CodePushFailure failure, const QString &error)
{
    return { std::nullopt, failure, error };
}

// A short, non-empty text of printable ASCII: it becomes part of a URL path
// and a file name's neighbour, so nothing else gets through.
std::optional<QString> plainText(const Json &value)
{
    if (!value.is_string())
        return std::nullopt;
    const QString text = toQString(value.get<std::string>());
    if (text.isEmpty() || text.size() > CodePushIndex::kMaxTextLength)
        return std::nullopt;
    for (const QChar c : text) {
        // 0x21 comes right after the space and 0x7e right before DEL, so "1.4.2+37" passes while
        // "a b" and "a/b" give no value.
        if (c.unicode() < 0x21 || c.unicode() > 0x7e || c == u'/' || c == u'\\')
            return std::nullopt;
    }
    return text;
}

// The digest is later compared as text with the output of toHex(), which is lowercase, so an
// uppercase one could never match. 32 bytes at two digits each make the 64.
bool isLowerHexDigest(const QByteArray &text)
{
    if (text.size() != 64)
        return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

} // namespace

QString codePushFailureName(CodePushFailure failure)
{
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when CodePushFailure grows.
    switch (failure) {
    case CodePushFailure::network:
        return QStringLiteral("network");
    case CodePushFailure::signature:
        return QStringLiteral("signature");
    case CodePushFailure::index:
        return QStringLiteral("index");
    case CodePushFailure::versionMismatch:
        return QStringLiteral("versionMismatch");
    case CodePushFailure::noPatch:
        return QStringLiteral("noPatch");
    case CodePushFailure::tooLarge:
        return QStringLiteral("tooLarge");
    case CodePushFailure::hashMismatch:
        return QStringLiteral("hashMismatch");
    case CodePushFailure::storage:
        return QStringLiteral("storage");
    }
    return QStringLiteral("unknown");
}

QByteArray codePushSigningKey()
{
    // Trimmed because a newline or space around the value would become part of the key and change
    // the signature it yields.
    if (const std::optional<QString> key = AppConfig::resolveEnv(QStringLiteral("CODE_PUSH_SIGNING_KEY")))
        return key->trimmed().toUtf8();
    return manifestSigningKey();
}

CodePushIndexResult readSignedCodePushIndex(
    const QByteArray &body, const std::optional<QString> &signature, const QByteArray &key)
{
    // An oversized body never reaches the signature check. The limit is inclusive: 16384 bytes
    // pass, 16385 do not.
    if (body.size() > CodePushIndex::kMaxBodyBytes)
        return refused(
            CodePushFailure::tooLarge, QStringLiteral("index larger than %1 bytes").arg(CodePushIndex::kMaxBodyBytes));
    // Only `verified` reaches the parser. `unsignedAllowed` shares the mismatch branch, so an
    // index is refused even where the shared check would let an unsigned body pass.
    switch (evaluateManifestSignature(body, signature, key)) {
    case ManifestSignatureVerdict::verified:
        return parseCodePushIndex(body);
    case ManifestSignatureVerdict::signatureMissing:
        return refused(CodePushFailure::signature, QStringLiteral("index signature missing"));
    case ManifestSignatureVerdict::signatureMismatch:
    case ManifestSignatureVerdict::unsignedAllowed:
        break;
    }
    return refused(CodePushFailure::signature, QStringLiteral("index signature mismatch"));
}

CodePushIndexResult parseCodePushIndex(const QByteArray &body)
{
    // Repeated because the parser is also called on its own, as patchOfFolder() does for stored
    // files.
    if (body.size() > CodePushIndex::kMaxBodyBytes)
        return refused(
            CodePushFailure::tooLarge, QStringLiteral("index larger than %1 bytes").arg(CodePushIndex::kMaxBodyBytes));
    const std::string_view text(body.constData(), size_t(body.size()));
    if (jsonNestingDepth(text, CodePushIndex::kMaxDepth) > CodePushIndex::kMaxDepth)
        return refused(CodePushFailure::index, QStringLiteral("index nested too deeply"));
    QString parseError;
    const std::optional<Json> parsed = parseJson(text, &parseError);
    if (!parsed || !parsed->is_object())
        return refused(CodePushFailure::index, QStringLiteral("index is not a JSON object"));

    CodePushIndex index;
    const std::optional<QString> version = plainText(jsonAt(*parsed, "app_version"));
    const std::optional<QString> track = plainText(jsonAt(*parsed, "track"));
    if (!version || !track)
        return refused(CodePushFailure::index, QStringLiteral("index lacks app_version or track"));
    index.appVersion = *version;
    index.track = *track;

    const Json &patch = jsonAt(*parsed, "patch_number");
    // "No patch yet" is a success: the index is set, sha256 and size are not looked at, and the
    // failure value in the result means nothing.
    if (patch.is_null())
        return { index, CodePushFailure::index, {} };
    // Integers only: 3.0, "3" or a number past the int range is a lie.
    if (!patch.is_number_integer())
        return refused(CodePushFailure::index, QStringLiteral("patch_number is not an integer"));
    // An unsigned value above the cap becomes -1 without being read as signed, and the range test
    // refuses it: 1000001 turns into -1, 1000000 stays. The cap also keeps the later cast to int
    // lossless.
    const qint64 number = patch.is_number_unsigned() && patch.get<quint64>() > quint64(CodePushIndex::kMaxPatchNumber)
        ? -1
        : patch.get<qint64>();
    if (number < 1 || number > CodePushIndex::kMaxPatchNumber)
        return refused(CodePushFailure::index, QStringLiteral("patch_number out of range"));
    index.patchNumber = int(number);

    const Json &sha = jsonAt(*parsed, "sha256");
    // A value that is not a string becomes an empty array, which fails the length test, so both
    // cases share one refusal.
    index.sha256Hex = sha.is_string() ? QByteArray::fromStdString(sha.get<std::string>()) : QByteArray();
    if (!isLowerHexDigest(index.sha256Hex))
        return refused(CodePushFailure::index, QStringLiteral("sha256 is not 64 lowercase hex digits"));

    const Json &size = jsonAt(*parsed, "size");
    if (!size.is_number_integer())
        return refused(CodePushFailure::index, QStringLiteral("size is not an integer byte count"));
    // Read as unsigned only when it is: a value past the signed range must not wrap.
    if (size.is_number_unsigned() && size.get<quint64>() > quint64(CodePushIndex::kMaxPackBytes))
        return refused(
            CodePushFailure::tooLarge, QStringLiteral("pack size past %1").arg(CodePushIndex::kMaxPackBytes));
    // Fits the signed type, since an unsigned value has passed the cap above. Zero and negative
    // sizes are refused below with the same `tooLarge` kind as oversized ones.
    index.size = size.get<qint64>();
    if (index.size < 1 || index.size > CodePushIndex::kMaxPackBytes)
        return refused(CodePushFailure::tooLarge,
            QStringLiteral("pack size %1 outside 1..%2").arg(index.size).arg(CodePushIndex::kMaxPackBytes));
    return { index, CodePushFailure::index, {} };
}

} // namespace quorvalis
