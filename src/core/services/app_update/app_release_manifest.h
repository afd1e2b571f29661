#pragma once

// The signed document that names the newest full release, the oldest one
// still supported, the rollout share and one installer per platform; and the
// strict version the full-release route compares with.

#include "core/utils/json.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QMap>
#include <QString>
#include <QUrl>

#include <optional>
#include <stdexcept>

namespace quorvalis {

class AppVersion
{
public:
    AppVersion(int major, int minor, int patch) : m_major(major), m_minor(minor), m_patch(patch) { }

    // Three numbers of at most six digits, no leading zeros, nothing around.
    static std::optional<AppVersion> tryParse(const std::optional<QString> &text);
    // The application's own version text: a "+build" suffix and blanks are cut first.
    static std::optional<AppVersion> tryParseInstalled(const QString &text);

    int major() const { return m_major; }
    int minor() const { return m_minor; }
    int patch() const { return m_patch; }

    int compareTo(const AppVersion &other) const;
    bool atLeast(const AppVersion &other) const { return compareTo(other) >= 0; }
    friend bool operator==(const AppVersion &a, const AppVersion &b) { return a.compareTo(b) == 0; }
    friend bool operator<(const AppVersion &a, const AppVersion &b) { return a.compareTo(b) < 0; }
    friend bool operator>(const AppVersion &a, const AppVersion &b) { return a.compareTo(b) > 0; }

    QString toString() const;

private:
    int m_major;
    int m_minor;
    int m_patch;
};

inline size_t qHash(const AppVersion &version, size_t seed = 0)
{
    return qHashMulti(seed, version.major(), version.minor(), version.patch());
}

struct AppPlatformArtifact
{
    QUrl url;
    QString sha256; // lower case
    qint64 size = 0; // 0: not given, the size checks are skipped
};

class AppManifestFormatException : public std::runtime_error
{
public:
    explicit AppManifestFormatException(const QString &message);
    QString message() const { return m_message; }
    // "AppManifestFormatException: <message>"
    QString toString() const;

private:
    QString m_message;
};

// The platform names a manifest may carry; the one this build installs.
QString currentReleasePlatform();

struct AppReleaseManifest
{
    AppVersion version { 0, 0, 0 };
    std::optional<AppVersion> minSupportedVersion;
    std::optional<QUrl> releaseNotesUrl;
    int rolloutPercent = 100;
    QMap<QString, AppPlatformArtifact> platforms;

    // Outside input: capped, strict UTF-8 JSON. Throws AppManifestFormatException.
    static AppReleaseManifest parse(const QByteArray &body);
    static AppReleaseManifest fromJson(const Json &object);

    // The installer of this platform, or none.
    std::optional<AppPlatformArtifact> artifactFor(const QString &platform = currentReleasePlatform()) const;
};

// 0..99 from the first four bytes of SHA-256(install id), big-endian.
int rolloutBucket(const QString &installId);

// The release host's manifest for a stored track text ("staging" in any case
// and with blanks selects the beta manifest).
QString appManifestUrlForTrack(const QString &track);
QString appManifestUrlForTrack(const QString &track, const QString &releaseHostBaseUrl);

} // namespace quorvalis
