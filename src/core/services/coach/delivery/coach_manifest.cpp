/*
 * Converts the release manifest between JSON and values, and decides which entry this build may
 * install. CoachManifest::fromJson reads the schema number through FieldReader and the platforms
 * through entryOf, which calls CoachPlatformEntry::fromJson; a type failure inside one platform's
 * object rejects the whole document. Parsing checks JSON types only, so a parsed entry may still
 * hold an unusable version or hash. Those checks, the app version gate and
 * installablePlatformEntry work on the finished value.
 */
#include "core/services/coach/delivery/coach_manifest.h"

#include "core/services/coach/delivery/coach_version.h"

#include <QLoggingCategory>
#include <QRegularExpression>

#include <cmath>
#include <limits>

Q_LOGGING_CATEGORY(lcCoachManifest, "quorvalis.coach.manifest")

namespace quorvalis {

namespace {

// Reads one member under the manifest's type rules: absent or null gives the
// default; another JSON type than the one named is a failure of the whole
// document.
class FieldReader
{
public:
    // Keeps a reference to the object and the caller's error pointer, so both must outlive the
    // reader.
    FieldReader(const Json &object, QString *error) : m_object(object), m_error(error) { }

    bool failed() const { return m_failed; }

    std::optional<QString> text(const char *key)
    {
        const Json &value = jsonAt(m_object, key);
        if (value.is_null())
            return std::nullopt;
        if (!value.is_string())
            return fail(key, "text");
        return toQString(value.get<std::string>());
    }

