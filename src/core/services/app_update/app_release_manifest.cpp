/*
 * Turns manifest bytes into a checked AppReleaseManifest and supplies the version, rollout and
 * address helpers around it. parse() checks size, encoding and JSON syntax in that order, then
 * fromJson() validates the fields. A bad field throws through reject(), so a caller gets a whole
 * manifest or none.
 */
#include "core/services/app_update/app_release_manifest.h"

#include "core/config/app_config.h"
#include "core/utils/sha256.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <limits>

namespace quorvalis {

namespace {

// A manifest is a few hundred bytes; anything far larger is not one.
constexpr qsizetype kMaxManifestBytes = 1 << 20;

[[noreturn]] void reject(const QString &message)
{
    throw AppManifestFormatException(message);
}

QString text(const Json &value)
{
    // Callers check is_string() first: on another type get() throws the JSON library's own error,
    // which is not an AppManifestFormatException.
    return QString::fromStdString(value.get<std::string>());
}

// The JSON reader's plain form of a value: strings without quotes.
QString plainForm(const Json &value)
{
    if (value.is_string())
        return text(value);
    return QString::fromStdString(value.dump());
}

// A JSON integer (no fraction, no exponent) in [low, high].
bool integerWithin(const Json &value, qint64 low, qint64 high)
{
    // The upper bound is compared as unsigned before the cast. Otherwise 18446744073709551615
    // would turn into -1 and could pass for a small number. This needs a high bound that is not
    // negative.
    if (value.is_number_unsigned()) {
        const quint64 number = value.get<quint64>();
        return number <= quint64(high) && qint64(number) >= low;
    }
    return value.is_number_integer() && value.get<qint64>() >= low && value.get<qint64>() <= high;
}

std::optional<QUrl> httpsUrl(const QString &candidate)
{
    const QUrl url(candidate, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return std::nullopt;
    return url;
}

// Null gives no version for an optional key, while for a required one it fails the string check.
// With required set, the result is therefore never empty, and fromJson() relies on that when it
// dereferences it.
std::optional<AppVersion> versionAt(const Json &object, const char *key, bool required)
{
    const Json &value = jsonAt(object, key);
    if (value.is_null() && !required)
        return std::nullopt;
    if (!value.is_string())
        reject(QString::fromLatin1(key) + QStringLiteral(" is missing or not a string"));
    const QString raw = text(value);
    auto version = AppVersion::tryParse(raw);
    if (!version)
        reject(QStringLiteral("%1 \"%2\" is not a strict x.y.z version").arg(QLatin1String(key), raw));
    return version;
}

AppPlatformArtifact artifactAt(const Json &entry, const QString &name)
{
    const QString prefix = QStringLiteral("platforms.") + name;
    const Json &url = jsonAt(entry, "url");
    if (!url.is_string())
        reject(prefix + QStringLiteral(".url missing"));
    const auto parsedUrl = httpsUrl(text(url));
    if (!parsedUrl)
        reject(QStringLiteral("%1.url \"%2\" is not an https URL").arg(prefix, text(url)));

    static const QRegularExpression hex(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-fA-F]{64}")));
    const Json &sha = jsonAt(entry, "sha256");
    // The type test must come first, since text() may only be called on a string.
    if (!sha.is_string() || !hex.match(text(sha)).hasMatch())
        reject(prefix + QStringLiteral(".sha256 is not 64 hex characters"));

    const Json &size = jsonAt(entry, "size");
    // A size beyond qint64 is no installer anyone serves.
    if (!integerWithin(size, 0, std::numeric_limits<qint64>::max()))
        reject(prefix + QStringLiteral(".size must be a non-negative integer"));

    // Lowercased so that later comparisons do not depend on the case used in the manifest.
    return { *parsedUrl, text(sha).toLower(), size.get<qint64>() };
}

} // namespace

std::optional<AppVersion> AppVersion::tryParse(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    // Anchored at the very end: "$" alone would let a final newline through.
    static const QRegularExpression strict(
        QRegularExpression::anchoredPattern(QStringLiteral(R"((0|[1-9]\d{0,5})\.(0|[1-9]\d{0,5})\.(0|[1-9]\d{0,5}))")));
    const QRegularExpressionMatch match = strict.match(*text);
    if (!match.hasMatch())
        return std::nullopt;
    // At most six digits per part means at most 999999, so toInt() cannot overflow. "1.10.0"
    // passes, "01.2.3" does not.
    return AppVersion(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
}

std::optional<AppVersion> AppVersion::tryParseInstalled(const QString &text)
{
    // "1.4.2+87" is read as 1.4.2. Other suffixes are left in place, so "1.4.2-beta" gives none.
    const qsizetype plus = text.indexOf(u'+');
    return tryParse((plus >= 0 ? text.left(plus) : text).trimmed());
}

// Parts compare as numbers, the most significant first, so 1.10.0 is above 1.9.9.
int AppVersion::compareTo(const AppVersion &other) const
{
    if (m_major != other.m_major)
        return m_major < other.m_major ? -1 : 1;
    if (m_minor != other.m_minor)
        return m_minor < other.m_minor ? -1 : 1;
    if (m_patch != other.m_patch)
        return m_patch < other.m_patch ? -1 : 1;
    return 0;
}

QString AppVersion::toString() const
{
    return QStringLiteral("%1.%2.%3").arg(m_major).arg(m_minor).arg(m_patch);
}

// The base class keeps a UTF-8 copy for what(), and the member keeps the QString for message().
AppManifestFormatException::AppManifestFormatException(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{ }

QString AppManifestFormatException::toString() const
{
    return QStringLiteral("AppManifestFormatException: ") + m_message;
}

QString currentReleasePlatform()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#else
    return QStringLiteral("linux");
#endif
}

AppReleaseManifest AppReleaseManifest::parse(const QByteArray &body)
{
    // Checked first so that an oversized body is neither decoded nor parsed. Exactly 1048576 bytes
    // still pass.
    if (body.size() > kMaxManifestBytes)
        reject(QStringLiteral("not valid UTF-8 JSON: body exceeds %1 bytes").arg(kMaxManifestBytes));
    // The decoded text is dropped, as only the error flag matters. Stateless mode makes a sequence
    // cut off at the end an error, where a stateful decoder would hold it back for more input.
    QStringDecoder strictUtf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)strictUtf8.decode(body);
    if (strictUtf8.hasError())
        reject(QStringLiteral("not valid UTF-8 JSON: malformed UTF-8 sequence"));
    QString error;
    const auto json = parseJson(body, &error);
    if (!json)
        reject(QStringLiteral("not valid UTF-8 JSON: ") + error);
    return fromJson(*json);
}

AppReleaseManifest AppReleaseManifest::fromJson(const Json &object)
{
    if (!object.is_object())
        reject(QStringLiteral("top level is not an object"));

    AppReleaseManifest manifest;
    manifest.version = *versionAt(object, "version", true);
    manifest.minSupportedVersion = versionAt(object, "min_supported_version", false);

    const Json &notes = jsonAt(object, "release_notes_url");
    if (!notes.is_null()) {
        if (!notes.is_string())
            reject(QStringLiteral("release_notes_url is not a string"));
        // An empty string counts as no notes address, but any other text must be a valid https
        // URL.
        if (!text(notes).isEmpty()) {
            manifest.releaseNotesUrl = httpsUrl(text(notes));
            if (!manifest.releaseNotesUrl)
                reject(QStringLiteral("release_notes_url \"%1\" is not an https URL").arg(text(notes)));
        }
    }

    const Json &rollout = jsonAt(object, "rollout_percent");
    // Null keeps the default of 100, a full rollout.
    if (!rollout.is_null()) {
        if (!integerWithin(rollout, 0, 100))
            reject(QStringLiteral("rollout_percent must be an integer 0..100, got ") + plainForm(rollout));
        manifest.rolloutPercent = int(rollout.get<qint64>());
    }

    const Json &platforms = jsonAt(object, "platforms");
    if (!platforms.is_object())
        reject(QStringLiteral("platforms is not an object"));
    // Only these names are read, so an entry for another platform is ignored and cannot make the
    // manifest fail. A platform without an entry is left out of the map, and artifactFor() then
    // returns none.
    for (const char *name : { "windows", "macos", "linux" }) {
        const Json &entry = jsonAt(platforms, name);
        if (entry.is_null())
            continue;
        const QString platform = QString::fromLatin1(name);
        if (!entry.is_object())
            reject(QStringLiteral("platforms.") + platform + QStringLiteral(" is not an object"));
        manifest.platforms.insert(platform, artifactAt(entry, platform));
    }
    return manifest;
}

std::optional<AppPlatformArtifact> AppReleaseManifest::artifactFor(const QString &platform) const
{
    const auto found = platforms.constFind(platform);
    if (found == platforms.cend())
        return std::nullopt;
    return *found;
}

int rolloutBucket(const QString &installId)
{
    const QByteArray digest = Sha256::hash(installId.toUtf8());
    // Each byte goes through quint8 first, because a signed char of 0x80 or more would spread its
    // sign bit over the higher bytes. A digest starting 00 00 01 05 gives 261, so bucket 61. The
    // same id lands in the same bucket each time.
    const quint32 head = (quint32(quint8(digest[0])) << 24) | (quint32(quint8(digest[1])) << 16)
        | (quint32(quint8(digest[2])) << 8) | quint32(quint8(digest[3]));
    return int(head % 100);
}

QString appManifestUrlForTrack(const QString &track, const QString &releaseHostBaseUrl)
{
    // Any other text, including an empty or misspelt track, selects the main manifest.
    const bool beta = track.trimmed().toLower() == QLatin1String("staging");
    // The path brings its own leading slash and the base is used unchanged, so the base should not
    // end in one.
    return releaseHostBaseUrl
        + (beta ? QStringLiteral("/app/staging/manifest.json") : QStringLiteral("/app/manifest.json"));
}

QString appManifestUrlForTrack(const QString &track)
{
    return appManifestUrlForTrack(track, AppConfig::releaseHostBaseUrl());
}

} // namespace quorvalis
