/*
 * Holds one release per track and app version in memory and serves its signed index and its pack.
 * Releases arrive through publish, called directly or by the control route, and the index,
 * signature and pack replies each look them up by the same key. A misbehaviour is stored beside
 * the untouched pack and applied while a reply is built, so each one spoils a single aspect of the
 * answers.
 */
#include "support/fake_backend/code_push_role.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHttpServer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QUrl>

namespace quorvalis::test {

namespace {
// 64 << 20 is 67,108,864 bytes. The control route applies this limit; publish itself has none.
constexpr qint64 kMaxPackBytes = qint64(64) << 20;

// An absent field reads as an empty string and so means none, while an unknown name gives nullopt,
// which lets the control route refuse a misspelt one instead of publishing a good release.
std::optional<CodePushRole::Misbehaviour> misbehaviourNamed(const QString &name)
{
    if (name.isEmpty() || name == u"none")
        return CodePushRole::Misbehaviour::none;
    if (name == u"bad_signature")
        return CodePushRole::Misbehaviour::badSignature;
    if (name == u"wrong_hash")
        return CodePushRole::Misbehaviour::wrongHash;
    if (name == u"wrong_version")
        return CodePushRole::Misbehaviour::wrongVersion;
    if (name == u"long_pack")
        return CodePushRole::Misbehaviour::longPack;
    return std::nullopt;
}
} // namespace

CodePushRole::CodePushRole(QByteArray signingKey) : m_key(std::move(signingKey))
{ }

void CodePushRole::publish(
    const QString &track, const QString &appVersion, int patchNumber, QByteArray pack, Misbehaviour misbehaviour)
{
    // Publishing again under the same track and version replaces the release, so the earlier patch
    // number then answers 404.
    m_releases.insert(keyOf(track, appVersion), { patchNumber, std::move(pack), misbehaviour });
}

QByteArray CodePushRole::indexBody(const QString &track, const QString &appVersion) const
{
    QJsonObject index { { QStringLiteral("app_version"), appVersion }, { QStringLiteral("track"), track },
        { QStringLiteral("patch_number"), QJsonValue::Null } };
    const auto found = m_releases.constFind(keyOf(track, appVersion));
    if (found != m_releases.cend()) {
        QByteArray sha = QCryptographicHash::hash(found->pack, QCryptographicHash::Sha256).toHex();
        // Hashing the pack with one more byte gives a well-formed SHA-256 that does not fit the
        // pack served.
        if (found->misbehaviour == Misbehaviour::wrongHash)
            sha = QCryptographicHash::hash(found->pack + 'x', QCryptographicHash::Sha256).toHex();
        if (found->misbehaviour == Misbehaviour::wrongVersion)
            index.insert(QStringLiteral("app_version"), appVersion + QStringLiteral(".1"));
        index.insert(QStringLiteral("patch_number"), found->patchNumber);
        index.insert(QStringLiteral("sha256"), QString::fromLatin1(sha));
        // The size is that of the stored pack, also for longPack, whose extra bytes are added only
        // when the pack is sent.
        index.insert(QStringLiteral("size"), found->pack.size());
    }
    return QJsonDocument(index).toJson(QJsonDocument::Compact);
}

// Builds the body a second time instead of receiving it. This works because the same release gives
// the same bytes on each call; a value that changes between calls, such as a time, would break the
// signature.
QByteArray CodePushRole::indexSignature(const QString &track, const QString &appVersion) const
{
    const auto found = m_releases.constFind(keyOf(track, appVersion));
    const bool mis = found != m_releases.cend() && found->misbehaviour == Misbehaviour::badSignature;
    const QByteArray key = mis ? QByteArray(64, 'f') : m_key;
    return QMessageAuthenticationCode::hash(indexBody(track, appVersion), key, QCryptographicHash::Sha256).toHex();
}

void CodePushRole::install(QHttpServer &server, const QDir &)
{
    server.route(QStringLiteral("/codepush/<arg>/<arg>/<arg>"), QHttpServerRequest::Method::Get,
        [this](const QString &trackArg, const QString &versionArg, const QString &fileArg) {
            // Decoded before the lookup, so "1.4.0%2B2" in the path finds the release published as
            // "1.4.0+2".
            const QString track = QUrl::fromPercentEncoding(trackArg.toUtf8());
            const QString version = QUrl::fromPercentEncoding(versionArg.toUtf8());
            const QString file = QUrl::fromPercentEncoding(fileArg.toUtf8());
            if (file == u"index.json") {
                QHttpServerResponse response("application/json", indexBody(track, version));
                response.addHeader("x-code-push-signature", indexSignature(track, version));
                return response;
            }
            static const QRegularExpression packName(QStringLiteral(R"(^patch-(\d+)\.rcc$)"));
            const QRegularExpressionMatch match = packName.match(file);
            const auto found = m_releases.constFind(keyOf(track, version));
            // Recorded before the checks, so requests answered 404 are listed too, as is any file
            // name other than index.json.
            m_packRequests << track + u'/' + version + u'/' + file;
            // The numbers are compared as integers, and just the published patch is served: with
            // patch 7 in place, "patch-6.rcc" is a 404.
            if (!match.hasMatch() || found == m_releases.cend() || match.captured(1).toInt() != found->patchNumber)
                return QHttpServerResponse(QHttpServerResponse::StatusCode::NotFound);
            const QByteArray extra
                = found->misbehaviour == Misbehaviour::longPack ? QByteArray(4096, 'x') : QByteArray();
            return QHttpServerResponse("application/octet-stream", found->pack + extra);
        });

    server.route(QStringLiteral("/control/code-push"), QHttpServerRequest::Method::Post,
        [this](const QHttpServerRequest &request) {
            if (request.body().size() > 4096)
                return QHttpServerResponse(QHttpServerResponse::StatusCode::PayloadTooLarge);
            const QJsonObject body = QJsonDocument::fromJson(request.body()).object();
            const std::optional<Misbehaviour> misbehaviour
                = misbehaviourNamed(body.value(QStringLiteral("misbehaviour")).toString());
            const QString version = body.value(QStringLiteral("app_version")).toString();
            const int patch = body.value(QStringLiteral("patch_number")).toInt();
            QFile file(body.value(QStringLiteral("pack_path")).toString());
            // A missing or non-integer patch number reads as 0 and fails the "patch < 1" test. The
            // file is opened last, once the other fields have passed, and its size is checked
            // before it is read into memory.
            if (!misbehaviour || version.isEmpty() || patch < 1 || !file.open(QIODevice::ReadOnly)
                || file.size() > kMaxPackBytes)
                return QHttpServerResponse(QHttpServerResponse::StatusCode::BadRequest);
            publish(body.value(QStringLiteral("track")).toString(QStringLiteral("stable")), version, patch,
                file.readAll(), *misbehaviour);
            return QHttpServerResponse(QHttpServerResponse::StatusCode::NoContent);
        });
}

} // namespace quorvalis::test
