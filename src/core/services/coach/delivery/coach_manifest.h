#pragma once

// The coach release manifest: per platform, the bundle to install and the
// application versions it works with. Both classes are immutable values;
// fromJson refuses a value of the wrong JSON type instead of defaulting it.

#include "core/utils/json.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace quorvalis {

enum class CoachAppGate { eligible, appTooOld, appTooNew };

class CoachPlatformEntry
{
public:
    // A type error gives none and, when `error` is given, its description.
    static std::optional<CoachPlatformEntry> fromJson(const Json &object, QString *error = nullptr);
    Json toJson() const;

    const QString &version() const { return m_version; }
    const std::optional<QString> &minAppVersion() const { return m_minAppVersion; }
    const std::optional<QString> &maxAppVersion() const { return m_maxAppVersion; }
    const QString &url() const { return m_url; }
    const QString &sha256() const { return m_sha256; }
    qint64 sizeBytes() const { return m_sizeBytes; }
    const std::optional<QDateTime> &releasedAt() const { return m_releasedAt; }
    const std::optional<QString> &releaseNotesUrl() const { return m_releaseNotesUrl; }
    qint64 rolloutPct() const { return m_rolloutPct; }
    bool allowDowngrade() const { return m_allowDowngrade; }

    bool hasValidVersion() const;
    // 64 hexadecimal characters (either case). Without one the bundle's bytes
    // cannot be checked, so such an entry is never downloaded or installed.
    bool hasValidSha256() const;

    CoachAppGate appGate(const QString &appVersion) const;
    bool isEligibleForApp(const QString &appVersion) const;
    QString describeAppGate(const QString &appVersion) const;

private:
    QString m_version;
    std::optional<QString> m_minAppVersion;
    std::optional<QString> m_maxAppVersion;
    QString m_url;
    QString m_sha256;
    qint64 m_sizeBytes = 0;
    std::optional<QDateTime> m_releasedAt;
    std::optional<QString> m_releaseNotesUrl;
    qint64 m_rolloutPct = 100;
    bool m_allowDowngrade = false;
};

class CoachManifest
{
public:
    static std::optional<CoachManifest> fromJson(const Json &object, QString *error = nullptr);
    Json toJson() const;

    qint64 schema() const { return m_schema; }
    const std::optional<CoachPlatformEntry> &macos() const { return m_macos; }
    const std::optional<CoachPlatformEntry> &windows() const { return m_windows; }
    const std::optional<CoachPlatformEntry> &linux() const { return m_linux; }

    // The entry of the platform this build runs on.
    const std::optional<CoachPlatformEntry> &currentPlatformEntry() const;

private:
    qint64 m_schema = 0;
    std::optional<CoachPlatformEntry> m_macos;
    std::optional<CoachPlatformEntry> m_windows;
    std::optional<CoachPlatformEntry> m_linux;
};

// The current platform's entry when it may be installed: one without a
// well-formed sha256 counts as no valid entry (logged).
std::optional<CoachPlatformEntry> installablePlatformEntry(const CoachManifest &manifest);

} // namespace quorvalis