    std::optional<qint64> integer(const char *key)
    {
        const Json &value = jsonAt(m_object, key);
        if (value.is_null())
            return std::nullopt;
        if (!value.is_number())
            return fail(key, "number");
        // The library counts unsigned numbers as integers too, so the second test leaves only
        // signed values here; unsigned ones need the range check below.
        if (value.is_number_integer() && !value.is_number_unsigned())
            return value.get<qint64>();
        if (value.is_number_unsigned()) {
            const auto raw = value.get<std::uint64_t>();
            // 9223372036854775808 is one above the signed maximum and becomes 9223372036854775807
            // instead of wrapping to a negative number.
            return raw > std::uint64_t(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                           : qint64(raw);
        }
        // Fractions are cut off; values beyond the 64-bit range are clamped.
        const double truncated = std::trunc(value.get<double>());
        // The limit lies a little below 2^63 (about 9.223e18), so each value that reaches the
        // final cast fits in 64 bits. 1.9 gives 1 and -1.9 gives -1.
        if (truncated >= 9.2e18)
            return std::numeric_limits<qint64>::max();
        if (truncated <= -9.2e18)
            return std::numeric_limits<qint64>::min();
        return qint64(truncated);
    }

private:
    // Returns nullopt_t so that text() and integer() can both return its result directly. Only the
    // first failure writes the message; later ones leave it as it is.
    std::nullopt_t fail(const char *key, const char *expected)
    {
        if (!m_failed && m_error)
            *m_error = QStringLiteral("\"%1\" must be a %2").arg(QLatin1String(key), QLatin1String(expected));
        m_failed = true;
        return std::nullopt;
    }

    const Json &m_object;
    QString *m_error;
    bool m_failed = false;
};

// More lenient than FieldReader: a release date of another type, or one that cannot be parsed,
// counts as absent and does not fail the document.
std::optional<QDateTime> parseReleasedAt(const Json &value)
{
    if (!value.is_string())
        return std::nullopt;
    const QString text = toQString(value.get<std::string>());
    if (text.isEmpty())
        return std::nullopt;
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text, Qt::ISODate);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

// A value that is no object, such as "windows": 5, counts as an absent platform. An object with a
// type error sets `failed`, even for a platform this build does not run on.
std::optional<CoachPlatformEntry> entryOf(const Json &manifest, const char *key, QString *error, bool *failed)
{
    const Json &value = jsonAt(manifest, key);
    if (!value.is_object())
        return std::nullopt;
    QString entryError;
    auto entry = CoachPlatformEntry::fromJson(value, &entryError);
    if (!entry) {
        *failed = true;
        // Keeps an earlier error, so the message names the first problem, for example: windows:
        // "size_bytes" must be a number.
        if (error && error->isEmpty())
            *error = QStringLiteral("%1: %2").arg(QLatin1String(key), entryError);
    }
    return entry;
}

} // namespace

std::optional<CoachPlatformEntry> CoachPlatformEntry::fromJson(const Json &object, QString *error)
{
    FieldReader read(object, error);
    CoachPlatformEntry entry;
    // A missing version, URL or hash becomes an empty text and does not fail here; hasValidVersion
    // and hasValidSha256 judge the content later.
    entry.m_version = read.text("version").value_or(QString());
    entry.m_minAppVersion = read.text("min_app_version");
    entry.m_maxAppVersion = read.text("max_app_version");
    entry.m_url = read.text("url").value_or(QString());
    entry.m_sha256 = read.text("sha256").value_or(QString());
    entry.m_sizeBytes = read.integer("size_bytes").value_or(0);
    entry.m_releasedAt = parseReleasedAt(jsonAt(object, "released_at"));
    entry.m_releaseNotesUrl = read.text("release_notes_url");
    entry.m_rolloutPct = read.integer("rollout_pct").value_or(100);
    const Json &downgrade = jsonAt(object, "allow_downgrade");
    // Only a JSON true permits a downgrade. The text "true" or the number 1 leaves it off without
    // failing the entry.
    entry.m_allowDowngrade = downgrade.is_boolean() && downgrade.get<bool>();
    // One check after all the reads is enough, because a failed read gives its default and the
    // reader remembers the failure.
    if (read.failed())
        return std::nullopt;
    return entry;
}

Json CoachPlatformEntry::toJson() const
{
    Json json = Json::object();
    json["version"] = toStdString(m_version);
    if (m_minAppVersion)
        json["min_app_version"] = toStdString(*m_minAppVersion);
    if (m_maxAppVersion)
        json["max_app_version"] = toStdString(*m_maxAppVersion);
    json["url"] = toStdString(m_url);
    json["sha256"] = toStdString(m_sha256);
    json["size_bytes"] = m_sizeBytes;
    if (m_releasedAt)
        json["released_at"] = toStdString(m_releasedAt->toString(Qt::ISODateWithMs));
    if (m_releaseNotesUrl)
        json["release_notes_url"] = toStdString(*m_releaseNotesUrl);
    json["rollout_pct"] = m_rolloutPct;
    // Left out when false, which fromJson reads back as false.
    if (m_allowDowngrade)
        json["allow_downgrade"] = true;
    return json;
}

bool CoachPlatformEntry::hasValidVersion() const
{
    return parseCoachVersion(m_version).has_value();
}

bool CoachPlatformEntry::hasValidSha256() const
{
    // \z matches only at the very end, whereas $ would also accept 64 digits followed by a line
    // break.
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{64}\\z"));
    return hex.match(m_sha256).hasMatch();
}

CoachAppGate CoachPlatformEntry::appGate(const QString &appVersion) const
{
    // Both limits are inclusive, and an absent or empty one sets no bound. With a minimum of 2.0.0
    // and a maximum of 2.5.0, app 2.5.0 is eligible and 2.5.1 is too new.
    if (m_minAppVersion && !m_minAppVersion->isEmpty() && compareCoachVersions(appVersion, *m_minAppVersion) < 0)
        return CoachAppGate::appTooOld;
    if (m_maxAppVersion && !m_maxAppVersion->isEmpty() && compareCoachVersions(appVersion, *m_maxAppVersion) > 0)
        return CoachAppGate::appTooNew;
    return CoachAppGate::eligible;
}

bool CoachPlatformEntry::isEligibleForApp(const QString &appVersion) const
{
    return appGate(appVersion) == CoachAppGate::eligible;
}

QString CoachPlatformEntry::describeAppGate(const QString &appVersion) const
{
    switch (appGate(appVersion)) {
    case CoachAppGate::appTooOld:
        return QStringLiteral("Coach %1 requires app >= %2 (have %3)")
            .arg(m_version, m_minAppVersion.value_or(QString()), appVersion);
    case CoachAppGate::appTooNew:
        return QStringLiteral("Coach %1 is pinned to app <= %2 (have %3)")
            .arg(m_version, m_maxAppVersion.value_or(QString()), appVersion);
    case CoachAppGate::eligible:
        break;
    }
    return QStringLiteral("Coach %1 accepts app %2").arg(m_version, appVersion);
}

std::optional<CoachManifest> CoachManifest::fromJson(const Json &object, QString *error)
{
    if (!object.is_object()) {
        if (error)
            *error = QStringLiteral("manifest must be a JSON object");
        return std::nullopt;
    }
    FieldReader read(object, error);
    CoachManifest manifest;
    manifest.m_schema = read.integer("schema").value_or(0);
    // Starts from the schema's result, since entryOf only ever sets the flag and so cannot clear
    // an earlier failure.
    bool failed = read.failed();
    manifest.m_macos = entryOf(object, "macos", error, &failed);
    manifest.m_windows = entryOf(object, "windows", error, &failed);
    manifest.m_linux = entryOf(object, "linux", error, &failed);
    if (failed)
        return std::nullopt;
    return manifest;
}

Json CoachManifest::toJson() const
{
    Json json = Json::object();
    json["schema"] = m_schema;
    if (m_macos)
        json["macos"] = m_macos->toJson();
    if (m_windows)
        json["windows"] = m_windows->toJson();
    if (m_linux)
        json["linux"] = m_linux->toJson();
    return json;
}

// The platform is fixed at compile time, and anything other than Windows or macOS gets the Linux
// entry. The reference points into this manifest and is valid only as long as it lives.
const std::optional<CoachPlatformEntry> &CoachManifest::currentPlatformEntry() const
{
#if defined(Q_OS_WIN)
    return m_windows;
#elif defined(Q_OS_MACOS)
    return m_macos;
#else
    return m_linux;
#endif
}

// Checks only that the entry exists and has a well-formed hash; version, app gate and rollout
// share are left to the caller. The result is a copy and may outlive the manifest.
std::optional<CoachPlatformEntry> installablePlatformEntry(const CoachManifest &manifest)
{
    const auto &entry = manifest.currentPlatformEntry();
    if (!entry)
        return std::nullopt;
    if (!entry->hasValidSha256()) {
        qCInfo(lcCoachManifest).noquote()
            << QStringLiteral("[CoachUpdater] manifest entry %1 has no valid sha256 — treated as no valid entry")
                   .arg(entry->version());
        return std::nullopt;
    }
    return entry;
}

} // namespace quorvalis
