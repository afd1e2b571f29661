// The code-push index as it comes off the network, the patch folder the
// platform boots from ("current/", "staged/", "rejected.json"), and the
// pending-apply record the application updater leaves for the next start.
// The first input line is the index signature ("*" is replaced by the body's
// true one, so the fuzzer also reaches the parse behind a passing check);
// the rest is the body, written to every file the readers take.

#include "core/services/app_update/binary_update_service.h"
#include "core/services/app_update/code_push/code_push_index.h"
#include "core/services/app_update/code_push/http_code_push_platform.h"
#include "core/services/coach/delivery/manifest_signature.h"
#include "core/utils/clock.h"
#include "core/utils/json.h"
#include "fuzz_support.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>

using namespace quorvalis;

namespace {

// Signs the body for a "*" line and is also the key the readers check with. If the two differed,
// hardly an input would get past the signature check.
const QByteArray kKey = QByteArrayLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
const QString kAppVersion = QStringLiteral("1.4.2+37");

// The inverse of parseCodePushIndex(), for the round trip in checkIndex(). Without a patch number
// the digest and size are not written, so a parser that kept them from such an input would fail
// the comparison.
QByteArray writeIndex(const CodePushIndex &index)
{
    Json json { { "app_version", toStdString(index.appVersion) }, { "track", toStdString(index.track) } };
    if (index.patchNumber) {
        json["patch_number"] = *index.patchNumber;
        json["sha256"] = index.sha256Hex.toStdString();
        json["size"] = index.size;
    } else {
        json["patch_number"] = nullptr;
    }
    return toCompactJson(json);
}

bool sameIndex(const CodePushIndex &a, const CodePushIndex &b)
{
    return a.appVersion == b.appVersion && a.track == b.track && a.patchNumber == b.patchNumber
        && a.sha256Hex == b.sha256Hex && a.size == b.size;
}

void checkIndex(const QByteArray &body, const std::optional<QString> &signature)
{
    // Parsed without regard to the signature, so the range checks run for every body and not just
    // for signed ones.
    const CodePushIndexResult parsed = parseCodePushIndex(body);
    if (parsed.index) {
        const CodePushIndex &index = *parsed.index;
        fuzz::require(!index.appVersion.isEmpty() && index.appVersion.size() <= CodePushIndex::kMaxTextLength
                && !index.track.isEmpty() && index.track.size() <= CodePushIndex::kMaxTextLength,
            "an index's texts are short and present");
        if (index.patchNumber) {
            fuzz::require(*index.patchNumber >= 1 && *index.patchNumber <= CodePushIndex::kMaxPatchNumber,
                "a patch number is in range");
            fuzz::require(index.size >= 1 && index.size <= CodePushIndex::kMaxPackBytes, "a pack size is in range");
            fuzz::require(index.sha256Hex.size() == 64, "a patch names its digest");
        }
        const CodePushIndexResult again = parseCodePushIndex(writeIndex(index));
        fuzz::require(again.index && sameIndex(*again.index, index), "an index reads back from what it says");
    }

    const CodePushIndexResult signedRead = readSignedCodePushIndex(body, signature, kKey);
    if (signedRead.index) {
        // The digest is computed again here from the raw body. Blanks around the signature and
        // upper-case digits are tolerated; a missing signature is not.
        fuzz::require(
            signature && signature->trimmed().toLower() == hmacSha256Hex(kKey, body), "only a signed index is read");
        fuzz::require(parsed.index && sameIndex(*signedRead.index, *parsed.index),
            "the signed read is the parse of the same bytes");
    }
}

void writePackFolder(const QString &folder, const QByteArray &body, const QByteArray &signature)
{
    QDir().mkpath(folder);
    fuzz::writeFile(folder + QStringLiteral("/index.json"), body);
    fuzz::writeFile(folder + QStringLiteral("/index.sig"), signature);
    // Empty: an index naming size 0 is refused, so no pack of the fuzzer's
    // is ever handed to the resource system.
    fuzz::writeFile(folder + QStringLiteral("/pack.rcc"), {});
}

void checkPatchFolder(const QByteArray &body, const QByteArray &signature)
{
    // Both are created at the first input, when LLVMFuzzerInitialize has already made the
    // application object, and then serve the whole run.
    static fuzz::ScratchFolder scratch;
    static QNetworkAccessManager network;
    const QString folder = scratch.path() + QStringLiteral("/code_push");
    const HttpCodePushSettings settings { QUrl(QStringLiteral("https://127.0.0.1/")), kKey, folder, kAppVersion };

    // Twice: with the booting mark of a boot that died, and without.
    for (const bool booting : { true, false }) {
        // The pass before may have changed or removed files, so each one builds the folder anew;
        // mkpath() brings back the subfolders.
        scratch.clear();
        writePackFolder(folder + QStringLiteral("/staged"), body, signature);
        writePackFolder(folder + QStringLiteral("/current"), body, signature);
        // The mark holds at most the first 16 bytes of the body, so its content is as arbitrary as
        // the other files.
        if (booting)
            fuzz::writeFile(folder + QStringLiteral("/current/booting"), body.left(16));
        fuzz::writeFile(folder + QStringLiteral("/rejected.json"), body);

        HttpCodePushPlatform platform(settings, network, Clock::system());
        // Read before and after the boot, as the boot may change what lies in the folder. A
        // CodePushReadError is an accepted refusal.
        try {
            platform.readNextPatch();
        } catch (const CodePushReadError &) { }
        const HttpCodePushPlatform::Boot boot = platform.boot();
        // An accepted index names a size of at least 1, which the 0 bytes of pack.rcc cannot
        // match, even when the signature is right.
        fuzz::require(!boot.patchNumber, "an empty pack never boots");
        // After the check above this means that none is reported, although current/ does hold an
        // index.
        fuzz::require(platform.readCurrentPatch() == boot.patchNumber, "the current patch is the booted one");
        try {
            platform.readNextPatch();
        } catch (const CodePushReadError &) { }
        // A rejection the boot wrote is a short list of our own entries.
        if (booting) {
            QFile rejected(folder + QStringLiteral("/rejected.json"));
            if (rejected.open(QIODevice::ReadOnly)) {
                const QByteArray bytes = rejected.readAll();
                // Unchanged bytes are still the fuzzer's and may be anything. Only a file
                // rewritten since has to be a JSON array of at most 32 entries; a file that is
                // gone is fine too.
                if (bytes != body) {
                    const std::optional<Json> list = parseJson(bytes);
                    fuzz::require(list && list->is_array() && list->size() <= 32, "rejected.json stays a short list");
                }
            }
        }
    }
}

void checkPendingRecord(const QByteArray &body)
{
    const QString record = QString::fromUtf8(body);
    // Versions on both sides of a likely target: an accepted record aiming at 1.4.2 must read as
    // failed for 0.0.1 and as applied for 1.4.2 and 99.0.0.
    for (const QString &installed : { QStringLiteral("1.4.2"), QStringLiteral("0.0.1"), QStringLiteral("99.0.0") }) {
        const std::optional<AppVersion> version = AppVersion::tryParse(installed);
        const auto outcome = binaryUpdatePendingOutcome(record, version);
        // No outcome means the record was refused, which any input may be.
        if (!outcome)
            continue;
        fuzz::require(outcome->first == QStringLiteral("app_binary_update_applied")
                || outcome->first == QStringLiteral("app_binary_update_failed"),
            "a pending record reports applied or failed");
        const QString to = outcome->second.value(QStringLiteral("to")).toString();
        const std::optional<AppVersion> target = AppVersion::tryParse(to);
        fuzz::require(target.has_value(), "the reported target is a version");
        fuzz::require((outcome->first == QStringLiteral("app_binary_update_applied")) == version->atLeast(*target),
            "applied exactly when the installed version reached the target");
        // The record the updater would write for the same install reads the same.
        const QString again = binaryUpdatePendingRecord(outcome->second.value(QStringLiteral("from")).toString(), to,
            QDateTime::fromSecsSinceEpoch(1'767'225'600, Qt::UTC));
        const auto reread = binaryUpdatePendingOutcome(again, version);
        fuzz::require(reread && reread->first == outcome->first
                && reread->second.value(QStringLiteral("to")) == outcome->second.value(QStringLiteral("to")),
            "a pending record reads back what it writes");
    }
    // The case of an unknown installed version; no property is checked, the call just has to
    // return.
    binaryUpdatePendingOutcome(record, std::nullopt);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const fuzz::HeadAndBody input = fuzz::splitFirstLine(bytes);
    std::optional<QString> signature;
    // "ab" has no line feed and so no signature at all, "\nab" has an empty one, and "*\nab" gets
    // the true one of "ab". The search for the line feed is what separates the first two.
    if (!input.head.isEmpty() || bytes.contains('\n'))
        signature = input.head == "*" ? hmacSha256Hex(kKey, input.body) : QString::fromLatin1(input.head);

    checkIndex(input.body, signature);
    // The folder gets an index.sig in every case, so a missing signature becomes an empty file
    // there.
    checkPatchFolder(input.body, signature ? signature->toLatin1() : input.head);
    checkPendingRecord(input.body);
    return 0;
}
